/*
 * Marks active hours, fills single-hour gaps, then derives the wake and sleep hours and the runs
 * from the result.
 */
#include "BinaryDay.h"

namespace vantry {

BinaryDay::BinaryDay(const ProtoDay &day) {
  const size_t n = day.hours.size();
  for (const ProtoHour &h : day.hours) direct.push_back(h.hasData && h.isActive());
  std::vector<bool> awake(n, false);
  // Neighbours are read from direct, not awake, so filling cannot spread: activity at 8 and 10
  // fills 9, but at 8 and 11 fills nothing.
  for (size_t i = 0; i < n; ++i)
    awake[i] = direct[i] || (i > 0 && i + 1 < n && direct[i - 1] && direct[i + 1]);
  for (const ProtoHour &p : day.hours) {
    Hour h{.hour = p.hour};
    if (p.hasData) {
      h.elapsed = true;
      h.awake = p.hour >= 0 && size_t(p.hour) < n && awake[size_t(p.hour)];
      h.walked = p.steps > 0;
      h.device = p.unlockedAMinute();
    }
    hours.push_back(h);
  }
  for (const Hour &h : hours)
    if (h.awake) {
      // Awake from 7 through 22 gives wakeHour 7 and sleepHour 23.
      if (!wakeHour) wakeHour = h.hour;
      sleepHour = h.hour + 1;
    }
}

BinaryDay::Runs BinaryDay::awakeRuns() const {
  return hourRuns(hours, [](const Hour &h) { return h.awake; });
}

BinaryDay::Runs BinaryDay::sleepRuns() const {
  return hourRuns(hours, [](const Hour &h) { return h.elapsed && !h.awake; });
}

}  // namespace vantry
