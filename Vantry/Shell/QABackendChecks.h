// The smoke suite's backend checks: the user's habit rows and wallet read,
// written and deleted straight through the table API; installed into the QA
// runner at start-up.
#pragma once

namespace vantry {
void installQABackendChecks();
// Forgets the habit row the create check made (it is kept for the process).
void resetQABackendChecksForTesting();
}  // namespace vantry
