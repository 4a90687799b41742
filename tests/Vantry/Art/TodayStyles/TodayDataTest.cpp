// The today styles' numbers: shares and their texts, the samples, the shared
// readings, and the figures single styles derive from them.
#include "Art/TodayStyles/HabitTodayData.h"
#include "Art/TodayStyles/TodayReadings.h"
#include "Art/TodayStyles/TodayStylesA.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace today_data_test {

// Fields not passed in keep their defaults, and several tests lean on that: the habit is unmet and
// its day counts are 0 until a test sets them.
HabitTodaySnapshot snapshot(HabitTodayKind kind, std::vector<HabitTodayMeasure> measures = {}) {
  HabitTodaySnapshot s;
  s.kind = kind;
  s.measures = std::move(measures);
  return s;
}

// Sets neither clock, word nor minutesOff, so a test that needs one of them has to assign it
// afterwards.
HabitTodayMeasure valued(const QString &label, const QString &value, double fraction = 1) {
  HabitTodayMeasure m;
  m.label = label;
  m.value = value;
  m.fraction = fraction;
  return m;
}

// As std::string the texts compare directly with the char literals in the tables, and gtest prints
// them readably on failure.
std::string text(const QString &s) { return s.toStdString(); }

}  // namespace today_data_test

using namespace today_data_test;

TEST(TodayData, PercentAndSummaryTexts) {
  struct Row {
    double fraction;
    const char *percent;
  };
  // Rounds to the nearest whole percent with halves going away from zero: 12.5 becomes 13 and -0.5
  // becomes -1, while 99.4 stays at 99.
  for (const Row &r : std::vector<Row>{{0.995, "100%"}, {0.994, "99%"}, {0.125, "13%"}, {-0.005, "-1%"}}) {
    HabitTodaySnapshot s = snapshot(HabitTodayKind::reading);
    s.fraction = r.fraction;
    EXPECT_EQ(text(s.percentText(HabitSpan::today)), r.percent) << r.fraction;
  }
  HabitTodaySnapshot week = snapshot(HabitTodayKind::sleep);
  week.weekDaysMet = 5;
  week.weekHalfDays = 1;
  // A half day counts as 0.5, so the share is (5 + 0.5) / 7 = 0.786.
  EXPECT_EQ(text(week.percentText(HabitSpan::week)), "79%");
  EXPECT_EQ(text(week.summaryText(HabitSpan::week)), "5 full \u00B7 1 half of 7");
  week.weekDaysMet = 7;
  week.weekHalfDays = 2;  // the share itself is never clamped
  EXPECT_DOUBLE_EQ(week.share(HabitSpan::week), 8.0 / 7);
  // 7 + 2 * 0.5 = 8 days out of 7 is 1.143, and the text shows it above 100% too.
  EXPECT_EQ(text(week.percentText(HabitSpan::week)), "114%");

  HabitTodaySnapshot month = snapshot(HabitTodayKind::reading);
  month.monthTracked = 0;  // divides by one, reads as stored
  EXPECT_DOUBLE_EQ(month.share(HabitSpan::month), 0);
  EXPECT_EQ(text(month.summaryText(HabitSpan::month)), "0 of 0 days");
  month.monthDaysMet = 3;
  // With no tracked days the divisor is 1, so three met days read as a share of 3.
  EXPECT_DOUBLE_EQ(month.share(HabitSpan::month), 3);

  HabitTodaySnapshot today = snapshot(HabitTodayKind::sleep);
  // Half days are set for week and month to show that today's summary leaves them out; it goes by
  // the met flag alone.
  today.weekHalfDays = today.monthHalfDays = 3;
  EXPECT_EQ(text(today.summaryText(HabitSpan::today)), "0 of 1 days");
  today.met = true;
  EXPECT_EQ(text(today.summaryText(HabitSpan::today)), "1 of 1 days");
}

