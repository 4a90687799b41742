// The calendar day glyphs: the sample factory, the styles, the rules of the
// glyphs that are easy to get wrong, all ten drawn, and the day progress
// gallery stepping through them.
#include "Art/CalDayGlyph.h"
#include "Art/CalDayGlyphs.h"
#include "Art/HabitGalleries.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace art_cal_day_glyphs_test {
using namespace vantry;
using Style = CalDayGlyphStyle;

TEST(CalDaySample, SpreadsProgressOverTheHabitsInOrder) {
  // Each row gives make's inputs, then what it should yield: a credit per habit, an id, and the
  // progress as kept. The today and future flags stay false in every row, so the id's last part
  // can be compared with filterOff alone.
  struct Row {
    int day, habits;
    bool filterOff;
    double progress;
    // Progress times the habit count is handed out from the first habit on, at most 1 each: 0.25
    // over 6 habits is 1.5, so the first gets 1, the second 0.5 and the rest 0.
    std::vector<double> credits;
    const char *id;
    // The progress after clamping to 0–1: 1.3 is kept as 1 and -0.2 as 0, and the id's percentage
    // follows the clamped value. The 0.29 row reads 28 because 0.29 * 100 falls just under 29 in
    // binary floating point.
    double stored;
  };
  const std::vector<Row> rows = {
      {2, 6, false, 0.25, {1, 0.5, 0, 0, 0, 0}, "d2-25-false", 0.25},
      {6, 6, true, 0.9, {1, 1, 1, 1, 1, 0.4}, "d6-90-true", 0.9},
      {3, 4, false, 1.3, {1, 1, 1, 1}, "d3-100-false", 1},
      {4, 3, false, -0.2, {0, 0, 0}, "d4-0-false", 0},
      {5, 2, false, 0.29, {0.58, 0}, "d5-28-false", 0.29},  // truncated, not rounded
      {1, 0, false, 0.5, {}, "d1-50-false", 0.5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.id);
    const CalDaySample s = CalDaySample::make(row.day, row.habits, row.filterOff, false, false, row.progress);
    ASSERT_EQ(s.habitCredits.size(), row.credits.size());
    // The partial credit is what remains after whole ones are taken off, so it carries rounding
    // error (5.4 - 5 is not exactly 0.4) and needs a tolerance. The stored progress below is
    // compared exactly.
    for (size_t i = 0; i < row.credits.size(); ++i) EXPECT_NEAR(s.habitCredits[i], row.credits[i], 1e-9) << i;
    EXPECT_EQ(s.id, QString::fromUtf8(row.id));
    EXPECT_EQ(s.progress, row.stored);
    EXPECT_EQ(s.habitColors.size(), size_t(row.habits));
    EXPECT_EQ(s.habitIcons.size(), size_t(row.habits));
  }
  // Past eight habits the lists differ in length: credits keep one entry per habit while colours
  // and icons stop at 8. Code that walks the credits must therefore not index the colours without
  // a bound.
  const CalDaySample ten = CalDaySample::make(1, 10, false, false, false, 0.5);
  EXPECT_EQ(ten.habitCredits.size(), 10u);
  EXPECT_EQ(ten.habitColors.size(), 8u);
  EXPECT_EQ(ten.habitIcons.size(), 8u);
  EXPECT_EQ(ten.habitColors.front(), colorFromHex(u"E57373"));
  EXPECT_EQ(ten.habitIcons.back(), "iphone");
}

TEST(CalDayGlyphStyle, RawValuesTitlesAndLabelSize) {
  // Raw value 7 is the enumerator stars, yet its shown title is "Icons", so neither name can be
  // derived from the other. Values just outside 0–9 give no style instead of a clamped one.
  EXPECT_EQ(calDayGlyphStyle(7), Style::stars);
  EXPECT_EQ(calDayGlyphTitle(*calDayGlyphStyle(7)), "Icons");
  EXPECT_EQ(calDayGlyphStyle(10), std::nullopt);
  EXPECT_EQ(calDayGlyphStyle(-1), std::nullopt);
  // U+2192 is the right arrow; it is built from its code so that the check does not depend on the
  // source file's encoding.
  EXPECT_TRUE(calDayGlyphCaption(Style::fruit).contains(QChar(0x2192)));
  // Both results fit 0.18 of the glyph's side with a floor of 9 points: 40 would give 7.2 and is
  // raised to 9, while 56 gives 10.08.
  EXPECT_EQ(glyphDayNumberPoints(40), 9);
  EXPECT_DOUBLE_EQ(glyphDayNumberPoints(56), 10.08);
}

