// One shared order of habit places across the friends page's cards, the day
// calendar's counts and the spoken texts of icons and chats (UTC, US English,
// whose times put a narrow space before AM/PM).
#include "Social/PeriodSlots.h"
#include "Social/Screens/HabitPeriodIconsRow.h"

#include "platform/core/Calendar.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

// The id is the lower-cased name, so two scores with the same name share an id. With the defaults
// a score stands for one day that counted and was not held.
HabitPeriodScore slotScore(const QString &name, qint64 held = 0, qint64 eligible = 1, qint64 days = 1) {
  HabitPeriodScore s;
  s.habit.id = name.toLower();
  s.habit.name = name;
  s.daysHeld = held;
  s.daysEligible = eligible;
  s.daysInPeriod = days;
  return s;
}

// The optional is tested before it is read, so a slot without a score fails the expectation
// instead of being dereferenced, and its id is still collected.
std::vector<QString> slotIds(const std::vector<FriendsHabitSlot> &slots) {
  std::vector<QString> ids;
  for (const auto &s : slots) {
    EXPECT_TRUE(s.score && s.score->habit.id == s.id);
    ids.push_back(s.id);
  }
  return ids;
}

TEST(PeriodSlotsTest, SharedCategoryOrder) {
  // Five names over two lists give three ranks, ascending and without repeats: Guitar has none,
  // and Morning walk adds none of its own.
  EXPECT_EQ(sortedKnownHabitCategoryRanks({{QStringLiteral("Sleep"), QStringLiteral("Walk")},
                                           {QStringLiteral("Morning walk"), QStringLiteral("Read"),
                                            QStringLiteral("Guitar")}}),
            (std::vector<int>{1, 4, 8}));
  EXPECT_TRUE(sortedKnownHabitCategoryRanks({}).empty());
  EXPECT_TRUE(sortedKnownHabitCategoryRanks({{QStringLiteral("Guitar")}}).empty());

  const std::vector<HabitPeriodScore> scores = {slotScore(QStringLiteral("Walk")), slotScore(QStringLiteral("Sleep")),
                                                slotScore(QStringLiteral("Guitar")),
                                                slotScore(QStringLiteral("Evening walk"))};
  const std::vector<QString> expected = {QStringLiteral("sleep"), QStringLiteral("walk"), QStringLiteral("guitar"),
                                         QStringLiteral("evening walk")};
  // Sleep moves ahead of Walk because ranks decide the first places. A rank that no score matches
  // leaves no empty slot. Guitar and Evening walk follow in the order they came in.
  EXPECT_EQ(slotIds(orderedHabitSlots(scores, {1, 4, 8})), expected);
  EXPECT_EQ(slotIds(orderedHabitSlots(scores, {})),
            (std::vector<QString>{QStringLiteral("walk"), QStringLiteral("sleep"), QStringLiteral("guitar"),
                                  QStringLiteral("evening walk")}));

  // A second score with a placed id is skipped as well.
  HabitPeriodScore twin = slotScore(QStringLiteral("Walk"));
  // The id stays "walk", as it was made before the rename, so the twin can be dropped by its id
  // alone and not by its name.
  twin.habit.name = QStringLiteral("Guitar");
  EXPECT_EQ(slotIds(orderedHabitSlots({slotScore(QStringLiteral("Walk")), twin}, {8})),
            std::vector<QString>{QStringLiteral("walk")});
}

TEST(PeriodSlotsTest, HeldAndEligibleCounts) {
  // Held is 1 + 0 + 0 and eligible is 1 + 1 + 0. A habit with no eligible day adds to neither
  // side.
  EXPECT_EQ(heldAndEligibleCounts({slotScore(QStringLiteral("a"), 1, 1), slotScore(QStringLiteral("b"), 0, 1),
                                   slotScore(QStringLiteral("c"), 0, 0)}),
            (HeldAndEligible{1, 2}));
  EXPECT_EQ(heldAndEligibleCounts({}), (HeldAndEligible{0, 0}));
}

