// The wake overlay: hidden and click-through while nothing (or another alarm)
// rings, the full-window screen while the wake alarm rings, Dismiss, and the
// window's phases relayed to the manager.
#include "AlarmsTestSupport.h"

#include "Health/Screens/AlarmWakeOverlay.h"
#include "Health/Screens/AlarmsView.h"

#include "platform/ui/Color.h"
#include "platform/ui/Host.h"
#include "platform/ui/Testing.h"

#include "support/ReferenceImages.h"

#include <QLocale>

#include <memory>

namespace vantry::testing {
namespace {

// The app below the overlay: counts the clicks that reach it.
struct AppBelow : ui::Component<AppBelow> {
  std::shared_ptr<int> clicks;
  ui::View body() const {
    const std::shared_ptr<int> counter = clicks;
    return ui::ZStack({ui::View(ui::Color::white()).onTapGesture([counter] { ++*counter; }), AlarmWakeOverlay{}});
  }
};

class WakeOverlay : public AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    storeSchedule({22, 30, 7, 0, true});
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    AlarmTest::TearDown();
  }
  std::shared_ptr<int> clicks = std::make_shared<int>(0);
};

TEST_F(WakeOverlay, NothingRingingLetsClicksThrough) {
  platform::Clock::setFixed(at(5, 6, 30));
  ui::testing::Harness h(AppBelow{{}, clicks}, QSizeF(430, 800));
  EXPECT_FALSE(h.find(QStringLiteral("alarm-wake-headline")));
  h.tap(QPointF(200, 400));
  EXPECT_EQ(*clicks, 1);
  // Another alarm ringing leaves it hidden too.
  manager().startRinging(Alarm{QUuid::createUuid(), 6, 30, QStringLiteral("Gym"), {}, true});
  h.advance(0.6);
  EXPECT_FALSE(h.find(QStringLiteral("alarm-wake-headline")));
}

TEST_F(WakeOverlay, RingsOnAppearanceAndDismisses) {
  platform::Clock::setFixed(at(5, 7, 20));
  ui::testing::Harness h(AppBelow{{}, clicks}, QSizeF(430, 800));
  h.advance(0.6);
  ASSERT_TRUE(manager().ringingAlarm.get());
  EXPECT_EQ(h.find(QStringLiteral("alarm-wake-headline")).text(), "Wake up");
  EXPECT_TRUE(h.findText(Alarm{AlarmManager::wakeAlarmID, 7, 0, {}, {}, true}.timeText()));
  EXPECT_TRUE(matchesReference(h, "wake-overlay-ringing"));
  h.tap(QPointF(20, 20));
  EXPECT_EQ(*clicks, 0);

  // Leaving the window re-arms the burst; inactive does nothing.
  const QString insist = prefixOf(AlarmManager::wakeAlarmID) + QStringLiteral("insist-");
  platform::Clock::advance(30);
  ASSERT_EQ(pendingWith(insist).size(), 25);
  h.host().setScenePhase(ui::ScenePhase::inactive);
  h.advance(0.1);
  EXPECT_EQ(pendingWith(insist).size(), 25);
  h.host().setScenePhase(ui::ScenePhase::background);
  h.advance(0.1);
  EXPECT_EQ(pendingWith(insist).size(), 40);

  h.tap(h.find(QStringLiteral("alarm-wake-dismiss")));
  h.advance(0.8);
  EXPECT_FALSE(manager().ringingAlarm.get());
  EXPECT_FALSE(h.find(QStringLiteral("alarm-wake-headline")));
  h.tap(QPointF(200, 400));
  EXPECT_EQ(*clicks, 1);
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

// The schedule's switch turns the wake alarm and the bedtime reminder on; the
// morning reminder's switch is stored; a scheduling problem shows.
TEST_F(WakeOverlay, AlarmsViewSwitches) {
  AlarmManager::resetSharedForTesting();
  storeSchedule({22, 30, 7, 0, false});
  platform::Clock::setFixed(at(5, 21, 0));
  manager().applyHabitSleepTimes(QStringLiteral("22:30"), QStringLiteral("07:00"));
  ASSERT_TRUE(manager().scheduledMorningReminder.get());
  ui::testing::Harness h(AlarmsView{}, QSizeF(430, 420));
  h.tap(h.find(QStringLiteral("alarms-schedule-switch")));
  h.advance(0.3);
  EXPECT_TRUE(manager().sleepSchedule.get().isEnabled);
  EXPECT_EQ(pendingWith(prefixOf(AlarmManager::wakeAlarmID)).size(), 40);
  EXPECT_EQ(pendingWith(prefixOf(AlarmManager::bedtimeReminderID)).size(), 1);
  EXPECT_FALSE(manager().scheduledMorningReminder.get());  // only while the schedule is off

  h.tap(h.find(QStringLiteral("alarms-morning-switch")));
  h.advance(0.3);
  EXPECT_FALSE(defaults().boolValue(QStringLiteral("alarms.morningReminderEnabled"), true));
  manager().lastError.set(QString::fromUtf8(AlarmManager::kTooManyAlarms));
  h.advance(0.3);
  EXPECT_TRUE(h.find(QStringLiteral("alarms-last-error")));
  EXPECT_TRUE(matchesReference(h, "alarms-view"));
}

}  // namespace
}  // namespace vantry::testing
