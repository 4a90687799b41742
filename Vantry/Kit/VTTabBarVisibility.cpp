#include "VTTabBarVisibility.h"

#include <memory>

namespace vantry {
namespace tab_bar_visibility_detail {
std::unique_ptr<VTTabBarVisibility> &instance() {
  static std::unique_ptr<VTTabBarVisibility> shared;
  return shared;
}
}  // namespace tab_bar_visibility_detail

VTTabBarVisibility &VTTabBarVisibility::shared() {
  auto &p = tab_bar_visibility_detail::instance();
  if (!p) p = std::make_unique<VTTabBarVisibility>();
  return *p;
}

void VTTabBarVisibility::resetSharedForTesting() { tab_bar_visibility_detail::instance().reset(); }

}  // namespace vantry
