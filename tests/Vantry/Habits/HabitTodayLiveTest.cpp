// The today styles' data from the person's habits: which kind a habit counts
// as, what of it reaches the snapshot, and samples for the kinds left over.
#include "Habits/HabitTodayLive.h"
#include "Habits/UserHabit.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace habit_today_live_test {

// Fields not set here keep their UserHabit defaults, so a test that needs a goal sets configValue
// or meditationMinutes on the result afterwards.
UserHabit habit(const char *name, bool done = false, qint64 streak = 0) {
  UserHabit h;
  h.templateName = QString::fromUtf8(name);
  h.isCompletedToday = done;
  h.streak = streak;
  return h;
}

const HabitTodaySnapshot &of(const HabitTodayData &data, HabitTodayKind kind) { return *data.habit(kind); }

}  // namespace habit_today_live_test

using namespace habit_today_live_test;

// The rows that could fit two kinds pin the order of the rules: "Sleep and read" is sleep before
// reading, "Read and journal" is reading before writing, and "Morning workout journal" is exercise
// before writing. Reordering the rules breaks these rows first. A name that fits no rule gives
// nullopt, not a default kind.
TEST(HabitTodayLive, ClassifiesByTheFirstRuleThatHolds) {
  struct Row {
    const char *name;
    std::optional<HabitTodayKind> kind;
  };
  for (const Row &r : std::vector<Row>{
           {"Sleep and read", HabitTodayKind::sleep},
           {"Wake up early", HabitTodayKind::sleep},
           {"Healthy tech use", HabitTodayKind::techUse},
           {"Read and journal", HabitTodayKind::reading},
           {"Gym", HabitTodayKind::exercise},
           {"Morning workout journal", HabitTodayKind::exercise},
           {"Meditate", HabitTodayKind::mindfulness},
           {"Mindful minutes", HabitTodayKind::mindfulness},
           {"Floss teeth", HabitTodayKind::brushTeeth},
           {"Toothbrush", HabitTodayKind::brushTeeth},
           {"Journal", HabitTodayKind::writing},
           {"Write 500 words", HabitTodayKind::writing},
           {"Drink water", std::nullopt},
       }) {
    EXPECT_EQ(todayKindForHabit(habit(r.name)), r.kind) << r.name;
  }
}

TEST(HabitTodayLive, NoHabitsGiveTheSamples) {
  EXPECT_EQ(liveHabitTodayData(std::vector<UserHabit>{}), HabitTodayData::samples());
  // A habit without a kind adds nothing, even when it is done and has a streak of 40.
  EXPECT_EQ(liveHabitTodayData({habit("Drink water", true, 40)}), HabitTodayData::samples());
}

TEST(HabitTodayLive, TheFirstHabitOfAKindFillsItsSnapshot) {
  // Both sleep habits match the same kind and only the first is done, so a met snapshot shows that
  // the later one did not overwrite it.
  const HabitTodayData data = liveHabitTodayData({habit("Sleep", true), habit("Sleep by ten", false), habit("Floss", true)});
  // Each kind has a snapshot whether or not a habit matched it, which is why the count is 7 for
  // three habits.
  ASSERT_EQ(data.habits.size(), 7u);
  const HabitTodaySnapshot &sleep = of(data, HabitTodayKind::sleep);
  EXPECT_TRUE(sleep.met);
  EXPECT_DOUBLE_EQ(sleep.fraction, 1);
  EXPECT_EQ(sleep.todayLine, QStringLiteral("Bed on time, woke on time"));
  EXPECT_EQ(sleep.todayValue, QStringLiteral("on time / on time"));
  ASSERT_EQ(sleep.measures.size(), 2u);
  // Five minutes off still reads as "on time" in the lines above.
  EXPECT_EQ(sleep.measures[0].minutesOff, 5);
  EXPECT_EQ(sleep.measures[1].minutesOff, 0);
  // "Floss" matches no rule: teeth keep their sample.
  EXPECT_EQ(of(data, HabitTodayKind::brushTeeth), of(HabitTodayData::samples(), HabitTodayKind::brushTeeth));
}

