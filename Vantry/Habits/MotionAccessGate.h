// The motion-access gate: the standard user-defaults flag
// "motion_access_allowed" that every pedometer read checks first. It is on
// while someone is signed in and some habit verifies by steps or activity.
#pragma once

#include "Habits/UserHabit.h"

#include <vector>

namespace vantry {

inline constexpr const char *kMotionAccessAllowedKey = "motion_access_allowed";

bool habitsNeedMotionAccess(bool allowed, const std::vector<UserHabit> &habits);
// Stores the rule's answer when it changed; when allowed, makes sure the sensor hub exists.
void syncMotionAccessAllowed(bool allowed, const std::vector<UserHabit> &habits);
// The stored flag (a missing key reads false).
bool motionAccessAllowed();

}  // namespace vantry