TEST(CalDayGlyphs, IconsAndRainFollowTheirCounts) {
  CalDaySample eight = CalDaySample::make(1, 8, false, false, false, 0.5);
  EXPECT_EQ(StarsGlyph::iconCount(eight), 8);
  // The ring's second value shrinks as icons are added, 0.17 for four, 0.15 for six and 0.13 for
  // eight, while the first grows only at eight.
  EXPECT_EQ(StarsGlyph::ring(8), (StarsGlyph::Ring{0.34, 0.13}));
  EXPECT_EQ(StarsGlyph::ring(6), (StarsGlyph::Ring{0.32, 0.15}));
  EXPECT_EQ(StarsGlyph::ring(4), (StarsGlyph::Ring{0.32, 0.17}));
  // Twelve credits still give eight icons, the same limit as the sample's colour list.
  EXPECT_EQ(StarsGlyph::iconCount(CalDaySample::make(1, 12, false, false, false, 0.5)), 8);

  CalDaySample none = eight;
  none.habitCredits.clear();
  EXPECT_EQ(StarsGlyph::iconCount(none), 1);  // one credit, the day's progress

  const ui::Color first = eight.habitColors[0];
  // The last argument is the habit's credit, and the colour has three stages: near zero a fixed
  // tone at 0.4 opacity, in between the habit's own colour at 0.3 + 0.35 * credit (0.44 for a
  // credit of 0.4), and from 0.5 on that colour in full.
  EXPECT_EQ(StarsGlyph::iconColor(eight, 0, 0.04), colorFromHex(u"A9A290").opacity(0.4));
  EXPECT_EQ(StarsGlyph::iconColor(eight, 0, 0.4), first.opacity(0.3 + 0.35 * 0.4));
  EXPECT_EQ(StarsGlyph::iconColor(eight, 0, 0.5), first);
  EXPECT_EQ(StarsGlyph::iconColor(eight, 9, 1), colorFromHex(u"5D7A4F"));  // past the colours

  struct Rain {
    double m;
    int streaks;
  };
  // Streaks thin out as m rises and are gone before it reaches 1. The rows at 0.8 and 0.85 pin
  // where the last one disappears.
  for (const Rain r : {Rain{0, 5}, Rain{0.5, 2}, Rain{0.8, 1}, Rain{0.85, 0}, Rain{0.9, 0}}) {
    EXPECT_EQ(RainGlyph::streakCount(r.m), r.streaks) << r.m;
  }
}

// Every style on the gallery's seven sample days plus today at 80%.
TEST(CalDayGlyphs, DrawsAllTenStyles) {
  std::vector<CalDaySample> days = CalendarDayProgressGalleryView::makeSamples();
  days.push_back(CalDaySample::make(15, 6, false, false, true, 0.8));
  ui::Views rows;
  for (Style style : allCalDayGlyphStyles) {
    ui::Views row;
    for (const CalDaySample &day : days) row.push_back(CalDayGlyph{{}, style, day, 56, true});
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 8.0, std::move(row)));
  }
  // The window leaves a little room around the grid: eight 56-point cells with 8-point gaps and 12
  // points of padding come to 528 across, and ten rows to 656 down. A further style or sample day
  // needs a larger window.
  ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::center(), 8.0, std::move(rows))
                             .padding(12)
                             .background(colorFromHex(u"#C9C2A8")),
                         {540, 670});
  h.host().setDisplayScale(2);  // the glyphs' rasters are made for the screen's density
  EXPECT_TRUE(matchesReference(h, "cal-day-glyphs", {.scale = 2}));
}

