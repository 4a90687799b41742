#include "Shell/VantryApp.h"

#include "Account/AuthManager.h"
#include "Habits/HabitController.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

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
  QStringList lines;
  platform::setLogSink([&](platform::LogLevel, const QString &m) { lines << m; });
  platform::CancellationToken token;
  bool done = false;
  auto run = [](platform::CancellationToken t, bool *finished) -> QCoro::Task<> {
    co_await VantryApp::runScriptedQA(true, true, t);
    *finished = true;
  };
  platform::detach(run(token, &done));
  token.cancel();
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  platform::setLogSink({});
  EXPECT_TRUE(done);
  EXPECT_TRUE(lines.filter("QAUITour").isEmpty());
}
