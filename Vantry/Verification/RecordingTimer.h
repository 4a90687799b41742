// The recorder's timer: its length from the habits' minute goals, the lengths
// on offer and how a length reads.
#pragma once

#include <QString>

#include <vector>

namespace vantry {

struct UserHabit;

// The minutes of the first open habit with a minute goal; 30 when none has one.
int defaultTimerLength(const std::vector<UserHabit> &habits);
std::vector<int> timerLengthOptions(int currentMinutes);
QString timerLengthText(int minutes);

}  // namespace vantry
