// The twenty proto-day pictures from the globe to the piano roll: what each
// draws for an hour, the edge cases of their geometry, and every page drawn
// for the example day and a sparse one.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <functional>

#include "Art/DayViews/DayArtKit.h"
#include "Art/DayViews/DayViewPages.h"
#include "Art/DayViews/FirefliesRadarViews.h"
#include "Art/DayViews/GardenWaveformMetroViews.h"
#include "Art/DayViews/HelixBookshelfTideViews.h"
#include "Art/DayViews/LittlePlanetSkylinePulseViews.h"
#include "Art/DayViews/MoonsHourglassViews.h"
#include "Art/DayViews/SpiralConstellationViews.h"
#include "Art/DayViews/TerraMidnightSunViews.h"
#include "Art/DayViews/VinylCandlesPianoRollViews.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

namespace proto_day_pictures_test {
using namespace vantry;
using Kind = ProtoHour::Kind;

// A day of 24 hours without data, then `edit` for the hours that matter.
ProtoDay dayWith(const std::function<void(std::vector<ProtoHour> &)> &edit = {}) {
  // Starts from 24 hours without data, so an hour the edit leaves alone reads as not begun. The
  // edit changes the list in place and can be left out.
  ProtoDay day = ProtoDay::empty();
  if (edit) edit(day.hours);
  return day;
}

// Hours 0–14 begun: a walk at 9, the phone at 10, a recording at 13.
ProtoDay sparseDay() {
  return dayWith([](std::vector<ProtoHour> &h) {
    // Hours 15 to 23 stay without data, which gives every page both begun and future hours to
    // draw.
    for (int i = 0; i <= 14; ++i) h[size_t(i)].hasData = true;
    h[9].steps = 300;
    h[10].remotePhoneUnlockedSeconds = 120;
    h[10].phoneDomains = 12;
    h[13].recordings = {QStringLiteral("Read")};
  });
}

// Builds the input that every page shares, so two renders can differ only through the day passed
// in. 1715787000 is 55800 seconds past midnight UTC, which is 15.5 hours.
DayViewContext contextFor(const ProtoDay &day) {
  // 15:30 on a fixed day, and a fixed moment of every motion.
  const platform::Date now = platform::Date::fromUnixSeconds(1715787000);
  return {day, BinaryDay(day), now, now, 700000000.25};
}

// Lays the picture over a plain background that runs past the safe area, with 24 points free at
// each side and 28 below.
ui::View onPage(ui::View picture) {
  return ui::ZStack({ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea(),
                     picture.padding(ui::Edges::horizontal(), 24).padding(ui::Edge::bottom, 28)});
}

QImage renderPage(const DayViewPage &page, const ProtoDay &day, double scale) {
  ui::testing::Harness h(onPage(page.make(contextFor(day))));
  return h.render(scale);
}

// Each page for the example day beside the sparse day, to look at.
TEST(ProtoDayPictures, EveryPageDrawsAndFollowsTheDay) {
  // The clock stays in force until the test ends, so both renders of a page happen under it.
  FixedClock clock;
  for (const DayViewPage &page : dayViewPagesC()) {
    SCOPED_TRACE(page.title.toStdString());
    const QImage sample = renderPage(page, ProtoDay::sample(), 1), sparse = renderPage(page, sparseDay(), 1);
    // Clock, context and scale are the same for both images, so a page that ignored its day would
    // give equal images and fail here.
    EXPECT_NE(sample, sparse);
    QImage sheet(1720, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, sample);
    painter.drawImage(860, 0, sparse);
    // The painter has to finish with the sheet before the image is written out.
    painter.end();
    ui::testing::writeArtifact(sheet, QStringLiteral("%1-%2").arg(page.position).arg(page.title));
  }
}

// Hour setters for the small days below.
void walked(ProtoHour &h, qint64 steps) {
  // The setters touch only their own fields, so they can be stacked: walked, then phoned, then
  // computed on one hour gives an hour with all three. Each also marks the hour as begun, because
  // most pictures skip an hour without data.
  h.hasData = true;
  h.steps = steps;
}
void away(ProtoHour &h) {
  // Leaves every count at zero, which makes an hour that is active yet has intensity 0, the lower
  // end of the size scales below.
  h.hasData = true;
  h.isAway = true;
}
void phoned(ProtoHour &h) {
  h.hasData = true;
  h.remotePhoneUnlockedSeconds = 60;
}
void computed(ProtoHour &h) {
  h.hasData = true;
  h.unlockedSeconds = 60;
}

// A day in which only the given hours walked `steps` each; all hours begun.
ProtoDay walkingAt(std::vector<int> hours, qint64 steps = 300) {
  // Capturing by reference is fine because dayWith runs the edit before it returns. The default of
  // 300 steps is half of the 600 that counts as full, so these hours have intensity 0.5.
  return dayWith([&](std::vector<ProtoHour> &h) {
    for (ProtoHour &x : h) x.hasData = true;
    for (int i : hours) walked(h[size_t(i)], steps);
  });
}

void expectNear(QPointF actual, QPointF expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

// Checks the place without drift: x is the middle of the hour's column and y runs from 0.18 to
// 0.78 of the height by the hour's step. For hour 16, x is 480 * 16.5 / 24 = 330 and y is 960 *
// 0.78 = 748.8.
TEST(FirefliesView, EachLitHourStandsAtItsOwnPlace) {
  const QSizeF size(480, 960);
  struct Row {
    int hour;
    int s;  // its fixed height step, 0–96
  };
  for (const Row &row : std::vector<Row>{{0, 74}, {16, 96}, {2, 4}}) {
    SCOPED_TRACE(row.hour);
    const auto flies = fireflies(walkingAt({row.hour}), size, 0);  // alone, so no drift at t = 0
    ASSERT_EQ(flies.size(), 1u);
    expectNear(flies[0].at, {480 * (row.hour + 0.5) / 24, 960 * (0.18 + 0.6 * row.s / 96)});
  }
  // The same place as the first row with the height fraction worked out: 0.18 + 0.6 * 74 / 96 =
  // 0.6425.
  expectNear(fireflies(walkingAt({0}), size, 0)[0].at, {480.0 / 48, 0.6425 * 960});
}

// A firefly needs both data and activity. Hours 3 and 4 lack data and hour 5 has too few steps to
// be active, so hours 6 and 7 remain, at the two ends of the diameter range, 5 for empty and 14
// for full.
TEST(FirefliesView, OnlyActiveHoursWithDataGlowSizedByFullness) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    h[3].recordings = {QStringLiteral("Read")};  // active without data
    h[4].isAway = true;                          // likewise
    walked(h[5], 20);                            // data, not active
    away(h[6]);                                  // active, empty: intensity 0
    walked(h[7], 600);                           // full
  });
  const auto flies = fireflies(day, {480, 960}, 3);
  ASSERT_EQ(flies.size(), 2u);
  EXPECT_EQ(flies[0].hour, 6);
  EXPECT_DOUBLE_EQ(flies[0].diameter, 5);
  EXPECT_EQ(flies[1].hour, 7);
  EXPECT_DOUBLE_EQ(flies[1].diameter, 14);
  for (const Firefly &f : flies) {
    // The small margin allows for rounding where the glow comes close to either end of its range.
    EXPECT_GE(f.opacity, 0.3 - 1e-9);
    EXPECT_LE(f.opacity, 1 + 1e-9);
  }
}

