// The yes/no day pictures and the gallery's own dials and glasses: their
// geometry from the day, the mended edges (short days, tiny rings), and each
// page drawn for the example day and a sparse one.
#include "Art/DayViews/DayArtKit.h"
#include "Art/DayViews/DayGlassDriftingViews.h"
#include "Art/DayViews/DayViewPages.h"
#include "Art/DayViews/DominoesRingViews.h"
#include "Art/DayViews/HypnogramRibbonViews.h"
#include "Art/DayViews/RaysGlassShelfViews.h"
#include "Art/DayViews/SundialOrbitsViews.h"
#include "Art/DayViews/TrailSunpathViews.h"
#include "Art/DayViews/WindowsZenStonesBeadsViews.h"

#include "support/ReferenceImages.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainterPath>
#include <QPainter>

using namespace vantry;

namespace {

// A morning: data until 14:00; walking at 9, the computer at 10, a recording
// at 12, a few steps at 13 and the phone at 14; nothing after.
ProtoDay sparseDay() {
  ProtoDay d = ProtoDay::empty();
  for (int h = 0; h <= 14; ++h) d.hours[h].hasData = true;
  d.hours[9].steps = 400;
  d.hours[10].unlockedSeconds = 120;
  d.hours[12].recordings = {QStringLiteral("Stretch")};
  d.hours[13].steps = 5;
  d.hours[14].remotePhoneUnlockedSeconds = 300;
  d.hours[14].phoneDomains = 12;
  return d;
}

DayViewContext contextOf(const ProtoDay &day) {
  return {day, BinaryDay(day), platform::Date::fromUnixSeconds(1715765400), platform::Date::fromUnixSeconds(1715765400), 1000.0};
}

// The page as the gallery frames it: the room under the header, 24 points in
// from the sides and 28 from the bottom, on the gallery's paper.
ui::View framedPage(const DayViewPage &page, const DayViewContext &c) {
  return ui::ZStack({
      ui::View(colorFromHex(u"C9C6BC")),
      page.make(c).padding(ui::EdgeInsets(150, 24, 28, 24)),
  });
}

const DayViewPage &pageAt(const std::vector<DayViewPage> &pages, int position) {
  for (const DayViewPage &p : pages)
    if (p.position == position) return p;
  throw std::out_of_range("no page");
}

// Awake (and elapsed) in the listed hours, elapsed before `elapsedUntil`.
BinaryDay yesNoDay(std::initializer_list<int> awake, int elapsedUntil = 24) {
  ProtoDay d = ProtoDay::empty();
  for (int h = 0; h < elapsedUntil; ++h) d.hours[h].hasData = true;
  for (int h : awake) d.hours[h].hasData = true, d.hours[h].steps = 100;
  return BinaryDay(d);
}

BinaryDay awakeFromTo(int first, int last) {
  ProtoDay d = ProtoDay::empty();
  for (int h = 0; h < 24; ++h) d.hours[h].hasData = true;
  for (int h = first; h <= last; ++h) d.hours[h].steps = 100;
  return BinaryDay(d);
}

std::vector<QPointF> pathPoints(const ui::Path &path) {
  std::vector<QPointF> out;
  const QPainterPath &q = path.qt();
  for (int i = 0; i < q.elementCount(); ++i) out.emplace_back(q.elementAt(i).x, q.elementAt(i).y);
  return out;
}

void expectNear(QPointF actual, QPointF expected, const std::string &what) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
  EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

}  // namespace

TEST(DayPicturesB, EveryPageDrawsTheDayItIsGiven) {
  FixedClock clock;
  const std::vector<DayViewPage> pages = dayViewPagesB();
  ASSERT_EQ(pages.size(), 19u);
  for (const DayViewPage &page : pages) {
    ui::testing::Harness example(framedPage(page, contextOf(ProtoDay::sample())), {860, 900});
    ui::testing::Harness sparse(framedPage(page, contextOf(sparseDay())), {860, 900});
    const QImage a = example.render(1), b = sparse.render(1);
    EXPECT_NE(a, b) << page.title.toStdString();
    // Both side by side, to look at.
    QImage pair(a.width() + b.width(), a.height(), QImage::Format_ARGB32);
    QPainter painter(&pair);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width(), 0, b);
    painter.end();
    ui::testing::writeArtifact(pair, QString::number(page.position));
  }
}

