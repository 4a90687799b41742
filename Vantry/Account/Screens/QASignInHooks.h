// Lets the scripted sign-in test (below this layer) read the session, sign out
// and see what the sign-in gate on screen did with the magic link.
#pragma once

#include <memory>

namespace vantry {

class AuthGateState;

// The gate now on screen; the sign-in test reads its outcome.
void noteGateOnScreen(const std::shared_ptr<AuthGateState> &gate);
void installQASignInHooks();

}  // namespace vantry