TEST(FirefliesView, AnEarlierLitHourShiftsTheDriftNotThePlace) {
  const QSizeF size(480, 960);
  const double t = 1.7;
  const Firefly alone = fireflies(walkingAt({10}), size, t)[0];
  // Fireflies come in hour order, so with hour 3 lit as well, hour 10 moves from index 0 to index
  // 1.
  const Firefly second = fireflies(walkingAt({3, 10}), size, t)[1];
  EXPECT_EQ(second.hour, 10);
  EXPECT_NE(alone.at, second.at);
  // The resting place depends on the hour alone, so one base serves both fireflies and what is
  // left after subtracting it is pure drift.
  const QPointF base(480 * 10.5 / 24, 960 * (0.18 + 0.6 * dayart::hourJitter(10, 733103) / 96));
  expectNear(alone.at - base, {13 * std::sin(0.34 * t), 10 * std::sin(0.5 * t)});
  // The phase follows the index in the list, not the hour: index 0 starts at 0, index 1 at 2.1
  // across and 1.7 down. At t = 1.7 the lone firefly is about (7.1, 7.5) off its base and the
  // second about (5.8, 5.6).
  expectNear(second.at - base, {13 * std::sin(2.1 + 0.34 * t), 10 * std::sin(1.7 + 0.5 * t)});
}

// The screen keeps 26 points free on each side, so 300 leaves a square of 248 and a radius of 124.
// Blips lie between 0.25 of the radius for an empty hour and 0.9 for a full one.
TEST(RadarView, BlipsSitByHourAndFullnessOnASquareScreen) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    away(h[0]);           // intensity 0
    walked(h[12], 600);   // intensity 1
    h[13].isAway = true;  // no data: no blip
  });
  const RadarScene scene = radarScene(day, {300, 300}, 0);
  EXPECT_EQ(scene.square, QRectF(26, 26, 248, 248));
  ASSERT_EQ(scene.blips.size(), 2u);
  // An hour's angle is the middle of its 15-degree slot, counted from the top: 0.5 * 15 - 90 =
  // -82.5 for hour 0 and 12.5 * 15 - 90 = 97.5 for hour 12.
  const double r = 124, a0 = -82.5 * M_PI / 180, a12 = 97.5 * M_PI / 180;
  expectNear(scene.blips[0].at, {150 + 0.25 * r * std::cos(a0), 150 + 0.25 * r * std::sin(a0)});
  EXPECT_DOUBLE_EQ(scene.blips[0].diameter, 6);
  expectNear(scene.blips[1].at, {150 + 0.9 * r * std::cos(a12), 150 + 0.9 * r * std::sin(a12)});
  EXPECT_DOUBLE_EQ(scene.blips[1].diameter, 12);
  EXPECT_TRUE(radarScene(ProtoDay::empty(), {300, 300}, 0).blips.empty());
}