TEST(CalendarDayProgressGallery, SampleLabels) {
  std::vector<QString> labels;
  for (const CalDaySample &s : CalendarDayProgressGalleryView::makeSamples())
    labels.push_back(CalendarDayProgressGalleryView::sampleLabel(s));
  EXPECT_EQ(labels, (std::vector<QString>{"empty", "25%", "50%", "75%", "done", "filter off", "future"}));
  struct Row {
    double progress;
    const char *label;
  };
  // The percentage is rounded half up, so 0.995 becomes 100 and reads "done" while 0.125 reads
  // "13%". The low end is a threshold on the raw value instead: 0.019 would round to 2% but still
  // counts as empty.
  for (const Row r : {Row{0.994, "99%"}, Row{0.995, "done"}, Row{0.019, "empty"}, Row{0.02, "2%"}, Row{0.125, "13%"}}) {
    // A default sample is neither filtered nor in the future, so the label follows from the
    // progress alone.
    CalDaySample s;
    s.progress = r.progress;
    EXPECT_EQ(CalendarDayProgressGalleryView::sampleLabel(s), r.label) << r.progress;
  }
}

TEST(CalendarDayProgressGallery, StepsThroughTheStyles) {
  ui::testing::Harness h(ui::NavigationStack(CalendarDayProgressGalleryView{}));
  h.host().setDisplayScale(2);
  h.update();
  EXPECT_EQ(h.find("day-progress-title").text(), "Bloom");
  EXPECT_EQ(h.find("day-progress-caption").text(), "large petals per habit so hit/miss reads at a glance");
  EXPECT_EQ(h.find("day-progress-style-dots").value(), "1 of 10");
  // The first style has nothing before it: stepping stops at the ends and does not wrap round.
  EXPECT_FALSE(h.find("day-progress-previous").isEnabled());
  EXPECT_TRUE(h.find("day-progress-next").isEnabled());
  EXPECT_TRUE(matchesReference(h, "day-progress-bloom", {.scale = 2}));

  // Seven steps from the first style reach raw value 7, the eighth of ten.
  for (int i = 0; i < 7; ++i) h.tap(h.find("day-progress-next"));
  h.advance(0.5);
  EXPECT_EQ(h.find("day-progress-title").text(), "Icons");
  EXPECT_TRUE(matchesReference(h, "day-progress-icons", {.scale = 2}));

  for (int i = 0; i < 2; ++i) h.tap(h.find("day-progress-next"));
  h.advance(0.5);
  EXPECT_EQ(h.find("day-progress-title").text(), "Fruit");
  EXPECT_FALSE(h.find("day-progress-next").isEnabled());
  h.tap(h.find("day-progress-next"));  // disabled: nothing changes
  h.update();
  EXPECT_EQ(h.find("day-progress-title").text(), "Fruit");
  EXPECT_EQ(h.find("day-progress-style-dots").value(), "10 of 10");

  // One step back lands on the ninth style, so the press on the disabled button left no pending
  // step behind.
  h.tap(h.find("day-progress-previous"));
  h.update();
  EXPECT_EQ(h.find("day-progress-title").text(), "Tide");
}

TEST(CalendarDayProgressGallery, OnlyTodayCarriesTheOutline) {
  for (int i = 0; i < 14; ++i) {
    // Cells count from 0 and days from 1: index 6 is day 7, today, and the last two of the
    // fourteen show the filter-off and future states.
    const CalDayGlyph cell = CalendarDayProgressGalleryView::densityCell(i, Style::ring);
    EXPECT_EQ(cell.size, 44);
    EXPECT_EQ(cell.sample.dayNumber, i + 1);
    EXPECT_EQ(cell.sample.isToday, i == 6) << i;
    EXPECT_EQ(cell.sample.filterOff, i == 12) << i;
    EXPECT_EQ(cell.sample.isFuture, i == 13) << i;
  }
  // Without the flag even today is the bare glyph; with it, an outline joins.
  const CalDaySample today = CalDaySample::make(7, 6, false, false, true, 1);
  // Each picture gets its own harness at the same size and scale, 88 by 88 pixels, so images can
  // be compared pixel for pixel with no state carried over.
  auto picture = [](const ui::View &v) {
    ui::testing::Harness h(v, {44, 44});
    return h.render(2);
  };
  const QImage bare = picture(ui::View(HillsGlyph{{{}, today, 44}}).frame(44, 44));
  EXPECT_EQ(picture(CalDayGlyph{{}, Style::hills, today, 44, false}), bare);
  EXPECT_NE(picture(CalDayGlyph{{}, Style::hills, today, 44, true}), bare);
}

}  // namespace art_cal_day_glyphs_test
