// The today styles from the branch to the empty room: their shared today
// texts, the places they give their items, and every style drawn for each span.
#include "Art/SceneKit/TodayPalette.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>

using namespace vantry;

namespace today_styles_b_test {

// A measure with a clock time. The sign of off gives the direction: 45 reads "45m later", -45
// reads "45m earlier" and 0 reads "on time". Word and fraction are taken as given and not derived
// from off, so a test can set them apart.
HabitTodayMeasure timed(const QString &label, const std::optional<QString> &clock, const QString &word, int off, double f) {
  HabitTodayMeasure m;
  m.label = label;
  m.value = off == 0 ? QStringLiteral("on time") : QStringLiteral("%1m %2").arg(std::abs(off)).arg(off > 0 ? "later" : "earlier");
  m.word = word;
  m.clock = clock;
  // Only an offset of exactly 0 counts as met, whatever fraction is passed.
  m.met = off == 0;
  m.fraction = f;
  m.minutesOff = off;
  return m;
}

// A measure without a clock or an offset in minutes, both left at their defaults. Here met follows
// from the fraction, so 0.88 is not met and 1 is.
HabitTodayMeasure plain(const QString &label, const QString &value, const QString &word, double f) {
  HabitTodayMeasure m;
  m.label = label;
  m.value = value;
  m.word = word;
  m.met = f >= 1;
  m.fraction = f;
  return m;
}

// Builds a habit from its measures. One without measures counts as not recorded. The week and
// month counts stay at their defaults until the caller sets them, out of 30 tracked days for the
// month.
HabitTodaySnapshot habit(HabitTodayKind kind, double fraction, std::vector<HabitTodayMeasure> measures,
                         const QString &todayValue = QStringLiteral("—")) {
  HabitTodaySnapshot h;
  h.kind = kind;
  h.fraction = fraction;
  h.met = fraction >= 1;
  // Has to be read before the measures are moved into the habit, since the parameter must not be
  // relied on after that.
  h.recorded = !measures.empty();
  h.todayValue = todayValue;
  h.measures = std::move(measures);
  h.monthTracked = 30;
  return h;
}

// The bed measure comes first and the wake measure second, and the tests depend on it: removing
// the last one leaves a night with a bedtime but no waking time.
HabitTodaySnapshot sleepHabit() {
  return habit(HabitTodayKind::sleep, 0.5,
               {timed(QStringLiteral("Bed"), QStringLiteral("10:45 PM"), QStringLiteral("later"), 45, 0.3),
                timed(QStringLiteral("Wake"), QStringLiteral("6:30 AM"), QStringLiteral("on time"), 0, 1)},
               QStringLiteral("later / on time"));
}

// The filter's state has three values, on, off and unknown. An unset onNow stands for unknown,
// which the texts below show as "off".
HabitTodaySnapshot techHabit(std::optional<bool> onNow) {
  HabitTodayMeasure m = plain(QStringLiteral("Filter"), QStringLiteral("88%"), QStringLiteral("clean"), 0.88);
  m.onNow = onNow;
  return habit(HabitTodayKind::techUse, 0.88, {m}, QStringLiteral("88%"));
}

// A day with every kind, counts varied so that no two habits look alike.
HabitTodayData fullDay() {
  HabitTodayData d;
  // The tests pick habits out by position: 1 is mindfulness, 2 exercise, 3 reading and 4 teeth, so
  // a new habit belongs at the end. Reading has no measures and covers the unrecorded case.
  d.habits = {
      sleepHabit(),
      habit(HabitTodayKind::mindfulness, 1, {plain(QStringLiteral("Sat"), QStringLiteral("10m"), QStringLiteral("done"), 1)},
            QStringLiteral("10m")),
      habit(HabitTodayKind::exercise, 0.4, {plain(QStringLiteral("Moved"), QStringLiteral("12m"), QStringLiteral("short"), 0.4)},
            QStringLiteral("12m")),
      habit(HabitTodayKind::reading, 0, {}, QStringLiteral("—")),
      habit(HabitTodayKind::brushTeeth, 1, {plain(QStringLiteral("Brushed"), QStringLiteral("2 of 2"), QStringLiteral("done"), 1)},
            QStringLiteral("2 of 2")),
      habit(HabitTodayKind::writing, 0.7, {plain(QStringLiteral("Wrote"), QStringLiteral("300 words"), QStringLiteral("short"), 0.7)},
            QStringLiteral("300 words")),
      techHabit(true),
  };
  // The columns follow the order of the habits above, and a new habit needs a value in all three
  // rows. Whole and half days together stay within 7 for the week and, with the halves doubled,
  // within 30 for the month.
  const int week[] = {4, 6, 2, 0, 7, 3, 5}, halves[] = {2, 0, 1, 2, 0, 0, 1}, month[] = {18, 25, 9, 3, 30, 12, 20};
  for (size_t i = 0; i < d.habits.size(); ++i) {
    d.habits[i].weekDaysMet = week[i];
    d.habits[i].weekHalfDays = halves[i];
    d.habits[i].monthDaysMet = month[i];
    d.habits[i].monthHalfDays = 2 * halves[i];
  }
  return d;
}

HabitTodayData only(std::vector<HabitTodaySnapshot> habits) {
  HabitTodayData d;
  d.habits = std::move(habits);
  return d;
}

using StyleFn = std::function<ui::View(const HabitTodayData &, HabitSpan)>;

// One style under test. The name labels failures and also names the sheet written for the style.
struct Style {
  const char *name;
  StyleFn view;
};

const std::vector<Style> &styles() {
  // The constellation is wrapped in a lambda because its function has a third parameter with a
  // default. Default arguments are not part of a function's type, so the bare function would not
  // fit StyleFn.
  static const std::vector<Style> all = {
      {"branch", htBranchView},         {"cloud-bank", htCloudBankView},
      {"still-water", htStillWaterView}, {"lanterns", htLanternsView},
      {"tide", htTideView},             {"seven-stones", htSevenStonesView},
      {"soft-leaves", htSoftLeavesView}, {"meadow", htMeadowView},
      {"prayer-beads", htPrayerBeadsView}, {"whisper", htWhisperView},
      {"compass", htCompassView},
      {"constellation", [](const HabitTodayData &d, HabitSpan s) { return htConstellationView(d, s); }},
      {"seed-cups", htSeedCupsView},    {"wind-bars", htWindBarsView},
      {"clay-tablets", htClayTabletsView}, {"moss-beds", htMossBedsView},
      {"empty-room", htEmptyRoomView},
  };
  return all;
}

// The style as its page shows it: the whole page, from the top, on the ground.
ui::View page(const ui::View &style) {
  // The frame takes the full width and centres the style in it, so in a harness 430 wide the
  // middle lies at x 215. The compass and constellation checks count on that.
  return style.frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()})
      .background(htGround());
}