TEST(RadarView, StaysSquareAndLosesOnlyRingsWithoutSize) {
  struct Row {
    QSizeF area;
    QRectF square;
    std::vector<double> rings;
  };
  // The shorter side sets the square and the other is centred: 212 - 52 = 160 and (800 - 160) / 2
  // = 320. Radii are listed from the inside out. With radius 80 the inner one would be 80 - 83.75,
  // below zero, so it is dropped. An area of 40 is less than the margins, so the square shrinks to
  // nothing at its centre.
  const std::vector<Row> rows = {
      {{300, 300}, {26, 26, 248, 248}, {124 - 83.75, 124 - 42.5, 124 - 2.5}},
      {{800, 212}, {320, 26, 160, 160}, {80 - 42.5, 80 - 2.5}},  // wide and short: centred, inner ring gone
      {{40, 40}, {20, 20, 0, 0}, {}},
  };
  for (const Row &row : rows) {
    const RadarScene scene = radarScene(ProtoDay::sample(), row.area, 2);
    EXPECT_EQ(scene.square, row.square);
    ASSERT_EQ(scene.ringRadii.size(), row.rings.size());
    for (size_t i = 0; i < row.rings.size(); ++i) EXPECT_DOUBLE_EQ(scene.ringRadii[i], row.rings[i]);
  }
  // The sweep turns 70 degrees a second, so two seconds give 140.
  EXPECT_DOUBLE_EQ(radarScene(ProtoDay::sample(), {300, 300}, 2).sweepDegrees, 140);
}

// The beam turned a quarter: clear for the half-turn behind its trailing edge,
// then brightening clockwise up to its leading edge.
TEST(RadarView, SweepBrightensClockwiseToItsLeadingEdge) {
  FixedClock clock;
  // At 70 degrees a second, 90.0 / 70 seconds turn the beam by exactly 90 degrees. The empty day
  // keeps blips from covering the sampled pixels.
  ui::testing::Harness h(RadarView{{}, ProtoDay::empty(), 90.0 / 70}, {400, 440});
  const QRectF area = h.find(QStringLiteral("day-radar")).frame();
  // Repeats the scene's own rule, the shorter side less 26 at both ends, so the samples follow the
  // frame that the layout really gave.
  const double side = std::min(area.width(), area.height()) - 52;
  const QPointF c = area.center();
  const QImage image = h.render(1);
  const ui::Color::Rgba screen = colorFromHex(u"#04180C").components(),
                        green = colorFromHex(u"#2FBF71").components();
  struct Row {
    double degrees;  // clockwise from 3 o'clock on screen
    double alpha;    // of the beam's green over the screen
  };
  // The gradient starts at 3 o'clock turned by 90°, so at 6 o'clock.
  for (const Row &row : std::vector<Row>{{135, 0}, {225, 0}, {315, 0.1}, {45, 0.3}}) {
    SCOPED_TRACE(row.degrees);
    const double a = row.degrees * M_PI / 180;
    const QPointF p = c + 0.55 * side / 2 * QPointF(std::cos(a), std::sin(a));
    const QColor px = image.pixelColor(p.toPoint());
    // Each channel is the screen colour moved towards the green by alpha, which is how a
    // translucent colour blends over an opaque one.
    EXPECT_NEAR(px.redF(), screen.r + (green.r - screen.r) * row.alpha, 0.03);
    EXPECT_NEAR(px.greenF(), screen.g + (green.g - screen.g) * row.alpha, 0.03);
    EXPECT_NEAR(px.blueF(), screen.b + (green.b - screen.b) * row.alpha, 0.03);
  }
}

// The drift and glow depend on the moment, so the picture can match its reference only with both
// the clock and the view's time held still.
TEST(FirefliesView, MatchesItsPictureAtAFixedMoment) {
  FixedClock clock;
  ui::testing::Harness h(onPage(FirefliesView{{}, ProtoDay::sample(), 700000000.25}));
  EXPECT_TRUE(matchesReference(h, "day-fireflies", {.scale = 2}));
}

TEST(VinylView, GroovesRunFromTheLabelToNearTheRim) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i <= 12; ++i) h[size_t(i)].hasData = true;
    walked(h[8], 300);
    h[23].recordings = {QStringLiteral("Read")};  // active without data: still future
  });
  // The outermost groove is at 250 - 6 = 244 and the 23 steps inwards take 23 * 9 = 207, which
  // leaves 37 for hour 0. A groove is half its spacing wide.
  const auto grooves = vinylGrooves(day, 500);  // groove spacing 9
  ASSERT_EQ(grooves.size(), 24u);
  EXPECT_DOUBLE_EQ(grooves[0].radius, 37);
  EXPECT_DOUBLE_EQ(grooves[23].radius, 244);  // six inside the rim
  EXPECT_DOUBLE_EQ(grooves[0].width, 4.5);
  EXPECT_EQ(grooves[0].color, ui::Color::white(1, 0.1));  // asleep
  EXPECT_EQ(grooves[8].color, dayart::kindColor(Kind::walking).opacity(0.85));
  EXPECT_EQ(grooves[23].color, ui::Color::white(1, 0.05));  // future
}