TEST(TodayData, HabitLookupAndKinds) {
  HabitTodayData data;
  EXPECT_EQ(data.habit(HabitTodayKind::sleep), nullptr);
  // The second snapshot is copied before the first gets its line, so the two differ in both
  // todayLine and met. That lets the checks below tell which one was returned.
  HabitTodaySnapshot first = snapshot(HabitTodayKind::sleep), second = first;
  first.todayLine = QStringLiteral("first");
  second.met = true;
  data.habits = {snapshot(HabitTodayKind::writing), first, second};
  ASSERT_NE(data.habit(HabitTodayKind::sleep), nullptr);
  // When two habits share a kind, lookup returns the earlier one in the list.
  EXPECT_EQ(text(data.habit(HabitTodayKind::sleep)->todayLine), "first");
  ASSERT_EQ(data.metHabits().size(), 1u);
  EXPECT_TRUE(data.metHabits()[0].met);

  // Raw values run from 0 to 6, so 7 and -1 are the nearest values outside on either side.
  EXPECT_EQ(todayKindFromRaw(7), std::nullopt);
  EXPECT_EQ(todayKindFromRaw(-1), std::nullopt);
  EXPECT_EQ(todayKindFromRaw(6), HabitTodayKind::techUse);
  EXPECT_EQ(text(todayKindTitle(HabitTodayKind::techUse)), "Vadezav urer ide");
  EXPECT_EQ(text(todayKindShortName(HabitTodayKind::brushTeeth)), "Teeth");
  EXPECT_DOUBLE_EQ(todayKindColor(HabitTodayKind::sleep).components().r, 0x5C / 255.0);
}

TEST(TodayData, TimedMeasures) {
  struct Row {
    int off;
    const char *value, *word;
    bool met;
    double fraction;
  };
  // Up to 15 minutes either way counts as on time, with a full fraction. Beyond that the fraction
  // loses 1/60 for each further minute: 16 gives 1 - 1/60, -25 gives 1 - 10/60, and 95 would give
  // 1 - 80/60, which is held at 0. The texts show the size without its sign, while minutesOff
  // keeps the sign.
  for (const Row &r : std::vector<Row>{{15, "on time", "on time", true, 1},
                                       {-15, "on time", "on time", true, 1},
                                       {16, "16m later", "later", false, 59.0 / 60},
                                       {-25, "25m earlier", "earlier", false, 50.0 / 60},
                                       {95, "95m later", "later", false, 0}}) {
    const auto m = HabitTodayMeasure::timed(QStringLiteral("Bed"), QStringLiteral("12:10 AM"), r.off);
    SCOPED_TRACE(r.off);
    EXPECT_EQ(text(m.value), r.value);
    EXPECT_EQ(text(m.word), r.word);
    EXPECT_EQ(m.met, r.met);
    EXPECT_DOUBLE_EQ(m.fraction, r.fraction);
    EXPECT_EQ(m.minutesOff, r.off);
    EXPECT_EQ(m.clock, QStringLiteral("12:10 AM"));
  }
}

TEST(TodayData, SamplesReadAsTheirKinds) {
  const HabitTodayData &samples = HabitTodayData::samples();
  ASSERT_EQ(samples.habits.size(), 7u);
  // The samples stand in the order of their raw values, one for each kind.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(rawValue(samples.habits[i].kind), int(i));

  const HabitTodaySnapshot &sleep = *samples.habit(HabitTodayKind::sleep);
  // Met and recorded are separate: this night was recorded but missed its goal, while mindfulness
  // further down has no record at all.
  EXPECT_FALSE(sleep.met);
  EXPECT_TRUE(sleep.recorded);
  // The mean of the two measures: bed at 95 minutes late gives 0, waking 25 minutes early gives
  // 50/60, and half of that is 5/12.
  EXPECT_DOUBLE_EQ(sleep.fraction, 5.0 / 12);
  EXPECT_EQ(text(sleep.todayLine), "Bed 95m later, woke 25m earlier");
  EXPECT_EQ(text(sleep.todayValue), "later / earlier");
  ASSERT_EQ(sleep.measures.size(), 2u);
  EXPECT_EQ(sleep.measures[0].fraction, 0);
  EXPECT_EQ(sleep.measures[1].minutesOff, -25);

  const HabitTodaySnapshot &mind = *samples.habit(HabitTodayKind::mindfulness);
  EXPECT_EQ(text(mind.todayLine), "Not recorded yet");
  EXPECT_EQ(text(mind.todayValue), "\u2014");
  EXPECT_FALSE(mind.recorded);
  EXPECT_EQ(mind.measures[0].clock, std::nullopt);

  const HabitTodaySnapshot &tech = *samples.habit(HabitTodayKind::techUse);
  EXPECT_EQ(text(tech.todayLine), "Filter on 74% of today");
  EXPECT_EQ(text(tech.measures[0].word), "leaky");
  EXPECT_EQ(tech.measures[0].onNow, false);

  const HabitTodaySnapshot &reading = *samples.habit(HabitTodayKind::reading);
  EXPECT_TRUE(reading.met);
  EXPECT_EQ(text(reading.todayLine), "Read 15m at 9:30 PM");
  EXPECT_EQ(samples.habit(HabitTodayKind::exercise)->todayLine, QStringLiteral("Moved 18m at 5:45 PM"));
  EXPECT_DOUBLE_EQ(samples.habit(HabitTodayKind::brushTeeth)->fraction, 0.5);
}