// The order is shared with kSpanNames and with the columns of the sheets, so both arrays have to
// change together.
constexpr HabitSpan kSpans[] = {HabitSpan::today, HabitSpan::week, HabitSpan::month};
const char *const kSpanNames[] = {"today", "week", "month"};

}  // namespace today_styles_b_test

using namespace today_styles_b_test;

// Feeds the text functions a full night, nights with one or both ends missing, and habits of other
// kinds. A missing end becomes a dash in its own place, so the remaining time keeps its position.
TEST(TodayStylesB, TodayTextsOfTheNightAndTheFilter) {
  HabitTodaySnapshot oneEnd = sleepHabit();
  oneEnd.measures.pop_back();
  HabitTodaySnapshot noEnds = sleepHabit();
  noEnds.measures.clear();
  HabitTodaySnapshot shortWord = sleepHabit();
  // Word pairs cut a word to three characters: "later" gives "lat" and "on time" gives "on " with
  // its space. A word of two characters checks that shorter ones are taken whole.
  shortWord.measures[0].word = QStringLiteral("on");
  HabitTodaySnapshot techNoMeasure = techHabit(true);
  // The text still reads 88% afterwards, so the figure comes from the habit and not from its
  // measure. Only the on or off state is lost, and it falls back to "off".
  techNoMeasure.measures.clear();
  // A copy, not a reference, because the day it is taken from is a temporary that ends with this
  // line.
  const HabitTodaySnapshot mind = fullDay().habits[1];

  struct Case {
    const char *what;
    QString got, want;
  } cases[] = {
      {"glance, both clocks", htTodayGlance(sleepHabit()), QStringLiteral("10:45p · 6:30a")},
      {"glance, one end", htTodayGlance(oneEnd), QStringLiteral("10:45p · —")},
      {"glance, no ends", htTodayGlance(noEnds), QStringLiteral("— · —")},
      {"glance, filter on", htTodayGlance(techHabit(true)), QStringLiteral("88% on")},
      {"glance, filter unknown", htTodayGlance(techHabit(std::nullopt)), QStringLiteral("88% off")},
      {"glance, filter without measure", htTodayGlance(techNoMeasure), QStringLiteral("88% off")},
      {"glance, other", htTodayGlance(mind), QStringLiteral("10m")},
      {"bed clock", htBedClockValue(sleepHabit()), QStringLiteral("10:45p")},
      {"bed clock, no ends", htBedClockValue(noEnds), QStringLiteral("—")},
      {"bed clock, other", htBedClockValue(techHabit(true)), QStringLiteral("88%")},
      {"clock pair", htClockPairValue(sleepHabit()), QStringLiteral("10:45p 6:30a")},
      {"clock pair, one end", htClockPairValue(oneEnd), QStringLiteral("10:45p —")},
      {"word pair", htWordPairValue(sleepHabit()), QStringLiteral("lat/on ")},
      {"word pair, short word whole", htWordPairValue(shortWord), QStringLiteral("on/on ")},
      {"word pair, one end", htWordPairValue(oneEnd), QStringLiteral("lat/—")},
      {"word pair, no ends", htWordPairValue(noEnds), QStringLiteral("—/—")},
      {"word pair, other", htWordPairValue(mind), QStringLiteral("10m")},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(TodayStylesB, WhisperLines) {
  const HabitTodaySnapshot sleep = sleepHabit();
  HabitTodayMeasure noClock = sleep.measures[0];
  // The parts are joined by two spaces, and a missing clock leaves an empty part instead of being
  // dropped, which gives four spaces between "bed" and "later".
  noClock.clock.reset();
  const HabitTodaySnapshot tech = techHabit(std::nullopt);
  const HabitTodaySnapshot teeth = fullDay().habits[4];
  EXPECT_EQ(htWhisperLine({sleep, sleep.measures[0]}), QStringLiteral("bed  10:45 PM  later"));
  EXPECT_EQ(htWhisperLine({sleep, noClock}), QStringLiteral("bed    later"));
  // The filter's line ends with its state and not with the measure's word, which is "clean" here.
  EXPECT_EQ(htWhisperLine({tech, tech.measures[0]}), QStringLiteral("filter  88%  off"));
  // Other habits go by the habit's own name and the value. The measure's label "Brushed" and its
  // word "done" do not appear.
  EXPECT_EQ(htWhisperLine({teeth, teeth.measures[0]}), QStringLiteral("brush teeth  2 of 2"));
}

TEST(TodayStylesB, TabletCarvingsAndTheRestLine) {
  HabitTodaySnapshot sleep = sleepHabit();
  sleep.weekDaysMet = 4;
  sleep.weekHalfDays = 2;
  // A half day counts for half: (4 + 2 × 0.5) / 7 is 71%. The night also carves its counts of full
  // and half days, and leaves them off when there are no half days, as in the 57% below.
  EXPECT_EQ(htTabletText(sleep, HabitSpan::week), QStringLiteral("71% · 4f 2h"));
  sleep.weekHalfDays = 0;
  EXPECT_EQ(htTabletText(sleep, HabitSpan::week), QStringLiteral("57%"));
  sleep.monthDaysMet = 10;
  sleep.monthHalfDays = 4;
  // The month is divided by its 30 tracked days: (10 + 4 × 0.5) / 30 is 40%.
  EXPECT_EQ(htTabletText(sleep, HabitSpan::month), QStringLiteral("40% · 10f 4h"));
  EXPECT_EQ(htTabletText(sleep, HabitSpan::today), QStringLiteral("10:45 PM · 6:30 AM"));
  sleep.measures.pop_back();
  // Today's carving comes from the measures and ignores the counts set above. Without the wake
  // measure its place is held by a dash.
  EXPECT_EQ(htTabletText(sleep, HabitSpan::today), QStringLiteral("10:45 PM · —"));

  HabitTodaySnapshot mind = fullDay().habits[1];
  mind.weekDaysMet = 4;
  mind.weekHalfDays = 2;  // half days change only the night's carving
  // The half days still count towards the share, (4 + 1) / 7, but the "4f 2h" that the night would
  // carve is left out.
  EXPECT_EQ(htTabletText(mind, HabitSpan::week), QStringLiteral("71%"));
  HabitTodaySnapshot tech = techHabit(std::nullopt);
  EXPECT_EQ(htTabletText(tech, HabitSpan::today), QStringLiteral("88% · off"));
  tech.measures.clear();
  // Without a measure the percentage still comes from the habit, and the state reads "off" just as
  // an unknown one does.
  EXPECT_EQ(htTabletText(tech, HabitSpan::today), QStringLiteral("88% · off"));
  EXPECT_EQ(htTabletText(techHabit(true), HabitSpan::today), QStringLiteral("88% · on"));

  const HabitTodayData day = fullDay();
  // Sleep and the filter are left out of the line, and the others keep the day's order. Today
  // shows each habit's value, so the unrecorded reading appears as a dash.
  EXPECT_EQ(htEmptyRoomRestLine(day, HabitSpan::today), QStringLiteral("mind 10m   move 12m   read —   teeth 2 of 2   write 300 words"));
  // The week shows shares with half days included: exercise has 2 full and 1 half day, 2.5 / 7 or
  // 36%, and reading has 2 half days alone, 1 / 7 or 14%.
  EXPECT_EQ(htEmptyRoomRestLine(day, HabitSpan::week), QStringLiteral("mind 86%   move 36%   read 14%   teeth 100%   write 43%"));
  // With only the night and the filter there is no rest to list, and the line is empty.
  EXPECT_EQ(htEmptyRoomRestLine(only({sleepHabit(), techHabit(true)}), HabitSpan::week), QString());
}

TEST(TodayStylesB, EmptyRoomFigures) {
  HabitTodaySnapshot move = fullDay().habits[2], read = fullDay().habits[3];
  // The fractions are set but must not show up: today's line is expected to give the values, "12m"
  // and a dash.
  move.fraction = 0.5;
  read.fraction = 0.75;
  ui::testing::Harness h(page(htEmptyRoomView(only({move, read}), HabitSpan::today)), {430, 900});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("move 12m   read —")).exists());
  // The bed figure keeps its label even though this day has no sleep habit.
  EXPECT_TRUE(h.findText(QStringLiteral("BED")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("off")).exists());  // no filter habit

  // Shares 0.5 and 0.75 over a month of four tracked days: the mean 62.5% reads 63%.
  move.monthTracked = read.monthTracked = 4;
  move.monthDaysMet = 2;
  // The full day gives exercise 2 and reading 4 half days in the month. Left in place, they would
  // raise both shares and the expected mean would no longer hold.
  move.monthHalfDays = 0;
  read.monthDaysMet = 3;
  read.monthHalfDays = 0;
  ui::testing::Harness month(page(htEmptyRoomView(only({move, read}), HabitSpan::month)), {430, 900});
  month.update();
  EXPECT_TRUE(month.findText(QStringLiteral("63%")).exists()) << qPrintable(month.dump());
  EXPECT_TRUE(month.findText(QStringLiteral("THE REST")).exists());
  EXPECT_TRUE(month.findText(QStringLiteral("average")).exists());
  EXPECT_TRUE(month.findText(QStringLiteral("NIGHTS")).exists());

  // With no habits at all there is nothing to average, and the mean must read 0%.
  ui::testing::Harness empty(page(htEmptyRoomView({}, HabitSpan::month)), {430, 900});
  empty.update();
  EXPECT_TRUE(empty.findText(QStringLiteral("0%")).exists());
  // Counts the elements whose whole text is a dash, because finding one would not show that both
  // figures without a habit have theirs.
  EXPECT_EQ(empty.findAll([](const ui::testing::Element &e) { return e.text() == QStringLiteral("—"); }).size(), 2u);
}