// A record too small for grooves draws only what has a size, inside its square.
TEST(VinylView, ATinyRecordDrawsNoGroovesAndStaysInItsSquare) {
  // Both sides of the limit: at 68 no room is left between label and rim and the list is empty,
  // while one point more already gives all 24 grooves.
  EXPECT_TRUE(vinylGrooves(ProtoDay::sample(), 68).empty());
  EXPECT_TRUE(vinylGrooves(ProtoDay::sample(), 20).empty());
  EXPECT_EQ(vinylGrooves(ProtoDay::sample(), 69).size(), 24u);
  // 58 wide: a record 30 across, narrower than its 46-point label.
  ui::testing::Harness h(VinylView{{}, ProtoDay::sample(), 3.5}, {58, 200});
  const QImage image = h.render(1);
  const QColor background = image.pixelColor(0, 0);
  int top = -1, bottom = -1;
  // Walks down the column through the record's centre and keeps the first and last row that differ
  // from the background. Halfway between them is the row of the centre.
  for (int y = 0; y < image.height() / 2; ++y)  // above the caption
    if (image.pixelColor(29, y) != background) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(top, 0);
  const int middle = (top + bottom) / 2;
  EXPECT_NE(image.pixelColor(29, middle), background);
  // The record spans x from 14 to 44, so 10 and 48 lie just outside it. A label drawn at its full
  // 46 points would cover both, from 6 to 52.
  EXPECT_EQ(image.pixelColor(10, middle), background);  // the label would reach x = 6
  EXPECT_EQ(image.pixelColor(48, middle), background);
  ui::testing::Harness empty(VinylView{{}, ProtoDay::sample(), 3.5}, {0, 0});
  // Nothing is compared here: the render only has to get through a view without size.
  empty.render(1);
}

// Body and flame move in opposite directions: a full hour burns the body from 58 down to 20 while
// the flame grows from 10 to 14. The body's colour asks for data but the flame asks only for
// activity, which is why hour 3 has a future body and still burns.
TEST(CandlesView, BodyAndFlameFollowTheHour) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    walked(h[1], 600);                           // busiest: a stub under the biggest flame
    away(h[2]);                                  // active but empty: tall, small flame
    h[3].recordings = {QStringLiteral("Read")};  // no data: future body, yet a flame
    h[4].hasData = true;                         // begun, quiet
  });
  struct Row {
    int hour;
    double body;
    ui::Color color;
    std::optional<double> flame;
  };
  const std::vector<Row> rows = {
      {0, 58, ui::Color::secondary().opacity(0.08), std::nullopt},
      {1, 20, dayart::kindColor(Kind::walking).opacity(0.45), 14},
      {2, 58, dayart::kindColor(Kind::quiet).opacity(0.45), 10},
      {3, 58, ui::Color::secondary().opacity(0.08), 10},
      {4, 58, dayart::kindColor(Kind::asleep).opacity(0.45), std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.hour);
    const Candle c = candleOf(day, row.hour, 2);
    EXPECT_DOUBLE_EQ(c.bodyHeight, row.body);
    EXPECT_EQ(c.bodyColor, row.color);
    EXPECT_EQ(c.flameSize, row.flame);
  }
  // The 1.3 is the phase of hour 1 and the 16 comes from t = 2. The sine is close to -1 there, so
  // the flame is near its smallest, about 0.86.
  EXPECT_DOUBLE_EQ(candleOf(day, 1, 2).flameScale, 1 + 0.14 * std::sin(1.3 + 16));
}

// A day that holds fewer than 24 hours shows the missing ones as hours without
// data and never reads past its list.
TEST(CandlesView, AShortDayShowsItsMissingHoursWithoutData) {
  FixedClock clock;
  ProtoDay full = ProtoDay::sample();
  ProtoDay shortDay = full;
  shortDay.hours.resize(10);
  // Puts a blank hour that knows only its own number in each place the short list lacks. The two
  // days must then look the same, pixel for pixel.
  for (size_t i = 10; i < 24; ++i) full.hours[i] = ProtoHour{.hour = int(i)};
  const Candle missing = candleOf(shortDay, 17, 0);
  EXPECT_DOUBLE_EQ(missing.bodyHeight, 58);
  EXPECT_FALSE(missing.flameSize);
  // Hour 8 is still inside the ten hours kept, so cutting the list must not change its flame.
  EXPECT_EQ(candleOf(shortDay, 8, 0).flameSize, candleOf(ProtoDay::sample(), 8, 0).flameSize);
  ui::testing::Harness a(CandlesView{{}, shortDay, 1}), b(CandlesView{{}, full, 1});
  EXPECT_EQ(a.render(1), b.render(1));
  ProtoDay none;
  ui::testing::Harness c(CandlesView{{}, none, 1});
  EXPECT_FALSE(c.render(1).isNull());
}