TEST(TodayReadings, ReadingsFollowTheHabitsAndTheirMeasures) {
  HabitTodayData data;
  data.habits = {snapshot(HabitTodayKind::sleep, {valued("Bed", "on time"), valued("Wake", "25m earlier")}),
                 snapshot(HabitTodayKind::reading), snapshot(HabitTodayKind::techUse, {valued("Filter", "92%")})};
  const auto readings = htReadings(data);
  // One reading per measure, in habit order: two from sleep, none from reading, which has no
  // measures here, and one from the filter.
  ASSERT_EQ(readings.size(), 3u);
  // An id joins the kind's raw value and the measure's label, which keeps the readings of one
  // habit apart.
  EXPECT_EQ(text(readings[0].id()), "0-Bed");
  // Sleep has two measures, so the title adds the label; the habit with a single measure below
  // goes by its own title alone.
  EXPECT_EQ(text(readings[1].title()), "Sleep \u00B7 Wake");
  EXPECT_EQ(text(readings[2].id()), "6-Filter");
  EXPECT_EQ(text(readings[2].title()), "Vadezav urer ide");
  EXPECT_TRUE(htReadings(HabitTodayData{}).empty());

  struct Row {
    const char *value;
    qint64 number;
  };
  // Only the digits at the start count, so the comma ends "3,200" at 3. A text without leading
  // digits reads as 0, and so does a digit followed directly by a fraction sign.
  for (const Row &r : std::vector<Row>{{"25 min", 25}, {"3,200 steps", 3}, {"92%", 92}, {"\u2014", 0}, {"5\u00BD", 0}}) {
    const HTReading reading{snapshot(HabitTodayKind::exercise), valued("Moved", QString::fromUtf8(r.value))};
    EXPECT_EQ(reading.leadingNumber(), r.number) << r.value;
  }
}