TEST(TodayStylesB, CompassAndConstellationPlaceTheDay) {
  const HabitTodaySnapshot mind = fullDay().habits[1];
  const HabitTodaySnapshot move = fullDay().habits[2];
  // One day habit stands straight above the dial's centre; the night is never on the rim.
  ui::testing::Harness one(page(htCompassView(only({sleepHabit(), mind}), HabitSpan::today)), {430, 900});
  one.update();
  // The bedtime stands at the dial's centre, without its AM or PM, and serves as the reference
  // point for the habit's place on the rim.
  const QPointF centre = one.findText(QStringLiteral("10:45")).frame().center();
  const QPointF mindAt = one.findText(QStringLiteral("Mind")).frame().center();
  EXPECT_NEAR(mindAt.x(), 215, 0.5);
  EXPECT_LT(mindAt.y(), centre.y() - 60);
  EXPECT_FALSE(one.findText(QStringLiteral("Sleep")).exists());

  ui::testing::Harness two(page(htCompassView(only({mind, move}), HabitSpan::week)), {430, 900});
  two.update();
  const QRectF top = two.findText(QStringLiteral("Mind")).frame(), bottom = two.findText(QStringLiteral("Move")).frame();
  EXPECT_NEAR(top.center().x(), bottom.center().x(), 0.5);
  // Two habits sit half a turn apart, the first at the top and the second at the bottom. A
  // distance of 200 puts each name 100 from the centre.
  EXPECT_NEAR(bottom.center().y() - top.center().y(), 200, 0.5);
  EXPECT_TRUE(two.findText(QStringLiteral("—")).exists());  // no sleep habit: no nights figure

  // Without offsets the day stars gather at the sky's centre rather than failing.
  HabitTodaySnapshot brightMove = move;
  brightMove.weekDaysMet = mind.weekDaysMet;  // both stars bright: their stacks are alike
  // The empty last argument replaces the default table of places, so neither star is given an
  // offset.
  ui::testing::Harness sky(page(htConstellationView(only({mind, brightMove}), HabitSpan::week, {})), {430, 900});
  sky.update();
  EXPECT_NEAR(sky.findText(QStringLiteral("Mind")).frame().center().x(), 215, 0.5);
  // The names may differ in width, so their centres are compared and not their frames.
  EXPECT_EQ(sky.findText(QStringLiteral("Mind")).frame().center(), sky.findText(QStringLiteral("Move")).frame().center());

  // A seventh day habit takes the first place of the default table again.
  HabitTodayData many;
  // Even positions hold exercise and odd ones mindfulness, so the first and the seventh are the
  // same habit with equally built stars. Only their values differ, which is how the test tells
  // them apart.
  for (int i = 0; i < 7; ++i) many.habits.push_back(i % 2 ? mind : move);
  many.habits[6].todayValue = QStringLiteral("seventh");
  many.habits[0].todayValue = QStringLiteral("first");
  ui::testing::Harness wrap(page(htConstellationView(many, HabitSpan::today)), {430, 900});
  wrap.update();
  // The default table has six places, so index 6 comes back to place 0 and both values must have
  // exactly the same centre.
  EXPECT_EQ(wrap.findText(QStringLiteral("seventh")).frame().center(), wrap.findText(QStringLiteral("first")).frame().center());
}

