/*
 * Turns the user's habits into widget rows, scoring them all once and then looking up each habit's
 * score by key. The scoring path gathers completion records, sleep inputs, filter data, recording
 * jobs and water for the stored user id, and hands them to the period scorer for a single day. A
 * row whose score is absent or unknown falls back to the habit's own fields, so rows are still
 * built when nobody is signed in or the cache is empty. The inputs come from shared singletons and
 * user defaults, while the habits and the current time are passed in by the caller.
 */
#include "HabitWidgetItems.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitEntryLog.h"
#include "Habits/HabitKinds.h"

#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"
#include "Health/DeviceDaySleep.h"
#include "Habits/IdealDayPlan.h"
#include "Health/LastNightSleep.h"
#include "Verification/VerificationJobQueue.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <algorithm>
#include <climits>
#include <set>

namespace vantry {
namespace widget_items_detail {

QString scoreKey(const UserHabit &h) { return PeriodHabit(h).id; }

// Compares counts, not names: with three listed supplements, three must be in today's taken list.
// An empty list is never complete, otherwise 0 == 0 would count as done.
bool supplementsAllTakenToday(const UserHabit &h) {
  const auto list = parseSupplementList(h.configValue);
  return !list.empty() && h.supplementsTakenToday().size() == list.size();
}

bool isSupplementLike(const UserHabit &h) {
  const QString lower = h.templateName.toLower();
  return lower.contains(QLatin1String("supplement")) || lower.contains(QLatin1String("vitamin"));
}

// A list that can't be read from the cache becomes an empty one, so callers treat it the same as
// having no records.
std::vector<FriendVerificationRecord> cachedRecords(const QString &userId) {
  return RemoteDataCache::shared()
      .readList<FriendVerificationRecord>(QStringLiteral("verification_records"), userId,
                                          [](const QJsonValue &v) { return FriendVerificationRecord::fromJson(v); })
      .value_or(std::vector<FriendVerificationRecord>{});
}

std::vector<DayReport> cachedDayReports(const QString &userId) {
  return RemoteDataCache::shared()
      .readList<DayReport>(QStringLiteral("day_reports"), userId,
                           [](const QJsonValue &v) {
                             return DayReport::fromJson(v, platform::json::DateForm::Iso8601Lenient);
                           })
      .value_or(std::vector<DayReport>{});
}

}  // namespace widget_items_detail

HabitObjectKind widgetObjectKind(const UserHabit &habit) {
  return HabitObjectKinds::make(habit.templateName, habit.bedWakeWindow().has_value(), habit.stepGoal.has_value());
}

WidgetSleepInputs widgetSleepInputs(const std::vector<UserHabit> &habits, const QString &userId, platform::Date now) {
  WidgetSleepInputs inputs;
  std::optional<std::pair<QString, QString>> window;
  // The first habit with a bed and wake window decides for all. When none has one, window ends up
  // empty and the inputs stay empty.
  for (const UserHabit &h : habits)
    if ((window = h.bedWakeWindow())) break;
  if (!window) return inputs;
  const platform::Date startOfToday = platform::Calendar::startOfDay(now);
  // The range runs from the start of the day before yesterday up to now, so it touches three
  // calendar days.
  const platform::Date firstDay = platform::Calendar::addingDays(startOfToday, -2);
  const std::vector<DeviceDayRow> rows =
      RemoteDataCache::shared()
          .readList<DeviceDayRow>(QStringLiteral("device_days_calendar"), userId,
                                  [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); })
          .value_or(std::vector<DeviceDayRow>{});
  if (!rows.empty()) {
    const auto &[bed, wake] = *window;
    inputs.credits = mergeSleepCredits(sleepCreditsFromDeviceDays(rows, bed, wake, firstDay, now),
                                       sleepDayReads(rows, bed, wake, firstDay, now));
    inputs.nights = inferredNights(rows, bed, wake, firstDay, now);
  }
  // Runs after the inferred nights so that it replaces today's entry. It needs a wake time because
  // an entry holds both edges; without one, any inferred night for today stays.
  if (const auto last = lastNightSleep(window->first, window->second); last && last->woke)
    inputs.nights[startOfToday] = {last->asleep, *last->woke};
  return inputs;
}

