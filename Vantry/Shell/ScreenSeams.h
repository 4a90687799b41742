// What lower day screens show of higher ones, installed at start-up (the day's
// ring dial's goals row, whose icons open the habits' and friends' pages). The
// app installs them in VantryApp::init; test programs that link the whole app
// get them from tests/support.
#pragma once

namespace vantry {

void installScreenSeams();

}  // namespace vantry