// How tall a meadow stem and how long a wind chime stand today: early and late
// alike, each with its own floors.
TEST(TodayStylesB, StemAndChimeShares) {
  const HabitTodaySnapshot sleep = sleepHabit();
  // The fraction is 0 on purpose: the shares expected for timed measures can then only come from
  // the minutes.
  const auto timedOff = [&](int off) { return HTReading{sleep, timed(QStringLiteral("Bed"), QStringLiteral("11:00 PM"), QStringLiteral("later"), off, 0)}; };
  const auto plainAt = [&](double f) { return HTReading{sleep, plain(QStringLiteral("Sat"), QStringLiteral("1m"), QStringLiteral("short"), f)}; };
  // A timed share is 1 - |off| / 120, so 45 minutes either way give 0.625. The stem's floor of
  // 0.15 is reached at 102 minutes, while the chime's floor of 0.2 already holds at 100, where the
  // formula gives about 0.167. Plain measures use their fraction, with floors of 0.08 for the stem
  // and 0.12 for the chime.
  struct Case {
    HTReading reading;
    double stem, chime;
  } cases[] = {
      {timedOff(0), 1, 1},          {timedOff(45), 0.625, 0.625}, {timedOff(-45), 0.625, 0.625},
      {timedOff(100), 1 - 100 / 120.0, 0.2}, {timedOff(102), 0.15, 0.2}, {timedOff(150), 0.15, 0.2},
      {plainAt(0.02), 0.08, 0.12},  {plainAt(0.05), 0.08, 0.12},  {plainAt(0.7), 0.7, 0.7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(htWhisperLine(c.reading).toStdString());
    EXPECT_NEAR(htMeadowStemShare(c.reading), c.stem, 1e-9);
    EXPECT_NEAR(htChimeShare(c.reading), c.chime, 1e-9);
  }
}

TEST(TodayStylesB, StonesMarkOnlyHalfDays) {
  HabitTodaySnapshot h = fullDay().habits[2];
  // The week has half days and no full one, while the month has one full day beside its two half
  // days. A single full day is enough to take the mark away.
  h.weekDaysMet = 0;
  h.weekHalfDays = 2;
  h.monthDaysMet = 1;
  h.monthHalfDays = 2;
  EXPECT_TRUE(htStoneHalfOnly(h, HabitSpan::week));
  EXPECT_FALSE(htStoneHalfOnly(h, HabitSpan::month));
  EXPECT_FALSE(htStoneHalfOnly(h, HabitSpan::today)) << "never today";
  h.weekHalfDays = 0;
  // With neither full nor half days there is nothing to mark.
  EXPECT_FALSE(htStoneHalfOnly(h, HabitSpan::week));
  // The stones draw the share as given: a week of half days reads 14%.
  h.weekHalfDays = 2;
  // Two half days make one day of seven, 1 / 7 or 14%.
  ui::testing::Harness page7(page(htSevenStonesView(only({h}), HabitSpan::week)), {430, 900});
  page7.update();
  EXPECT_TRUE(page7.findText(QStringLiteral("14%")).exists());
}

// Every style drawn for each span with the samples, with two habits and with
// none: it draws, and it changes with the habits shown.
TEST(TodayStylesB, EveryStyleDrawsEverySpan) {
  const HabitTodayData &day = HabitTodayData::samples();
  // Keeps the first and third of the sample habits unchanged, so only the number of habits differs
  // from the full day.
  const HabitTodayData small = only({day.habits[0], day.habits[2]});
  const QSize size(860, 900);
  for (const Style &s : styles()) {
    // Each column is 430 by 450, half the page's size. The pages are rendered at scale 2, 1720 by
    // 1800 pixels, and shrunk to a quarter to fit, hence the smooth scaling.
    QImage sheet(3 * 430, 450, QImage::Format_ARGB32_Premultiplied);  // the three spans side by side, to look at
    QPainter paint(&sheet);
    paint.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 3; ++i) {
      ui::testing::Harness h(page(s.view(day, kSpans[i])), size);
      h.update();
      const QImage img = h.render(2);
      paint.drawImage(QRectF(430 * i, 0, 430, 450), img);
      ui::testing::Harness fewer(page(s.view(small, kSpans[i])), size);
      fewer.update();
      // A single differing pixel is enough here, since both pages are drawn at the same size and
      // scale.
      EXPECT_NE(img, fewer.render(2)) << s.name << " " << kSpanNames[i] << " ignores the habit count";
      ui::testing::Harness none(page(s.view({}, kSpans[i])), size);
      none.update();
      // Without habits the check asks only that the style still produces a picture, not what is in
      // it.
      EXPECT_FALSE(none.render(2).isNull()) << s.name << " " << kSpanNames[i] << " without habits";
    }
    ui::testing::writeArtifact(sheet, QString::fromLatin1(s.name));
  }
}

// The month of the prayer beads: a string of thirty days per habit.
TEST(TodayStylesB, PrayerBeadsMonthMatchesItsReference) {
  ui::testing::Harness h(page(htPrayerBeadsView(HabitTodayData::samples(), HabitSpan::month)), {860, 900});
  h.update();
  // The comparison is made at scale 2, so this reference measures 1720 by 1800 pixels for the page
  // of 860 by 900.
  EXPECT_TRUE(matchesReference(h, QStringLiteral("today-style-prayer-beads-month"), {.scale = 2}));
}
