/*
 * Scores habits over a day, a week or a month and words the results. A PeriodHabit is made from
 * the user's own habit or from a friend's row, which hides their differences from the scoring.
 * scorePeriodHabits() works out the period's days and gathers the shared data once in a Context,
 * then hands each habit to the scorer for its kind: sleep, filter or records. The scorers fill in
 * a HabitPeriodScore, and its text methods choose their wording by which of those fields are set.
 */
#include "HabitPeriodScore.h"

#include "Social/FriendHabit.h"
#include "Filter/FilterDurationText.h"
#include "Habits/HabitAmounts.h"
#include "Habits/HabitKinds.h"
#include "Habits/UserHabit.h"
#include "Habits/SleepGoalSummary.h"
#include "Habits/ClockMinutes.h"
#include "Social/VerifiedDays.h"
#include "Social/DayFilterStatistics.h"
#include "Verification/DayRecordings.h"
#include "Verification/DaySpanIndex.h"
#include "Health/LastNightSleep.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"

#include <QDate>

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

// Matches the exact text only; anything else gives none, so the caller chooses the fallback.
std::optional<HabitPeriod> fromRawValue(const QString &text) {
  for (HabitPeriod p : allCases)
    if (rawValue(p) == text) return p;
  return std::nullopt;
}

// The count includes the end day, so a week is that day and the six before it.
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
  // Adding 1440 keeps the remainder from going negative when the night crosses midnight. 23:00 to
  // 07:00 is 420 - 1380 + 1440 = 480 minutes; 01:00 to 09:00 is 1920, which wraps to 480 as well.
  const int m = (*w - *b + 1440) % 1440;
  if (m == 0) return std::nullopt;
  return m;
}

// The two times are kept even if no length comes out, because scoreSleep() measures nights against
// the times and not against the length.
void setSleepWindow(PeriodHabit &p, const std::optional<std::pair<QString, QString>> &window) {
  if (!window) return;
  p.sleepWindowMinutes = windowMinutes(window->first, window->second);
  p.sleepBedtime = window->first;
  p.sleepWakeTime = window->second;
}

QString plainLitres(qint64 milliliters) { return litersText(milliliters); }

// "yyyy-MM-dd" exactly: such a key not among the period's own keys names another day.
bool isPlainDayKey(const QString &key) {
  if (key.size() != 10 || key.at(4) != u'-' || key.at(7) != u'-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (key.at(i) < u'0' || key.at(i) > u'9') return false;
  return true;
}

}  // namespace period_score_detail

PeriodHabit::PeriodHabit(const UserHabit &h) {
  namespace d = period_score_detail;
  // Lower case matters: recorded seconds are gathered under lower-cased ids and looked up with
  // this one. A habit without an id goes by its template name.
  id = (h.id ? platform::json::uuidText(*h.id) : h.templateName).toLower();
  name = h.templateName;
  colorHex = h.color;
  const auto window = h.bedWakeWindow();
  kind = HabitObjectKinds::make(h.templateName, window.has_value(), h.stepGoal.has_value());
  startedTrackingAt = h.startedTrackingAt;
  d::setSleepWindow(*this, window);
  if (h.usesVerificationType(VerificationType::water))
    waterGoalMilliliters = parseWaterMilliliters(h.configValue).value_or(2000);
  // A goal that is a bed and wake window is not a duration, so it is not read as minutes. The
  // habit's own meditation minutes win over the goal text.
  if (!window) dailyGoalMinutes = h.meditationMinutes ? h.meditationMinutes : parseMinutesText(h.configValue);
  if (isSupplementHabitName(h.templateName)) {
    const auto list = parseSupplementList(h.configValue);
    // An empty list is not complete. The field is set either way for the user's own supplements,
    // so here false means open, while an unset field means unknown.
    supplementsCompleteToday = !list.empty() && h.supplementsTakenToday().size() == list.size();
  }
}

// Unlike the user's own habits, a friend's water is recognised by name and not by verification
// type.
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

// Water fills the icon gradually, other habits all or nothing.
double HabitPeriodScore::iconFraction() const {
  if (habit.kind == HabitObjectKind::water && waterMilliliters) {
    const qint64 goal = habit.waterGoalMilliliters.value_or(2000);
    // A goal below one would divide by zero or turn the fraction negative. Otherwise 1500 of 2000
    // ml gives 0.75, and anything past the goal stops at 1.
    if (goal < 1) return 0;
    const double f = double(*waterMilliliters) / double(goal);
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
  }
  if (isUnknown) return 0;
  // Full only when more than half of the period's days were held: 4 of 7 gives 7 < 8 and fills it,
  // 3 of 7 does not, and neither does exactly 15 of 30.
  return daysInPeriod < 2 * daysHeld ? 1 : 0;
}