bool ownHabitDoneToday(const UserHabit &h, platform::Date now) {
  if (!widget_items_detail::isSupplementLike(h)) return h.isCompletedToday;
  const auto list = parseSupplementList(h.configValue);
  // The taken list belongs to the day stored beside it, so a list from yesterday must not complete
  // today.
  if (list.empty() || !h.supplementsTakenDay || !platform::Calendar::isSameDay(*h.supplementsTakenDay, now)) return false;
  // Counts the listed items that were taken, ignoring case, so extra taken names don't help. With
  // Zinc and Iron listed and only "zinc" taken, the count is 1 of 2 and the habit is not done.
  const auto taken = std::count_if(list.begin(), list.end(), [&h](const QString &item) {
    return std::any_of(h.supplementsTaken.begin(), h.supplementsTaken.end(),
                       [&item](const QString &t) { return equalsIgnoringCase(t, item); });
  });
  return size_t(taken) == list.size();
}

std::vector<FriendVerificationRecord> ownCompletionRecords(const std::vector<UserHabit> &habits,
                                                           const std::vector<FriendVerificationRecord> &published,
                                                           platform::Date now) {
  // The keys built from the published records and the history are what the entry log turns into
  // records, so this must come first.
  const std::set<QString> keys = HabitCompletionHistory::shared().completionKeys(published);
  std::vector<FriendVerificationRecord> records = HabitEntryLog::shared().completionRecords(keys);
  std::set<QString> seenToday;
  // Unverified records of today are left out, so they don't stop a habit from getting a local
  // record. Ids are lower-cased here and in the lookup below, so a difference in letter case can't
  // cause a second record.
  for (const FriendVerificationRecord &r : records)
    if (r.isVerified && platform::Calendar::isSameDay(r.timestamp, now)) seenToday.insert(r.habitId.toLower());
  std::vector<FriendVerificationRecord> added;
  for (const UserHabit &h : habits) {
    // A habit without an id is skipped, since the record refers to its habit by id.
    if (!h.id || !ownHabitDoneToday(h, now)) continue;
    const QString idText = platform::json::uuidText(*h.id);
    if (seenToday.count(idText.toLower())) continue;
    FriendVerificationRecord r;
    r.id = QStringLiteral("local-") + idText;
    r.habitId = idText;
    r.timestamp = now;
    r.isVerified = true;
    added.push_back(r);
  }
  records.insert(records.end(), added.begin(), added.end());
  return records;
}

std::vector<FriendVerificationRecord> widgetCompletionRecords(const std::vector<UserHabit> &habits,
                                                              const QString &userId, platform::Date now) {
  return ownCompletionRecords(habits, widget_items_detail::cachedRecords(userId), now);
}

std::map<QString, HabitPeriodScore> buildWidgetScores(const std::vector<UserHabit> &habits, platform::Date now) {
  namespace d = widget_items_detail;
  std::map<QString, HabitPeriodScore> scores;
  const auto userId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  // Without a stored user id there is no cache to read, and the empty map sends each row to its
  // fallback.
  if (!userId) return scores;
  const WidgetSleepInputs sleep = widgetSleepInputs(habits, *userId, now);
  std::vector<PeriodHabit> periodHabits;
  for (const UserHabit &h : habits) periodHabits.emplace_back(h);
  const auto records = widgetCompletionRecords(habits, *userId, now);
  SharingService &sharing = SharingService::shared();
  // The largest amount among the water habits wins, not the sum: 500 and 750 give 750. It stays
  // empty when no water habit has an amount, which differs from a known zero.
  std::optional<qint64> ownWater;
  for (const UserHabit &h : habits)
    if (h.usesVerificationType(VerificationType::water) && h.todayWaterMilliliters)
      ownWater = std::max(ownWater.value_or(*h.todayWaterMilliliters), *h.todayWaterMilliliters);
  const auto scored = scorePeriodHabits(periodHabits, records, sharing.cachedFilterStatusHistory(*userId),
                                        sharing.cachedFilterDevices(*userId), sleep.credits, sleep.nights,
                                        VerificationJobQueue::shared().jobs.get(), d::cachedDayReports(*userId),
                                        ownWater, HabitPeriod::today, now);
  // Two habits with one key (the same id, or no id and the same name): the first keeps it.
  for (const HabitPeriodScore &s : scored) scores.emplace(s.habit.id, s);
  return scores;
}

