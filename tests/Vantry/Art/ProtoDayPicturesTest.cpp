// The twenty proto-day pictures from the globe to the piano roll: what each
// draws for an hour, the edge cases of their geometry, and every page drawn
// for the example day and a sparse one.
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

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <functional>

namespace proto_day_pictures_test {
using namespace vantry;
using Kind = ProtoHour::Kind;

// A day of 24 hours without data, then `edit` for the hours that matter.
ProtoDay dayWith(const std::function<void(std::vector<ProtoHour> &)> &edit = {}) {
  ProtoDay day = ProtoDay::empty();
  if (edit) edit(day.hours);
  return day;
}

// Hours 0–14 begun: a walk at 9, the phone at 10, a recording at 13.
ProtoDay sparseDay() {
  return dayWith([](std::vector<ProtoHour> &h) {
    for (int i = 0; i <= 14; ++i) h[size_t(i)].hasData = true;
    h[9].steps = 300;
    h[10].remotePhoneUnlockedSeconds = 120;
    h[10].phoneDomains = 12;
    h[13].recordings = {QStringLiteral("Read")};
  });
}

DayViewContext contextFor(const ProtoDay &day) {
  // 15:30 on a fixed day, and a fixed moment of every motion.
  const platform::Date now = platform::Date::fromUnixSeconds(1715787000);
  return {day, BinaryDay(day), now, now, 700000000.25};
}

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
  FixedClock clock;
  for (const DayViewPage &page : dayViewPagesC()) {
    SCOPED_TRACE(page.title.toStdString());
    const QImage sample = renderPage(page, ProtoDay::sample(), 1), sparse = renderPage(page, sparseDay(), 1);
    EXPECT_NE(sample, sparse);
    QImage sheet(1720, 900, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, sample);
    painter.drawImage(860, 0, sparse);
    painter.end();
    ui::testing::writeArtifact(sheet, QStringLiteral("%1-%2").arg(page.position).arg(page.title));
  }
}

// Hour setters for the small days below.
void walked(ProtoHour &h, qint64 steps) {
  h.hasData = true;
  h.steps = steps;
}
void away(ProtoHour &h) {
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
  return dayWith([&](std::vector<ProtoHour> &h) {
    for (ProtoHour &x : h) x.hasData = true;
    for (int i : hours) walked(h[size_t(i)], steps);
  });
}

void expectNear(QPointF actual, QPointF expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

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
  expectNear(fireflies(walkingAt({0}), size, 0)[0].at, {480.0 / 48, 0.6425 * 960});
}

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
    EXPECT_GE(f.opacity, 0.3 - 1e-9);
    EXPECT_LE(f.opacity, 1 + 1e-9);
  }
}

TEST(FirefliesView, AnEarlierLitHourShiftsTheDriftNotThePlace) {
  const QSizeF size(480, 960);
  const double t = 1.7;
  const Firefly alone = fireflies(walkingAt({10}), size, t)[0];
  const Firefly second = fireflies(walkingAt({3, 10}), size, t)[1];
  EXPECT_EQ(second.hour, 10);
  EXPECT_NE(alone.at, second.at);
  const QPointF base(480 * 10.5 / 24, 960 * (0.18 + 0.6 * dayart::hourJitter(10, 733103) / 96));
  expectNear(alone.at - base, {13 * std::sin(0.34 * t), 10 * std::sin(0.5 * t)});
  expectNear(second.at - base, {13 * std::sin(2.1 + 0.34 * t), 10 * std::sin(1.7 + 0.5 * t)});
}

TEST(RadarView, BlipsSitByHourAndFullnessOnASquareScreen) {
  const ProtoDay day = dayWith([](std::vector<ProtoHour> &h) {
    away(h[0]);           // intensity 0
    walked(h[12], 600);   // intensity 1
    h[13].isAway = true;  // no data: no blip
  });
  const RadarScene scene = radarScene(day, {300, 300}, 0);
  EXPECT_EQ(scene.square, QRectF(26, 26, 248, 248));
  ASSERT_EQ(scene.blips.size(), 2u);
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
  EXPECT_DOUBLE_EQ(radarScene(ProtoDay::sample(), {300, 300}, 2).sweepDegrees, 140);
}

// The beam turned a quarter: clear for the half-turn behind its trailing edge,
// then brightening clockwise up to its leading edge.
TEST(RadarView, SweepBrightensClockwiseToItsLeadingEdge) {
  FixedClock clock;
  ui::testing::Harness h(RadarView{{}, ProtoDay::empty(), 90.0 / 70}, {400, 440});
  const QRectF area = h.find(QStringLiteral("day-radar")).frame();
  const double side = std::min(area.width(), area.height()) - 52;
  const QPointF c = area.center();
  const QImage image = h.render(1);
  const ui::Color::Rgba screen = colorFromHex(u"#04180C").components(), green = colorFromHex(u"#2FBF71").components();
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
    EXPECT_NEAR(px.redF(), screen.r + (green.r - screen.r) * row.alpha, 0.03);
    EXPECT_NEAR(px.greenF(), screen.g + (green.g - screen.g) * row.alpha, 0.03);
    EXPECT_NEAR(px.blueF(), screen.b + (green.b - screen.b) * row.alpha, 0.03);
  }
}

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
  const auto grooves = vinylGrooves(day, 500);  // groove spacing 9
  ASSERT_EQ(grooves.size(), 24u);
  EXPECT_DOUBLE_EQ(grooves[0].radius, 37);
  EXPECT_DOUBLE_EQ(grooves[23].radius, 244);  // six inside the rim
  EXPECT_DOUBLE_EQ(grooves[0].width, 4.5);
  EXPECT_EQ(grooves[0].color, ui::Color::white(1, 0.1));   // asleep
  EXPECT_EQ(grooves[8].color, dayart::kindColor(Kind::walking).opacity(0.85));
  EXPECT_EQ(grooves[23].color, ui::Color::white(1, 0.05));  // future
}

