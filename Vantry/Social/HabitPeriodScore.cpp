#include "HabitPeriodScore.h"

#include "Backend/FriendHabit.h"
#include "Filter/FilterDurationText.h"
#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"
#include "Habits/UserHabit.h"
#include "Health/SleepGoalSummary.h"
#include "Planning/ClockMinutes.h"
#include "Planning/VerifiedDays.h"
#include "Social/DayFilterStatistics.h"
#include "Social/DayRecordings.h"
#include "Social/LastNightSleep.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vantry {

namespace HabitPeriods {

QString rawValue(HabitPeriod period) {
  switch (period) {
    case HabitPeriod::today: return QStringLiteral("today");
    case HabitPeriod::week: return QStringLiteral("week");
    case HabitPeriod::month: return QStringLiteral("month");
  }
  return {};
}

std::optional<HabitPeriod> fromRawValue(const QString &text) {
  for (HabitPeriod p : allCases)
    if (rawValue(p) == text) return p;
  return std::nullopt;
}

int dayCount(HabitPeriod period) {
  switch (period) {
    case HabitPeriod::today: return 1;
    case HabitPeriod::week: return 7;
    case HabitPeriod::month: return 30;
  }
  return 1;
}

}  // namespace HabitPeriods

namespace period_score_detail {

// Bed to wake in minutes, wrapping midnight; an empty window is none.
std::optional<int> windowMinutes(const QString &bed, const QString &wake) {
  const auto b = clockMinutes(bed), w = clockMinutes(wake);
  if (!b || !w) return std::nullopt;
  const int m = (*w - *b + 1440) % 1440;
  if (m == 0) return std::nullopt;
  return m;
}

void setSleepWindow(PeriodHabit &p, const std::optional<std::pair<QString, QString>> &window) {
  if (!window) return;
  p.sleepWindowMinutes = windowMinutes(window->first, window->second);
  p.sleepBedtime = window->first;
  p.sleepWakeTime = window->second;
}

QString plainLitres(qint64 milliliters) { return litersText(milliliters); }

}  // namespace period_score_detail

PeriodHabit::PeriodHabit(const UserHabit &h) {
  namespace d = period_score_detail;
  id = (h.id ? platform::json::uuidText(*h.id) : h.templateName).toLower();
  name = h.templateName;
  colorHex = h.color;
  const auto window = h.bedWakeWindow();
  kind = HabitObjectKinds::make(h.templateName, window.has_value(), h.stepGoal.has_value());
  startedTrackingAt = h.startedTrackingAt;
  d::setSleepWindow(*this, window);
  if (h.usesVerificationType(VerificationType::water))
    waterGoalMilliliters = parseWaterMilliliters(h.configValue).value_or(2000);
  if (!window) dailyGoalMinutes = h.meditationMinutes ? h.meditationMinutes : parseMinutesText(h.configValue);
  if (isSupplementHabitName(h.templateName)) {
    const auto list = parseSupplementList(h.configValue);
    supplementsCompleteToday = !list.empty() && h.supplementsTakenToday().size() == list.size();
  }
}

PeriodHabit PeriodHabit::fromFriend(const FriendHabit &row) {
  namespace d = period_score_detail;
  PeriodHabit p;
  p.id = row.id.toLower();
  p.name = row.templateName;
  p.colorHex = row.color;
  const auto window = row.sleepWindow();
  p.kind = HabitObjectKinds::make(row.templateName, window.has_value(), false);
  if (row.createdAt && !row.createdAt->isEmpty()) p.startedTrackingAt = platform::Iso8601::parseEither(*row.createdAt);
  d::setSleepWindow(p, window);
  const QString config = row.configValue.value_or(QString());
  // A friend's goal has no default: an unreadable one is shown as the amount alone.
  if (isWaterHabitName(row.templateName)) p.waterGoalMilliliters = parseWaterMilliliters(config);
  p.dailyGoalMinutes = parseMinutesText(config);
  // Only "done" is published; a friend's open list is unknown rather than incomplete.
  if (isSupplementHabitName(row.templateName) && row.isDoneToday()) p.supplementsCompleteToday = true;
  return p;
}

