// The day's ring dial: its day model (the goal's windows and whether the day
// kept it), the own day's quarter buckets, the ring's hit area and curved
// label, the goals row's choices, and the dial driven by pointer in a harness
// (tap versus scrub, the even-odd hit ring, the handles), with pictures.
#include "Social/AwakeDay.h"
#include "Social/Screens/DayGoalsRow.h"
#include "Health/Screens/HabitRingsDayView.h"
#include "Health/Screens/RingDialShapes.h"

#include "Habits/HabitController.h"
#include "Health/VerificationController.h"
#include "Kit/ColorHex.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Context.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "SocialTestHabits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantry {
namespace {

using platform::Date;
using vantry_testing::matchesReference;

using testing::socialHabit;

UserHabit sleepGoalHabit(const QString &window = QStringLiteral("22:30-07:00")) {
  return testing::socialSleepHabit(window);
}

TEST(AwakeDayTest, KeepsTheGoalWithinItsWindow) {
  const ui::Color tan = colorFromHex(u"#BE8B5D");
  const SleepGoalEdit night{22.5, 7};
  const struct {
    const char *name;
    std::optional<SleepGoalEdit> edges;
    HourSpans awake;
    HourSpans ideal, idealAsleep;
    bool matched;
  } cases[] = {
      {"awake through the window", night, {{7, 22.5}}, {{7, 22.5}}, {{0, 7}, {22.5, 24}}, true},
      {"up until 23:15", night, {{7, 23.25}}, {{7, 22.5}}, {{0, 7}, {22.5, 24}}, false},
      {"awake half the window", night, {{12, 20}}, {{7, 22.5}}, {{0, 7}, {22.5, 24}}, false},
      {"no awake spans", night, {}, {{7, 22.5}}, {{0, 7}, {22.5, 24}}, false},
      {"a bedtime after midnight", SleepGoalEdit{1, 9}, {{9, 24}, {0, 1}}, {{0, 1}, {9, 24}}, {{1, 9}}, true},
      {"bed at midnight leaves one span", SleepGoalEdit{0, 8}, {{8, 24}}, {{8, 24}}, {{0, 8}}, true},
      {"bed equals wake", SleepGoalEdit{7, 7}, {{7, 22}}, {}, {}, false},
      {"no goal", std::nullopt, {{7, 22}}, {}, {}, false},
  };
  for (const auto &c : cases) {
    const AwakeDay day = makeAwakeDay(c.edges, c.awake, tan);
    EXPECT_EQ(day.ideal, c.ideal) << c.name;
    EXPECT_EQ(day.idealAsleep, c.idealAsleep) << c.name;
    EXPECT_EQ(day.matched, c.matched) << c.name;
    EXPECT_EQ(day.awake, c.awake) << c.name;
    EXPECT_EQ(day.bedHour.has_value(), c.edges.has_value()) << c.name;
  }
  // A window that does not read gives no edges, so no goal at all.
  EXPECT_EQ(sleepGoalEdges(sleepGoalHabit(QStringLiteral("22:30-7h"))), std::nullopt);
  EXPECT_EQ(sleepGoalEdges(sleepGoalHabit()), (SleepGoalEdit{22.5, 7}));
}

TEST(AwakeDayTest, OwnQuarterBucketsByTheirPositions) {
  const Date day = *platform::Calendar::date(2026, 3, 10);
  const auto buckets = [&](auto fill) {
    std::vector<ActivityBucket> out;
    for (int q = 95; q >= 0; --q) {  // out of order: positions come from the index
      ActivityBucket b;
      b.index = q;
      b.start = day.addingTimeInterval(900.0 * q);
      b.end = b.start.addingTimeInterval(900);
      b.hasData = true;
      fill(b);
      out.push_back(b);
    }
    return out;
  };
  const struct {
    const char *name;
    std::function<void(ActivityBucket &)> fill;
    std::vector<Date> recordings;
    HourSpans awake;
  } cases[] = {
      {"5 steps are not activity", [](ActivityBucket &b) { b.steps = b.index == 40 ? 5 : 0; }, {}, {}},
      {"6 steps are", [](ActivityBucket &b) { b.steps = b.index == 40 ? 6 : 0; }, {}, {{10, 10.25}}},
      {"59 unlocked seconds are not", [](ActivityBucket &b) { if (b.index == 40) b.unlockedSeconds = 59; }, {}, {}},
      {"a minute of the computer is",
       [](ActivityBucket &b) { if (b.index == 40) b.computerUnlockedSeconds = 60; }, {}, {{10, 10.25}}},
      {"away counts", [](ActivityBucket &b) { b.isAway = b.index == 8; }, {}, {{2, 2.25}}},
      {"no data, many steps: not active",
       [](ActivityBucket &b) {
         b.hasData = b.index != 40;
         b.steps = b.index == 40 ? 500 : 0;
       },
       {}, {}},
      {"a recording at a bucket's end counts for the next",
       [](ActivityBucket &) {}, {day.addingTimeInterval(900.0 * 41)}, {{10.25, 10.5}}},
      {"quarters 40 and 44 bridge", [](ActivityBucket &b) { b.steps = (b.index == 40 || b.index == 44) ? 10 : 0; }, {},
       {{10, 11.25}}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(dayActivitySpansOfBuckets(buckets(c.fill), c.recordings).awake, c.awake) << c.name;
  // The hub has no quarter buckets yet: the own day reads as not loaded.
  EXPECT_EQ(dayActivitySpans(day, VerificationController::shared()), std::nullopt);
}

TEST(RingDialShapesTest, RingBandAndCurvedLabel) {
  const QRectF square(0, 0, 200, 200);
  const QPointF centre(100, 100);
  const auto contains = [&](const RingBand &band, double distance, bool evenOdd) {
    return band.path(square).contains(centre + QPointF(distance, 0), evenOdd);
  };
  for (bool evenOdd : {false, true}) {
    EXPECT_TRUE(contains(RingBand(0, 80), 1, evenOdd)) << "a full disc";
    EXPECT_FALSE(contains(RingBand(50, 50), 50, evenOdd)) << "encloses nothing";
    EXPECT_FALSE(contains(RingBand(50, 80), 30, evenOdd)) << "the hole";
    EXPECT_TRUE(contains(RingBand(50, 80), 65, evenOdd)) << "the ring";
    EXPECT_FALSE(contains(RingBand(50, 80), 90, evenOdd)) << "outside";
  }

  const std::vector<QString> chars{QStringLiteral("a"), QStringLiteral("b")};
  const std::vector<double> widths{10, 10};
  EXPECT_TRUE(ArcGoalLabel::layout({}, {}, centre, 50, 6).empty());
  // On the right (hour 6) the text runs clockwise, downwards; at the bottom it
  // runs the other way, so its first character stands left of the middle.
  const auto right = ArcGoalLabel::layout(chars, widths, centre, 50, 6);
  EXPECT_LT(right[0].position.y(), right[1].position.y());
  EXPECT_NEAR(right[0].rotation, M_PI / 2 - 0.1, 1e-9);
  const auto bottom = ArcGoalLabel::layout(chars, widths, centre, 50, 12);
  EXPECT_LT(bottom[0].position.x(), centre.x());
  EXPECT_GT(bottom[1].position.x(), centre.x());
  EXPECT_NEAR(bottom[0].position.y(), 100 + 50 * std::cos(0.1), 1e-9);
}

TEST(DayGoalsRowTest, IconsRecordsAndTallies) {
  const UserHabit sleep = sleepGoalHabit();
  const UserHabit water = socialHabit(QStringLiteral("Drink water"), QStringLiteral("drop.fill"), QStringLiteral("#4A90D9"));
  const UserHabit tech = socialHabit(QStringLiteral("Healthy Tech Use"), QStringLiteral("iphone"), QStringLiteral("#FF0000"));
  UserHabit nap = socialHabit(QStringLiteral("Nap"), QStringLiteral("moon.zzz.fill"), QStringLiteral("#112233"),
                             QStringLiteral("13:00-14:00"), VerificationType::activity);
  const auto pairs = DayGoalsRow::goalHabits({tech, sleep, water, nap});
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].first.templateName, water.templateName);
  EXPECT_EQ(pairs[1].first.templateName, tech.templateName);
  EXPECT_EQ(pairs[1].second, colorFromHex(u"#879C73"));
  EXPECT_TRUE(DayGoalsRow::goalHabits({}).empty());

  const Date day = *platform::Calendar::date(2026, 3, 10, 15);
  const QString upper = water.id->toString(QUuid::WithoutBraces).toUpper();
  const std::vector<FriendVerificationRecord> records{
      {QStringLiteral("r1"), upper, day.addingTimeInterval(-3600), false},
      {QStringLiteral("r2"), upper, day.addingTimeInterval(-86400), true},  // the day before
      {QStringLiteral("r3"), upper, day.addingTimeInterval(600), false},
  };
  EXPECT_EQ(DayGoalsRow::habitRecordsOnDay(water, records, day).size(), 2u);
  EXPECT_FALSE(DayGoalsRow::isHabitVerifiedOnDay(water, records, day));
  auto verified = records;
  verified.push_back({QStringLiteral("r4"), upper, day, true});
  EXPECT_TRUE(DayGoalsRow::isHabitVerifiedOnDay(water, verified, day));
  UserHabit noId = water;
  noId.id.reset();
  EXPECT_TRUE(DayGoalsRow::habitRecordsOnDay(noId, verified, day).empty());

  // One entry per device and start: the larger counts, the known platform.
  const Date slot = Date::fromUnixSeconds(1773100800);
  FilterRemoteTrafficBlock remote{QStringLiteral("MAC1"), std::nullopt, slot, 3, 10, 30};
  FilterTrafficBlock local{slot, 5, {}, std::nullopt, 20};
  const auto merged = DayGoalsRow::dayTrafficBlocks({remote}, {local}, QStringLiteral("MAC1"));
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0], (FilterRemoteTrafficBlock{QStringLiteral("MAC1"), QStringLiteral("macos"), slot, 5, 10, 30}));
  EXPECT_EQ(DayGoalsRow::dayTrafficBlocks({remote}, {local}, QStringLiteral("OTHER")).size(), 2u);

  EXPECT_EQ(DayGoalsRow::sharePercent(0.125), 13);
  EXPECT_EQ(DayGoalsRow::sharePercent(0.12), 12);

  // This computer's blocks that touch the day: from 14 minutes before it, not 15, nor the next day's start.
  const Date start = platform::Calendar::startOfDay(day);
  const auto block = [](Date at) { return FilterTrafficBlock{at, 1, {}, std::nullopt, std::nullopt}; };
  const auto kept = HabitRingsDayView::blocksTouchingDay(
      {block(start.addingTimeInterval(-14 * 60)), block(start.addingTimeInterval(-15 * 60)),
       block(start.addingTimeInterval(86400))},
      day);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].start, start.addingTimeInterval(-14 * 60));
}

