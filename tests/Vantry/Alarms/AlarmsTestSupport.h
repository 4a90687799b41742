// A fresh alarm manager over a fixed clock, empty user defaults and the
// notification centre's memory backend.
#pragma once

#include "Health/AlarmManager.h"

#include "platform/core/Calendar.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace vantry::testing {

// Gives alarm tests a known start: 06:00 on 5 March 2024, nothing stored, nothing pending and no
// manager yet. The manager comes into being at the first manager() call, so a test stores alarms
// or a schedule first and calls it afterwards. The remaining helpers read the centre's pending
// requests, by exact identifier or by an alarm's prefix.
inline platform::Date at(int day, int hour, int minute, int second = 0) {
  return *platform::Calendar::date(2024, 3, day, hour, minute, second);  // 5 March 2024 is a Tuesday
}

class AlarmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(at(5, 6, 0));
    // The file goes before the defaults are reset, so that they find nothing to load.
    QFile::remove(platform::Paths::defaultsFile(QString()));
    platform::UserDefaults::resetForTesting();
    platform::NotificationCenter::useMemoryBackendForTesting();
    AlarmManager::resetSharedForTesting();
  }
  void TearDown() override {
    AlarmManager::resetSharedForTesting();
    // A test may have installed a delegate, which must not receive notifications of later tests.
    platform::NotificationCenter::current().setDelegate(nullptr);
    platform::Clock::useSystem();
  }
  static AlarmManager &manager() { return AlarmManager::shared(); }
  static platform::NotificationCenter &center() { return platform::NotificationCenter::current(); }
  static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }

  // Pending identifiers that begin with the prefix, in no particular order.
  static QStringList pendingWith(const QString &prefix) {
    QStringList ids;
    for (const auto &r : center().pendingNotificationRequests())
      if (r.identifier.startsWith(prefix)) ids << r.identifier;
    // Sorted as text, so "next-10" comes before "next-2" and a position in the list is not the
    // index in the burst.
    ids.sort();
    return ids;
  }
  static std::optional<platform::NotificationRequest> pending(const QString &id) {
    for (const auto &r : center().pendingNotificationRequests())
      if (r.identifier == id) return r;
    return std::nullopt;
  }
  // The closing hyphen separates the id from the rest, as in "next-0".
  static QString prefixOf(const QUuid &id) { return QStringLiteral("alarm-") + alarmIdText(id) + QLatin1Char('-'); }

  // Stores alarms as the manager would have, before it starts.
  static void storeAlarms(const std::vector<Alarm> &list) {
    QJsonArray array;
    for (const Alarm &a : list) array.append(a.toJson());
    defaults().setData(QStringLiteral("alarms.items"), QJsonDocument(array).toJson());
  }
  static void storeSchedule(const SleepSchedule &s) {
    defaults().setData(QStringLiteral("alarms.sleepSchedule"), QJsonDocument(s.toJson()).toJson());
  }
};

}  // namespace vantry::testing
