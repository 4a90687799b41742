/*
 * Builds the texts of habit notifications and hands them to the platform's notification center. A
 * completion gets a random identifier, so several can stand side by side, while a miss gets one
 * derived from habit and day, which lets it be withdrawn later. Misses are also checked against a
 * per-user key list in RemoteDataCache, which is updated before delivery. Both kinds end in
 * deliver, which looks up the permission first and adds the request from a callback.
 */
#include "HabitCompletionNotifier.h"

#include "HabitAmounts.h"
#include "HabitCompletionDay.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/SleepGoalSummary.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"
#include "platform/system/NotificationCenter.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace vantry {
namespace completion_notifier_detail {

const QString kNotifiedKey = QStringLiteral("habit_broken_notified");

// A name that is blank after trimming takes the fallback alone: " Run " becomes "Run complete",
// while "  " becomes "Habit complete".
QString trimmedTitle(const QString &name, const char *suffix, const char *fallback) {
  const QString t = trimmedWhitespaceAndNewlines(name);
  return t.isEmpty() ? QString::fromLatin1(fallback) : t + QString::fromLatin1(suffix);
}

platform::NotificationRequest request(const QString &identifier, const QString &title, const QString &body) {
  platform::NotificationRequest r;
  r.identifier = identifier;
  r.content.title = title;
  r.content.body = body;
  r.content.defaultSound = true;
  return r;
}

}  // namespace completion_notifier_detail

QString HabitCompletionNotifier::completedTitle(const QString &habitName) {
  return completion_notifier_detail::trimmedTitle(habitName, " complete", "Habit complete");
}

QString HabitCompletionNotifier::missedTitle(const QString &habitName) {
  return completion_notifier_detail::trimmedTitle(habitName, " missed", "Habit missed");
}

QString HabitCompletionNotifier::streakText(qint64 streak) {
  if (streak < 2) return QStringLiteral("That's today's done.");
  return QStringLiteral("That's %1 days in a row.").arg(streak);
}

// Counts whole 24-hour spans, not calendar days. A date 6 days and 23 hours back truncates to 6
// and shows its weekday; at 7 full days the name could mean two different days, so month and day
// are shown instead.
QString HabitCompletionNotifier::dayLabel(platform::Date date, platform::Date now) {
  const double days = std::trunc(now.timeIntervalSince(date) / 86400.0);
  return platform::DateFormat::fromTemplate(date, days < 7 ? QStringLiteral("EEEE") : QStringLiteral("MMMMd"));
}

QString HabitCompletionNotifier::missedKey(const QUuid &habitId, platform::Date day) {
  return platform::json::uuidText(habitId) + u'-' + dayKeyString(day);
}

// A miss from an earlier day carries its day label in front, such as "Monday: ...", because the
// text would otherwise read as today's.
QString HabitCompletionNotifier::missedBody(const QString &detail, platform::Date day, platform::Date now) {
  const QString trimmed = trimmedWhitespaceAndNewlines(detail);
  if (platform::Calendar::isSameDay(day, now)) return trimmed;
  return dayLabel(day, now) + QStringLiteral(": ") + trimmed;
}

void HabitCompletionNotifier::notifyCompleted(const QString &habitName, const std::optional<QString> &detail,
                                              qint64 streak, platform::Date creditedDate) {
  const platform::Date now = platform::Date::now();
  const QString trimmedDetail = detail ? trimmedWhitespaceAndNewlines(*detail) : QString();
  // A detail that is absent or blank falls back to the streak sentence, so the body is not empty.
  QString body = trimmedDetail.isEmpty() ? streakText(streak) : trimmedDetail;
  if (!platform::Calendar::isSameDay(creditedDate, now))
    body = QStringLiteral("Credited to ") + dayLabel(creditedDate, now) + QStringLiteral(". ") + body;
  // A fresh UUID each time keeps one completion from replacing another in the notification center.
  const QString id = QStringLiteral("habit-complete-") + platform::json::uuidText(QUuid::createUuid());
  deliver(completion_notifier_detail::request(id, completedTitle(habitName), body));
}

void HabitCompletionNotifier::notifyMissed(const QString &habitName, const QUuid &habitId, const QString &detail,
                                           platform::Date day, const QString &userId) {
  const QString key = missedKey(habitId, day);
  std::set<QString> keys = loadNotifiedMissedKeys(userId);
  if (keys.count(key)) return;
  keys.insert(key);
  // Saved before delivery, so the miss counts as announced even when permission is denied or the
  // app ends before the callback runs.
  saveNotifiedMissedKeys(keys, userId);
  const QString body = missedBody(detail, day, platform::Date::now());
  deliver(completion_notifier_detail::request(QStringLiteral("habit-broken-") + key, missedTitle(habitName), body));
}