// The view in a harness on a fixed clock; a host keeps the edited goal in state.
class RingDialViewTest : public ::testing::Test {
 protected:
  static constexpr double kSide = 300;
  void SetUp() override {
    platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 10, 14));
    HabitController::resetSharedForTesting();
  }
  void TearDown() override {
    harness.reset();
    HabitController::resetSharedForTesting();
    platform::Clock::useSystem();
  }
  void setHabits(std::vector<UserHabit> habits) { HabitController::shared().habits.set(std::move(habits)); }
  HabitRingsDayView ownDay() {
    HabitRingsDayView v;
    v.day = platform::Date::now();
    v.onGoalTapped = [this](HabitRingsDayView::GoalTap tap) { taps.push_back(tap); };
    return v;
  }
  // On the sleep pages' paper, as the dial is shown.
  void show(ui::View view, QSizeF size = {kSide, kSide}) {
    harness = std::make_unique<ui::testing::Harness>(view.background(colorFromHex(u"C9C6BC")), size);
    harness->update();
  }
  // A point on the ring (r = 0.82 R with R = 138) at an hour.
  static QPointF ringPoint(double hour, double radius = 0.82 * 138) {
    const double a = hour / 24 * 2 * M_PI - M_PI / 2;
    return QPointF(kSide / 2, kSide / 2) + radius * QPointF(std::cos(a), std::sin(a));
  }

  std::unique_ptr<ui::testing::Harness> harness;
  std::vector<HabitRingsDayView::GoalTap> taps;
};