TEST(DayPicturesB, EmptyDaysDrawTheirFrames) {
  // No hours at all: every page still draws; the axes, labels and rows that
  // do not depend on the hours stay.
  FixedClock clock;
  const DayViewContext empty{ProtoDay{}, BinaryDay{}, platform::Date::fromUnixSeconds(1715765400),
                             platform::Date::fromUnixSeconds(1715765400), 1000.0};
  for (const DayViewPage &page : dayViewPagesB()) {
    ui::testing::Harness h(framedPage(page, empty), {860, 900});
    EXPECT_FALSE(h.render(1).isNull()) << page.title.toStdString();
  }
  ui::testing::Harness card(framedPage(pageAt(dayViewPagesB(), 12), empty), {860, 900});
  for (const char *text : {"Awake", "Walked", "Device", "12a", "6a", "12p", "6p"})
    EXPECT_TRUE(card.findText(QString::fromUtf8(text))) << text;
  EXPECT_FALSE(card.findText(QStringLiteral("12a")).frame().isEmpty());
  ui::testing::Harness hypnogram(framedPage(pageAt(dayViewPagesB(), 9), empty), {860, 900});
  EXPECT_TRUE(hypnogram.findText(QStringLiteral("awake")));
  EXPECT_TRUE(hypnogram.findText(QStringLiteral("asleep")));
}

TEST(DayPicturesB, HypnogramLineStepsWithTheElapsedHours) {
  // Awake 7 to 22 in a 240 × 100 chart: low from 0, up at 70, down at 230.
  const std::vector<QPointF> line = pathPoints(BHypnogramView::line(awakeFromTo(7, 22), 240, 100));
  ASSERT_FALSE(line.empty());
  expectNear(line.front(), {0, 62}, "start");
  expectNear(line.back(), {240, 62}, "end");
  auto stepAt = [&](QPointF from, QPointF to) {
    for (size_t i = 0; i + 1 < line.size(); ++i)
      if (line[i] == from && line[i + 1] == to) return true;
    return false;
  };
  EXPECT_TRUE(stepAt({70, 62}, {70, 30}));
  EXPECT_TRUE(stepAt({230, 30}, {230, 62}));

  // Nothing elapsed: no line. A gap of unelapsed hours is crossed straight
  // from the end of one segment to the start of the next.
  EXPECT_TRUE(BHypnogramView::line(yesNoDay({}, 0), 240, 100).isEmpty());
  BinaryDay gap = awakeFromTo(7, 22);
  gap.hours[10].elapsed = gap.hours[11].elapsed = false;
  const std::vector<QPointF> crossed = pathPoints(BHypnogramView::line(gap, 240, 100));
  const auto at = std::find(crossed.begin(), crossed.end(), QPointF(100, 30));
  ASSERT_NE(at, crossed.end());
  EXPECT_EQ(*(at + 1), QPointF(120, 30));
}

TEST(DayPicturesB, WakeAndSleepTextsFollowTheDay) {
  struct Case {
    BinaryDay day;
    std::vector<QString> shown, absent;
  };
  const std::vector<Case> cases{
      {awakeFromTo(7, 22), {"up 7a", "down 11p"}, {}},
      // Awake until midnight: the moon stands at the top but says nothing.
      {awakeFromTo(22, 23), {"up 10p"}, {"down 12a"}},
      {yesNoDay({}), {}, {"up 12a"}},
  };
  for (const Case &c : cases) {
    ui::testing::Harness ring(BRingView{{}, c.day}, {400, 400});
    ui::testing::Harness ribbon(BRibbonView{{}, c.day}, {600, 300});
    for (const QString &t : c.shown) {
      EXPECT_TRUE(ring.findText(t)) << t.toStdString();
      EXPECT_TRUE(ribbon.findText(t)) << t.toStdString();
    }
    for (const QString &t : c.absent) {
      EXPECT_FALSE(ring.findText(t)) << t.toStdString();
      EXPECT_FALSE(ribbon.findText(t)) << t.toStdString();
    }
  }
  // With no awake hour the down text has nothing to stand beside: the ring's
  // centre holds nothing at all.
  ui::testing::Harness bare(BRingView{{}, yesNoDay({})}, {400, 400});
  EXPECT_FALSE(bare.findText(QStringLiteral("down 12a")));
}

