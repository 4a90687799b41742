// A ProtoDay reduced to yes/no per hour: begun, awake, walked, on a device;
// with the first awake hour and the hour after the last one.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Art/ProtoDay.h"

namespace vantry {

struct BinaryDay {
  struct Hour {
    int hour = 0;
    bool elapsed = false;
    bool awake = false;
    bool walked = false;  // one step is enough, unlike activity (more than 20)
    bool device = false;
    bool operator==(const Hour &) const = default;
  };
  using Runs = HourRuns;

  std::vector<Hour> hours;
  std::optional<int> wakeHour;
  std::optional<int> sleepHour;  // last awake hour + 1, so 24 when awake until midnight
  std::vector<bool> direct;      // activity seen in the hour itself

  BinaryDay() = default;
  // A one-hour gap between two active hours counts as awake; longer gaps and
  // the last hour are taken as they are.
  explicit BinaryDay(const ProtoDay &day);

  Runs awakeRuns() const;
  Runs sleepRuns() const;
};

}  // namespace vantry