// The first figure available wins: for water the amount, for the rest the night's drift, recorded
// minutes, then the filter average. Only after these come the goal and the plain done or not done.
QString HabitPeriodScore::displayValue() const {
  namespace d = period_score_detail;
  if (habit.kind == HabitObjectKind::water) {
    // The amount is gathered for a single day only, so a week or month of water is worded from the
    // days held.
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
    // The window comes before the unknown check, so a sleep habit without data shows its goal
    // instead of "No data".
    if (const auto window = sleepWindowText()) return *window;
    if (isUnknown) return QStringLiteral("No data");
    if (daysHeld > 0) return QStringLiteral("Done");
    if (!habit.dailyGoalMinutes || *habit.dailyGoalMinutes < 1) return QStringLiteral("0 min");
    return QStringLiteral("0 of %1 min").arg(*habit.dailyGoalMinutes);
  }
  // Less than a minute off on average reads as never.
  if (*avgFilterOffSeconds >= 60) return QStringLiteral("Off ") + formatShortDuration(*avgFilterOffSeconds);
  return QStringLiteral("Never off");
}

std::optional<QString> HabitPeriodScore::heldOfDaysText() const {
  // A score without days has nothing to count against, so there is no text at all.
  if (daysInPeriod < 1) return std::nullopt;
  if (isUnknown) return QStringLiteral("No data");
  return QStringLiteral("%1 of %2").arg(daysHeld).arg(daysInPeriod);
}

QString HabitPeriodScore::filterSummary() const {
  if (isUnknown) return QStringLiteral("No data");
  // No average means the filter was not scored, and the days held stand in, as in "3 of 7 days" or
  // "1 of 1 day".
  if (!avgFilterOffSeconds)
    return QStringLiteral("%1 of %2 day").arg(daysHeld).arg(daysInPeriod) +
           (daysInPeriod == 1 ? QString() : QStringLiteral("s"));
  // A NaN average reads as never off.
  if (!(*avgFilterOffSeconds >= 60)) return QStringLiteral("filter never off");
  return QStringLiteral("filter off ") + formatShortDuration(*avgFilterOffSeconds) +
         (daysInPeriod == 1 ? QString() : QStringLiteral(" a day"));
}

std::optional<QString> HabitPeriodScore::recordedMinutesText() const {
  // Written as a negation so that NaN is turned away along with zero and negative values.
  if (!(recordedSeconds > 0)) return std::nullopt;
  // Against a goal, minutes are cut off and not rounded, so a goal is not shown as reached early:
  // 119 seconds of a 10 minute goal is "1 of 10 min". Without a goal the same time rounds to "2
  // min", and 20 seconds becomes "<1 min".
  if (daysInPeriod == 1 && habit.dailyGoalMinutes && *habit.dailyGoalMinutes >= 1)
    return QStringLiteral("%1 of %2 min").arg(qint64(recordedSeconds / 60)).arg(*habit.dailyGoalMinutes);
  const double minutes = std::round(recordedSeconds / 60);
  if (minutes < 1) return QStringLiteral("<1 min");
  return QStringLiteral("%1 min").arg(qint64(minutes));
}

std::optional<QString> HabitPeriodScore::sleepWindowText() const {
  if (!habit.sleepWindowMinutes) return std::nullopt;
  const int m = *habit.sleepWindowMinutes;
  // Below an hour only minutes are shown, so 45 gives "45m"; 450 gives "7h 30m" and 480 gives
  // "8h".
  if (m > -60 && m < 60) return QString::number(m) + u'm';
  if (m % 60 != 0) return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
  return QString::number(m / 60) + u'h';
}

