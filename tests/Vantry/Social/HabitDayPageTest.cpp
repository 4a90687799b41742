// One habit's day: the page's three kinds (filter devices, the overnight
// window and its devices, verification records), the window and its active
// stretches, and the own last night's drift and the home grid's snapshot.
#include "Social/Screens/HabitDayDetailPage.h"
#include "Social/HomeHabitSnapshot.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/DayReport.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "SocialTestHabits.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::Date;
using Range = HabitDayDetailPage::Range;
using vantry_testing::matchesReference;

// Builds a time in March 2026. The calendar's result is dereferenced unchecked, so the arguments
// must form a real time. In the tests the 10th is today and the 9th the day before: dayAt(9, 22,
// 30) is half past ten last night.
Date dayAt(int day, int hour, int minute = 0) { return *platform::Calendar::date(2026, 3, day, hour, minute); }

// Icon, colour, empty config and manual type stay the same unless a test overrides them, so two
// habits made here with just a name differ in nothing else that is passed in.
UserHabit dayPageHabit(const QString &name, const QString &config = {},
                       VerificationType type = VerificationType::manual) {
  return testing::socialHabit(name, QStringLiteral("book.fill"), QStringLiteral("#7FB069"), config, type);
}

// The window is text in the form "HH:mm-HH:mm". The page turns it into dates for a given day.
UserHabit sleepHabitWithWindow(const QString &window) { return testing::socialSleepHabit(window); }

// One quarter-hour slot of a device. A nullopt for the unlocked seconds means no count was given,
// which is different input from zero; a nullopt platform leaves the row without one.
FilterRemoteTrafficBlock windowSlot(const QString &device, Date start, std::optional<qint64> unlocked,
                              std::optional<QString> platform = QStringLiteral("ios")) {
  return {device, std::move(platform), start, 1, std::nullopt, unlocked};
}

