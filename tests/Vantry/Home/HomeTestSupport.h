// The habits tab's tests: the habit controller's fixture (fake backend, fixed
// clock at 10:00 on 5 March 2024, temporary home) with the shell's request
// objects, the filter's run state and the realtime feed put back between tests.
#pragma once

#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Filter/FilterStatusRealtime.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/Screens/HabitHomeObjectCell.h"
#include "Habits/Screens/HomeView.h"
#include "Kit/HabitOpenRequest.h"
#include "Kit/ProteinLogRequest.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"
#include "Planning/TutorialController.h"

#include "platform/ui/Testing.h"
#include "support/ClayStills.h"

namespace vantry::testing {

class HomeTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    resetShell();
    ASSERT_TRUE(vantry_test::loadAllClayStills());
  }
  void TearDown() override {
    resetShell();
    ControllerTest::TearDown();
  }
  static void resetShell() {
    HabitOpenRequest::resetSharedForTesting();
    ProteinLogRequest::resetSharedForTesting();
    RecorderLaunchRequest::resetSharedForTesting();
    TabSelectionRequest::resetSharedForTesting();
    NetworkFilterController::shared().runState = FilterRunState::notInstalled;
    FilterStatusRealtime::shared().lastChange = std::nullopt;
    TutorialController::shared().lessonHabitId = std::nullopt;
  }

  static UserHabit techHabit() { return makeHabit(QStringLiteral("Vadezav Urer Ide")); }
  static UserHabit waterHabit(qint64 today, const QString &goal = QStringLiteral("2000 ml")) {
    UserHabit h = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, goal);
    h.todayWaterMilliliters = today;
    return h;
  }
  static UserHabit sleepHabit() {
    return makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00"));
  }
};

}  // namespace vantry::testing