// The first source that has something to say wins: a known score, the water amount, "Done", the
// bedtime, the goal text and finally "Today". The score may be null.
QString widgetDetailText(const UserHabit &habit, const HabitPeriodScore *score) {
  if (score && !score->isUnknown) return score->displayValue();
  if (habit.usesVerificationType(VerificationType::water) && habit.todayWaterMilliliters)
    return formatLitersOfGoal(*habit.todayWaterMilliliters, parseWaterMilliliters(habit.configValue).value_or(2000),
                              false);
  // A supplement habit is judged by its list alone. Even if its completed flag is set, an
  // unfinished list falls through to the texts below.
  if (isSupplementHabitName(habit.templateName)) {
    if (widget_items_detail::supplementsAllTakenToday(habit)) return QStringLiteral("Done");
  } else if (habit.isCompletedToday) {
    return QStringLiteral("Done");
  }
  if (const auto window = habit.bedWakeWindow()) return QStringLiteral("Bed ") + localizedClockTime(window->first);
  const QString goal = trimmedSpacesAndTabs(habit.configValue);
  return goal.isEmpty() ? QStringLiteral("Today") : goal;
}

std::optional<double> widgetWaterFraction(const UserHabit &habit, const HabitPeriodScore *score) {
  if (widgetObjectKind(habit) != HabitObjectKind::water) return std::nullopt;
  // The habit's own amount goes before the score's, which only fills in when the habit has none.
  std::optional<qint64> amount = habit.todayWaterMilliliters;
  if (!amount && score) amount = score->waterMilliliters;
  if (!amount) return std::nullopt;
  // 2000 ml stands in only when no goal can be parsed. A parsed goal of zero is kept and gives no
  // fraction, which avoids dividing by zero. For example, 500 of 2000 gives 0.25, and 2500 of 2000
  // is clamped to 1.
  const qint64 goal = parseWaterMilliliters(habit.configValue).value_or(2000);
  if (goal <= 0) return std::nullopt;
  return std::clamp(double(*amount) / double(goal), 0.0, 1.0);
}

std::vector<HabitWidgetItem> buildWidgetItems(const std::vector<UserHabit> &habits, platform::Date now) {
  namespace d = widget_items_detail;
  std::map<QUuid, int> earliest;
  const IdealDayPlan plan(habits);
  for (const IdealDayBlock &b : plan.blocks) {
    if (!b.habitId) continue;
    const auto it = earliest.find(*b.habitId);
    // A habit can have several blocks in the plan, and the smallest start is kept. INT_MAX lets
    // the first block win: starts of 480 and then 420 leave 420.
    earliest[*b.habitId] = std::min(it == earliest.end() ? INT_MAX : it->second, b.startMinutes);
  }
  const auto scores = buildWidgetScores(habits, now);
  std::vector<HabitWidgetItem> items;
  for (const UserHabit &h : habits) {
    const auto found = scores.find(d::scoreKey(h));
    // Points into the scores map, which must outlive the loop and stay unchanged while rows are
    // built.
    const HabitPeriodScore *score = found == scores.end() ? nullptr : &found->second;
    HabitWidgetItem item;
    item.id = h.id ? platform::json::uuidText(*h.id) : QString();
    item.name = h.templateName;
    item.icon = h.icon;
    item.colorHex = h.color;
    item.goal = h.goalText();
    // Done means held on strictly more than half the days, in whole numbers to avoid division. One
    // day held of one gives 2 > 1, done; none held gives 0 > 1, not done.
    if (score && !score->isUnknown) item.isDone = 2 * score->daysHeld > score->daysInPeriod;
    else if (d::isSupplementLike(h)) item.isDone = d::supplementsAllTakenToday(h);
    else item.isDone = h.isCompletedToday;
    item.streak = h.streak;
    // Habits without an id or without a block in the plan get no scheduled time.
    if (h.id)
      if (const auto it = earliest.find(*h.id); it != earliest.end()) item.scheduledMinutes = it->second;
    const HabitObjectKind kind = widgetObjectKind(h);
    if (kind != HabitObjectKind::other) item.objectKind = HabitObjectKinds::rawValue(kind);
    item.detail = widgetDetailText(h, score);
    item.waterFraction = widgetWaterFraction(h, score);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace vantry