struct EditingHost : ui::Component<EditingHost> {
  HabitRingsDayView view;
  SleepGoalEdit start;
  std::shared_ptr<SleepGoalEdit> seen;
  ui::View body(ui::Context &ctx) const {
    auto goal = ctx.state(start);
    *seen = *goal;
    HabitRingsDayView v = view;
    v.editGoal = goal.binding();
    return v;
  }
};

TEST_F(RingDialViewTest, TapsScrubsAndTheHitRing) {
  setHabits({sleepGoalHabit()});
  show(ownDay());
  auto &h = *harness;
  h.tap(ringPoint(0));
  h.tap(ringPoint(12));
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0], HabitRingsDayView::GoalTap::sleep);
  EXPECT_EQ(taps[1], HabitRingsDayView::GoalTap::awake);

  // Not taps: the hole and the space beyond the ring take nothing, a long
  // press and a press that moves 11 points only scrub.
  h.tap(QPointF(kSide / 2, kSide / 2));
  h.tap(ringPoint(12, 0.82 * 138 + 0.5 * 0.15 * 138 + 9));
  h.press(ringPoint(12));
  h.advance(0.5);
  h.release(ringPoint(12));
  h.press(ringPoint(6));
  h.move(ringPoint(6) + QPointF(0, 11));
  const QString scrubbed = platform::Format::shortTime(
      platform::Calendar::startOfDay(Date::now()).addingTimeInterval(3600 * 24 * std::atan2(11, 0.82 * 138) / (2 * M_PI) + 6 * 3600));
  EXPECT_TRUE(h.findText(scrubbed).exists()) << qPrintable(h.dump());
  h.release(ringPoint(6) + QPointF(0, 11));
  EXPECT_EQ(taps.size(), 2u);
  EXPECT_FALSE(h.findText(scrubbed).exists());

  // Without a sleep habit there is no goal, so a tap on the ring reports nothing.
  setHabits({});
  h.update();
  h.tap(ringPoint(0));
  EXPECT_EQ(taps.size(), 2u);
  EXPECT_TRUE(h.findText(QStringLiteral("No habits yet")).exists());
}

