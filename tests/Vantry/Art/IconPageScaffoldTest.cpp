// The sample habits, their eased changes and the slot page's tap rule.
#include "Art/IconPageScaffold.h"
#include "Art/SceneKit/PaperHabit.h"

#include <gtest/gtest.h>

using namespace vantry;

// Counts below 3 are raised to 3 and counts above 8 cut to 8, so 0 gives three habits and 100
// gives eight. Each id equals its list position; the tests below rely on that when they use id 2
// and habits[2] for the same habit.
TEST(PaperHabit, SamplesClampTheirCount) {
  for (const auto &[count, expected] : std::vector<std::pair<int, int>>{{0, 3}, {2, 3}, {3, 3}, {7, 7}, {9, 8}, {100, 8}}) {
    const auto list = PaperHabit::samples(count);
    ASSERT_EQ(int(list.size()), expected) << count;
    for (int i = 0; i < expected; ++i) EXPECT_EQ(list[std::size_t(i)].id, i);
  }
  const auto all = PaperHabit::samples(8);
  EXPECT_EQ(all[3].name, QStringLiteral("Tech use"));
  EXPECT_EQ(all[3].kind, PaperHabit::Kind::filter);
  EXPECT_DOUBLE_EQ(all[3].fraction, 0.82);
  EXPECT_EQ(all[7].name, QStringLiteral("Mindfulness"));
}

TEST(PaperHabit, StatusMarks) {
  using K = PaperHabit::Kind;
  const QString check = QString::fromUtf8("✓");
  struct Case {
    K kind;
    double fraction;
    std::optional<QString> mark;
  };
  // The neighbouring fractions straddle each threshold: a simple habit gets its check from 0.999,
  // sleep its "half" from 0.25. A filter habit shows a percentage even at 0 and at 1, where the
  // other kinds show nothing or a check.
  for (const Case &c : std::vector<Case>{{K::simple, 0.998, std::nullopt},
                                         {K::simple, 0.999, check},
                                         {K::sleep, 0.2499, std::nullopt},
                                         {K::sleep, 0.25, QStringLiteral("half")},
                                         {K::sleep, 0.5, QStringLiteral("half")},
                                         {K::sleep, 1.0, check},
                                         {K::filter, 0, QStringLiteral("0%")},
                                         {K::filter, 0.82, QStringLiteral("82%")},
                                         {K::filter, 1, QStringLiteral("100%")}})
    EXPECT_EQ(statusMark(c.kind, c.fraction), c.mark) << c.fraction;
}

TEST(PaperHabit, ChangesEaseFromTheStoredFraction) {
  auto habits = PaperHabit::samples(7);
  RingTransitions transitions;
  const platform::Date t0 = platform::Date::fromReferenceSeconds(1000);
  // This stores the new fraction in the habit and records the old one, 0, as the start of the
  // ease.
  applyHabitFraction(habits, transitions, 2, 1.0, t0);
  EXPECT_DOUBLE_EQ(transitions.at(2).from, 0.0);
  EXPECT_DOUBLE_EQ(shownFraction(habits[2], transitions, t0.addingTimeInterval(-1)), 0.0);  // in the future: from
  // 0.8 s is half of the 1.6 s ease, and the curve passes through 0.5 there; the tolerance only
  // absorbs rounding.
  EXPECT_NEAR(shownFraction(habits[2], transitions, t0.addingTimeInterval(0.8)), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(shownFraction(habits[2], transitions, t0.addingTimeInterval(1.6)), 1.0);
  // A second change mid-way starts from the stored target, not the value on screen.
  applyHabitFraction(habits, transitions, 2, 0.0, t0.addingTimeInterval(0.4));
  EXPECT_DOUBLE_EQ(transitions.at(2).from, 1.0);
  // An id not in the list records nothing.
  applyHabitFraction(habits, transitions, 42, 1.0, t0);
  EXPECT_EQ(transitions.count(42), 0u);
  // The second change began at 0.4 s, so ten seconds on its ease is over and the item holds the
  // target, 0.
  const auto items = ringItems(habits, transitions, t0.addingTimeInterval(10));
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[6].index, 6);
  EXPECT_DOUBLE_EQ(items[2].fraction, 0.0);
}

TEST(PaperHabit, ResizingKeepsTheFractionsOfHabitsThatStay) {
  auto habits = PaperHabit::samples(8);
  // Both values differ from the samples' own, so a kept fraction can be told from a reset one.
  habits[7].fraction = 1;
  habits[1].fraction = 0.9;
  // Dropping to seven discards id 7 together with its fraction of 1, so growing back to eight has
  // nothing to restore.
  auto seven = resizeSampleHabits(habits, 7);
  ASSERT_EQ(seven.size(), 7u);
  EXPECT_DOUBLE_EQ(seven[1].fraction, 0.9);
  const auto eight = resizeSampleHabits(seven, 8);
  EXPECT_DOUBLE_EQ(eight[7].fraction, 0.0);  // back at its sample fraction
  EXPECT_DOUBLE_EQ(eight[1].fraction, 0.9);
}

TEST(IconPageScaffold, NearestSlotWithinReachEarliestOnATie) {
  const std::vector<QPointF> slots{{0, 0}, {200, 0}};
  struct Case {
    QPointF tap;
    double reach;
    std::optional<int> hit;
  };
  // The reach is exclusive: a distance equal to it misses. At x = 100.5 the slots are 100.5 and
  // 99.5 away, so slot 1 wins although both are within reach.
  for (const Case &c : std::vector<Case>{{{94, 0}, 95, 0},
                                         {{-95, 0}, 95, std::nullopt},
                                         {{-109, 0}, 110, 0},
                                         {{-110, 0}, 110, std::nullopt},
                                         {{100, 0}, 110, 0},  // exactly between: the lower index
                                         {{100.5, 0}, 110, 1},
                                         {{200, 109}, 110, 1}})
    EXPECT_EQ(nearestIconSlot(slots, c.tap, c.reach), c.hit) << c.tap.x() << "," << c.tap.y() << " reach " << c.reach;
  EXPECT_EQ(nearestIconSlot({}, {0, 0}, 110), std::nullopt);
}

TEST(IconPageScaffold, TapSelectsTheHabitAtTheSlot) {
  std::optional<PaperHabit> selected;
  IconPageScaffold page;
  // Slots are spread evenly along the middle line: for four habits on 800 × 400, slot 1 is at 800
  // × 1.5 / 4 = 300, 200.
  page.layout = [](QSizeF size, int count) {
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) points.push_back({size.width() * (i + 0.5) / count, size.height() / 2});
    return points;
  };
  page.tapReach = 110;
  page.habits = PaperHabit::samples(4);
  // The binding reads and writes the local variable by reference, so a tap's result shows up there
  // directly.
  page.selected = {[&] { return selected; }, [&](const std::optional<PaperHabit> &h) { selected = h; }};
  page.handleTap({300, 200 + 109}, {800, 400});  // slot 1 at (300, 200)
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->name, QStringLiteral("Sleep"));
  // Without this reset the first tap's habit would remain and hide whether the second tap selected
  // anything.
  selected.reset();
  page.handleTap({300, 200 + 110}, {800, 400});
  EXPECT_FALSE(selected);
}