TEST(HabitDayDetailPageTest, OvernightWindowAndItsBlocks) {
  // The time of day, 15:00, plays no part: the window found is the one that ends on this date.
  const Date day = dayAt(10, 15);
  // 22:30 is later on the clock than 07:00, so the start moves back to the 9th while the end stays
  // on the 10th.
  EXPECT_EQ(HabitDayDetailPage::sleepWindow(sleepHabitWithWindow(QStringLiteral("22:30-07:00")), day),
            (Range{dayAt(9, 22, 30), dayAt(10, 7)}));
  // 01:00 is before 09:00, so both edges fall on the day itself and nothing reaches into the 9th.
  EXPECT_EQ(HabitDayDetailPage::sleepWindow(sleepHabitWithWindow(QStringLiteral("01:00-09:00")), day),
            (Range{dayAt(10, 1), dayAt(10, 9)}));
  // Equal edges mean no window, not a full 24 hours. A habit without a sleep schedule gives the
  // same nullopt.
  EXPECT_EQ(HabitDayDetailPage::sleepWindow(sleepHabitWithWindow(QStringLiteral("07:00-07:00")), day), std::nullopt);
  EXPECT_EQ(HabitDayDetailPage::sleepWindow(dayPageHabit(QStringLiteral("Reading")), day), std::nullopt);

  // A slot counts when it reaches into the window: 10 minutes before the start
  // yes, exactly 15 minutes before or at the end no.
  const Range night{dayAt(9, 22, 30), dayAt(10, 7)};
  // Compares slots by start time, whatever order they come back in. A set also hides duplicates,
  // so the merge check further down looks at the size instead.
  const auto starts = [](const std::vector<FilterRemoteTrafficBlock> &blocks) {
    std::set<Date> s;
    for (const auto &b : blocks) s.insert(b.blockStart);
    return s;
  };
  // With 15-minute slots, 22:20 runs to 22:35 and overlaps the night, while 22:15 ends just as it
  // begins. At the other edge 06:45 still lies inside and 07:00 starts too late.
  const std::vector<FilterRemoteTrafficBlock> rows{windowSlot("P", dayAt(9, 22, 20), 100), windowSlot("P", dayAt(9, 22, 15), 100),
                                                   windowSlot("P", dayAt(10, 7), 100), windowSlot("P", dayAt(10, 6, 45), 100)};
  // After the window and the day come the day's rows, the day before's rows, this computer's own
  // tallies and this computer's device id.
  EXPECT_EQ(starts(HabitDayDetailPage::windowBlocks(night, day, rows, {}, {}, "MAC")),
            (std::set<Date>{dayAt(9, 22, 20), dayAt(10, 6, 45)}));
  // The day before's tallies of other devices count only for a window that starts then.
  const std::vector<FilterRemoteTrafficBlock> before{windowSlot("Q", dayAt(9, 23), 100)};
  EXPECT_EQ(HabitDayDetailPage::windowBlocks(night, day, {}, before, {}, "MAC").size(), 1u);
  const Range inside{dayAt(10, 1), dayAt(10, 9)};
  // The slot at 02:00 lies within 01:00-09:00 and is still dropped. What decides is the date the
  // window starts on, here the 10th, not whether the slot overlaps it.
  EXPECT_TRUE(HabitDayDetailPage::windowBlocks(inside, day, {}, {windowSlot("Q", dayAt(10, 2), 100)}, {}, "MAC").empty());
  // The same slot from the rows and this computer's tallies: once, the larger counts.
  const FilterTrafficBlock local{dayAt(9, 23), 4, {}, 9, 200};
  // The row and the local tally share device "MAC" and the start 23:00, so they become one block.
  // It keeps 200 seconds over 70, and "macos" fills in the platform the row lacks.
  const auto merged = HabitDayDetailPage::windowBlocks(night, day, {windowSlot("MAC", dayAt(9, 23), 70, std::nullopt)}, {},
                                                       {local}, "MAC");
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].unlockedSeconds, 200);
  EXPECT_EQ(merged[0].platform, QStringLiteral("macos"));

  const struct {
    const char *name;
    std::vector<FilterRemoteTrafficBlock> blocks;
    // Expected stretches in time order. The first case passes 23:15 before 23:00 on purpose: the
    // result has to be one range from 23:00 to 23:30 whatever the input order. Sixty seconds is
    // the least that makes a slot active.
    std::vector<Range> ranges;
  } cases[] = {
      {"touching slots chain", {windowSlot("P", dayAt(9, 23, 15), 75), windowSlot("P", dayAt(9, 23), 60)}, {{dayAt(9, 23), dayAt(9, 23, 30)}}},
      {"a gap splits", {windowSlot("P", dayAt(9, 23), 60), windowSlot("P", dayAt(9, 23, 30), 60)},
       {{dayAt(9, 23), dayAt(9, 23, 15)}, {dayAt(9, 23, 30), dayAt(9, 23, 45)}}},
      {"59 seconds or none are quiet", {windowSlot("P", dayAt(9, 23), 59), windowSlot("P", dayAt(9, 23, 15), std::nullopt)}, {}},
  };
  for (const auto &c : cases) EXPECT_EQ(HabitDayDetailPage::activeRanges(c.blocks), c.ranges) << c.name;
}

