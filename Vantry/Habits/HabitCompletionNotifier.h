// The local notifications about the user's own habits: one when a habit is
// completed, and one when the sleep habit's night was missed (at most once
// per habit and day, remembered per user across launches), plus the sleep
// wording of both. Delivered at once with the default sound, only while
// notifications are allowed.
#pragma once

#include "platform/core/Date.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <set>

namespace platform {
struct NotificationRequest;
}

namespace vantry {

class HabitCompletionNotifier {
 public:
  static void notifyCompleted(const QString &habitName, const std::optional<QString> &detail, qint64 streak,
                              platform::Date creditedDate);
  static void notifyMissed(const QString &habitName, const QUuid &habitId, const QString &detail, platform::Date day,
                           const QString &userId);
  static void cancelMissedNotification(const QUuid &habitId, platform::Date day);

  static QString sleepKeptBody(platform::Date asleep, const std::optional<platform::Date> &woke);
  // None when neither edge is more than 15 minutes late.
  static std::optional<QString> sleepMissedBody(platform::Date asleep, const std::optional<platform::Date> &woke,
                                                const QString &bedTarget, const QString &wakeTarget);

  static QString completedTitle(const QString &habitName);
  static QString missedTitle(const QString &habitName);
  static QString streakText(qint64 streak);
  static QString dayLabel(platform::Date date, platform::Date now);
  // Upper-case habit UUID, "-", and the day as "yyyy-MM-dd".
  static QString missedKey(const QUuid &habitId, platform::Date day);
  static QString missedBody(const QString &detail, platform::Date day, platform::Date now);
  static std::set<QString> loadNotifiedMissedKeys(const QString &userId);
  // Keeps the 200 keys with the latest days.
  static void saveNotifiedMissedKeys(const std::set<QString> &keys, const QString &userId);
  static void deliver(const platform::NotificationRequest &request);

  static constexpr int kMaxNotifiedMissedKeys = 200;
};

}  // namespace vantry