// A note covers a run of neighbouring hours, less 3 points so that two runs do not touch. Each
// lane is 30 high and centres its 19-point note, hence 100 + 5.5 for the first lane and 30 more
// for each one after it.
TEST(PianoRollView, EachRunIsOneNoteAsLongAsItHeld) {
  const QSizeF size(480, 356);  // plot 400 wide, lanes from y 100
  const ProtoDay allDay = dayWith([](std::vector<ProtoHour> &h) {
    for (ProtoHour &x : h) walked(x, 100);
    phoned(h[5]);
    computed(h[22]);
    computed(h[23]);
    // The steps of hour 7 stay set, so it is the missing data alone that breaks the walk. Its
    // first run covers seven hours and is 400 * 7 / 24 - 3 wide, about 113.7.
    h[7].hasData = false;
    h[7].recordings = {QStringLiteral("Read")};  // the habit lane does not ask for data
  });
  const auto notes = pianoNotes(allDay, size);
  // Walk breaks at 7 (no data): two notes; a run reaching 23 ends at the plot's end.
  std::vector<std::pair<int, QRectF>> expected = {
      {0, QRectF(72 + 400.0 * 7 / 48 - (400.0 * 7 / 24 - 3) / 2, 105.5, 400.0 * 7 / 24 - 3, 19)},
      {0, QRectF(72 + 400.0 * 8 / 24 + 400.0 * 16 / 48 - (400.0 * 16 / 24 - 3) / 2, 105.5,
                 400.0 * 16 / 24 - 3, 19)},
      {1, QRectF(72 + 400.0 * 5.5 / 24 - (400.0 / 24 - 3) / 2, 135.5, 400.0 / 24 - 3, 19)},
      {2, QRectF(72 + 400.0 * 23 / 24 - (400.0 * 2 / 24 - 3) / 2, 165.5, 400.0 * 2 / 24 - 3, 19)},
      {3, QRectF(72 + 400.0 * 7.5 / 24 - (400.0 / 24 - 3) / 2, 195.5, 400.0 / 24 - 3, 19)},
  };
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notes[i].lane, expected[i].first);
    EXPECT_NEAR(notes[i].rect.x(), expected[i].second.x(), 1e-9);
    EXPECT_NEAR(notes[i].rect.y(), expected[i].second.y(), 1e-9);
    EXPECT_NEAR(notes[i].rect.width(), expected[i].second.width(), 1e-9);
  }
  // A run still open at the last hour has to be closed after it. Half of the 3-point gap remains,
  // so the note ends at 470.5.
  EXPECT_NEAR(notes[3].rect.right(), 72 + 400 - 1.5, 1e-9);
  // A lane held all day is one note across the plot.
  const auto whole = pianoNotes(walkingAt({}, 0), size);
  // Begun hours without any activity leave every lane empty.
  EXPECT_TRUE(whole.empty());
  const auto walkedAllDay = pianoNotes(dayWith([](std::vector<ProtoHour> &h) {
                                         for (ProtoHour &x : h) walked(x, 100);
                                       }),
                                       size);
  ASSERT_EQ(walkedAllDay.size(), 1u);
  // The full 400 points less the gap of 3, centred at 72 + 200.
  EXPECT_DOUBLE_EQ(walkedAllDay[0].rect.width(), 397);
  EXPECT_DOUBLE_EQ(walkedAllDay[0].rect.center().x(), 272);
  // On a narrow roll a one-hour note keeps 8 points, centred in its hour.
  const auto narrow = pianoNotes(walkingAt({5}), {200, 356});
  ASSERT_EQ(narrow.size(), 1u);
  // The plot is 120 wide here, so an hour is 5 points and the note would be 2 without the minimum.
  // Growing from the centre keeps it on its hour, at 99.5.
  EXPECT_DOUBLE_EQ(narrow[0].rect.width(), 8);
  EXPECT_DOUBLE_EQ(narrow[0].rect.center().x(), 72 + 120 * 5.5 / 24);
}

// Turning the globe carries the dot of hour 0 round: at 60 degrees it is on the right, the sunlit
// side, at -60 on the left and dimmed, and at 120 it has passed behind the edge and is gone.
TEST(TerraView, OnlyTheNearSideShowsDotsBrightTowardsTheSun) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    walked(h[0], 300);
    h[1].recordings = {QStringLiteral("Read")};  // future kind: never a dot
  });
  struct Row {
    double spinDegrees;
    std::optional<double> x;
    double opacity;
  };
  const double reach = 0.92 * 100 * std::sin(M_PI / 3);  // about 79.7
  for (const Row &row : std::vector<Row>{{60, reach, 1.0}, {-60, -reach, 0.35}, {120, std::nullopt, 0}}) {
    SCOPED_TRACE(row.spinDegrees);
    const auto dots = globeDots(day, 100, row.spinDegrees * M_PI / 180);
    ASSERT_EQ(dots.size(), row.x ? 1u : 0u);
    // A hidden dot has nothing more to compare, so the opacity in its row is not read.
    if (!row.x) continue;
    EXPECT_NEAR(dots[0].offset.x(), *row.x, 1e-9);
    EXPECT_NEAR(dots[0].offset.y(), -0.22 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(dots[0].width, 0.5 * 8 + 4);
    EXPECT_DOUBLE_EQ(dots[0].opacity, row.opacity);
  }
  EXPECT_TRUE(globeDots(ProtoDay::empty(), 100, 0).empty());
  // A continent at the limb (0 < cos θ ≤ 0.05) is hidden, not drawn thin.
  const Continent land{0, 0.1, 0.5, 0.3};
  EXPECT_TRUE(globeContinents({land}, 100, std::acos(0.03)).empty());
  // Just past the limit of 0.05 the continent appears at 50 * (0.3 + 0.7 * 0.06) = 17.1 wide. The
  // width narrows towards the limb while the height stays at 30.
  const auto shown = globeContinents({land}, 100, std::acos(0.06));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NEAR(shown[0].width, 0.5 * 100 * (0.3 + 0.7 * 0.06), 1e-9);
  EXPECT_DOUBLE_EQ(shown[0].height, 30);
  EXPECT_EQ(globeContinents(terraContinents(), 100, 0).size(), 2u);  // lon 0.4 and 5.2 face us
}