double HabitPeriodScore::iconFraction() const {
  if (habit.kind == HabitObjectKind::water && waterMilliliters) {
    const qint64 goal = habit.waterGoalMilliliters.value_or(2000);
    if (goal < 1) return 0;
    const double f = double(*waterMilliliters) / double(goal);
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
  }
  if (isUnknown) return 0;
  return daysInPeriod < 2 * daysHeld ? 1 : 0;
}

QString HabitPeriodScore::displayValue() const {
  namespace d = period_score_detail;
  if (habit.kind == HabitObjectKind::water) {
    if (!waterMilliliters) {
      if (isUnknown) return QStringLiteral("No data");
      return daysHeld < 1 ? QStringLiteral("0%") : QStringLiteral("100%");
    }
    if (habit.waterGoalMilliliters) return formatLitersOfGoal(*waterMilliliters, *habit.waterGoalMilliliters, false);
    return d::plainLitres(*waterMilliliters);
  }
  if (nightDrift) return *nightDrift;
  if (const auto recorded = recordedMinutesText()) return *recorded;
  if (!avgFilterOffSeconds) {
    if (const auto window = sleepWindowText()) return *window;
    if (isUnknown) return QStringLiteral("No data");
    if (daysHeld > 0) return QStringLiteral("Done");
    if (!habit.dailyGoalMinutes || *habit.dailyGoalMinutes < 1) return QStringLiteral("0 min");
    return QStringLiteral("0 of %1 min").arg(*habit.dailyGoalMinutes);
  }
  if (*avgFilterOffSeconds >= 60) return QStringLiteral("Off ") + formatShortDuration(*avgFilterOffSeconds);
  return QStringLiteral("Never off");
}

std::optional<QString> HabitPeriodScore::heldOfDaysText() const {
  if (daysInPeriod < 1) return std::nullopt;
  if (isUnknown) return QStringLiteral("No data");
  return QStringLiteral("%1 of %2").arg(daysHeld).arg(daysInPeriod);
}

QString HabitPeriodScore::filterSummary() const {
  if (isUnknown) return QStringLiteral("No data");
  if (!avgFilterOffSeconds)
    return QStringLiteral("%1 of %2 day").arg(daysHeld).arg(daysInPeriod) +
           (daysInPeriod == 1 ? QString() : QStringLiteral("s"));
  // A NaN average reads as never off.
  if (!(*avgFilterOffSeconds >= 60)) return QStringLiteral("filter never off");
  return QStringLiteral("filter off ") + formatShortDuration(*avgFilterOffSeconds) +
         (daysInPeriod == 1 ? QString() : QStringLiteral(" a day"));
}

std::optional<QString> HabitPeriodScore::recordedMinutesText() const {
  if (!(recordedSeconds > 0)) return std::nullopt;
  if (daysInPeriod == 1 && habit.dailyGoalMinutes && *habit.dailyGoalMinutes >= 1)
    return QStringLiteral("%1 of %2 min").arg(qint64(recordedSeconds / 60)).arg(*habit.dailyGoalMinutes);
  const double minutes = std::round(recordedSeconds / 60);
  if (minutes < 1) return QStringLiteral("<1 min");
  return QStringLiteral("%1 min").arg(qint64(minutes));
}

std::optional<QString> HabitPeriodScore::sleepWindowText() const {
  if (!habit.sleepWindowMinutes) return std::nullopt;
  const int m = *habit.sleepWindowMinutes;
  if (m > -60 && m < 60) return QString::number(m) + u'm';
  if (m % 60 != 0) return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
  return QString::number(m / 60) + u'h';
}

std::vector<platform::Date> periodDays(HabitPeriod period, platform::Date endDate) {
  const int n = HabitPeriods::dayCount(period);
  const platform::Date start = platform::Calendar::startOfDay(endDate);
  std::vector<platform::Date> days;
  days.reserve(size_t(n));
  for (int offset = -(n - 1); offset <= 0; ++offset)
    days.push_back(offset == 0 ? start : platform::Calendar::startOfDay(platform::Calendar::addingDays(start, offset)));
  return days;
}