// Rebuilds the identifier notifyMissed used, so the prefix must be the same in both. The
// remembered key stays in the cache, and a later notifyMissed for this habit and day therefore
// stays silent.
void HabitCompletionNotifier::cancelMissedNotification(const QUuid &habitId, platform::Date day) {
  const QString id = QStringLiteral("habit-broken-") + missedKey(habitId, day);
  platform::NotificationCenter &center = platform::NotificationCenter::current();
  center.removeDeliveredNotifications({id});
  center.removePendingNotificationRequests({id});
}

QString HabitCompletionNotifier::sleepKeptBody(platform::Date asleep, const std::optional<platform::Date> &woke) {
  if (!woke) return QStringLiteral("Asleep by ") + platform::Format::shortTime(asleep) + u'.';
  return QStringLiteral("Asleep by ") + platform::Format::shortTime(asleep) + QStringLiteral(", up at ") +
         platform::Format::shortTime(*woke) + u'.';
}

// Bedtime is judged first and ends the search: with both edges late, the text speaks of bedtime
// alone. Exactly 15 minutes past the target is still on time; 16 gives a message.
std::optional<QString> HabitCompletionNotifier::sleepMissedBody(platform::Date asleep,
                                                                const std::optional<platform::Date> &woke,
                                                                const QString &bedTarget, const QString &wakeTarget) {
  const auto bedOff = SleepGoalSummary::minutesOffTarget(bedTarget, asleep);
  // Without a usable bedtime offset there is no message at all, even if the wake time was late.
  if (!bedOff) return std::nullopt;
  if (*bedOff > 15)
    return QStringLiteral("Asleep at ") + platform::Format::shortTime(asleep) + QStringLiteral(", ") +
           SleepGoalSummary::minutesText(*bedOff) + QStringLiteral(" past your ") + localizedClockTime(bedTarget) +
           QStringLiteral(" bedtime.");
  if (woke) {
    const auto wakeOff = SleepGoalSummary::minutesOffTarget(wakeTarget, *woke);
    if (wakeOff && *wakeOff > 15)
      return QStringLiteral("Up at ") + platform::Format::shortTime(*woke) + QStringLiteral(", ") +
             SleepGoalSummary::minutesText(*wakeOff) + QStringLiteral(" past your ") + localizedClockTime(wakeTarget) +
             QStringLiteral(" wake time.");
  }
  return std::nullopt;
}

std::set<QString> HabitCompletionNotifier::loadNotifiedMissedKeys(const QString &userId) {
  std::set<QString> keys;
  const auto value = RemoteDataCache::shared().readValue(completion_notifier_detail::kNotifiedKey, userId);
  // A missing or malformed cache value reads as no keys, so a miss may be announced again but the
  // call does not fail.
  if (!value || !value->isArray()) return keys;
  for (const QJsonValue &v : value->toArray())
    if (v.isString()) keys.insert(v.toString());
  return keys;
}

void HabitCompletionNotifier::saveNotifiedMissedKeys(const std::set<QString> &keys, const QString &userId) {
  // The set is ordered by habit UUID, so the list has to be sorted by day before it is cut. Days
  // written as yyyy-MM-dd compare correctly as text: "2024-10-02" sorts after "2024-09-30".
  std::vector<QString> list(keys.begin(), keys.end());
  // Newest day first; the day is a key's last ten characters.
  std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.right(10) > b.right(10); });
  // With 201 keys the last one, from the oldest day, is dropped.
  if (list.size() > size_t(kMaxNotifiedMissedKeys)) list.resize(size_t(kMaxNotifiedMissedKeys));
  RemoteDataCache::shared().saveValue(platform::json::toArray(list), completion_notifier_detail::kNotifiedKey, userId);
}

// The request is copied into both callbacks because they may run after this method has returned
// and the caller's request is gone. An undecided permission is asked for here, and the request is
// added if the user grants it.
void HabitCompletionNotifier::deliver(const platform::NotificationRequest &request) {
  platform::NotificationCenter &center = platform::NotificationCenter::current();
  center.getNotificationSettings([&center, request](platform::NotificationAuthorization status) {
    switch (status) {
      case platform::NotificationAuthorization::denied: return;
      case platform::NotificationAuthorization::notDetermined:
        center.requestAuthorization([&center, request](bool granted) {
          if (granted) center.add(request);
        });
        return;
      default: center.add(request);
    }
  });
}

}  // namespace vantry