TEST(MidnightSunView, SectorsReachOutByFullness) {
  // Future hours keep the base radius of 0.62 and do not get the minimum reach that begun, active
  // hours have.
  for (const WheelSector &s : midnightSunSectors(ProtoDay::empty(), 0)) {
    EXPECT_DOUBLE_EQ(s.outer, 0.62);
    EXPECT_DOUBLE_EQ(s.opacity, 0.35);
    EXPECT_EQ(s.color, dayart::kindColor(Kind::future));
  }
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    walked(h[3], 600);
    walked(h[5], 30);  // intensity 0.05, below the floor
  });
  const auto sectors = midnightSunSectors(day, 10);
  ASSERT_EQ(sectors.size(), 24u);
  EXPECT_DOUBLE_EQ(sectors[3].outer, 0.92);
  // Intensity 0.05 is raised to 0.12, so the sector reaches 0.656 instead of 0.635 and stays
  // visible.
  EXPECT_DOUBLE_EQ(sectors[5].outer, 0.62 + 0.3 * 0.12);
  // The rotation of 10 is added to the hour's 15-degree slot, counted from the top, and 1 degree
  // is taken off each end: hour 3 runs from -34 to -21.
  EXPECT_DOUBLE_EQ(sectors[3].startDegrees, 10 + 45 - 90 + 1);
  EXPECT_DOUBLE_EQ(sectors[3].endDegrees, 10 + 60 - 90 - 1);
  EXPECT_DOUBLE_EQ(sectors[3].inner, 0.56);
}

TEST(LittlePlanetView, SpikesAndTheSunOfThePresentHour) {
  EXPECT_TRUE(planetSpikes(ProtoDay::empty()).empty());
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i < 12; ++i) h[size_t(i)].hasData = true;
    h[1].phoneDomains = 30;  // full, but outside the waking span: asleep
    walked(h[5], 300);
  });
  // Only begun hours get a spike. The index equals the hour here because the begun hours run from
  // 0 without a gap.
  const auto spikes = planetSpikes(day);
  ASSERT_EQ(spikes.size(), 12u);
  EXPECT_DOUBLE_EQ(spikes[1].length, 7);
  EXPECT_EQ(spikes[1].color, dayart::kindColor(Kind::asleep).opacity(0.4));
  EXPECT_DOUBLE_EQ(spikes[5].length, 0.5 * 62 + 12);
  EXPECT_DOUBLE_EQ(spikes[5].degrees, 5.5 * 15);
  // A full turn takes 86400 seconds, so 240 seconds make one degree and 6:00 is a quarter turn.
  EXPECT_DOUBLE_EQ(planetSunDegrees(6 * 3600), 90);
  EXPECT_DOUBLE_EQ(planetSunDegrees(0), 0);
}

TEST(SkylineView, BuildingsStandByFullnessAndTheirJitter) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    walked(h[0], 300);
    walked(h[1], 300);
    h[2].hasData = true;
  });
  const auto b = skylineBuildings(day);
  ASSERT_EQ(b.size(), 24u);
  // Hour 0 gets no jitter, so its height is the plain 70 + 26 = 96. Hour 1 is just as full and
  // stands 11.625 higher through jitter alone. Sleeping and future hours have fixed heights.
  EXPECT_DOUBLE_EQ(b[0].height, 0.5 * 140 + 26);
  EXPECT_DOUBLE_EQ(b[1].height - b[0].height, 11.625);
  EXPECT_DOUBLE_EQ(b[2].height, 8);  // asleep
  EXPECT_DOUBLE_EQ(b[3].height, 3);  // future: a stub, never absent
  EXPECT_EQ(b[3].color, dayart::kindColor(Kind::future).opacity(0.3));
}

// The trace is a starting point, four points for each beat and an end point on the baseline at
// 0.52 of the height. On an empty day start and end coincide.
TEST(PulseView, BeatsOnlyForBegunHoursWithFullness) {
  const QSizeF size(480, 200);
  const std::vector<QPointF> flat = pulseTrace(ProtoDay::empty(), size);
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat.back(), QPointF(0, 104));  // no visible length
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i < 6; ++i) h[size_t(i)].hasData = true;
    h[1].steps = 12;                             // intensity 0.02: no beat
    h[2].recordings = {QStringLiteral("Read")};  // at least 0.45
    h[3].phoneDomains = 30;                      // full
  });
  const std::vector<QPointF> trace = pulseTrace(day, size);
  // Two beats, for hours 2 and 3. Points 1 to 4 belong to hour 2 and 5 to 8 to hour 3, so index 2
  // is the first peak and index 7 the second dip.
  ASSERT_EQ(trace.size(), 1u + 8 + 1);
  const double a = 0.34 * 200;
  // 0.45 * 68 = 30.6 above the baseline, at x = 47, three points before the middle of hour 2.
  EXPECT_DOUBLE_EQ(trace[2].y(), 104 - 0.45 * a);
  EXPECT_DOUBLE_EQ(trace[2].x(), 2.5 * 20 - 3);
  EXPECT_DOUBLE_EQ(trace[7].y(), 104 + 9);  // the dip stops at 9
  // The line stops where the last begun hour ends, 6 * 20 = 120, and not at the right edge.
  EXPECT_EQ(trace.back(), QPointF(480 * 6 / 24.0, 104));
}

