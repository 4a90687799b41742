/*
 * Keeps the one shared state in a slot filled on first use; emptying it ends that object, so
 * references and observers must not outlive a reset.
 */
#include "AuthTestState.h"

#include <memory>

namespace vantry {
namespace auth_test_state_detail {
std::unique_ptr<AuthTestState> &sharedSlot() {
  static std::unique_ptr<AuthTestState> state;
  return state;
}
}  // namespace auth_test_state_detail

AuthTestState &AuthTestState::shared() {
  auto &s = auth_test_state_detail::sharedSlot();
  if (!s) s = std::make_unique<AuthTestState>();
  return *s;
}

void AuthTestState::resetSharedForTesting() { auth_test_state_detail::sharedSlot().reset(); }

}  // namespace vantry