TEST(HabitDayDetailPageTest, DevicesAndTexts) {
  const std::vector<FilterStatusEvent> events{{"b-device-2", "ios", dayAt(10, 8), true, {}, {}},
                                              {"a-device-1", "macos", dayAt(10, 9), true, {}, {}}};
  const std::vector<FilterDeviceShareStatus> statuses{{"c3", "ios", true, false, {}, {}, {}, {}, {}},
                                                      {"a-device-1", "macos", true, false, {}, {}, {}, {}, {}}};
  // Ids from events and statuses are joined, sorted and listed once: "a-device-1" occurs in both
  // sources, and "c3" has a status but no event.
  EXPECT_EQ(HabitDayDetailPage::deviceIds(events, statuses),
            (std::vector<QString>{"a-device-1", "b-device-2", "c3"}));
  // The header ends with at most the first eight characters of the id. "c3" is shorter and stays
  // whole, "a-device-1" is cut to "a-device"; both get the ellipsis.
  EXPECT_TRUE(HabitDayDetailPage::deviceHeader("c3", QStringLiteral("ios")).endsWith(QStringLiteral(" c3…")));
  EXPECT_TRUE(HabitDayDetailPage::deviceHeader("a-device-1", QStringLiteral("macos")).endsWith(QStringLiteral(" a-device…")));

  // This habit and "Reading" below are built alike except for the name, so the name alone selects
  // the devices kind.
  EXPECT_EQ(HabitDayDetailPage::kindOf(dayPageHabit("Healthy Tech Use")), HabitDayDetailPage::Kind::devices);
  EXPECT_EQ(HabitDayDetailPage::kindOf(sleepHabitWithWindow("22:30-07:00")), HabitDayDetailPage::Kind::sleepWindow);
  EXPECT_EQ(HabitDayDetailPage::kindOf(dayPageHabit("Reading")), HabitDayDetailPage::Kind::verifications);
  EXPECT_TRUE(HabitDayDetailPage::footerText(sleepHabitWithWindow("22:30-07:00")).contains(QStringLiteral("probe saw 60+ seconds")));
  // The second argument is the present time. Today ends at that moment, 14:00, so nothing is drawn
  // into the future; a past day runs to the following midnight.
  EXPECT_EQ(HabitDayDetailPage::dayEnd(dayAt(10, 3), dayAt(10, 14)), dayAt(10, 14));
  EXPECT_EQ(HabitDayDetailPage::dayEnd(dayAt(9, 3), dayAt(10, 14)), dayAt(10, 0));
}

// Renders the page under a clock fixed at 14:00 on 10 March, so that "today", "Now" and ongoing
// stretches come out the same on each run and the reference images stay comparable.
class HabitDayPageViewTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::setFixed(dayAt(10, 14)); }
  void TearDown() override {
    // The harness goes first, so the page is destroyed while the fixed clock still holds.
    harness.reset();
    platform::Clock::useSystem();
  }
  // Each call replaces the harness, so elements found in an earlier page must not be used after
  // it. The page's braces hold, from the second place on: habit, day, traffic rows, verification
  // records, filter events and device statuses. The size is part of what the reference images
  // show.
  ui::testing::Harness &show(HabitDayDetailPage page) {
    harness = std::make_unique<ui::testing::Harness>(ui::NavigationStack(ui::View(page)), QSizeF(420, 560));
    harness->update();
    return *harness;
  }
  bool shows(const QString &text) const { return harness->findText(text).exists(); }
  std::unique_ptr<ui::testing::Harness> harness;
};