TEST(SpiralView, UnwindsFromTheCentreToTheOuterRadius) {
  const auto p = spiralPoints({300, 400});
  ASSERT_EQ(p.size(), 24u);
  // Hour 0 is 16 points straight above the centre. The last hour lies at 300 / 2 - 26 = 124, set
  // by the shorter side.
  expectNear(p[0], {150, 200 - 16});
  EXPECT_NEAR(std::hypot(p[23].x() - 150, p[23].y() - 200), 124, 1e-9);
}

TEST(ConstellationView, StarsOfLitHoursTwinkleOutOfStep) {
  const QSizeF size(480, 600);
  EXPECT_TRUE(constellationStars(ProtoDay::empty(), size, 0).empty());
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    h[2].recordings = {QStringLiteral("Read")};  // no data: not in the sky
    away(h[4]);
    walked(h[9], 300);
    walked(h[11], 300);
  });
  const auto stars = constellationStars(day, size, 1);
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_EQ(stars[0].hour, 4);
  expectNear(stars[0].at, {480 * 4.5 / 24, 600 * (dayart::hourJitter(4, 314187) / 96.0 * 0.55 + 0.2)});
  // Both hours walked the same number of steps, so their stars are equally large. The opacity
  // still differs because each twinkles at its own phase.
  EXPECT_DOUBLE_EQ(stars[1].diameter, stars[2].diameter);
  EXPECT_NE(stars[1].opacity, stars[2].opacity);
}

TEST(GardenView, PlantsGrowByFullnessAndSwayALittle) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i < 12; ++i) h[size_t(i)].hasData = true;
    walked(h[4], 600);
    walked(h[8], 600);
  });
  for (double t : {0.0, 1.3, 2.9}) {
    // Three moments show that the sway moves a tip sideways by at most 5 points and leaves the
    // height alone.
    const auto plants = gardenPlants(day, {480, 500}, t);
    ASSERT_EQ(plants.size(), 12u);                                // future hours grow nothing
    EXPECT_DOUBLE_EQ(plants[0].base.y() - plants[0].tip.y(), 6);  // asleep
    EXPECT_FALSE(plants[0].flower);
    // Hour 6 lies between the two walks and counts as quiet, with a flower even at intensity 0.
    // Hour 0 comes before the first walk, counts as asleep and has none.
    EXPECT_DOUBLE_EQ(plants[6].base.y() - plants[6].tip.y(), 18);  // quiet, intensity 0
    EXPECT_EQ(plants[6].flower, 7);
    EXPECT_EQ(plants[6].color, dayart::kindColor(Kind::quiet));
    EXPECT_LE(std::abs(plants[4].tip.x() - plants[4].base.x()), 5 + 1e-9);
  }
}

TEST(WaveformView, CapsulesByKind) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i < 6; ++i) h[size_t(i)].hasData = true;
    walked(h[2], 600);
    // This second walk puts hour 3 between two active hours, which makes it quiet and not asleep.
    walked(h[4], 300);
  });
  const auto bars = waveformBars(day);
  ASSERT_EQ(bars.size(), 24u);
  EXPECT_DOUBLE_EQ(bars[0].height, 7);
  EXPECT_DOUBLE_EQ(bars[2].height, 142);
  EXPECT_DOUBLE_EQ(bars[3].height, 12);  // quiet
  EXPECT_DOUBLE_EQ(bars[10].height, 4);
  EXPECT_EQ(bars[10].color, dayart::kindColor(Kind::future).opacity(0.3));
}

// Each activity has its own line. An hour gives one station for each activity in it, and a
// connector if there is more than one.
TEST(MetroView, RunsStationsAndInterchanges) {
  const QSizeF size(554, 400);  // track 480
  EXPECT_TRUE(metroScene(ProtoDay::empty(), size).runs.empty());
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    walked(h[3], 100);
    phoned(h[3]);
    computed(h[3]);
    walked(h[7], 100);
    computed(h[7]);  // walk and computer: the connector passes the phone row
    walked(h[23], 100);
  });
  const MetroScene scene = metroScene(day, size);
  // Hours 3 and 7 have connectors and hour 23, with a walk alone, has none. Both connectors span
  // the rows from 0.32 to 0.68 of the height. The stations add up to 3 + 2 + 1 = 6.
  ASSERT_EQ(scene.connectors.size(), 2u);
  EXPECT_DOUBLE_EQ(scene.connectors[0].rect.height(), 0.36 * 400);
  EXPECT_DOUBLE_EQ(scene.connectors[1].rect.top(), 0.32 * 400);
  EXPECT_DOUBLE_EQ(scene.connectors[1].rect.bottom(), 0.68 * 400);
  EXPECT_EQ(scene.stations.size(), 6u);
  // The walk line's last run reaches the end of the track.
  EXPECT_DOUBLE_EQ(scene.runs[2].rect.right(), 66 + 480);
  // A one-hour run on a narrow track keeps 8 points, centred on its hour.
  const MetroScene narrow = metroScene(walkingAt({5}, 100), {150, 400});
  ASSERT_EQ(narrow.runs.size(), 1u);
  // 76 / 24 is about 3.2 points an hour, so the minimum of 8 applies.
  EXPECT_DOUBLE_EQ(narrow.runs[0].rect.width(), 8);
  EXPECT_DOUBLE_EQ(narrow.runs[0].rect.center().x(), 66 + 76 * 5.5 / 24);
}