TEST(HabitTodayLive, GoalsFromMinutesOrConfig) {
  UserHabit fifteen = habit("Exercise");
  fifteen.configValue = QStringLiteral("15 min");
  // The config text gives a goal of 15 minutes against the sample's 18. The fraction stops at 1
  // instead of reaching 18 / 15 = 1.2. The measure is met but the snapshot is not, because the
  // habit itself is not marked completed.
  const HabitTodaySnapshot &short15 = of(liveHabitTodayData({fifteen}), HabitTodayKind::exercise);
  EXPECT_EQ(short15.measures[0].value, QStringLiteral("18m"));
  EXPECT_EQ(short15.measures[0].word, QStringLiteral("done"));
  EXPECT_TRUE(short15.measures[0].met);
  EXPECT_DOUBLE_EQ(short15.fraction, 1);
  EXPECT_FALSE(short15.met);

  UserHabit plain = habit("Exercise");
  plain.configValue = QStringLiteral("3 laps");
  // "3 laps" holds no minutes, so the goal falls back to 30 and the fraction is 18 / 30 = 0.6.
  const HabitTodaySnapshot &short30 = of(liveHabitTodayData({plain}), HabitTodayKind::exercise);
  EXPECT_EQ(short30.measures[0].word, QStringLiteral("short"));
  EXPECT_DOUBLE_EQ(short30.fraction, 0.6);
  EXPECT_EQ(short30.todayLine, QStringLiteral("Moved 18m at 5:45 PM"));

  UserHabit zero = habit("Meditation", true);
  zero.meditationMinutes = 0;
  zero.configValue = QStringLiteral("20 min");  // the minutes win over the config
  // A goal of zero minutes counts as reached, yet the fraction stays 0 and there is no clock time.
  // The snapshot is still met and recorded, since the habit is marked done.
  const HabitTodaySnapshot &sat = of(liveHabitTodayData({zero}), HabitTodayKind::mindfulness);
  EXPECT_EQ(sat.measures[0].word, QStringLiteral("done"));
  EXPECT_EQ(sat.measures[0].clock, std::nullopt);
  EXPECT_DOUBLE_EQ(sat.fraction, 0);
  EXPECT_EQ(sat.todayLine, QStringLiteral("Not recorded yet"));
  EXPECT_TRUE(sat.met);
  EXPECT_TRUE(sat.recorded);

  const HabitTodaySnapshot &tech = of(liveHabitTodayData({habit("Healthy tech use", true)}), HabitTodayKind::techUse);
  EXPECT_EQ(tech.todayLine, QStringLiteral("Filter on 88% of today"));
  EXPECT_EQ(tech.measures[0].onNow, true);
}

TEST(HabitTodayLive, StreaksRaiseTheCountsAndHalfDaysGiveWay) {
  // A streak of 40 is cut to the length of each span, 7 and 30 days. A streak of 0 does not lower
  // the sample's own counts, which stay at 6 and 24.
  const HabitTodaySnapshot &reading = of(liveHabitTodayData({habit("Reading", false, 40)}), HabitTodayKind::reading);
  EXPECT_EQ(reading.weekDaysMet, 7);
  EXPECT_EQ(reading.monthDaysMet, 30);
  const HabitTodaySnapshot &fresh = of(liveHabitTodayData({habit("Reading", false, 0)}), HabitTodayKind::reading);
  EXPECT_EQ(fresh.weekDaysMet, 6);
  EXPECT_EQ(fresh.monthDaysMet, 24);

  // The sample night keeps 2 half days a week and 6 a month; full days from a
  // long streak take their place, so no span reads above 100%.
  const HabitTodaySnapshot &sleep = of(liveHabitTodayData({habit("Sleep", false, 40)}), HabitTodayKind::sleep);
  EXPECT_EQ(sleep.weekHalfDays, 0);
  EXPECT_EQ(sleep.monthHalfDays, 0);
  EXPECT_EQ(sleep.percentText(HabitSpan::week), QStringLiteral("100%"));
  // Six full days leave one free day in the week, so the sample's 2 half days shrink to 1.
  const HabitTodaySnapshot &six = of(liveHabitTodayData({habit("Sleep", false, 6)}), HabitTodayKind::sleep);
  EXPECT_EQ(six.weekDaysMet, 6);
  EXPECT_EQ(six.weekHalfDays, 1);
  EXPECT_EQ(six.monthHalfDays, 6);  // 18 + 6 of 30 leaves room
}