namespace period_score_detail {

// The period's calendar dates, oldest first.
std::vector<QDate> periodDates(HabitPeriod period, platform::Date endDate) {
  // The end moment is first reduced to its local calendar date. Stepping by dates and not by 24
  // hours keeps the days right across a clock change.
  const auto c = platform::Calendar::components(endDate);
  const QDate end(c.year, c.month, c.day);
  std::vector<QDate> dates;
  for (int offset = -(HabitPeriods::dayCount(period) - 1); offset <= 0; ++offset) dates.push_back(end.addDays(offset));
  return dates;
}

// Both members hold the same days: the list for order, the map for finding a day from a report's
// key.
struct PeriodDays {
  std::vector<platform::Date> starts;
  std::map<QString, platform::Date> byKey;  // "yyyy-MM-dd" → start
};

std::optional<platform::Date> startOf(const QDate &d) { return platform::Calendar::date(d.year(), d.month(), d.day()); }

// "yyyy-MM-dd" as QDate::toString writes it, without the locale's formatter for the usual years.
QString dayKeyOf(const QDate &d) {
  if (d.year() < 1000 || d.year() > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
  QString key(10, Qt::Uninitialized);
  QChar *out = key.data();
  // Writes the digits from the right, which pads with zeros, then moves on past them: 3 in two
  // digits becomes "03".
  const auto put = [&out](int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) out[i] = QChar(u'0' + value % 10);
    out += digits;
  };
  put(d.year(), 4);
  *out++ = u'-';
  put(d.month(), 2);
  *out++ = u'-';
  put(d.day(), 2);
  return key;
}

PeriodDays periodDayStarts(HabitPeriod period, platform::Date endDate) {
  PeriodDays days;
  const std::vector<QDate> dates = periodDates(period, endDate);
  // Each local day start costs a look at the zone file. Starts whole days
  // apart at both ends and in the middle mean no clock change between (clock
  // changes lie months apart): every start is then a day after the one before.
  const size_t n = dates.size(), mid = n / 2;
  const auto first = startOf(dates.front());
  const auto daysAfterFirst = [&first](const std::optional<platform::Date> &start, size_t count) {
    // For a week the last start must lie 6 × 86400 = 518400 seconds after the first and the middle
    // one 3 × 86400 = 259200. A 23 or 25 hour day in between breaks this, and each start is then
    // looked up.
    return start && start->timeIntervalSince(*first) == 86400.0 * double(count);
  };
  // A first start on a whole second keeps these sums exact, which the equality test above relies
  // on. A period of one day has nothing else to compare.
  const bool even = first && std::floor(first->timeIntervalSinceReferenceDate()) == first->timeIntervalSinceReferenceDate() &&
                    (n == 1 || (daysAfterFirst(startOf(dates.back()), n - 1) && daysAfterFirst(startOf(dates[mid]), mid)));
  for (size_t i = 0; i < n; ++i) {
    // A day the calendar cannot give is skipped.
    const auto start = even ? std::optional(first->addingTimeInterval(86400.0 * double(i))) : startOf(dates[i]);
    if (!start) continue;
    days.starts.push_back(*start);
    days.byKey.emplace(dayKeyOf(dates[i]), *start);
  }
  return days;
}

// Finds one night for each day, keyed by the day's start. The order decides on duplicates: a later
// report replaces an earlier one, and inferred nights, written last, replace reported ones.
InferredNights nightsOn(const std::vector<DayReport> &dayReports, const InferredNights &inferredNights,
                        const DaySpanIndex &index, const std::map<QString, platform::Date> &byKey) {
  InferredNights nights;
  for (const DayReport &r : dayReports) {
    // A night needs both ends, since both are measured against the goal.
    if (!r.sleepStart || !r.wakeAt) continue;
    // Three cases: a key of the period gives its day, another plain date is outside the period and
    // is dropped, and any other form is parsed and placed by the index. An unreadable key becomes
    // the distant past, which lies on no day of the period.
    std::optional<platform::Date> day;
    if (const auto it = byKey.find(r.day); it != byKey.end()) day = it->second;
    else if (!isPlainDayKey(r.day)) day = index.dayOf(dateFromDayKey(r.day).value_or(platform::Date::distantPast()));
    if (day) nights[*day] = {*r.sleepStart, *r.wakeAt};
  }
  for (const auto &[key, night] : inferredNights)
    if (const auto day = index.dayOf(key)) nights[*day] = night;
  return nights;
}

}  // namespace period_score_detail

std::vector<platform::Date> periodDays(HabitPeriod period, platform::Date endDate) {
  return period_score_detail::periodDayStarts(period, endDate).starts;
}

// Gives callers outside the scoring the same nights, for days they already have. It builds its own
// index and keys, as there is no Context to share.
InferredNights publishedNights(const std::vector<DayReport> &dayReports, const InferredNights &inferredNights,
                               const std::vector<platform::Date> &days) {
  std::map<QString, platform::Date> byKey;
  for (platform::Date day : days) byKey.emplace(platform::Calendar::dayKey(day), day);
  return period_score_detail::nightsOn(dayReports, inferredNights, DaySpanIndex(days), byKey);
}

