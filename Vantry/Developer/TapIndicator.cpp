#include "TapIndicator.h"

#include <memory>

#include "platform/core/Log.h"

namespace vantry {
namespace tap_indicator_detail {
std::unique_ptr<TapIndicator> &sharedSlot() {
  static std::unique_ptr<TapIndicator> indicator;
  return indicator;
}
}  // namespace tap_indicator_detail

TapIndicator &TapIndicator::shared() {
  auto &s = tap_indicator_detail::sharedSlot();
  if (!s) s = std::make_unique<TapIndicator>();
  return *s;
}

void TapIndicator::resetSharedForTesting() { tap_indicator_detail::sharedSlot().reset(); }

void TapIndicator::tap(const QString &) {
  // Positions come from QATapModifier, which the QA tools' issue builds; until
  // then no name is registered, so there is nowhere to ripple.
  platform::notBuiltYet("TapIndicator::tap");
}

}  // namespace vantry