TEST(DayPicturesB, RingTooSmallForItsRadiusStillDraws) {
  // Half the shorter side minus 30 is 0 or less: no track and no bands, the
  // marks and texts around the centre stay.
  for (double side : {60.0, 40.0, 10.0}) {
    ui::testing::Harness h(BRingView{{}, awakeFromTo(7, 22)}, {side, side});
    const QImage image = h.render(2);
    EXPECT_FALSE(image.isNull()) << side;
    EXPECT_TRUE(h.findText(QStringLiteral("up 7a"))) << side;
  }
  // What the picture itself shows (the legend's swatches under it left out):
  // the pixels of a colour, its own or within a few steps of it.
  BinaryDay day = awakeFromTo(7, 22);
  day.hours[5].walked = true;   // by the ring's right side
  day.hours[17].device = true;  // by its left side
  const auto pixelsOf = [&day](double side, const ui::Color &color) {
    ui::testing::Harness h(BRingView{{}, day}, {side, side});
    h.update();
    const QImage image = h.render(2);
    const QRect picture = QRectF(h.find(QStringLiteral("day-picture")).frame().topLeft() * 2,
                                 h.find(QStringLiteral("day-picture")).frame().size() * 2)
                              .toRect()
                              .intersected(image.rect());
    const QColor want = QColor::fromRgbF(color.components().r, color.components().g, color.components().b);
    int n = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
      for (int x = picture.left(); x <= picture.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        n += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 12;
      }
    return n;
  };
  EXPECT_GT(pixelsOf(300, awakeGreen()), 200) << "a ring that fits has its awake band";
  for (double side : {80.0, 60.0}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(pixelsOf(side, awakeGreen()), 0) << "no band without a radius";
    EXPECT_GT(pixelsOf(side, walkedOrange()), 4) << "the walked mark stays";
    EXPECT_GT(pixelsOf(side, deviceBlue()), 4) << "the device mark stays";
  }
}

TEST(DayPicturesB, WindowsReadHoursByPositionAndStopAtTheEnd) {
  const ui::Color faint = ui::Color::white().opacity(0.05);
  BinaryDay shortDay = awakeFromTo(2, 5);
  shortDay.hours.resize(8);  // a day of eight records
  shortDay.hours[3].device = true;
  EXPECT_EQ(BWindowsView::windowFill(shortDay, 0, 0), colorFromHex(u"#1A1D26"));
  EXPECT_EQ(BWindowsView::windowFill(shortDay, 2, 0), colorFromHex(u"#F3D08A").opacity(0.9));
  for (int missing : {8, 15, 23, -1}) EXPECT_EQ(BWindowsView::windowFill(shortDay, missing, 0), faint) << missing;
  BinaryDay unelapsed = shortDay;
  unelapsed.hours[4].elapsed = false;
  EXPECT_EQ(BWindowsView::windowFill(unelapsed, 4, 0), faint);

  // A screen hour pulses between 0.35 and 0.75, out of step with its neighbours.
  double low = 1, high = 0;
  for (double t = 0; t < 1; t += 0.01) {
    const double a = BWindowsView::windowFill(shortDay, 3, t).components().a;
    low = std::min(low, a), high = std::max(high, a);
  }
  EXPECT_NEAR(low, 0.35, 0.01);
  EXPECT_NEAR(high, 0.75, 0.01);

  // The whole building draws for the short day without reading past it.
  ui::testing::Harness h(BWindowsView{{}, shortDay, 0.0}, {600, 400});
  EXPECT_FALSE(h.render(1).isNull());
}

TEST(DayPicturesB, PositionsOnTrailSunpathAndThread) {
  // The trail starts 14 in and ends 14 from the right edge.
  EXPECT_DOUBLE_EQ(BTrailView::trailPoint(0, 0, 400, 200).x(), 14);
  EXPECT_DOUBLE_EQ(BTrailView::trailPoint(24, 0, 400, 200).x(), 386);
  // One sun stands at the top of the path; the first of several low at the left.
  expectNear(BSunpathView::sunPoint(0, 1, 400, 200), {200, 0.58 * 200 - 0.4 * 200}, "single sun");
  EXPECT_LT(BSunpathView::sunPoint(0, 6, 400, 200).x(), 200 - 0.3 * 400);
  EXPECT_GT(BSunpathView::sunPoint(5, 6, 400, 200).x(), 200 + 0.3 * 400);
  // The thread sags to half the height halfway; beads hang symmetrically.
  const QPointF left = BBeadsView::beadPoint(0, 480, 200), right = BBeadsView::beadPoint(23, 480, 200);
  EXPECT_NEAR(left.x() + right.x(), 480, 1e-9);
  EXPECT_NEAR(left.y(), right.y(), 1e-9);
  EXPECT_LT(BBeadsView::beadPoint(11, 480, 200).y(), 0.5 * 200 + 1e-9);
  EXPECT_GT(BBeadsView::beadPoint(11, 480, 200).y(), left.y());
}