namespace period_score_detail {

using VerifiedDays = std::map<platform::Date, std::set<QString>>;

bool verifiedOn(const VerifiedDays &verified, platform::Date day, const QString &habitId) {
  const auto it = verified.find(day);
  return it != verified.end() && it->second.count(habitId);
}

// What the scorers share, gathered once per call. The index and the credits are borrowed from
// scorePeriodHabits() and its caller, so a Context must not outlive that call. Filter statistics
// and nights are filled only if some habit is of the kind that needs them.
struct Context {
  std::vector<platform::Date> days;
  const DaySpanIndex *index = nullptr;
  VerifiedDays verified;
  std::map<QString, double> recorded;
  std::optional<qint64> water;
  std::map<platform::Date, DayFilterStats> filterStats;
  bool hasFilterHistory = false;
  const SleepCredits *credits = nullptr;
  InferredNights nights;
};

// Minutes after local midnight: from the day's start where the moment lies on
// one of the period's days of exactly 24 hours (one offset all day), else from
// the calendar (each look costs a read of the zone file).
int clockMinutesOf(platform::Date moment, const Context &c) {
  const auto &spans = c.index->spans();
  // Finds the first day that starts after the moment; the one before it is the only day that can
  // hold it. At 23:10 on a 24 hour day this gives 1390. On a 23 hour day, 07:00 can lie only 360
  // minutes after midnight instead of 420, so such days go to the calendar.
  auto it = std::upper_bound(spans.begin(), spans.end(), moment,
                             [](platform::Date m, const auto &span) { return m < span.first; });
  if (it != spans.begin() && moment < (--it)->second && it->second.timeIntervalSince(it->first) == 86400.0)
    return int((moment.toMSecsSinceEpoch() - it->first.toMSecsSinceEpoch()) / 60000);
  const platform::DateComponents parts = platform::Calendar::components(moment);
  return parts.hour * 60 + parts.minute;
}

// SleepGoalSummary::minutesOffTarget with the target already read.
std::optional<int> minutesOff(const std::optional<int> &target, platform::Date moment, const Context &c) {
  if (!target) return std::nullopt;
  return SleepGoalSummary::minutesOffTarget(*target, clockMinutesOf(moment, c));
}

// Works in two ways. With a night on an eligible day and a goal window, days are judged by the
// times slept. Otherwise verified days count, and only if there are none do the sleep credits.
void scoreSleep(HabitPeriodScore &s, const std::vector<platform::Date> &eligible, const Context &c) {
  const PeriodHabit &h = s.habit;
  const bool nightOnEligibleDay =
      std::any_of(eligible.begin(), eligible.end(), [&c](platform::Date d) { return c.nights.count(d) > 0; });
  if (nightOnEligibleDay && h.sleepBedtime && h.sleepWakeTime) {
    const std::optional<int> bedTarget = clockMinutes(*h.sleepBedtime), wakeTarget = clockMinutes(*h.sleepWakeTime);
    for (platform::Date day : eligible) {
      bool held = verifiedOn(c.verified, day, h.id);
      if (const auto night = c.nights.find(day); !held && night != c.nights.end()) {
        const auto bed = minutesOff(bedTarget, night->second.first, c);
        const auto wake = minutesOff(wakeTarget, night->second.second, c);
        // The bed time must be known and at most 15 minutes off. The wake time counts only if its
        // target is readable: offsets of 10 and 20 fail, while 10 with no wake target holds. A
        // verified day holds without looking at the night.
        held = bed && *bed <= 15 && (!wake || *wake <= 15);
      }
      s.daysHeld += held;
    }
    // The map is ordered by day, so its last entry is the latest night. Eligible days are the tail
    // of the period, so once one of them has a night, this one is on an eligible day too.
    const auto &latest = c.nights.rbegin()->second;
    const auto bed = minutesOff(bedTarget, latest.first, c);
    const auto wake = minutesOff(wakeTarget, latest.second, c);
    if (bed && wake)
      s.nightDrift = SleepGoalSummary::edgeText(SleepGoalSummary::edgeForOffset(*bed),
                                                SleepGoalSummary::edgeForOffset(*wake));
    return;
  }
  for (platform::Date day : eligible) s.daysHeld += verifiedOn(c.verified, day, h.id);
  if (s.daysHeld > 0) return;
  // No credits at all means nothing is known. Credits that merely miss these days leave a known
  // score of zero days held.
  if (c.credits->empty()) {
    s.isUnknown = true;
    return;
  }
  for (platform::Date day : eligible)
    if (const auto it = c.credits->find(day); it != c.credits->end() && it->second >= 0.5) ++s.daysHeld;
}

// Needs at least one eligible day, as the averages divide by their number; the caller handles the
// empty case.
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
    // Only practically full coverage holds a day; 0.999 leaves room for rounding.
    s.daysHeld += it->second.coverage >= 0.999;
  }
  // Days without statistics still count in the divisor: 600 seconds off on one of three eligible
  // days averages to 200.
  s.avgFilterOffSeconds = off / double(eligible.size());
  s.avgFilterCoverage = coverage / double(eligible.size());
}