// A record too small for grooves draws only what has a size, inside its square.
TEST(VinylView, ATinyRecordDrawsNoGroovesAndStaysInItsSquare) {
  EXPECT_TRUE(vinylGrooves(ProtoDay::sample(), 68).empty());
  EXPECT_TRUE(vinylGrooves(ProtoDay::sample(), 20).empty());
  EXPECT_EQ(vinylGrooves(ProtoDay::sample(), 69).size(), 24u);
  // 58 wide: a record 30 across, narrower than its 46-point label.
  ui::testing::Harness h(VinylView{{}, ProtoDay::sample(), 3.5}, {58, 200});
  const QImage image = h.render(1);
  const QColor background = image.pixelColor(0, 0);
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height() / 2; ++y)  // above the caption
    if (image.pixelColor(29, y) != background) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(top, 0);
  const int middle = (top + bottom) / 2;
  EXPECT_NE(image.pixelColor(29, middle), background);
  EXPECT_EQ(image.pixelColor(10, middle), background);  // the label would reach x = 6
  EXPECT_EQ(image.pixelColor(48, middle), background);
  ui::testing::Harness empty(VinylView{{}, ProtoDay::sample(), 3.5}, {0, 0});
  empty.render(1);
}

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
  EXPECT_DOUBLE_EQ(candleOf(day, 1, 2).flameScale, 1 + 0.14 * std::sin(1.3 + 16));
}

// A day that holds fewer than 24 hours shows the missing ones as hours without
// data and never reads past its list.
TEST(CandlesView, AShortDayShowsItsMissingHoursWithoutData) {
  FixedClock clock;
  ProtoDay full = ProtoDay::sample();
  ProtoDay shortDay = full;
  shortDay.hours.resize(10);
  for (size_t i = 10; i < 24; ++i) full.hours[i] = ProtoHour{.hour = int(i)};
  const Candle missing = candleOf(shortDay, 17, 0);
  EXPECT_DOUBLE_EQ(missing.bodyHeight, 58);
  EXPECT_FALSE(missing.flameSize);
  EXPECT_EQ(candleOf(shortDay, 8, 0).flameSize, candleOf(ProtoDay::sample(), 8, 0).flameSize);
  ui::testing::Harness a(CandlesView{{}, shortDay, 1}), b(CandlesView{{}, full, 1});
  EXPECT_EQ(a.render(1), b.render(1));
  ProtoDay none;
  ui::testing::Harness c(CandlesView{{}, none, 1});
  EXPECT_FALSE(c.render(1).isNull());
}

TEST(PianoRollView, EachRunIsOneNoteAsLongAsItHeld) {
  const QSizeF size(480, 356);  // plot 400 wide, lanes from y 100
  const ProtoDay allDay = dayWith([](std::vector<ProtoHour> &h) {
    for (ProtoHour &x : h) walked(x, 100);
    phoned(h[5]);
    computed(h[22]);
    computed(h[23]);
    h[7].hasData = false;
    h[7].recordings = {QStringLiteral("Read")};  // the habit lane does not ask for data
  });
  const auto notes = pianoNotes(allDay, size);
  // Walk breaks at 7 (no data): two notes; a run reaching 23 ends at the plot's end.
  std::vector<std::pair<int, QRectF>> expected = {
      {0, QRectF(72 + 400.0 * 7 / 48 - (400.0 * 7 / 24 - 3) / 2, 105.5, 400.0 * 7 / 24 - 3, 19)},
      {0, QRectF(72 + 400.0 * 8 / 24 + 400.0 * 16 / 48 - (400.0 * 16 / 24 - 3) / 2, 105.5, 400.0 * 16 / 24 - 3, 19)},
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
  EXPECT_NEAR(notes[3].rect.right(), 72 + 400 - 1.5, 1e-9);
  // A lane held all day is one note across the plot.
  const auto whole = pianoNotes(walkingAt({}, 0), size);
  EXPECT_TRUE(whole.empty());
  const auto walkedAllDay = pianoNotes(dayWith([](std::vector<ProtoHour> &h) {
                                         for (ProtoHour &x : h) walked(x, 100);
                                       }),
                                       size);
  ASSERT_EQ(walkedAllDay.size(), 1u);
  EXPECT_DOUBLE_EQ(walkedAllDay[0].rect.width(), 397);
  EXPECT_DOUBLE_EQ(walkedAllDay[0].rect.center().x(), 272);
  // On a narrow roll a one-hour note keeps 8 points, centred in its hour.
  const auto narrow = pianoNotes(walkingAt({5}), {200, 356});
  ASSERT_EQ(narrow.size(), 1u);
  EXPECT_DOUBLE_EQ(narrow[0].rect.width(), 8);
  EXPECT_DOUBLE_EQ(narrow[0].rect.center().x(), 72 + 120 * 5.5 / 24);
}

}  // namespace proto_day_pictures_test
