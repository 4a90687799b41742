/*
 * Turns a clock time into a signed drift from its target, the drift into an early, late or on-time
 * edge, and edges into a short text. The functions keep no state, and each step takes the result
 * of the one before.
 */
#include "SleepGoalSummary.h"

#include "Habits/ClockMinutes.h"

#include "platform/core/Calendar.h"

#include <algorithm>

namespace vantry::SleepGoalSummary {

std::optional<int> minutesOffTarget(const QString &target, platform::Date moment) {
  const auto targetMinutes = clockMinutes(target);
  if (!targetMinutes) return std::nullopt;
  const platform::DateComponents c = platform::Calendar::components(moment);
  return minutesOffTarget(*targetMinutes, c.hour * 60 + c.minute);
}

// For a target of 23:30 (1410) and a clock time of 00:15 (15), the difference is -1395; adding
// 1440 gives 45, so 45 minutes late. Exactly 720 or -720 keeps its sign.
int minutesOffTarget(int targetMinutes, int clockMinutes) {
  int d = clockMinutes - targetMinutes;
  while (d > 720) d -= 1440;
  while (d < -720) d += 1440;
  return d;
}

// An offset of 15 is on goal; 16 is late by the full 16, not by 1.
Edge edgeForOffset(int minutes) {
  if (std::abs(minutes) <= 15) return Edge{Edge::Kind::onGoal, 0};
  if (minutes > 0) return Edge{Edge::Kind::late, minutes};
  return Edge{Edge::Kind::early, -minutes};
}

QString minutesText(int minutes) {
  const int n = std::max(0, minutes);
  if (n < 60) return QString::number(n) + u'm';
  const int h = n / 60, r = n % 60;
  if (r == 0) return QString::number(h) + u'h';
  return QString::number(h) + QStringLiteral("h ") + QString::number(r) + u'm';
}

QString edgeText(const Edge &bed, const Edge &wake) {
  // The bed edge wins even when the wake drift is larger: 20 late to bed and 60 early awake gives
  // "20m late".
  const Edge &e = bed.kind == Edge::Kind::onGoal ? wake : bed;
  switch (e.kind) {
    case Edge::Kind::late: return minutesText(e.minutes) + QStringLiteral(" late");
    case Edge::Kind::early: return minutesText(e.minutes) + QStringLiteral(" early");
    case Edge::Kind::onGoal: break;
  }
  return QStringLiteral("On time");
}

}  // namespace vantry::SleepGoalSummary