void scoreByRecords(HabitPeriodScore &s, const std::vector<platform::Date> &eligible, const Context &c) {
  const PeriodHabit &h = s.habit;
  // The period's last day stands for today in the supplement rule below.
  const platform::Date endDay = c.days.back();
  for (platform::Date day : eligible) {
    // The supplement list itself decides today, whatever the records say.
    if (h.kind == HabitObjectKind::supplements && h.supplementsCompleteToday && day == endDay)
      s.daysHeld += *h.supplementsCompleteToday;
    else
      s.daysHeld += verifiedOn(c.verified, day, h.id);
  }
  // Stays empty for a week or month, and displayValue() then falls back to the days held.
  if (h.kind == HabitObjectKind::water) s.waterMilliliters = c.water;
}

}  // namespace period_score_detail

// Returns one score per habit, in the order given, or nothing when there are no habits or no days.
// The data is gathered before the loop, so its cost does not grow with each habit.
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
  d::PeriodDays span = d::periodDayStarts(period, endDate);
  c.days = span.starts;
  // The lines below take the first and last day, so an empty period has to stop here.
  if (c.days.empty()) return scores;
  // Day bounds worked out once: each zone lookup costs a look at the zone file.
  const DaySpanIndex index =
      DaySpanIndex::ofConsecutiveDays(c.days, platform::Calendar::nextStartOfDay(c.days.back()));
  c.index = &index;
  c.verified = verifiedDaysByHabit(verificationRecords, index);
  // Recordings may carry the id in either case; habit ids here are lower-cased.
  for (const auto &[habitId, seconds] : recordedSecondsByHabit(dayReports, recordingJobs, index))
    c.recorded[habitId.toLower()] += seconds;
  // The user's own amount wins, even when it is zero; the day reports are asked only without one.
  if (period == HabitPeriod::today)
    c.water = ownWaterMilliliters ? ownWaterMilliliters : dayReportWaterMilliliters(dayReports, endDate);
  c.hasFilterHistory = !filterEvents.empty();
  // Lets the costly filter statistics and nights be skipped when no habit uses them.
  const auto has = [&habits](HabitObjectKind k) {
    return std::any_of(habits.begin(), habits.end(), [k](const PeriodHabit &h) { return h.kind == k; });
  };
  if (c.hasFilterHistory && has(HabitObjectKind::techUse))
    c.filterStats = filterDayStatsByDay(filterEvents, filterDevices, index, endDate);
  if (has(HabitObjectKind::sleep)) c.nights = d::nightsOn(dayReports, inferredNights, index, span.byKey);
  c.credits = &sleepCredits;

  scores.reserve(habits.size());
  for (const PeriodHabit &h : habits) {
    HabitPeriodScore s;
    s.habit = h;
    s.daysInPeriod = qint64(c.days.size());
    // A habit without recordings keeps its initial seconds.
    if (const auto it = c.recorded.find(h.id); it != c.recorded.end()) s.recordedSeconds = it->second;
    std::vector<platform::Date> eligible;
    // The start of tracking's day: from the day bounds when it lies on the period's days.
    std::optional<platform::Date> first;
    // Tracking that began before the period leaves this unset, and every day is eligible.
    if (h.startedTrackingAt && !(*h.startedTrackingAt < c.days.front())) {
      // The day's start is compared, not the moment itself, or the first day would drop out. For a
      // week of 4 to 10 March and tracking from the 7th at 15:00, the 7th to the 10th are
      // eligible, 4 days.
      first = index.dayOf(*h.startedTrackingAt);
      // A start after the period is on none of its days; its own day start then lies past them all
      // and no day is eligible.
      if (!first) first = platform::Calendar::startOfDay(*h.startedTrackingAt);
    }
    for (platform::Date day : c.days)
      if (!first || !(day < *first)) eligible.push_back(day);
    s.daysEligible = qint64(eligible.size());
    // With no eligible day the score is unknown and not zero, and the scorers can rely on having
    // at least one.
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