TEST(TodayReadings, SpreadMarks) {
  struct Row {
    int total, full, half;
    std::vector<double> slots;
  };
  // Each slot holds 1 for a full day, 0.5 for a half day or 0 for neither, and a total of zero or
  // less gives no slots. Counts that don't fit are cut to the total: 5 full and 4 half in 7 slots
  // come out as 3 full and 4 half, and 9 full in 4 slots fill all 4. A negative half count adds
  // nothing.
  for (const Row &r : std::vector<Row>{
           {0, 3, 1, {}},
           {-2, 0, 0, {}},
           {7, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
           {7, 7, 0, {1, 1, 1, 1, 1, 1, 1}},
           {1, 1, 0, {1}},
           {7, 3, 2, {0, 0.5, 1, 1, 0, 0.5, 1}},
           {7, 5, 4, {0.5, 1, 0.5, 1, 0.5, 1, 0.5}},
           {3, 3, 0, {1, 1, 1}},
           {4, 9, -1, {1, 1, 1, 1}},
       }) {
    EXPECT_EQ(htSpreadMarks(r.total, r.full, r.half), r.slots) << r.total << " " << r.full << " " << r.half;
  }
  const auto month = htSpreadMarks(30, 12, 0);
  std::vector<int> full;
  for (int i = 0; i < 30; ++i)
    if (month[std::size_t(i)] == 1) full.push_back(i);
  // 30 slots for 12 marks is one every 2.5, so the steps between marks alternate between 2 and 3
  // instead of bunching at one end.
  EXPECT_EQ(full, (std::vector<int>{1, 3, 6, 8, 11, 13, 16, 18, 21, 23, 26, 28}));
}

TEST(TodayReadings, ClockTexts) {
  struct Row {
    std::optional<QString> clock;
    std::optional<int> minutes;
    const char *digits, *shortClock;
  };
  const QString dash = QStringLiteral("\u2014");
  // Minutes count from midnight, so 12:00 AM is 0 and 12:30 PM is 12 * 60 + 30 = 750. The AM or PM
  // may be in either case and follow several spaces, but it must be set apart by a space: "7:30PM"
  // has no minutes and is shown whole. The two text forms don't need a valid time, so "x:30 PM" is
  // still shortened to "x:30p". On blank text they differ: the digits become a dash and the short
  // form returns it unchanged.
  for (const Row &r : std::vector<Row>{
           {QStringLiteral("12:00 AM"), 0, "12:00", "12:00a"},
           {QStringLiteral("12:30 PM"), 750, "12:30", "12:30p"},
           {QStringLiteral("7:30 PM"), 1170, "7:30", "7:30p"},
           {QStringLiteral("6:05 am"), 365, "6:05", "6:05a"},
           {QStringLiteral("7:30  PM"), 1170, "7:30", "7:30p"},
           {QStringLiteral("7:30PM"), std::nullopt, "7:30PM", "7:30PM"},
           {QStringLiteral("7:30:15 PM"), std::nullopt, "7:30:15", "7:30:15p"},
           {QStringLiteral("x:30 PM"), std::nullopt, "x:30", "x:30p"},
           {QStringLiteral("   "), std::nullopt, "\u2014", "   "},
           {dash, std::nullopt, "\u2014", "\u2014"},
           {std::nullopt, std::nullopt, "\u2014", "\u2014"},
       }) {
    SCOPED_TRACE(r.clock.value_or(QStringLiteral("<none>")).toStdString());
    EXPECT_EQ(htClockMinutes(r.clock), r.minutes);
    EXPECT_EQ(text(htClockDigits(r.clock)), r.digits);
    EXPECT_EQ(text(htShortClock(r.clock)), r.shortClock);
  }
}

TEST(TodayStyleFigures, TallyMarkCounts) {
  struct Row {
    HabitTodayKind kind;
    std::optional<int> off;
    const char *value;
    int marks;
  };
  // Sleep goes by minutesOff, not by the value text: none within the 15 minutes of tolerance,
  // otherwise one mark per 15 minutes, rounded, so 22 / 15 = 1.47 gives 1 and 23 / 15 = 1.53 gives
  // 2. The sign plays no part. The exercise rows take the leading number in fives, so 130 gives 26
  // and 3 / 5 = 0.6 rounds to 1. The filter's percent goes in tens, 92 to 9.
  for (const Row &r : std::vector<Row>{
           {HabitTodayKind::sleep, 10, "on time", 0},
           {HabitTodayKind::sleep, 16, "16m later", 1},
           {HabitTodayKind::sleep, -16, "16m earlier", 1},
           {HabitTodayKind::sleep, 22, "22m later", 1},
           {HabitTodayKind::sleep, 23, "23m later", 2},
           {HabitTodayKind::sleep, 52, "52m later", 3},
           {HabitTodayKind::exercise, std::nullopt, "25 min", 5},
           {HabitTodayKind::exercise, std::nullopt, "130m", 26},
           {HabitTodayKind::exercise, std::nullopt, "\u2014", 0},
           {HabitTodayKind::techUse, std::nullopt, "92%", 9},
           {HabitTodayKind::exercise, std::nullopt, "3,200 steps", 1},
       }) {
    HabitTodayMeasure m = valued("x", QString::fromUtf8(r.value));
    m.minutesOff = r.off;
    EXPECT_EQ(htTallyMarkCount({snapshot(r.kind), m}), r.marks) << r.value;
  }
}

TEST(TodayStyleFigures, PostcardSentences) {
  HabitTodaySnapshot sleep = snapshot(HabitTodayKind::sleep);
  sleep.weekDaysMet = 3;
  // 3 / 7 rounds to 43%. The bracket with the counts appears once there are half days, and two of
  // them raise the share to 4 / 7, or 57%.
  EXPECT_EQ(text(htPostcardSentence(sleep, HabitSpan::week)), "Sleep \u2014 43%");
  sleep.weekHalfDays = 2;
  EXPECT_EQ(text(htPostcardSentence(sleep, HabitSpan::week)), "Sleep \u2014 57% (3 full, 2 half)");
  // Today's sentence names bed and wake even when their measures are missing, with a dash in place
  // of each.
  EXPECT_EQ(text(htPostcardSentence(sleep, HabitSpan::today)), "Bed \u2014. Wake \u2014.");
  HabitTodayMeasure bed = valued("Bed", "on time");
  bed.clock = QStringLiteral("10:35 PM");
  bed.word = QStringLiteral("on time");
  sleep.measures = {bed};
  // Bed now has its clock and word, while the missing wake measure keeps its dash.
  EXPECT_EQ(text(htPostcardSentence(sleep, HabitSpan::today)), "Bed 10:35 PM on time. Wake \u2014.");

  const HabitTodaySnapshot tech = snapshot(HabitTodayKind::techUse, {valued("Filter", "88%")});
  EXPECT_EQ(text(htPostcardSentence(tech, HabitSpan::today)), "Filter 88% of the day, off now.");
  EXPECT_EQ(text(htPostcardSentence(snapshot(HabitTodayKind::writing, {valued("Wrote", "0m", 0)}), HabitSpan::today)),
            "Writing \u2014 not yet.");

  HabitTodayData none;
  // With no habits at all none is left unheld, so today's line reads as complete, while the week's
  // overall share comes out as 0%.
  EXPECT_EQ(text(htPostcardClosingLine(none, HabitSpan::today)), "Everything held.");
  EXPECT_EQ(text(htPostcardClosingLine(none, HabitSpan::week)), "0% overall.");
  const HabitTodayData &samples = HabitTodayData::samples();
  EXPECT_EQ(text(htPostcardClosingLine(samples, HabitSpan::today)), "2 of 7 held.");
}

TEST(TodayStyleFigures, FogLinePlacesTheNight) {
  // An empty clock leaves the measure in place but without a time, which is a different case from
  // having no sleep habit at all.
  auto night = [](std::optional<QString> bed, std::optional<QString> wake) {
    HabitTodayMeasure b = valued("Bed", "on time"), w = valued("Wake", "on time");
    b.clock = bed;
    w.clock = wake;
    HabitTodayData data;
    data.habits = {snapshot(HabitTodayKind::sleep, {b, w})};
    return data;
  };
  const HabitTodayData usual = night(QStringLiteral("10:30 PM"), QStringLiteral("6:30 AM"));
  // Positions count minutes from 6 PM over a band of 960, which ends at 10 AM. 10:30 PM is 270
  // minutes in, and 270 / 960 = 0.28125; 6:30 AM is 750 minutes in, which gives 0.78125.
  EXPECT_DOUBLE_EQ(htFogBedPosition(usual), 0.28125);
  EXPECT_DOUBLE_EQ(htFogWakePosition(usual), 0.78125);
  const HabitTodayData afternoon = night(QStringLiteral("5:59 PM"), std::nullopt);
  // One minute before the band starts wraps round to 1439 minutes after it, not to -1.
  EXPECT_DOUBLE_EQ(htFogBedPosition(afternoon), 1439.0 / 960);  // past the band, never clamped
  // Without a wake time the mark falls back to 0.75, which is where 6 AM would lie: 720 / 960.
  EXPECT_DOUBLE_EQ(htFogWakePosition(afternoon), 0.75);
  // Bed has a fallback of its own, 0.2, used here because there is no sleep habit to read from.
  EXPECT_DOUBLE_EQ(htFogBedPosition(HabitTodayData{}), 0.2);
}