InferredNights publishedNights(const std::vector<DayReport> &dayReports, const InferredNights &inferredNights,
                               const std::vector<platform::Date> &days) {
  const std::set<platform::Date> wanted(days.begin(), days.end());
  InferredNights nights;
  for (const DayReport &r : dayReports) {
    if (!r.sleepStart || !r.wakeAt) continue;
    const auto day = dateFromDayKey(r.day);
    if (day && wanted.count(*day)) nights[*day] = {*r.sleepStart, *r.wakeAt};
  }
  for (const auto &[key, night] : inferredNights) {
    const platform::Date day = platform::Calendar::startOfDay(key);
    if (wanted.count(day)) nights[day] = night;
  }
  return nights;
}

namespace period_score_detail {

using VerifiedDays = std::map<platform::Date, std::set<QString>>;

// Only records inside the period can land on one of its days.
std::vector<FriendVerificationRecord> recordsWithin(const std::vector<FriendVerificationRecord> &records,
                                                    const std::vector<platform::Date> &days) {
  const platform::Date from = days.front(), to = platform::Calendar::nextStartOfDay(days.back());
  std::vector<FriendVerificationRecord> kept;
  for (const auto &r : records)
    if (r.isVerified && !(r.timestamp < from) && r.timestamp < to) kept.push_back(r);
  return kept;
}

bool verifiedOn(const VerifiedDays &verified, platform::Date day, const QString &habitId) {
  const auto it = verified.find(day);
  return it != verified.end() && it->second.count(habitId);
}

struct Context {
  std::vector<platform::Date> days;
  VerifiedDays verified;
  std::map<QString, double> recorded;
  std::optional<qint64> water;
  std::map<platform::Date, DayFilterStats> filterStats;
  bool hasFilterHistory = false;
  const SleepCredits *credits = nullptr;
  InferredNights nights;
};

void scoreSleep(HabitPeriodScore &s, const std::vector<platform::Date> &eligible, const Context &c) {
  const PeriodHabit &h = s.habit;
  const bool nightOnEligibleDay =
      std::any_of(eligible.begin(), eligible.end(), [&c](platform::Date d) { return c.nights.count(d) > 0; });
  if (nightOnEligibleDay && h.sleepBedtime && h.sleepWakeTime) {
    for (platform::Date day : eligible) {
      bool held = verifiedOn(c.verified, day, h.id);
      if (const auto night = c.nights.find(day); !held && night != c.nights.end()) {
        const auto bed = SleepGoalSummary::minutesOffTarget(*h.sleepBedtime, night->second.first);
        const auto wake = SleepGoalSummary::minutesOffTarget(*h.sleepWakeTime, night->second.second);
        held = bed && *bed <= 15 && (!wake || *wake <= 15);
      }
      s.daysHeld += held;
    }
    const auto &latest = c.nights.rbegin()->second;
    const auto bed = SleepGoalSummary::minutesOffTarget(*h.sleepBedtime, latest.first);
    const auto wake = SleepGoalSummary::minutesOffTarget(*h.sleepWakeTime, latest.second);
    if (bed && wake)
      s.nightDrift = SleepGoalSummary::edgeText(SleepGoalSummary::edgeForOffset(*bed),
                                                SleepGoalSummary::edgeForOffset(*wake));
    return;
  }
  for (platform::Date day : eligible) s.daysHeld += verifiedOn(c.verified, day, h.id);
  if (s.daysHeld > 0) return;
  if (c.credits->empty()) {
    s.isUnknown = true;
    return;
  }
  for (platform::Date day : eligible)
    if (const auto it = c.credits->find(day); it != c.credits->end() && it->second >= 0.5) ++s.daysHeld;
}

void scoreFilter(HabitPeriodScore &s, const std::vector<platform::Date> &eligible, const Context &c) {
  if (!c.hasFilterHistory) {
    s.isUnknown = true;
    return;
  }
  double off = 0, coverage = 0;
  for (platform::Date day : eligible) {
    const auto it = c.filterStats.find(day);
    if (it == c.filterStats.end()) continue;  // no statistics: off 0, coverage 0
    off += it->second.offSeconds;
    coverage += it->second.coverage;
    s.daysHeld += it->second.coverage >= 0.999;
  }
  s.avgFilterOffSeconds = off / double(eligible.size());
  s.avgFilterCoverage = coverage / double(eligible.size());
}

void scoreByRecords(HabitPeriodScore &s, const std::vector<platform::Date> &eligible, const Context &c) {
  const PeriodHabit &h = s.habit;
  const platform::Date endDay = c.days.back();
  for (platform::Date day : eligible) {
    // The supplement list itself decides today, whatever the records say.
    if (h.kind == HabitObjectKind::supplements && h.supplementsCompleteToday && day == endDay)
      s.daysHeld += *h.supplementsCompleteToday;
    else
      s.daysHeld += verifiedOn(c.verified, day, h.id);
  }
  if (h.kind == HabitObjectKind::water) s.waterMilliliters = c.water;
}

}  // namespace period_score_detail