TEST(DayDials, ArcsAndRaysByKind) {
  // 0 no data, 1 asleep (data, before the first active hour), 9 active with
  // full intensity, 10 quiet inside the span with intensity 0, 12 active.
  ProtoDay d = ProtoDay::empty();
  for (int h = 1; h <= 12; ++h) d.hours[h].hasData = true;
  d.hours[9].steps = 900;
  d.hours[12].steps = 30;
  struct Row {
    int hour;
    double sundialOuter, sundialOpacity;
    std::optional<double> rayOuter;
  };
  for (const Row &r : std::vector<Row>{{0, 0.36, 0.5, std::nullopt},
                                       {1, 0.40, 1, 0.16},
                                       {9, 0.92, 1, 0.88},
                                       {10, 0.4416, 1, 0.2596}}) {
    const SundialView::Arc arc = SundialView::arcOf(d, r.hour);
    EXPECT_NEAR(arc.outer, r.sundialOuter, 1e-9) << r.hour;
    EXPECT_DOUBLE_EQ(arc.inner, 0.33);
    EXPECT_DOUBLE_EQ(arc.opacity, r.sundialOpacity) << r.hour;
    const auto ray = RaysView::rayOf(d, r.hour);
    ASSERT_EQ(ray.has_value(), r.rayOuter.has_value()) << r.hour;
    if (ray) EXPECT_NEAR(ray->outer, *r.rayOuter, 1e-9) << r.hour;
  }
  EXPECT_DOUBLE_EQ(RaysView::rayOf(d, 1)->opacity, 0.5);

  // A day with data and no active hour: stubs only, and no markers.
  ProtoDay idle = ProtoDay::empty();
  for (int h = 0; h < 6; ++h) idle.hours[h].hasData = true;
  EXPECT_NEAR(RaysView::rayOf(idle, 3)->outer, 0.16, 1e-9);
  EXPECT_FALSE(RaysView::rayOf(idle, 8));
  ui::testing::Harness rays(RaysView{{}, idle}, {500, 500});
  EXPECT_EQ(rays.findAll([](const ui::testing::Element &e) { return e.label() == "sunrise.fill" || e.label() == "moon.fill"; }).size(), 0u);
}

TEST(DayDials, CountsTicksRingsAndHand) {
  ui::testing::Harness sundial(SundialView{{}, ProtoDay::sample()}, {500, 560});
  EXPECT_TRUE(sundial.findText(QStringLiteral("13")));
  EXPECT_TRUE(sundial.findText(QStringLiteral("hours awake")));
  // The four labels 12 points outside the dial: top, right, bottom, left.
  const QPointF top = sundial.findText(QStringLiteral("12a")).center(), right = sundial.findText(QStringLiteral("6a")).center(),
                bottom = sundial.findText(QStringLiteral("12p")).center(), left = sundial.findText(QStringLiteral("6p")).center();
  EXPECT_NEAR(top.x(), bottom.x(), 0.5);
  EXPECT_NEAR(left.y(), right.y(), 0.5);
  EXPECT_LT(top.y(), left.y());
  EXPECT_GT(right.x(), top.x());

  // Orbits: an hour lights a ring only with data; several rings at once.
  ProtoHour h{.hour = 8, .hasData = true, .steps = 21, .remotePhoneUnlockedSeconds = 60};
  const std::vector<OrbitsView::Ring> rings = OrbitsView::rings();
  ASSERT_EQ(rings.size(), 3u);
  EXPECT_TRUE(rings[0].test(h));
  EXPECT_TRUE(rings[1].test(h));
  EXPECT_FALSE(rings[2].test(h));
  h.computerUnlockedSeconds = 60;
  EXPECT_TRUE(rings[2].test(h));
  h.hasData = false;
  for (const OrbitsView::Ring &r : rings) EXPECT_FALSE(r.test(h)) << r.name.toStdString();
  h = ProtoHour{.hour = 8, .hasData = true, .steps = 20, .remotePhoneUnlockedSeconds = 59};
  EXPECT_FALSE(rings[0].test(h));
  EXPECT_FALSE(rings[1].test(h));

  // The hand (tests run in UTC): midnight straight up, 6:00 right, noon down.
  const platform::Date midnight = platform::Date::fromUnixSeconds(1715731200);  // 2024-05-15 00:00 UTC
  EXPECT_NEAR(OrbitsView::handAngle(midnight).degrees(), -90, 1e-9);
  EXPECT_NEAR(OrbitsView::handAngle(midnight.addingTimeInterval(6 * 3600)).degrees(), 0, 1e-9);
  EXPECT_NEAR(OrbitsView::handAngle(midnight.addingTimeInterval(12 * 3600)).degrees(), 90, 1e-9);
  ui::testing::Harness orbits(OrbitsView{{}, ProtoDay::empty(), 0.0}, {500, 560});
  EXPECT_TRUE(orbits.findText(QStringLiteral("0")));
  EXPECT_TRUE(orbits.findText(QStringLiteral("steps today")));
}

