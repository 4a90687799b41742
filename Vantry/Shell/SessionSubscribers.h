// Installs every group's part in the session event (Kit/SessionEvents), in the
// order the session's steps fix. A new per-user store adds its row here, at the
// place its order demands. The app installs them at start (VantryApp::init);
// test programs that link the whole app get them from tests/support.
#pragma once

namespace vantry {

void installSessionSubscribers();
// What lower models ask of higher ones, installed at start-up (the session's
// table read, the tutorial's lessons for a new habit); installSessionSubscribers
// ends with it, so the app and the test programs that link it get both.
void installModelSeams();

}  // namespace vantry
