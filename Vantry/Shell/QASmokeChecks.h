// The smoke suite's device, session and offline checks, which need the app's
// services; installed into the QA runner at start-up.
#pragma once

namespace vantry {
void installQASmokeChecks();
}