std::vector<HabitPeriodScore> scorePeriodHabits(
    const std::vector<PeriodHabit> &habits, const std::vector<FriendVerificationRecord> &verificationRecords,
    const std::vector<FilterStatusEvent> &filterEvents, const std::vector<FilterDeviceShareStatus> &filterDevices,
    const SleepCredits &sleepCredits, const InferredNights &inferredNights,
    const std::vector<VerificationJob> &recordingJobs, const std::vector<DayReport> &dayReports,
    std::optional<qint64> ownWaterMilliliters, HabitPeriod period, platform::Date endDate) {
  namespace d = period_score_detail;
  std::vector<HabitPeriodScore> scores;
  if (habits.empty()) return scores;
  d::Context c;
  c.days = periodDays(period, endDate);
  c.verified = verifiedDaysByHabit(d::recordsWithin(verificationRecords, c.days));
  // Recordings may carry the id in either case; habit ids here are lower-cased.
  for (const auto &[habitId, seconds] : recordedSecondsByHabit(dayReports, recordingJobs, c.days))
    c.recorded[habitId.toLower()] += seconds;
  if (period == HabitPeriod::today)
    c.water = ownWaterMilliliters ? ownWaterMilliliters : dayReportWaterMilliliters(dayReports, endDate);
  c.hasFilterHistory = !filterEvents.empty();
  const auto has = [&habits](HabitObjectKind k) {
    return std::any_of(habits.begin(), habits.end(), [k](const PeriodHabit &h) { return h.kind == k; });
  };
  if (c.hasFilterHistory && has(HabitObjectKind::techUse))
    c.filterStats = filterDayStatsByDay(filterEvents, filterDevices, c.days, endDate);
  if (has(HabitObjectKind::sleep)) c.nights = publishedNights(dayReports, inferredNights, c.days);
  c.credits = &sleepCredits;

  scores.reserve(habits.size());
  for (const PeriodHabit &h : habits) {
    HabitPeriodScore s;
    s.habit = h;
    s.daysInPeriod = qint64(c.days.size());
    if (const auto it = c.recorded.find(h.id); it != c.recorded.end()) s.recordedSeconds = it->second;
    std::vector<platform::Date> eligible;
    const std::optional<platform::Date> first =
        h.startedTrackingAt ? std::optional(platform::Calendar::startOfDay(*h.startedTrackingAt)) : std::nullopt;
    for (platform::Date day : c.days)
      if (!first || !(day < *first)) eligible.push_back(day);
    s.daysEligible = qint64(eligible.size());
    if (eligible.empty()) {
      s.isUnknown = true;
    } else if (h.kind == HabitObjectKind::sleep) {
      d::scoreSleep(s, eligible, c);
    } else if (h.kind == HabitObjectKind::techUse) {
      d::scoreFilter(s, eligible, c);
    } else {
      d::scoreByRecords(s, eligible, c);
    }
    scores.push_back(std::move(s));
  }
  return scores;
}

}  // namespace vantry