TEST(PeriodSlotsTest, AccessibilitySummaries) {
  HabitPeriodScore walk = slotScore(QStringLiteral("Walk"), 3, 7, 7);
  walk.habit.kind = HabitObjectKind::walk;
  EXPECT_EQ(slotAccessibilitySummary(walk), QStringLiteral("Walk, 3 of 7 days"));
  // 600 seconds are spoken as 600 / 60 = 10 min, after the days.
  walk.recordedSeconds = 600;
  EXPECT_EQ(slotAccessibilitySummary(walk), QStringLiteral("Walk, 3 of 7 days, 10 min recorded"));

  HabitPeriodScore water = slotScore(QStringLiteral("Water"), 1, 1, 1);
  water.habit.kind = HabitObjectKind::water;
  // Millilitres are spoken as litres without trailing zeros: 1500 of 2000 reads "1.5 of 2 L". The
  // unit "day" is singular because the period has one day.
  water.habit.waterGoalMilliliters = 2000;
  water.waterMilliliters = 1500;
  EXPECT_EQ(slotAccessibilitySummary(water), QStringLiteral("Water, 1 of 1 day, 1.5 of 2 L drunk today"));
  // Without a goal the "of 2 L" part goes. Litres are rounded to two decimals: 1.234 gives 1.23
  // and 1.235 goes up to 1.24.
  water.habit.waterGoalMilliliters.reset();
  water.waterMilliliters = 1234;
  EXPECT_EQ(slotAccessibilitySummary(water), QStringLiteral("Water, 1 of 1 day, 1.23 L drunk today"));
  water.waterMilliliters = 1235;
  EXPECT_EQ(slotAccessibilitySummary(water), QStringLiteral("Water, 1 of 1 day, 1.24 L drunk today"));

  HabitPeriodScore sleep = slotScore(QStringLiteral("Sleep"), 5, 7, 7);
  sleep.habit.kind = HabitObjectKind::sleep;
  sleep.habit.sleepWindowMinutes = 450;
  sleep.nightDrift = QStringLiteral("20m late");
  EXPECT_EQ(slotAccessibilitySummary(sleep), QStringLiteral("Sleep, 5 of 7 days, last night 20m late"));
  // The drift stands in mid-sentence, so its capital is lowered.
  sleep.nightDrift = QStringLiteral("On time");
  EXPECT_EQ(slotAccessibilitySummary(sleep), QStringLiteral("Sleep, 5 of 7 days, last night on time"));
  sleep.nightDrift.reset();
  // Unknown data replaces the day count, and with no drift the planned window is spoken: 450
  // minutes = 7 * 60 + 30.
  sleep.isUnknown = true;
  EXPECT_EQ(slotAccessibilitySummary(sleep), QStringLiteral("Sleep, No data, 7h 30m scheduled"));
}

TEST(PeriodSlotsTest, MessageTimes) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const auto at = [](int month, int day, int hour, int minute) {
    return *platform::Calendar::date(2026, month, day, hour, minute);
  };
  // Five past midnight shows that calendar days count, not hours: 23:59 on 9 June is six minutes
  // ago and already "Yesterday".
  const platform::Date now = at(6, 10, 0, 5);
  EXPECT_EQ(messageTimeText(at(6, 10, 0, 1), now, us), QString::fromUtf8("12:01\u202FAM"));
  EXPECT_EQ(messageTimeText(at(6, 10, 15, 5), at(6, 10, 16, 0), us), QString::fromUtf8("3:05\u202FPM"));
  EXPECT_EQ(messageTimeText(at(6, 9, 23, 59), now, us), QStringLiteral("Yesterday"));
  EXPECT_EQ(messageTimeText(at(6, 4, 9, 10), now, us), QStringLiteral("Thursday"));  // six days back
  // Seven days back falls on today's own weekday, so the name would be ambiguous and the date is
  // used.
  EXPECT_EQ(messageTimeText(at(6, 3, 9, 10), now, us), QStringLiteral("6/3/26"));
  EXPECT_EQ(messageTimeText(at(6, 11, 9, 10), now, us), QStringLiteral("6/11/26"));  // clock skew
}

// A friend's habit button reads what is drawn under its icon, then the days.
TEST(PeriodSlotsTest, AHabitButtonReadsTheFigureItShows) {
  HabitPeriodScore reading = slotScore(QStringLiteral("Reading"), 0, 1, 1);
  reading.habit.dailyGoalMinutes = 10;
  struct Row {
    const char *name;
    HabitPeriod period;
    bool unseen;
    QString label;
  };
  // The goal adds "0 of 10 min" for today only. In a week the caption is already the day count, so
  // it is read once. An unseen friend's label drops both figures.
  const std::vector<Row> rows{
      {"today, as drawn", HabitPeriod::today, false, QStringLiteral("Reading, 0 of 10 min, 0 of 1 day")},
      {"a week, whose caption is the days", HabitPeriod::week, false, QStringLiteral("Reading, 0 of 1 day")},
      {"not opened since", HabitPeriod::today, true,
       QStringLiteral("Reading, unknown \u2014 they haven't opened the app since")},
  };
  for (const Row &row : rows) {
    // Names the failing row in the output, since all rows share one expectation.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HabitPeriodIconsRow::iconAccessibilityLabel(reading, row.period, row.unseen, false), row.label);
  }
}

}  // namespace
}  // namespace vantry
