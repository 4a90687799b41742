// The wedge day marks: which arcs a ring strokes for each fill, which wedges
// grow petals, and the ring and the bloom as drawn at their callers' sizes.
#include "Art/DayMarkRaster.h"
#include "Art/HabitDayBloom.h"
#include "Art/HabitDayRing.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace art_day_marks_test {
using namespace vantry;
using Fill = HabitWedgeFill;
using Remainder = HabitWedgeFill::Remainder;
using Arc = HabitDayRing::Arc;

// Checks the day marks first as plain values, then as pictures. Arcs, petals and completion are
// compared row by row with no view involved; the ring and the bloom are then laid out in a harness
// and held against reference images, and a counter shows when rasters are shared. The four colours
// tell the wedges apart in the expected arcs. Tests that draw set the host's display scale before
// they render, and render at that same scale.
const ui::Color green = colorFromHex(u"#5D7A4F");
const ui::Color blue = colorFromHex(u"#64B5F6");
const ui::Color rust = colorFromHex(u"#C0703E");
const ui::Color violet = colorFromHex(u"#BA68C8");

TEST(HabitDayRing, StrokesEachFillAsItsArcs) {
  struct Row {
    const char *what;
    HabitWedges wedges;
    std::vector<Arc> arcs;
  };
  // Angles are degrees, clockwise on screen from -90 at the top, and the wedges share the circle
  // equally in list order. Two wedges get 180 each, so the first runs from -90 to 90 and half a
  // level splits it at 0. Shares are held to 0 through 1, and a part without length gives no arc:
  // -0.3 leaves only the rest, 1.4 only the achieved part.
  const std::vector<Row> rows = {
      {"no wedges", {}, {}},
      {"one wedge goes all the way round", {{green, Fill::done()}}, {{-90, 270, green}}},
      {"four wedges start top, right, bottom, left",
       {{green, Fill::empty()}, {blue, Fill::partial()}, {rust, Fill::done()}, {violet, Fill::empty()}},
       {{-90, 0, green.opacity(0.16)}, {0, 90, blue.opacity(0.34)}, {90, 180, rust}, {180, 270, violet.opacity(0.16)}}},
      {"half a level splits at the middle angle",
       {{green, Fill::level(0.5, Remainder::faint)}, {blue, Fill::done()}},
       {{-90, 0, green}, {0, 90, green.opacity(0.16)}, {90, 270, blue}}},
      {"an off-red rest is red, the achieved part alike",
       {{green, Fill::level(0.5, Remainder::offRed)}, {blue, Fill::done()}},
       {{-90, 0, green}, {0, 90, offRedColor()}, {90, 270, blue}}},
      {"share 0 or below is all rest", {{green, Fill::level(-0.3, Remainder::offRed)}}, {{-90, 270, offRedColor()}}},
      {"share 1 or above has no rest", {{green, Fill::level(1.4, Remainder::faint)}}, {{-90, 270, green}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // The comparison takes in order and colour as well as angles, so an achieved part has to come
    // before its rest.
    EXPECT_EQ(HabitDayRing::arcs(row.wedges), row.arcs);
  }
}

TEST(HabitDayBloom, PetalsAndCompletionFollowTheFills) {
  struct Row {
    Fill fill;
    bool blooms, completes;
  };
  // A level counts as done from 0.99 on, and 0.989 falls short. Blooming and completing part ways
  // for an off-red rest: at share 0 it has its petal but does not complete the day.
  const std::vector<Row> rows = {
      {Fill::done(), true, true},
      {Fill::empty(), false, false},
      {Fill::partial(), false, false},
      {Fill::level(0, Remainder::offRed), true, false},  // off-red blooms whatever its share
      {Fill::level(0.99, Remainder::offRed), true, true},
      {Fill::level(0.989, Remainder::faint), false, false},
      {Fill::level(0.99, Remainder::faint), true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(::testing::Message() << int(row.fill.kind) << " " << row.fill.share << " " << int(row.fill.remainder));
    EXPECT_EQ(HabitDayBloom::blooms(row.fill), row.blooms);
    // The other wedge is done, so the answer hangs on the row's fill alone.
    EXPECT_EQ(HabitDayBloom::isComplete({{green, Fill::done()}, {blue, row.fill}}), row.completes);
  }
  // With no wedges there is none left unfinished, so the day counts as complete.
  EXPECT_TRUE(HabitDayBloom::isComplete({}));
}

// The defaults describe a plain past day, so a call names only what departs from it; the outline
// flag is on unless a caller turns it off.
HabitDayRing ring(HabitWedges wedges, int day, double size, bool future = false, bool today = false,
                  bool outline = true) {
  HabitDayRing r;
  r.wedges = std::move(wedges);
  r.dayNumber = day;
  r.isFuture = future;
  r.isToday = today;
  r.showsTodayOutline = outline;
  r.size = size;
  return r;
}

// One wedge each for done, a level with a faint rest, a level with an off-red rest, and partial.
// The empty fill is not among them and is drawn by a ring of its own.
HabitWedges mixedWedges() {
  return {{green, Fill::done()},
          {blue, Fill::level(0.5, Remainder::faint)},
          {rust, Fill::level(0.3, Remainder::offRed)},
          {violet, Fill::partial()}};
}

// The time tab's week row (46 points at a 390-point page) and its day ring
// (190 points): every fill, a future day, today with and without the outline.
TEST(HabitDayRing, DrawsAtTheWeekAndDaySizes) {
  const double week = 46;
  // The page just holds its content: seven rings of 46 with six gaps of 6 and the padding make 374
  // of 380 across, and 46, 12, 190 and the padding make 264 of 270 down. Another ring in the row
  // needs a wider page.
  ui::testing::Harness h(
      ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                 {ui::HStack(ui::VerticalAlignment::center(), 6.0,
                             {ring({}, 1, week), ring({{green, Fill::done()}}, 2, week),
                              ring(mixedWedges(), 3, week), ring({{green, Fill::empty()}, {blue, Fill::partial()}}, 4, week),
                              ring(mixedWedges(), 15, week, false, true), ring(mixedWedges(), 16, week, false, true, false),
                              ring(mixedWedges(), 27, week, true)}),
                  ring(mixedWedges(), 15, 190, false, true)})
          .padding(8),
      {380, 270});
  h.host().setDisplayScale(2);  // the marks' rasters are made for the screen's density
  EXPECT_TRUE(matchesReference(h, "day-ring", {.scale = 2}));
}

// The cell size is fixed here, so the calls differ only in wedges, day number and the two flags.
HabitDayBloom bloom(HabitWedges wedges, int day, bool future = false, bool today = false) {
  return HabitDayBloom{{}, std::move(wedges), day, future, today, 54, 108};
}

// The month grid's cell at a 390-point page (54 × 108): future, bud, stem
// alone, one petal up, one to the right, a red petal, complete, today.
TEST(HabitDayBloom, DrawsAtTheMonthCell) {
  // Three empty wedges are the base; the copies each finish one wedge, so the petal's place is all
  // that sets them apart besides the day number.
  const HabitWedges three = {{green, Fill::empty()}, {blue, Fill::empty()}, {rust, Fill::empty()}};
  HabitWedges firstDone = three, secondDone = three;
  firstDone[0].second = Fill::done();
  secondDone[1].second = Fill::done();
  // The blue wedge blooms red at a share of only 0.2, while the partial one stays without a petal.
  const HabitWedges red = {{green, Fill::done()}, {blue, Fill::level(0.2, Remainder::offRed)}, {rust, Fill::partial()}};
  // The level of 0.995 lies above the 0.99 bound, so this day is complete although one wedge falls
  // short of its full share.
  const HabitWedges all = {{green, Fill::done()}, {blue, Fill::done()}, {rust, Fill::level(0.995, Remainder::faint)},
                           {violet, Fill::done()}};
  // Eight cells of 54 and the side padding take 448 of the 450 points; the larger inset on top
  // leaves room above the cells.
  ui::testing::Harness h(ui::HStack(ui::VerticalAlignment::center(), 0.0,
                                    {bloom(all, 30, true), bloom({}, 1), bloom(three, 2), bloom(firstDone, 3),
                                     bloom(secondDone, 4), bloom(red, 5), bloom(all, 6), bloom(all, 15, false, true)})
                             .padding(ui::EdgeInsets(30, 8, 8, 8)),
                         {450, 150});
  h.host().setDisplayScale(2);
  EXPECT_TRUE(matchesReference(h, "day-bloom-month-cell", {.scale = 2}));
}

TEST(HabitDayBloom, KeepsOneRasterPerMarkAndScale) {
  const HabitWedges wedges = {{green, Fill::done()}, {blue, Fill::empty()}};
  // Two marks are alike in everything and the third differs in its day number alone, so two
  // rasters should serve three views.
  ui::testing::Harness h(ui::HStack({bloom(wedges, 9), bloom(wedges, 9), bloom(wedges, 10)}), {200, 120});
  h.host().setDisplayScale(2);
  // Tests that ran earlier may have raised the counter, so only the difference from here on means
  // anything.
  const quint64 before = dayMarkRasterCount();
  h.render(2);
  EXPECT_EQ(dayMarkRasterCount() - before, 2u);  // the two ninths share one
  // Drawing again at an unchanged scale must find both rasters and make none.
  h.render(2);
  EXPECT_EQ(dayMarkRasterCount() - before, 2u);
  // Rasters made for scale 2 do not serve scale 3, so the same two marks add two more and the
  // difference becomes 4.
  h.host().setDisplayScale(3);
  h.render(3);
  EXPECT_EQ(dayMarkRasterCount() - before, 4u);
}

}  // namespace art_day_marks_test