TEST_F(RingDialViewTest, HandlesMoveInFiveMinuteStepsHalfAnHourApart) {
  setHabits({sleepGoalHabit()});
  auto seen = std::make_shared<SleepGoalEdit>();
  const double wake = 20.0 / 60;  // 00:20
  show(EditingHost{{}, ownDay(), SleepGoalEdit{22.5, wake}, seen});
  auto &h = *harness;
  ASSERT_TRUE(h.findLabel(QStringLiteral("Bedtime")).exists());
  ASSERT_TRUE(h.findLabel(QStringLiteral("Wake up")).exists());

  // Tapping the ring while editing reports nothing.
  h.tap(ringPoint(12));
  EXPECT_TRUE(taps.empty());

  // A bedtime dragged to 00:10 with waking at 00:20 lands at 23:50.
  h.drag(ringPoint(22.5), ringPoint(10.0 / 60), 12);
  h.update();
  EXPECT_NEAR(seen->bedHour, 23 + 50.0 / 60, 1e-9);
  EXPECT_NEAR(seen->wakeHour, wake, 1e-9);
  // The wake-up handle, in five-minute steps: 07:02 becomes 07:00.
  h.drag(ringPoint(wake), ringPoint(7 + 2.0 / 60), 12);
  h.update();
  EXPECT_NEAR(seen->wakeHour, 7, 1e-9);
  EXPECT_NEAR(seen->bedHour, 23 + 50.0 / 60, 1e-9);
}