TEST_F(HabitDayPageViewTest, FilterDevices) {
  const UserHabit tech = dayPageHabit(QStringLiteral("Healthy Tech Use"));
  // With neither events nor statuses no device is known at all, hence "yet". A known device
  // without events gets the "for this day" wording instead.
  show({{}, tech, dayAt(10, 12), {}, {}, {}, {}});
  EXPECT_TRUE(shows(QStringLiteral("Devices")));
  EXPECT_TRUE(shows(QStringLiteral("No filter status recorded yet.")));

  // Known only from its status: a past day has no "Now" row, today has.
  const std::vector<FilterDeviceShareStatus> signedOut{{"PHONE-123456", "ios", true, true, {}, {}, {}, {}, {}}};
  show({{}, tech, dayAt(9, 12), {}, {}, {}, signedOut});
  EXPECT_TRUE(shows(QStringLiteral("No filter status recorded for this day.")));
  EXPECT_FALSE(shows(QStringLiteral("Now")));
  show({{}, tech, dayAt(10, 12), {}, {}, {}, signedOut});
  EXPECT_TRUE(shows(QStringLiteral("Now")));
  EXPECT_TRUE(shows(QStringLiteral("Signed out")));

  // On through the day; and today a stretch off since 13:00 is ongoing while yesterday's to midnight is not.
  const std::vector<FilterDeviceShareStatus> on{{"MAC-ABCDEFGH", "macos", true, false, {}, {}, {}, {}, {}}};
  // The only event is from the 9th. The state it set carries over midnight, so the 10th counts as
  // on from its start without an event of its own.
  show({{}, tech, dayAt(10, 12), {}, {}, {{"MAC-ABCDEFGH", "macos", dayAt(9, 8), true, {}, {}}}, on});
  EXPECT_TRUE(shows(QStringLiteral("On all day — never turned off.")));
  // One list serves both days. On the 9th the filter is off from 22:00 to midnight, a closed
  // stretch. On the 10th it is off until 09:00, on until 13:00, then off up to the clock's 14:00,
  // which is the open one.
  const std::vector<FilterStatusEvent> offTonight{{"MAC-ABCDEFGH", "macos", dayAt(9, 7), true, {}, {}},
                                                  {"MAC-ABCDEFGH", "macos", dayAt(9, 22), false, {}, {}},
                                                  {"MAC-ABCDEFGH", "macos", dayAt(10, 9), true, {}, {}},
                                                  {"MAC-ABCDEFGH", "macos", dayAt(10, 13), false, {}, {}}};
  show({{}, tech, dayAt(9, 12), {}, {}, offTonight, on});
  // Matches by prefix, so whatever follows these words in the text does not matter.
  const auto offSince = [this] {
    return !harness->findAll([](const ui::testing::Element &e) { return e.text().startsWith(QStringLiteral("Off since")); })
                .empty();
  };
  EXPECT_FALSE(offSince());
  show({{}, tech, dayAt(10, 12), {}, {}, offTonight, on});
  EXPECT_TRUE(offSince());
  EXPECT_TRUE(matchesReference(*harness, QStringLiteral("habit-day-filter-devices")));
}

TEST_F(HabitDayPageViewTest, OvernightWindow) {
  // Equal edges give no window, so the page reports a missing schedule before any question of
  // device data arises.
  show({{}, sleepHabitWithWindow(QStringLiteral("07:00-07:00")), dayAt(10, 12), {}, {}, {}, {}});
  EXPECT_TRUE(shows(QStringLiteral("No sleep schedule configured.")));

  const UserHabit sleep = sleepHabitWithWindow(QStringLiteral("22:30-07:00"));
  show({{}, sleep, dayAt(10, 12), {}, {}, {}, {}});
  EXPECT_TRUE(shows(QStringLiteral("No device data for the window.")));

  // The phone's 23:00 and 23:15 slots chain into one stretch to 23:30, and 02:00 stands alone.
  // Chrome's 30 seconds stay below the 60-second limit, so that device has data yet counts as
  // quiet.
  const std::vector<FilterRemoteTrafficBlock> rows{
      windowSlot("PHONE-1234567", dayAt(9, 23), 60), windowSlot("PHONE-1234567", dayAt(9, 23, 15), 75),
      windowSlot("PHONE-1234567", dayAt(10, 2), 300), windowSlot("CHROME-7654321", dayAt(10, 1), 30, QStringLiteral("chrome"))};
  show({{}, sleep, dayAt(10, 12), rows, {}, {}, {}});
  EXPECT_TRUE(shows(QStringLiteral("Quiet the whole window.")));
  EXPECT_TRUE(shows(QStringLiteral("unlocked")));
  EXPECT_FALSE(shows(QStringLiteral("attended")));
  EXPECT_TRUE(matchesReference(*harness, QStringLiteral("habit-day-overnight-window")));
}