TEST(DayGlasses, BubblesWavesAndLevels) {
  struct Count {
    double level;
    size_t bubbles;
  };
  for (const Count &c : std::vector<Count>{{0, 2}, {0.3, 2}, {0.45, 3}, {0.9, 7}, {1, 7}, {std::nan(""), 2}})
    EXPECT_EQ(LiquidGlass::bubbles(c.level).size(), c.bubbles) << c.level;
  const LiquidGlass::Bubble b = LiquidGlass::bubbles(1)[5];
  EXPECT_NEAR(b.x, 0.8, 1e-9);
  EXPECT_NEAR(b.depth, 0.4333333, 1e-6);
  EXPECT_DOUBLE_EQ(b.size, 10);
  EXPECT_NEAR(b.speed, 1.35, 1e-9);
  EXPECT_NEAR(b.phase, 8.5, 1e-9);

  // At 0.02 or below the surface lies flat; just above it waves 3 points.
  auto surfaceSpan = [](double level) {
    double low = 1e9, high = -1e9;
    for (const QPointF &p : pathPoints(LiquidWave{level, 0.7}.path(120, 60)))
      if (p.y() < 60) low = std::min(low, p.y()), high = std::max(high, p.y());
    return std::pair{low, high};
  };
  EXPECT_DOUBLE_EQ(surfaceSpan(0.02).first, surfaceSpan(0.02).second);
  EXPECT_GT(surfaceSpan(0.03).second - surfaceSpan(0.03).first, 4);
  EXPECT_LE(surfaceSpan(0.03).second - surfaceSpan(0.03).first, 6 + 1e-9);
  const std::vector<QPointF> empty = pathPoints(LiquidWave{0, 0}.path(120, 60));
  for (const QPointF &p : empty) EXPECT_DOUBLE_EQ(p.y(), 60);

  // Any hour with data shows at least 6 %; one without is empty and grey.
  ProtoDay d = ProtoDay::empty();
  d.hours[3].hasData = true;
  EXPECT_DOUBLE_EQ(GlassShelfView::glassOf(d, 3).first, 0.06);
  EXPECT_DOUBLE_EQ(GlassShelfView::glassOf(d, 4).first, 0);
  EXPECT_EQ(GlassShelfView::glassOf(d, 4).second, colorFromHex(u"#E5E5EA"));
}

TEST(DayGlasses, ShelfRowsFollowTheColumnCount) {
  for (int cols : {4, 5}) {
    ui::testing::Harness h(GlassShelfView{{}, ProtoDay::sample(), cols, 0.0}, {800, 700});
    const QPointF first = h.findText(dayart::hourLabel(0)).center();
    const QPointF secondRow = h.findText(dayart::hourLabel(cols)).center();
    EXPECT_NEAR(secondRow.x(), first.x(), 0.5) << cols;
    EXPECT_GT(secondRow.y(), first.y() + 60) << cols;
    // Six rows of four; four rows of five and a last row of four (20–23).
    const QPointF last = h.findText(dayart::hourLabel(23)).center();
    const int rows = (24 + cols - 1) / cols;
    EXPECT_NEAR(last.y() - first.y(), (rows - 1) * (secondRow.y() - first.y()), 1) << cols;
    // A short last row shares the whole width among fewer, wider glasses.
    const double lastRowStart = h.findText(dayart::hourLabel(20)).center().x();
    if (cols == 4) EXPECT_NEAR(lastRowStart, first.x(), 0.5);
    else EXPECT_GT(lastRowStart, first.x() + 5);
  }
}

