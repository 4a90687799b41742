// Linked into every test program of the whole app (cmake/Vantry.cmake): its
// sign-ins and sign-outs reach the groups' per-user state as in the app, and
// its day screens show what the higher ones hand in, where VantryApp::init
// installs the same subscribers and seams.
#include "Shell/ScreenSeams.h"
#include "Shell/SessionSubscribers.h"

namespace {
const bool appSessionSubscribersInstalled = [] {
  vantry::installSessionSubscribers();
  vantry::installScreenSeams();
  return true;
}();
}  // namespace
