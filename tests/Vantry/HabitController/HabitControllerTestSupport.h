// A fixture for the habit controller's tests: the fake backend on 127.0.0.1,
// a fixed clock (10:00 on 5 March 2024, local time), a temporary home, an
// in-memory keyring and notification centre, and fresh habit services.
#pragma once

#include "Vantry/Backend/BackendTestSupport.h"
#include "Vantry/Habits/QtPrinters.h"

#include "Habits/HabitCelebrationCenter.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/LocalHabitStore.h"
#include "Health/AlarmManager.h"
#include "Verification/VerificationJobQueue.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/Pedometer.h"

#include <QJsonDocument>

#include <functional>

namespace vantry::testing {

inline platform::Date at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return *platform::Calendar::date(year, month, day, hour, minute, second);
}
// The fixed "now" of every test.
inline platform::Date testNow() { return at(2024, 3, 5, 10, 0); }

inline VerificationMethod method(VerificationType type, const QString &name = QStringLiteral("Method"),
                                 const QString &icon = QStringLiteral("icon")) {
  VerificationMethod m;
  m.name = name;
  m.icon = icon;
  m.type = type;
  return m;
}

inline UserHabit makeHabit(const QString &name, VerificationType type = VerificationType::video,
                           const QString &config = QStringLiteral("10 min")) {
  UserHabit h;
  h.id = QUuid::createUuid();
  h.templateName = name;
  h.icon = QStringLiteral("star");
  h.color = QStringLiteral("#123456");
  h.configValue = config;
  h.verificationMethod = method(type);
  h.verificationMethods = {h.verificationMethod};
  return h;
}

inline QString lowerId(const UserHabit &h) { return platform::json::uuidText(*h.id).toLower(); }

inline std::vector<QString> namesOf(const std::vector<UserHabit> &habits) {
  std::vector<QString> out;
  for (const UserHabit &h : habits) out.push_back(h.templateName);
  return out;
}

class ControllerTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    platform::Clock::setFixed(testNow());
    platform::NotificationCenter::useMemoryBackendForTesting();
    resetHabitServices();
    // As in the app, the controller exists before anyone signs in.
    controller();
  }

  void TearDown() override {
    EXPECT_TRUE(waitForBackgroundWork());
    resetHabitServices();
    platform::Pedometer::setSourceForTesting(nullptr);
    BackendTest::TearDown();
  }

  static void resetHabitServices() {
    HabitController::resetSharedForTesting();
    HabitCompletionHistory::resetSharedForTesting();
    HabitCelebrationCenter::resetSharedForTesting([] { return true; });
    AlarmManager::resetSharedForTesting();
    VerificationJobQueue::resetSharedForTesting();
  }

  // A fresh controller without the signed-out habits an earlier step left.
  static void freshController() {
    defaults().remove(QStringLiteral("userHabits"));
    resetHabitServices();
    controller();
  }
  static HabitController &controller() { return HabitController::shared(); }
  static HabitCompletionHistory &history() { return HabitCompletionHistory::shared(); }

  // Signs in and waits for the sign-in's server sync to end.
  const fake::FakeUser &signInAndSync() {
    const fake::FakeUser &user = signIn();
    waitForSync();
    return user;
  }
  void waitForSync() {
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(HabitController::shared().runningServerSyncs(), 0);
  }

  // Replaces the controller's list as a screen's change would, and saves it.
  static void setHabits(std::vector<UserHabit> habits) {
    controller().habits.set(std::move(habits));
    controller().saveHabits();
  }
  static UserHabit stored(const UserHabit &h) { return controller().currentHabit(h); }

  static std::vector<platform::NotificationRequest> shownNotifications() {
    return platform::NotificationCenter::memoryStateForTesting()->shown;
  }

  // The habit rows the fake holds for a user.
  std::vector<QJsonObject> habitRows() { return server.tables().rows(QStringLiteral("habits")); }
  int patches() const { return server.count("PATCH", QStringLiteral("/rest/v1/habits")); }

  // One row of the table "habits" as another device would have written it.
  static QJsonObject serverRow(const QString &userId, const UserHabit &h) {
    QJsonObject row{{QStringLiteral("id"), platform::json::uuidText(*h.id)},
                    {QStringLiteral("user_id"), userId},
                    {QStringLiteral("template_name"), h.templateName},
                    {QStringLiteral("icon"), h.icon},
                    {QStringLiteral("color"), h.color},
                    {QStringLiteral("config_value"), h.configValue},
                    {QStringLiteral("verification_method_name"), h.verificationMethod.name},
                    {QStringLiteral("verification_method_icon"), h.verificationMethod.icon},
                    {QStringLiteral("verification_method_type"), toText(h.verificationMethod.type)},
                    {QStringLiteral("is_completed_today"), h.isCompletedToday},
                    {QStringLiteral("streak"), double(h.streak)},
                    {QStringLiteral("created_at"), QStringLiteral("2024-03-01T08:00:00Z")}};
    row.insert(QStringLiteral("last_completed_date"),
               h.lastCompletedDate ? QJsonValue(platform::Iso8601::format(*h.lastCompletedDate)) : QJsonValue());
    if (h.todayWaterMilliliters) row.insert(QStringLiteral("today_water_ml"), double(*h.todayWaterMilliliters));
    if (h.todayWaterAt) row.insert(QStringLiteral("today_water_at"), platform::Iso8601::format(*h.todayWaterAt));
    return row;
  }
};

}  // namespace vantry::testing