TEST(DayGlasses, DayGlassFiguresAndDriftingBubbles) {
  using dayart::ampmHourLabel;
  const std::vector<std::pair<int, QString>> labels{{0, "12a"}, {7, "7am"}, {12, "12p"}, {13, "1pm"}, {23, "11pm"}, {24, "12a"}};
  for (const auto &[n, text] : labels) EXPECT_EQ(ampmHourLabel(n), text) << n;

  // Steps count every hour, phone and computer hours only those with data.
  ProtoDay d = ProtoDay::empty();
  d.hours[0] = {.hour = 0, .hasData = true, .steps = 30, .remotePhoneUnlockedSeconds = 60};
  d.hours[23] = {.hour = 23, .hasData = true, .unlockedSeconds = 90};
  d.hours[5].steps = 400;                       // no data
  d.hours[6].remotePhoneUnlockedSeconds = 600;  // no data
  using Stats = std::vector<std::pair<QString, QString>>;
  EXPECT_EQ(DayGlassView::stats(d), (Stats{{"Woke", "12a"}, {"Steps", "430"}, {"Phone hours", "1"}, {"Computer hours", "1"},
                                           {"Wound down", "12a"}}));
  const Stats idle = DayGlassView::stats(ProtoDay::empty());
  EXPECT_EQ(idle.front().second, QStringLiteral("—"));
  EXPECT_EQ(idle.back().second, QStringLiteral("—"));

  // The drifting hours are the hours counted awake; none without an active hour.
  EXPECT_EQ(int(DriftingView::awakeHours(ProtoDay::sample()).size()), ProtoDay::sample().activeHours());
  EXPECT_TRUE(DriftingView::awakeHours(ProtoDay::empty()).empty());

  // The fixed jitter, seen in 24 bubbles over 8 rows of a 0 × 1000 area.
  const std::vector<std::tuple<int, int, int>> jitter{{0, -20, -15}, {1, 17, 8}, {2, 14, 1}, {3, 11, -6},
                                                      {4, 8, -13},   {5, 5, 10}, {12, -16, -9}, {23, -9, 4}};
  for (const auto &[i, jx, jy] : jitter) {
    const QPointF p = DriftingView::scatterPosition(i, 24, 0, 1000);
    EXPECT_DOUBLE_EQ(p.x(), jx) << i;
    EXPECT_DOUBLE_EQ(p.y(), 125 * (i / 3 + 0.6) + jy) << i;
  }
  // One to three bubbles share one row at 60 % of the height; none comes
  // nearer than 40 points to the top or bottom.
  EXPECT_DOUBLE_EQ(DriftingView::scatterPosition(1, 3, 300, 500).y(), 0.6 * 500 + 8);
  for (int n : {1, 7, 24})
    for (int i = 0; i < n; ++i)
      for (double h : {80.0, 150.0, 900.0}) {
        const double y = DriftingView::scatterPosition(i, n, 300, h).y();
        EXPECT_GE(y, 40) << n << " " << i << " " << h;
        EXPECT_LE(y, h - 40) << n << " " << i << " " << h;
      }
}

TEST(DayPicturesB, ReferencePages) {
  FixedClock clock;
  const std::vector<DayViewPage> pages = dayViewPagesB();
  const std::vector<std::pair<int, QString>> references{
      {12, "day-view-punch-card"}, {17, "day-view-ring"}, {40, "day-view-sundial"}, {43, "day-view-shelf"}};
  for (const auto &[position, name] : references) {
    ui::testing::Harness h(framedPage(pageAt(pages, position), contextOf(ProtoDay::sample())), {860, 900});
    EXPECT_TRUE(matchesReference(h, name, {.scale = 2})) << name.toStdString();
  }
}
