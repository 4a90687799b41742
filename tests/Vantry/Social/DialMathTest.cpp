// The ring dial's pure pieces: activity spans from quarter flags, span
// arithmetic, and the dial's geometry and gesture math.
#include "Health/DayActivitySpans.h"
#include "Social/RingDialGeometry.h"
#include "Social/RingHabitColors.h"

#include "Kit/ColorHex.h"

#include "platform/core/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantry {
namespace {

// Builds one day as 96 quarter-hour flags, quarter q starting at hour q / 4. Runs are half-open,
// so {40, 41} sets only 10:00 to 10:15. Runs must stay within 0 to 96, as the indexing is
// unchecked.
QuarterFlags quarters(std::initializer_list<std::pair<int, int>> runs) {
  QuarterFlags flags(96, false);
  for (const auto &[from, to] : runs)
    for (int q = from; q < to; ++q) flags[q] = true;
  return flags;
}

// Gaps count the quiet quarters between two active ones: 40 and 44 leave 41 to 43, a gap of 3, so
// awake runs from 40 / 4 = 10 to 45 / 4 = 11.25. With 46 in place of 44 the gap is 5 and turns
// idle, from 10.25 to 11.5.
TEST(DayActivitySpansTest, BridgesShortGapsAndNamesIdleTime) {
  const QuarterFlags allData = quarters({{0, 96}});
  const struct {
    const char *name;
    QuarterFlags active, hasData;
    HourSpans awake, idle;
  } cases[] = {
      {"a bridged gap of 3", quarters({{40, 41}, {44, 45}}), quarters({{40, 45}}), {{10, 11.25}}, {}},
      {"4 quarters are bridged", quarters({{40, 41}, {45, 46}}), allData, {{10, 11.5}}, {{0, 10}, {11.5, 24}}},
      {"5 are not, and idle", quarters({{40, 41}, {46, 47}}), quarters({{40, 47}}), {{10, 10.25}, {11.5, 11.75}},
       {{10.25, 11.5}}},
      {"a quarter without data splits the bridge", quarters({{40, 41}, {44, 45}}), quarters({{40, 42}, {43, 45}}),
       {{10, 10.5}, {10.75, 11.25}}, {}},
      {"leading quiet is idle, never bridged", quarters({{2, 3}}), quarters({{0, 3}}), {{0.5, 0.75}}, {{0, 0.5}}},
      {"activity to the end ends at 24", quarters({{92, 96}}), quarters({{92, 96}}), {{23, 24}}, {}},
      {"no activity: no idle either", QuarterFlags(96, false), allData, {}, {}},
      {"active without data is not awake", quarters({{10, 12}}), QuarterFlags(96, false), {}, {}},
  };
  for (const auto &c : cases) {
    const ActivitySpans spans = activitySpansOfQuarters(c.active, c.hasData);
    EXPECT_EQ(spans.awake, c.awake) << c.name;
    EXPECT_EQ(spans.idle, c.idle) << c.name;
  }
}

TEST(DayActivitySpansTest, PublishedDaysAreReadAtQuarterStarts) {
  const platform::Date day = *platform::Calendar::date(2024, 3, 7);
  // A day without any data gives no spans object at all, which differs from one whose lists are
  // empty; data from another day counts as none.
  EXPECT_EQ(dayActivitySpansFromSets(day, {}, {}), std::nullopt);
  const platform::Date elsewhere = day.addingTimeInterval(-3 * 86400);
  EXPECT_EQ(dayActivitySpansFromSets(day, {elsewhere}, {elsewhere}), std::nullopt);

  // Data covers quarters 36 to 39, 09:00 to 10:00. Only the first and last are active, so the two
  // between are bridged and no idle time remains.
  std::set<platform::Date> active, data;
  for (int q = 36; q < 40; ++q) data.insert(day.addingTimeInterval(900.0 * q));
  active.insert(day.addingTimeInterval(900.0 * 36));
  active.insert(day.addingTimeInterval(900.0 * 39));
  const auto spans = dayActivitySpansFromSets(day, active, data);
  ASSERT_TRUE(spans);
  EXPECT_EQ(spans->awake, (HourSpans{{9, 10}}));
  EXPECT_TRUE(spans->idle.empty());
}

TEST(HourSpanArithmeticTest, CutsJoinsAndMiddles) {
  EXPECT_EQ(subtractHourSpans({{0, 24}}, {{7, 23}}), (HourSpans{{0, 7}, {23, 24}}));
  EXPECT_EQ(subtractHourSpans({{0, 7}}, {{7, 9}}), (HourSpans{{0, 7}}));  // touching leaves it whole
  EXPECT_EQ(subtractHourSpans({{0, 7}}, {}), (HourSpans{{0, 7}}));
  // Each overlap is kept as its own span, even where one lies inside another.
  EXPECT_EQ(intersectHourSpans({{6, 10}}, {{8, 12}, {9, 9.5}}), (HourSpans{{8, 10}, {9, 9.5}}));
  // A span ending at 24 and one starting at 0 become one that runs past midnight: 24 + 7 = 31. A
  // single span covering the whole day has no partner to join.
  EXPECT_EQ(wrapMidnightSpans({{22.5, 24}, {0, 7}, {13, 14}}), (HourSpans{{22.5, 31}, {13, 14}}));
  EXPECT_EQ(wrapMidnightSpans({{0, 24}}), (HourSpans{{0, 24}}));
  // The middle of 22.5 to 31 is 26.75, brought back onto the dial as 2.75. Between spans of equal
  // length the first one wins.
  EXPECT_EQ(longestSpanMidHour({{22.5, 31}}), 2.75);
  EXPECT_EQ(longestSpanMidHour({{1, 3}, {5, 7}}), 2);
  EXPECT_EQ(longestSpanMidHour({}), std::nullopt);
}

TEST(RingDialGeometryTest, HoursRunClockwiseFromTheTop) {
  const QPointF c(100, 100);
  const struct {
    QPointF point;
    double hour;
  } cases[] = {{{100, 50}, 0}, {{150, 100}, 6}, {{100, 150}, 12}, {{50, 100}, 18}, {{150, 50}, 3}};
  // Screen y grows downwards, so the point with the smaller y is the top, hour 0, and a quarter
  // turn clockwise is 6 hours.
  for (const auto &k : cases) EXPECT_NEAR(dialHourAtPoint(k.point, c), k.hour, 1e-9) << k.hour;

  // Half the shorter side less 12 gives the radius 88. The band is 0.15 of it and the ring 0.82;
  // the hit ring reaches 14.6 to either side of 72.16, half the band plus 8.
  const DialGeometry g = DialGeometry::forSize({300, 200}, 12);
  EXPECT_DOUBLE_EQ(g.radius, 88);
  EXPECT_DOUBLE_EQ(g.bandWidth, 13.2);
  EXPECT_DOUBLE_EQ(g.ringRadius, 72.16);
  EXPECT_NEAR(g.hitInner, 57.56, 1e-9);
  EXPECT_NEAR(g.hitOuter, 86.76, 1e-9);
  // Even-odd: only the ring starts gestures, not its hole or beyond it.
  EXPECT_FALSE(g.hits({150, 100}));
  // These points straddle the two edges closely: 57 and 58 around 57.56, then 86.7 and 86.8 around
  // 86.76.
  EXPECT_FALSE(g.hits({150, 100 - 57}));
  EXPECT_TRUE(g.hits({150, 100 - 58}));
  EXPECT_TRUE(g.hits({150 + 86.7, 100}));
  EXPECT_FALSE(g.hits({150 + 86.8, 100}));
}

TEST(RingDialGeometryTest, HandlesMoveInFiveMinuteStepsHalfAnHourApart) {
  // Distance is measured across midnight: 23.8 is only 0.3 before 0.1, so it is pushed back to 0.1
  // - 0.5, which wraps to 23.6. An hour keeps its side, so 0.3 moves forward to 0.6 instead.
  EXPECT_NEAR(keepHourApart(23.8, 0.1, 0.5), 23.6, 1e-9);
  EXPECT_DOUBLE_EQ(keepHourApart(3, 0.1, 0.5), 3);
  EXPECT_NEAR(keepHourApart(0.3, 0.1, 0.5), 0.6, 1e-9);
  EXPECT_NEAR(keepHourApart(12.05, 0.1, 0.5), 12.05, 1e-9);
  const double tenPast = 10.0 / 60, twentyPast = 20.0 / 60;
  // A bedtime dragged to 00:10 with waking at 00:20 lands at 23:50.
  const SleepGoalEdit bed = draggedBedtime({22.5, twentyPast}, tenPast + 0.01);
  EXPECT_NEAR(bed.bedHour, 23 + 50.0 / 60, 1e-9);
  EXPECT_DOUBLE_EQ(bed.wakeHour, twentyPast);
  const SleepGoalEdit wake = draggedWakeTime({22.5, 7}, 7 + 7.4 / 60);  // 07:07:24 → 07:05
  EXPECT_NEAR(wake.wakeHour, 7 + 5.0 / 60, 1e-9);
  EXPECT_DOUBLE_EQ(wake.bedHour, 22.5);
  EXPECT_NEAR(draggedWakeTime({22.5, 7}, 22.6).wakeHour, 23, 1e-9);  // pushed past the bedtime
  // 0.125 hours is 7.5 minutes, or 1.5 steps, and becomes two steps, ten minutes.
  EXPECT_DOUBLE_EQ(fiveMinuteRounded(0.125), 2.0 / 12);  // 07:30 past … halves away from zero
}

TEST(RingDialGeometryTest, TapsAndGoals) {
  const platform::Date now = platform::Date::fromUnixSeconds(1'700'000'000);
  // Moving 10 still counts as a tap and 11 does not. Without a start time the distance alone
  // decides.
  const struct {
    double moved;
    std::optional<double> heldSeconds;
    bool tap;
  } presses[] = {{0, 0.1, true}, {10, 0.3, true}, {0, 0.5, false}, {11, 0.1, false}, {3, std::nullopt, true},
                 {11, std::nullopt, false}};
  for (const auto &p : presses) {
    const auto start = p.heldSeconds ? std::optional(now.addingTimeInterval(-*p.heldSeconds)) : std::nullopt;
    EXPECT_EQ(isDialTap(p.moved, start, now), p.tap) << p.moved << " " << p.heldSeconds.value_or(-1);
  }
  // Goal 22:30 to 07:00.
  const HourSpans asleep{{0, 7}, {22.5, 24}}, ideal{{7, 22.5}};
  // Hour 0 matches the span that starts there. With no spans at all a tap selects nothing.
  EXPECT_EQ(goalTapAtHour(0, ideal, asleep), DialGoalTap::sleep);
  EXPECT_EQ(goalTapAtHour(12, ideal, asleep), DialGoalTap::awake);
  EXPECT_EQ(goalTapAtHour(12, {}, {}), std::nullopt);

  // Arcs: round caps cover the span's own ends; a short span is a dot at its end.
  const HourSpan arc = capAdjustedArc({8, 10}, 13.2, 72.16);
  // Half the band width, taken as an arc on the ring and converted to hours: about 0.35, or 21
  // minutes. The 0.1 hour span below is shorter than its two caps, so trimming both ends would
  // turn it inside out.
  const double cap = (13.2 * 0.5 / 72.16) / (2 * M_PI) * 24;
  EXPECT_NEAR(arc.from, 8 + cap, 1e-12);
  EXPECT_NEAR(arc.to, 10 - cap, 1e-12);
  EXPECT_EQ(capAdjustedArc({8, 8.1}, 13.2, 72.16), (HourSpan{8.1 - 0.001, 8.1}));
  // Today at 14:00 arcs stop at the present; a past day keeps them whole.
  EXPECT_EQ(awakeSpansUpToNow({{9, 16}, {15, 18}}, 14.0), (HourSpans{{9, 14}}));
  EXPECT_EQ(awakeSpansUpToNow({{9, 16}}, std::nullopt), (HourSpans{{9, 16}}));
}

UserHabit ringHabit(const char *name, const char *color, const char *config = "") {
  UserHabit h;
  h.id = QUuid::createUuid();
  h.templateName = QString::fromUtf8(name);
  h.color = QString::fromUtf8(color);
  h.configValue = QString::fromUtf8(config);
  return h;
}

TEST(RingHabitColorsTest, TimedHabitsFirstAndTheFilterHabitLeftOut) {
  // The sleep habit is passed last but must come out first, and in the fixed ring colour instead
  // of its own.
  UserHabit sleep = ringHabit("Sleep", "#123456", "22:30-07:00");
  sleep.verificationMethod.type = VerificationType::activity;
  const auto shown = ringHabitColors({ringHabit("Read", "#A0B0C0"), ringHabit("HEALTHY Tech use", "#000000"),
                                      ringHabit("Less distraction", "#000000"), ringHabit("Walk", "#12345"), sleep});
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].first.templateName, QStringLiteral("Sleep"));
  EXPECT_EQ(shown[0].second, colorFromHex(u"BE8B5D"));
  std::map<QString, ui::Color> byName;
  // Looked up by name, so the order of the habits after the first is left open.
  for (const auto &[habit, color] : shown) byName.emplace(habit.templateName, color);
  EXPECT_EQ(byName.at(QStringLiteral("Read")).components(),
            (ui::Color::Rgba{0xA0 / 255.0, 0xB0 / 255.0, 0xC0 / 255.0, 1}));
  EXPECT_EQ(byName.at(QStringLiteral("Walk")), ui::Color::white());  // five hex digits
}

}  // namespace
}  // namespace vantry
