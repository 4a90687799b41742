/*
 * Picks the tray picture and its spoken label from the shared run state, after registering the
 * compiled-in pictures, and starts the watcher when the picture appears.
 */
#include "FilterMenuBarLabel.h"

#include "BlockedDomainWatcher.h"
#include "Filter/NetworkFilterController.h"

#include "platform/ui/Image.h"

#include <mutex>

// Q_INIT_RESOURCE declares an outside function, so it must be expanded at global scope; inside
// namespace vantry the linker would look for a name that does not exist.
static void initFilterAssetsResource() { Q_INIT_RESOURCE(FilterAssets); }

namespace vantry {
namespace filter_menu_bar_detail {
void ensureFilterAssets() {
  // body calls this on each draw; the flag lets only the first call register the pictures.
  static std::once_flag once;
  std::call_once(once, [] { initFilterAssetsResource(); });
}
}  // namespace filter_menu_bar_detail

QString FilterMenuBarLabel::assetName(FilterRunState state) {
  return state == FilterRunState::on ? QStringLiteral("FilterMenuBarPlant") : QStringLiteral("FilterMenuBarPlantSlash");
}

ui::View FilterMenuBarLabel::body(ui::Context &) const {
  filter_menu_bar_detail::ensureFilterAssets();
  const FilterRunState state = NetworkFilterController::shared().runState.get();
  return ui::Image(assetName(state))
      .resizable()
      .frame(18, 18)
      .accessibilityLabel(state == FilterRunState::on ? QStringLiteral("Filter on") : QStringLiteral("Filter off"))
      .onAppear([] { BlockedDomainWatcher::shared().start(); });
}

}  // namespace vantry
