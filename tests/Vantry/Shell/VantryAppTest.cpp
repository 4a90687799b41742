#include "Shell/VantryApp.h"

#include "Account/AuthManager.h"
#include "Developer/QAUITour.h"
#include "Habits/HabitController.h"
#include "Health/AppNotificationCoordinator.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(VantryApp, ResetAllDataSignsOutAndEmptiesTheHabits) {
  auto &defaults = platform::UserDefaults::standard();
  defaults.set("is_logged_in", true);
  defaults.set("user_id", QStringLiteral("u1"));
  defaults.set("user_email", QStringLiteral("a@b.c"));
  defaults.set("habits.gridColumns", 3);
  UserHabit habit;
  habit.templateName = QStringLiteral("Drink Water");
  HabitController::shared().habits = {habit};

  QStringList lines;
  platform::setLogSink([&](platform::LogLevel, const QString &m) { lines << m; });
  VantryApp::init(LaunchSwitches::parse({"vantry", "-resetAllData"}));
  platform::setLogSink({});

  EXPECT_FALSE(defaults.contains("is_logged_in"));
  EXPECT_FALSE(defaults.contains("user_id"));
  EXPECT_FALSE(defaults.contains("user_email"));
  EXPECT_EQ(defaults.integer("habits.gridColumns"), 3);  // display settings stay
  EXPECT_FALSE(AuthManager::shared().isLoggedIn());
  EXPECT_TRUE(HabitController::shared().habits().empty());
  EXPECT_TRUE(VantryApp::currentHabitKinds().empty());  // the pre-render saw the emptied list
  // Notifications are routed from the start: alarm snooze and stop, pokes and the rest.
  EXPECT_EQ(platform::NotificationCenter::current().delegate(), &AppNotificationCoordinator::shared());
  platform::NotificationCenter::current().setDelegate(nullptr);
}

TEST(VantryApp, HabitKindsFollowTheHabitList) {
  UserHabit water, walk;
  water.templateName = QStringLiteral("Drink Water");
  walk.templateName = QStringLiteral("Anything");
  walk.stepGoal = 8000;
  HabitController::shared().habits = {water, walk, water};
  EXPECT_EQ(VantryApp::currentHabitKinds(),
            (std::vector<HabitObjectKind>{HabitObjectKind::water, HabitObjectKind::walk, HabitObjectKind::water}));
}

TEST(VantryApp, CancelledQaStartRunsNothing) {
  QAUITour::resetSharedForTesting();
  platform::CancellationToken token;
  QCoro::Task<> run = VantryApp::runScriptedQA(true, true, token);
  token.cancel();  // during the wait before the flows
  QCoro::waitFor(run);
  EXPECT_EQ(QAUITour::shared().authTestsStarted(), 0);
  EXPECT_EQ(QAUITour::shared().toursStarted(), 0);
}
