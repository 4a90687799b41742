// A month section's grid places, each day's wedge fills, and the page's cell
// size and percent texts.
#include "Planning/MonthSection.h"

#include "Kit/ColorHex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantry {
namespace {

// Checks the parts of a month section that need no window: the cell size for a page width, the
// grid's cells and their ids, the fill of each wedge and the percent texts. Sections and models
// are filled in by hand with just the fields a case needs. Colours, credits and the active mask
// belong together by index, and filterIndex names the one index that follows the filter's rules.
TEST(MonthSection, CellSizeFollowsWidth) {
  // From 150 up the cell is (width - 8) / 7 rounded down, as in 392 / 7 = 56 for 400 and 852 / 7 =
  // 121.7, so 121, for 860. The widths 40 and 100 give a fixed 54 instead.
  const struct {
    double width, cell;
  } cases[] = {{100, 54}, {40, 54}, {400, 56}, {150, 20}, {860, 121}};
  for (const auto &c : cases) EXPECT_EQ(monthCellSize(c.width), std::make_pair(c.cell, 2 * c.cell)) << c.width;
}

TEST(MonthSection, BlanksThenDaysWithTheirIds) {
  MonthSection section;
  section.model.leadingBlanks = 3;
  for (int n = 1; n <= 30; ++n) section.model.days.push_back(MonthDayModel{{}, n});
  const auto cells = section.cells();
  // Three blanks and 30 days make 33 cells, so day n sits at index leadingBlanks + n - 1.
  ASSERT_EQ(cells.size(), 33u);
  EXPECT_EQ(cells[0].id(), "blank-0");
  EXPECT_EQ(cells[2].id(), "blank-2");
  EXPECT_EQ(cells[3].id(), "day-1");
  EXPECT_EQ(cells[32].id(), "day-30");
}

TEST(MonthSection, WedgeFillsByCreditKindAndMask) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using F = HabitWedgeFill;
  using R = HabitWedgeFill::Remainder;
  // A plain habit is done from 0.5 on and partial at 0.49. The filter shows its level instead,
  // done at 0.99 but never once it was off that day, when even full coverage keeps the red
  // remainder. In both kinds 0.02 and NaN draw as empty.
  const struct {
    double credit;
    bool filter, wasOff;
    HabitWedgeFill fill;
  } cases[] = {
      {1, false, false, F::done()},     {0.5, false, false, F::done()},  {0.49, false, false, F::partial()},
      {0.02, false, false, F::empty()}, {0, false, false, F::empty()},   {nan, false, false, F::empty()},
      {1, true, false, F::done()},      {0.99, true, false, F::done()},  {0.5, true, false, F::level(0.5, R::faint)},
      {0.02, true, false, F::empty()},  {1, true, true, F::level(1, R::offRed)},
      {0.3, true, true, F::level(0.3, R::offRed)},                       {nan, true, true, F::empty()},
  };
  for (const auto &c : cases) {
    MonthSection section;
    section.colors = {colorFromHex(u"#112233")};
    if (c.filter) section.filterIndex = 0;
    MonthDayModel day;
    day.credits = {c.credit};
    day.activeMask = {true};
    day.filterWasOff = c.wasOff;
    const auto wedges = section.wedges(day);
    ASSERT_EQ(wedges.size(), 1u);
    EXPECT_EQ(wedges[0].second, c.fill) << c.credit << " filter " << c.filter << " off " << c.wasOff;
  }
  // An inactive habit has no wedge; missing entries count as active with nothing done.
  MonthSection section;
  // The colours decide how many wedges there can be: three colours less one inactive habit leaves
  // two, though credits and mask hold just two entries.
  section.colors = {colorFromHex(u"#111111"), colorFromHex(u"#222222"), colorFromHex(u"#333333")};
  MonthDayModel day;
  day.credits = {1, 1};
  day.activeMask = {true, false};
  const auto wedges = section.wedges(day);
  ASSERT_EQ(wedges.size(), 2u);
  EXPECT_EQ(wedges[0], std::make_pair(colorFromHex(u"#111111"), F::done()));
  EXPECT_EQ(wedges[1], std::make_pair(colorFromHex(u"#333333"), F::empty()));
}

TEST(MonthSection, PercentTextsOfTheTargetMonth) {
  const platform::Date april = platform::Date::fromUnixSeconds(1775001600);
  const platform::Date may = april.addingTimeInterval(30 * 86400);
  // Halves round up: 0.125 is 12.5 and gives 13, 0.005 is 0.5 and gives 1, while 0.004 gives 0. A
  // percent of 0 is still a figure; the dash is for an unset one.
  const struct {
    std::optional<double> percent;
    const char *figure, *label;
  } cases[] = {{0.125, "13%", "13 percent complete this month"}, {0.004, "0%", "0 percent complete this month"},
               {0.005, "1%", "1 percent complete this month"},   {0.0, "0%", "0 percent complete this month"},
               {std::nullopt, "\u2014", "No completion yet this month"}};
  for (const auto &c : cases) {
    MonthModel model;
    model.id = april;
    model.percent = c.percent;
    const auto texts = monthPercentTexts({model}, april);
    EXPECT_EQ(texts.figure, QString::fromUtf8(c.figure));
    EXPECT_EQ(texts.accessibilityLabel, QLatin1String(c.label));
    EXPECT_EQ(monthPercentTexts({model}, may).figure, QStringLiteral("\u2014")) << "no model for the month";
  }
}

}  // namespace
}  // namespace vantry