TEST_F(HabitDayPageViewTest, Verifications) {
  const UserHabit reading = dayPageHabit(QStringLiteral("Reading"));
  // The filter event is there to be ignored: it falls on the day shown, but this kind of page
  // lists verification records only.
  show({{}, reading, dayAt(10, 12), {}, {}, {{"x", "d", dayAt(10, 8), true, {}, {}}}, {}});
  EXPECT_TRUE(shows(QStringLiteral("Verifications")));
  EXPECT_TRUE(shows(QStringLiteral("No verification recorded this day.")));

  const QString id = reading.id->toString(QUuid::WithoutBraces);
  // The later record comes first in the input, so the position check below proves that the page
  // sorts by time, 07:30 above 11:05.
  show({{}, reading, dayAt(10, 12), {}, {{"r2", id, dayAt(10, 11, 5), true}, {"r1", id, dayAt(10, 7, 30), false}}, {}, {}});
  const auto early = harness->findText(platform::Format::shortTime(dayAt(10, 7, 30)));
  const auto late = harness->findText(platform::Format::shortTime(dayAt(10, 11, 5)));
  // Frames mean nothing for elements that were not found, so the test stops here if either is
  // missing.
  ASSERT_TRUE(early.exists() && late.exists());
  EXPECT_LT(early.frame().y(), late.frame().y());
  EXPECT_TRUE(matchesReference(*harness, QStringLiteral("habit-day-verifications")));
}

// Last night from the own cached day reports (the sleep pages' reader comes later).
class LastNightDriftTest : public ::testing::Test {
 protected:
  // Noon on the 10th makes the night of the 9th to the 10th "last night". The user id must equal
  // the owner cacheNight saves under, or the reader finds no reports.
  void SetUp() override {
    platform::Clock::setFixed(dayAt(10, 12));
    platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("me"));
  }
  void TearDown() override {
    platform::UserDefaults::standard().remove(QStringLiteral("user_id"));
    // The cache is shared and outlives the fixture. Saving a report without either edge over the
    // list leaves no night for later tests to pick up.
    cacheNight(std::nullopt, std::nullopt, QStringLiteral("2000-01-01"));
    platform::Clock::useSystem();
  }
  // Saves a list of one report, replacing the one before. The day is the date of waking, so a
  // night that ends on another date has to pass its own.
  static void cacheNight(std::optional<Date> asleep, std::optional<Date> woke, const QString &day = "2026-03-10") {
    DayReport r;
    r.day = day;
    r.sleepStart = asleep;
    r.wakeAt = woke;
    RemoteDataCache::shared().saveList(std::vector<DayReport>{r}, QStringLiteral("day_reports"), QStringLiteral("me"),
                                       [](const DayReport &d) { return d.toJson(); });
  }
};

TEST_F(LastNightDriftTest, EdgesAgainstTheTargets) {
  using Edge = SleepGoalSummary::Edge;
  using K = Edge::Kind;
  cacheNight(dayAt(9, 22, 40), dayAt(10, 7, 20));
  auto drift = lastNightDriftFromTargets(QStringLiteral("22:30"), QStringLiteral("07:00"));
  ASSERT_TRUE(drift);
  // Asleep at 22:40 is 10 minutes past the target and within tolerance. An edge on goal carries 0,
  // not the 10; waking at 07:20 exceeds the tolerance and keeps its full 20.
  EXPECT_EQ(drift->bed, (Edge{K::onGoal, 0}));
  EXPECT_EQ(drift->wake, (Edge{K::late, 20}));
  // 15 minutes early is on goal, 16 is early.
  EXPECT_EQ(lastNightDriftFromTargets(QStringLiteral("22:55"), QStringLiteral("07:00"))->bed, (Edge{K::onGoal, 0}));
  EXPECT_EQ(lastNightDriftFromTargets(QStringLiteral("22:56"), QStringLiteral("07:00"))->bed, (Edge{K::early, 16}));
  // A bedtime target that does not read: nothing; a wake target that does not read: no wake edge.
  EXPECT_EQ(lastNightDriftFromTargets(QStringLiteral("late"), QStringLiteral("07:00")), std::nullopt);
  drift = lastNightDriftFromTargets(QStringLiteral("22:30"), QStringLiteral("7 o'clock"));
  ASSERT_TRUE(drift);
  EXPECT_EQ(drift->wake, std::nullopt);

  // The latest night with both edges is yesterday's: no night.
  cacheNight(dayAt(8, 22, 40), dayAt(9, 7), QStringLiteral("2026-03-09"));
  EXPECT_EQ(lastNightDriftFromTargets(QStringLiteral("22:30"), QStringLiteral("07:00")), std::nullopt);
  // Signed out: no fallback.
  cacheNight(dayAt(9, 22, 40), dayAt(10, 7, 20));
  // The night cached just above is valid again, so the nullopt can only come from the missing user
  // id.
  platform::UserDefaults::standard().remove(QStringLiteral("user_id"));
  EXPECT_EQ(lastNightDriftFromTargets(QStringLiteral("22:30"), QStringLiteral("07:00")), std::nullopt);
}

