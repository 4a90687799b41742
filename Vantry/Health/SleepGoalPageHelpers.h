// Reading a night (when the person fell asleep and woke) from the evidence
// there is, judged against the sleep goal, and the small texts and spans the
// sleep pages share. Pure reads of values and of the sensor hub's state.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Art/BinaryDay.h"
#include "Habits/SleepGoalSummary.h"
#include "Health/DayActivitySpans.h"
#include "filter-model/src/DeviceDayRow.h"
#include "platform/core/Date.h"

namespace vantry {

class VerificationController;
struct DayNap;
struct DayReport;
struct SleepAdherenceResult;

namespace SleepGoalPageHelpers {

struct NightEdgesRead {
  std::optional<platform::Date> fellAsleepAt;
  std::optional<platform::Date> wokeUpAt;
  std::optional<SleepGoalSummary::Edge> bedEdge;
  std::optional<SleepGoalSummary::Edge> wakeEdge;

  bool hasNight() const { return fellAsleepAt || wokeUpAt; }
  bool operator==(const NightEdgesRead &) const = default;
};

// Either moment may be missing, never both.
struct SpanNight {
  std::optional<platform::Date> fellAsleepAt;
  std::optional<platform::Date> wokeUpAt;
  bool operator==(const SpanNight &) const = default;
};

struct Night {
  platform::Date asleep;
  platform::Date woke;
  bool operator==(const Night &) const = default;
};

using BedWakeWindow = std::pair<QString, QString>;

// A read of the two moments with each edge judged against its target text.
NightEdgesRead judgedRead(std::optional<platform::Date> fell, std::optional<platform::Date> woke,
                          const QString &bedTarget, const QString &wakeTarget);

// The night that ends on `day`: quarter-hour spans first, the hourly picture
// (with the hub's last evaluation when it is about this night) for each
// moment the spans leave open.
std::optional<NightEdgesRead> readNightEdges(platform::Date day, const QString &bedTarget,
                                             const QString &wakeTarget, VerificationController &activity);
std::optional<NightEdgesRead> hourlyNightRead(platform::Date dayStart, const QString &bedTarget,
                                              const QString &wakeTarget,
                                              const std::optional<SleepAdherenceResult> &latest,
                                              const BinaryDay &today,
                                              const std::optional<BinaryDay> &previous);
// The first awake hour of the day after `after`; without it, the first awake
// hour after the first quiet one.
std::optional<platform::Date> wakeAfter(std::optional<platform::Date> after, const BinaryDay &day,
                                        platform::Date dayStart);
std::optional<SpanNight> nightFromSpans(platform::Date dayStart, platform::Date previousStart,
                                        const std::optional<ActivitySpans> &today,
                                        const std::optional<HourSpans> &previousAwake);
// The first report of the day decides; edges only with a window.
std::optional<NightEdgesRead> reportNightEdges(platform::Date day, const std::vector<DayReport> &reports,
                                               const std::optional<BedWakeWindow> &window);
// A friend's nights from their device days, only those with both moments.
std::map<platform::Date, std::pair<platform::Date, platform::Date>> friendNightEdges(
    const std::vector<DeviceDayRow> &rows, const std::vector<platform::Date> &days);

// The first report, in list order, whose day key names the day; none when none does.
const DayReport *reportOfDay(const std::vector<DayReport> &reports, platform::Date dayStart);
// A radius in whole metres, cut towards zero; "0" for a radius that is no number of metres.
QString wholeMetresText(double radius);

// "Today", "Yesterday", else the weekday with the abbreviated month and day.
QString dayTitle(platform::Date day, platform::Date now);
// A length in hours to whole minutes: "45m", "2h", "1h 30m"; "—" when not positive.
QString durationText(double hours);
// "45 min", "1 hr", "1.3 hrs": the drift put before " late" or " early".
QString edgeMinutesText(int minutes);
// The night and naps clipped to the 24 hours from `dayStart`, ordered by start.
HourSpans sleepHourSpans(const std::optional<Night> &night, const std::vector<DayNap> &naps,
                         platform::Date dayStart);
// Hours still awake after lone awake hours between quiet ones are forgiven.
std::set<int> awakeHours(const std::vector<BinaryDay::Hour> &hours);
// Two sleep spans of an hour or more with a break of at most half an hour become one.
HourSpans joinedSleepSpans(HourSpans spans);

}  // namespace SleepGoalPageHelpers
}  // namespace vantry
