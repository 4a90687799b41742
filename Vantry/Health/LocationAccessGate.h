// The location-access gate: the standard user-defaults flag
// "location_access_allowed", on while someone is signed in and a home place is
// saved or some habit verifies by location; the first "yes" of a run asks for
// location permission.
#pragma once

#include "Habits/UserHabit.h"

#include <vector>

namespace vantry {

bool locationAccessNeeded(bool signedIn, const std::vector<UserHabit> &habits, bool hasHome);
void syncLocationAccessAllowed(bool signedIn, const std::vector<UserHabit> &habits);
// Tests: a new run, which asks again at its first "yes".
void resetLocationAccessAskedForTesting();

}  // namespace vantry