TEST_F(LastNightDriftTest, HomeSnapshot) {
  // A config of only a comma and blanks names no supplement, and with nothing to take the habit
  // cannot be complete, even though its own flag says so.
  UserHabit supplements = dayPageHabit(QStringLiteral("Daily supplements"), QStringLiteral(" , "));
  supplements.isCompletedToday = true;
  EXPECT_FALSE(homeHabitSnapshot(supplements, std::nullopt, std::nullopt).isCompletedToday);

  const UserHabit water = dayPageHabit(QStringLiteral("Water"), QStringLiteral("plenty"), VerificationType::water);
  // "plenty" holds no amount to read, so the goal falls back to 2000 millilitres.
  EXPECT_EQ(homeHabitSnapshot(water, std::nullopt, std::nullopt).waterGoalMilliliters, 2000);

  // The same filter values, 0.5 and true, go to both habits. Only the tech habit keeps them, so
  // other habits cannot show a filter state by accident.
  const auto reading = homeHabitSnapshot(dayPageHabit(QStringLiteral("Reading"), QStringLiteral("20 min")), 0.5, true);
  EXPECT_EQ(reading.filterFraction, std::nullopt);
  EXPECT_EQ(reading.filterOnNow, std::nullopt);
  EXPECT_EQ(reading.goalMinutes, 20);
  const auto tech = homeHabitSnapshot(dayPageHabit(QStringLiteral("Healthy tech use")), 0.5, true);
  EXPECT_EQ(tech.filterFraction, 0.5);

  UserHabit walk = dayPageHabit(QStringLiteral("Walk"));
  walk.todayStepCount = 1200;
  walk.bestStepWindowSteps = 5000;
  // The best step window counts only when its day is today. Dated the 9th, its 5000 is ignored and
  // the day's 1200 stands; moved to the 10th, the 5000 is used.
  walk.bestStepWindowDay = dayAt(9, 18);
  EXPECT_EQ(homeHabitSnapshot(walk, std::nullopt, std::nullopt).stepCount, 1200);
  walk.bestStepWindowDay = dayAt(10, 9);
  EXPECT_EQ(homeHabitSnapshot(walk, std::nullopt, std::nullopt).stepCount, 5000);

  cacheNight(dayAt(9, 22, 40), dayAt(10, 7, 20));
  // No night is passed in: the snapshot reads it from the cache and takes its targets from the
  // habit's window, so waking at 07:20 against 07:00 gives 20 minutes late.
  const auto sleep = homeHabitSnapshot(sleepHabitWithWindow(QStringLiteral("22:30-07:00")), std::nullopt, std::nullopt);
  ASSERT_TRUE(sleep.sleep);
  EXPECT_EQ(sleep.sleep->wake, (SleepGoalSummary::Edge{SleepGoalSummary::Edge::Kind::late, 20}));
}

}  // namespace
}  // namespace vantry