TEST(MoonsView, LitAsFullAsTheHour) {
  const auto m = moons(walkingAt({6}, 300));
  ASSERT_EQ(m.size(), 24u);
  EXPECT_DOUBLE_EQ(m[6].shadowShift, 16.8);
  EXPECT_DOUBLE_EQ(m[2].shadowShift, 0);
  // A begun hour without activity has no shift but is still not a future one, so the two cases are
  // told apart by the flag.
  EXPECT_FALSE(m[2].future);
  EXPECT_TRUE(moons(ProtoDay::empty())[5].future);
}

TEST(HourglassView, SandAboveAndBegunHoursBelow) {
  const HourglassFill none = hourglassFill(ProtoDay::empty(), 0.5);
  // The sand above falls from 80 to 0 as hours begin, and each begun hour adds a layer below.
  EXPECT_DOUBLE_EQ(none.sandHeight, 80);
  EXPECT_TRUE(none.layers.empty());
  // The grain is 0.45 of the way down a 14-point fall that starts at -7, so it sits at -0.7.
  EXPECT_DOUBLE_EQ(none.grainOffset, 0.45 * 14 - 7);
  const HourglassFill full = hourglassFill(walkingAt({3}), 0);
  EXPECT_DOUBLE_EQ(full.sandHeight, 0);
  ASSERT_EQ(full.layers.size(), 24u);
  EXPECT_EQ(full.layers[0], dayart::kindColor(Kind::asleep).opacity(0.35));
  EXPECT_EQ(full.layers[3], dayart::kindColor(Kind::walking).opacity(0.85));
}

TEST(HelixView, StrandsAndBeadsTurnTogether) {
  const QSizeF size(480, 300);
  const auto strand = helixStrand(size, 0.7);
  EXPECT_EQ(strand.size(), 118u);
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    walked(h[4], 100);
    phoned(h[4]);
    phoned(h[5]);
  });
  // The phase is half the time, so t = 1.4 here matches the phase of 0.7 used for the strand.
  const auto marks = helixMarks(day, size, 1.4);
  EXPECT_TRUE(marks[4].walked && marks[4].phoneUsed);
  EXPECT_TRUE(!marks[5].walked && marks[5].phoneUsed);
  // Each bead lies on its strand: the strand's formula at a whole hour.
  const double theta = 0.55 * 4 + 0.7;
  expectNear(marks[4].movement, {480 * 4.5 / 24, 150 + 54 * std::sin(theta)});
  // The phone bead is half a turn away and mirrors the other about the middle line: sin(2.9) is
  // about 0.24, which puts them near 162.9 and 137.1.
  expectNear(marks[4].phone, {480 * 4.5 / 24, 150 + 54 * std::sin(theta + M_PI)});
  for (const HelixMarks &m : helixMarks(ProtoDay::empty(), size, 0)) EXPECT_FALSE(m.walked || m.phoneUsed);
}

TEST(BookshelfView, SpinesByKindFullnessAndJitter) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i < 20; ++i) h[size_t(i)].hasData = true;
    walked(h[10], 600);
    walked(h[14], 600);
  });
  const auto spines = bookSpines(day);
  ASSERT_EQ(spines.size(), 24u);
  EXPECT_DOUBLE_EQ(spines[0].height, 44);                         // asleep, jitter 0
  // Base height, jitter and fullness add up: 78 + 24.9 + 52, about 154.9. Sleeping and future
  // hours stay lower, at 44 and 20.
  EXPECT_DOUBLE_EQ(spines[14].height, 78 + 26 * 92.0 / 96 + 52);  // the largest jitter
  EXPECT_DOUBLE_EQ(spines[22].height, 20);
  for (const Spine &s : bookSpines(ProtoDay::empty())) EXPECT_DOUBLE_EQ(s.height, 20);
}

TEST(TideView, PointsForBegunHoursNeverOnTheBaseline) {
  const QSizeF size(480, 400);
  EXPECT_TRUE(tidePoints(ProtoDay::empty(), size).empty());
  const auto one = tidePoints(dayWith([](std::vector<ProtoHour> &h) { h[5].hasData = true; }), size);
  ASSERT_EQ(one.size(), 1u);
  // The baseline is at 0.78 of the height, 312. An hour with nothing in it is still lifted by 0.03
  // of the 220-point range, 6.6, and so lies at 305.4.
  expectNear(one[0], {480 * 5.5 / 24, 312 - 0.03 * 220});
}

}  // namespace proto_day_pictures_test
