// How well each habit of one person held over a period (today, the last 7 or
// 30 days), judged from what the person published: verified records, nights,
// filter history, recordings and water. The friends page, its day calendar
// and the home widget read the scores and their captions. Pure functions on
// the current calendar; any thread.
#pragma once

#include "Art/HabitObjectKind.h"
#include "Habits/FriendVerificationRecord.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/DayReport.h"
#include "Habits/VerificationJob.h"

#include "platform/core/Date.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct FriendHabit;
struct UserHabit;

enum class HabitPeriod { today, week, month };

namespace HabitPeriods {
inline constexpr HabitPeriod allCases[] = {HabitPeriod::today, HabitPeriod::week, HabitPeriod::month};
QString rawValue(HabitPeriod period);
// Exactly "today", "week" or "month".
std::optional<HabitPeriod> fromRawValue(const QString &text);
int dayCount(HabitPeriod period);  // 1, 7, 30
}  // namespace HabitPeriods

// A habit reduced to what scoring needs, from the user's own habit or a
// friend's row (the two read water, minutes and supplements differently).
struct PeriodHabit {
  PeriodHabit() = default;
  explicit PeriodHabit(const UserHabit &habit);
  static PeriodHabit fromFriend(const FriendHabit &row);

  QString id;  // lower-cased; the lower-cased name for an own habit without an id
  QString name;
  QString colorHex;
  HabitObjectKind kind = HabitObjectKind::other;
  std::optional<platform::Date> startedTrackingAt;
  std::optional<int> sleepWindowMinutes;  // 1…1439
  std::optional<QString> sleepBedtime;
  std::optional<QString> sleepWakeTime;
  std::optional<qint64> waterGoalMilliliters;
  std::optional<qint64> dailyGoalMinutes;
  std::optional<bool> supplementsCompleteToday;  // supplement habits only

  bool operator==(const PeriodHabit &) const = default;
};

struct HabitPeriodScore {
  PeriodHabit habit;
  qint64 daysHeld = 0;
  qint64 daysEligible = 0;
  qint64 daysInPeriod = 0;
  std::optional<double> avgFilterOffSeconds;
  std::optional<double> avgFilterCoverage;  // 0…1
  bool isUnknown = false;
  double recordedSeconds = 0;
  std::optional<QString> nightDrift;
  std::optional<qint64> waterMilliliters;

  bool operator==(const HabitPeriodScore &) const = default;

  // The caption under the icon in the today view.
  QString displayValue() const;
  // The caption in the week and month views ("4 of 7").
  std::optional<QString> heldOfDaysText() const;
  // "3 of 7 days", "filter off 12m", "filter never off", "No data".
  QString filterSummary() const;
  std::optional<QString> recordedMinutesText() const;
  std::optional<QString> sleepWindowText() const;
  // 0…1: the water share, else full when held on more than half the days.
  double iconFraction() const;
};

using SleepCredits = std::map<platform::Date, double>;
using InferredNights = std::map<platform::Date, std::pair<platform::Date, platform::Date>>;

// The period's day starts ending on endDate's day, oldest first.
std::vector<platform::Date> periodDays(HabitPeriod period, platform::Date endDate);
// Published nights on the given days; an inferred night replaces a published one.
InferredNights publishedNights(const std::vector<DayReport> &dayReports, const InferredNights &inferredNights,
                               const std::vector<platform::Date> &days);

// One score per habit, in order. `ownWaterMilliliters` is this device's water
// today (the user's own habits only); friends' water comes from their reports.
std::vector<HabitPeriodScore> scorePeriodHabits(
    const std::vector<PeriodHabit> &habits, const std::vector<FriendVerificationRecord> &verificationRecords,
    const std::vector<FilterStatusEvent> &filterEvents, const std::vector<FilterDeviceShareStatus> &filterDevices,
    const SleepCredits &sleepCredits, const InferredNights &inferredNights,
    const std::vector<VerificationJob> &recordingJobs, const std::vector<DayReport> &dayReports,
    std::optional<qint64> ownWaterMilliliters, HabitPeriod period, platform::Date endDate);

}  // namespace vantry
