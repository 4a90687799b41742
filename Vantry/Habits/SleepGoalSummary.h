// How a night's edges compare with the sleep goal's bedtime and wake time,
// and the short texts for the drift, so every screen judges a night alike.
#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <optional>

namespace vantry {

// A night as read: when the person fell asleep and, if known, woke.
struct LastNight {
  platform::Date asleep;
  std::optional<platform::Date> woke;
};

}  // namespace vantry

namespace vantry::SleepGoalSummary {

struct Edge {
  enum class Kind { late, early, onGoal };
  Kind kind = Kind::onGoal;
  int minutes = 0;  // positive for late and early
  bool operator==(const Edge &) const = default;
};

// Clock minutes of the moment (current calendar) minus the target's, wrapped
// into -720…720 around midnight; none when the target is not a clock time.
std::optional<int> minutesOffTarget(const QString &target, platform::Date moment);
// The same from minutes after midnight already worked out.
int minutesOffTarget(int targetMinutes, int clockMinutes);
// 15 minutes either way is on time.
Edge edgeForOffset(int minutes);
// "45m", "1h", "1h 15m"; negative counts as 0.
QString minutesText(int minutes);
// The bed edge unless it is on time, else the wake edge: "20m late", "1h early", "On time".
QString edgeText(const Edge &bed, const Edge &wake);

}  // namespace vantry::SleepGoalSummary