// A friend's published night: device days with activity, the goal across midnight.
DeviceDayRow friendDeviceDay(const QString &day, std::initializer_list<std::pair<double, double>> busy) {
  DeviceDayRow row;
  row.deviceId = QStringLiteral("PHONE-1");
  row.platform = QStringLiteral("ios");
  row.day = day;
  row.unlockedSeconds = DeviceDayRow::Slots(96, 0);
  for (const auto &[from, to] : busy)
    for (int q = int(from * 4); q < int(to * 4); ++q) (*row.unlockedSeconds)[q] = 240;
  return row;
}

TEST_F(RingDialViewTest, Pictures) {
  const UserHabit sleep = sleepGoalHabit();
  UserHabit water = socialHabit(QStringLiteral("Drink water"), QStringLiteral("drop.fill"), QStringLiteral("#4A90D9"),
                               QStringLiteral("2 L"), VerificationType::water);
  UserHabit reading = socialHabit(QStringLiteral("Reading"), QStringLiteral("book.fill"), QStringLiteral("#7FB069"));
  UserHabit walk = socialHabit(QStringLiteral("Walk"), QStringLiteral("figure.walk"), QStringLiteral("#D98C5F"));
  const UserHabit tech = socialHabit(QStringLiteral("Healthy Tech Use"), QStringLiteral("iphone"), QStringLiteral("#000000"));
  setHabits({sleep, water, reading, walk, tech});

  // The own day with its goals row: reading done today, the filter on since 06:00.
  HabitRingsDayView own = ownDay();
  own.showsPageChrome = true;
  const Date dayStart = platform::Calendar::startOfDay(Date::now());
  own.records = {{QStringLiteral("r"), reading.id->toString(QUuid::WithoutBraces), dayStart.addingTimeInterval(9 * 3600), true}};
  own.statusEvents = {{QStringLiteral("MAC1"), QStringLiteral("macos"), dayStart.addingTimeInterval(6 * 3600), true, {}, {}}};
  own.deviceStatuses = {{QStringLiteral("MAC1"), QStringLiteral("macos"), true, false, {}, {}, {}, {}, {}}};
  show(own, {360, 470});
  EXPECT_TRUE(harness->find(QStringLiteral("actual-day-filter-history")).exists());
  EXPECT_EQ(harness->find(QStringLiteral("actual-day-filter-history")).label(),
            QStringLiteral("Filter on 57 percent of the day so far"));
  EXPECT_TRUE(harness->find(QStringLiteral("actual-day-sleep-schedule")).exists());
  EXPECT_FALSE(harness->findText(QStringLiteral("S")).exists()) << "no curved label under the goals row";
  EXPECT_TRUE(matchesReference(*harness, QStringLiteral("rings-day-several-habits")));

  // A friend's yesterday: awake arcs from device days around a night across midnight.
  HabitRingsDayView night;
  night.day = Date::now().addingTimeInterval(-86400);
  night.sleepHabitOverride = sleep;
  night.usesPublishedActivity = true;
  night.friendDeviceDays = std::vector<DeviceDayRow>{
      friendDeviceDay(QStringLiteral("2026-03-09"), {{0, 0.5}, {7.25, 12}, {13, 22.75}})};
  show(night);
  EXPECT_TRUE(harness->findText(QStringLiteral("G")).exists()) << "the curved \"Sleep Goal\" label";
  EXPECT_TRUE(matchesReference(*harness, QStringLiteral("rings-day-friend-night")));

  // No habits at all: only the track, the captions and the now hand.
  setHabits({});
  show(ownDay());
  EXPECT_TRUE(matchesReference(*harness, QStringLiteral("rings-day-empty")));

  // A drag of the bedtime handle in progress.
  setHabits({sleep});
  auto seen = std::make_shared<SleepGoalEdit>();
  show(EditingHost{{}, ownDay(), SleepGoalEdit{22.5, 7}, seen});
  harness->press(ringPoint(22.5));
  harness->move(ringPoint(23.2));
  harness->move(ringPoint(23.5));
  harness->update();
  EXPECT_NEAR(seen->bedHour, 23.5, 1e-9);
  EXPECT_TRUE(matchesReference(*harness, QStringLiteral("rings-day-editing")));
  harness->release(ringPoint(23.5));
}

}  // namespace
}  // namespace vantry
