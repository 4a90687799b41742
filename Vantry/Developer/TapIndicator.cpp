/*
 * Adds a ripple to the published list when a named control with a known centre is tapped, and
 * takes it away again after its lifetime. tap appends the ripple and starts a detached coroutine,
 * which sleeps and then erases it by id. The shared indicator sits in a resettable slot that the
 * coroutine looks up afresh when it wakes.
 */
#include "TapIndicator.h"

#include "Kit/QATapModifier.h"
#include "platform/core/Async.h"
#include "platform/ui/Task.h"

#include <memory>

namespace vantry {
namespace tap_indicator_detail {
std::unique_ptr<TapIndicator> &sharedSlot() {
  static std::unique_ptr<TapIndicator> indicator;
  return indicator;
}

// Removes the ripple once its time is up. Holds the indicator's core, not the
// indicator, so a test that resets the indicator meanwhile is safe.
QCoro::Task<> removeLater(QUuid id, std::weak_ptr<platform::detail::ObservableCore> owner) {
  auto wait = ui::sleepFor(TapIndicator::rippleLifetime);
  co_await std::move(wait);
  const auto core = owner.lock();
  auto &slot = sharedSlot();
  // An indicator created after a reset has a different core, so a timer left from the old one does
  // not touch the new list.
  if (!core || !slot || slot->observableCore() != core) co_return;
  slot->activeRipples.mutate([&](std::vector<TapIndicator::Ripple> &ripples) {
    std::erase_if(ripples, [&](const TapIndicator::Ripple &r) { return r.id == id; });
  });
}
}  // namespace tap_indicator_detail

TapIndicator &TapIndicator::shared() {
  auto &s = tap_indicator_detail::sharedSlot();
  if (!s) s = std::make_unique<TapIndicator>();
  return *s;
}

void TapIndicator::resetSharedForTesting() { tap_indicator_detail::sharedSlot().reset(); }

void TapIndicator::tap(const QString &name) {
  const auto &positions = TapPositions::shared().positions.get();
  const auto found = positions.find(name);
  if (found == positions.end()) return;
  const Ripple ripple{QUuid::createUuid(), found->second};
  activeRipples.mutate([&](std::vector<Ripple> &ripples) { ripples.push_back(ripple); });
  platform::detach(tap_indicator_detail::removeLater(ripple.id, observableCore()));
}

}  // namespace vantry
