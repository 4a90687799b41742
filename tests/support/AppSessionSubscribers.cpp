// Linked into every test program of the whole app (cmake/Vantry.cmake): its
// sign-ins and sign-outs reach the groups' per-user state as in the app, where
// VantryApp::init installs the same subscribers.
#include "Shell/SessionSubscribers.h"

namespace {
const bool appSessionSubscribersInstalled = [] {
  vantry::installSessionSubscribers();
  return true;
}();
}  // namespace
