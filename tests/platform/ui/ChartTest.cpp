// Charts: scales, axis values, bar stacking, curves, the pointer selection and a rendering.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ChartLayout.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <cmath>

using namespace ui;  // NOLINT: test file

namespace {

using ChartValue = PlottableValue;

// Midnight 2026-03-02 UTC (the tests run in UTC).
const platform::Date kChartDay = platform::Date::fromUnixSeconds(1772409600);

// Runs the layout directly with a default environment, without a host or a window. The 300 x 160
// default is what the edge checks in the axis test are measured against.
chart::Geometry chartLayoutOf(const Chart &c, QSizeF size = {300, 160}) {
  return chart::layout(c.spec(), size, EnvironmentValues());
}

QStringList axisLabels(const std::vector<chart::AxisValue> &values) {
  QStringList out;
  for (auto &v : values) out << v.label;
  return out;
}

// Values are multiples of a round step that lie inside the range, so neither end has to be among
// them. For 0 to 9500 the step is 2500 and the last value is 7500, as 10000 would be outside; for
// -3 to 3 the step is 2, which gives -2, 0 and 2.
TEST(Chart, NiceValuesCoverTheRangeInRoundSteps) {
  struct Case {
    double lo, hi;
    int count;
    std::vector<double> want;
  } cases[] = {
      {0, 10, 5, {0, 2, 4, 6, 8, 10}},
      {0, 2.2, 5, {0, 0.5, 1, 1.5, 2}},
      {0, 9500, 4, {0, 2500, 5000, 7500}},
      {-3, 3, 3, {-2, 0, 2}},
      {5, 5, 5, {5}},  // an empty range keeps its one value
  };
  for (auto &c : cases) EXPECT_EQ(chart::niceValues(c.lo, c.hi, c.count), c.want) << c.lo << "..." << c.hi;
}

// The data's extent decides a domain that was not set. The bars reach 7, which rounds up to 8, and
// start at zero although the lowest value is 3. The line runs from -12 to 5, which widens to -15
// to 5. The second hour bar starts two hours into the day and lasts one, so x ends at 3 * 3600
// seconds.
TEST(Chart, DomainsComeFromTheDataUnlessGiven) {
  struct Case {
    const char *name;
    Chart chart;
    double xLo, xHi, yLo, yHi;
  } cases[] = {
      // Bars and areas stand on zero; the top is rounded up to an axis value.
      {"bars", Chart({BarMark(ChartValue::value("x", 1), ChartValue::value("y", 7)), BarMark(ChartValue::value("x", 3), ChartValue::value("y", 3))}), 1, 3, 0,
       8},
      {"negative line", Chart({LineMark(ChartValue::value("x", 0), ChartValue::value("y", -12)), LineMark(ChartValue::value("x", 4), ChartValue::value("y", 5))}),
       0, 4, -15, 5},
      {"explicit", Chart({LineMark(ChartValue::value("x", 2), ChartValue::value("y", 50))}).chartXScale(0, 10).chartYScale(0, 110), 0, 10, 0, 110},
      // An hour bar spans its hour, so the domain ends where the last hour does.
      {"hour bars", Chart({BarMark(ChartValue::value("Hour", kChartDay, 3600), ChartValue::value("Steps", 40)),
                           BarMark(ChartValue::value("Hour", kChartDay.addingTimeInterval(7200), 3600), ChartValue::value("Steps", 90))}),
       kChartDay.timeIntervalSinceReferenceDate(), kChartDay.timeIntervalSinceReferenceDate() + 3 * 3600, 0, 100},
  };
  for (auto &c : cases) {
    const auto g = chartLayoutOf(c.chart);
    EXPECT_DOUBLE_EQ(g.x.lower, c.xLo) << c.name;
    EXPECT_DOUBLE_EQ(g.x.upper, c.xHi) << c.name;
    EXPECT_DOUBLE_EQ(g.y.lower, c.yLo) << c.name;
    EXPECT_DOUBLE_EQ(g.y.upper, c.yHi) << c.name;
  }
}

TEST(Chart, AxesLabelTheirValuesAndTakeRoomFromThePlot) {
  // Both scales are set by hand, so the labels below follow from the domains and not from the
  // single data point.
  const Chart day = Chart({LineMark(ChartValue::value("Time", kChartDay), ChartValue::value("L", 0.4))})
                        .chartXScale(kChartDay, kChartDay.addingTimeInterval(86400))
                        .chartYScale(0, 2000);
  auto g = chartLayoutOf(day);
  EXPECT_EQ(axisLabels(g.xValues), QStringList({"12 AM", "6 AM", "12 PM", "6 PM"}));  // none at the far edge
  EXPECT_EQ(axisLabels(g.yValues), QStringList({"0", "500", "1,000", "1,500", "2,000"}));
  // The y labels stand at the trailing side; the x labels below.
  EXPECT_LT(g.plot.right(), 300 - 20);
  // The bounds are loose on purpose: they prove that labels take some room at the right and below
  // without fixing the text's measured size.
  EXPECT_LT(g.plot.bottom(), 160 - 8);
  // The domain starts at 0, so the first y value lies on the plot's bottom edge.
  EXPECT_DOUBLE_EQ(g.yValues.front().position, g.plot.bottom());
  // Index 2 is 12 PM, half of the 86400 second domain, so it lies at the plot's centre.
  EXPECT_DOUBLE_EQ(g.xValues[2].position, g.plot.center().x());

  // A date axis counts in seconds, so the stride is 10800. The day holds 86400 / 10800 = 8 such
  // steps, and the value on the far edge is again left out, which leaves 8 marks.
  AxisMarks every3h;
  every3h.stride = 3 * 3600;
  every3h.format = [](double) { return QStringLiteral("|"); };
  // day is const, so these modifiers work on a copy and the chart keeps its own axes.
  g = chartLayoutOf(day.chartXAxis(every3h).chartYAxis(AxisMarks::hiddenAxis()));
  EXPECT_EQ(g.xValues.size(), 8u);
  EXPECT_TRUE(g.yValues.empty());
  EXPECT_DOUBLE_EQ(g.plot.right(), 300);  // a hidden axis gives its room back

  const Chart cats = Chart({BarMark(ChartValue::value("Day", QStringLiteral("Mon")), ChartValue::value("n", 1)),
                            BarMark(ChartValue::value("Day", QStringLiteral("Tue")), ChartValue::value("n", 2))});
  g = chartLayoutOf(cats);
  EXPECT_EQ(axisLabels(g.xValues), QStringList({"Mon", "Tue"}));
  // Categories share the width equally and are marked at the middle of their band. With two of
  // them the first band is half the plot, so its middle is at a quarter.
  EXPECT_DOUBLE_EQ(g.xValues[0].position, g.plot.left() + g.plot.width() / 4);
}

TEST(Chart, BarsStackBySeriesUnlessUnstacked) {
  auto bar = [](double x, double y, const char *series) {
    return BarMark(ChartValue::value("x", x), ChartValue::value("y", y)).foregroundStyleBy(QString::fromLatin1(series));
  };
  // The order matters below: rects come back in mark order, so 0 and 1 are the two bars at x = 1,
  // and 2 and 3 those at x = 2.
  const Chart stacked = Chart({bar(1, 3, "walk"), bar(1, 2, "run"), bar(2, 4, "walk"), bar(2, -1, "run")});
  auto g = chartLayoutOf(stacked);
  auto rects = chart::barRects(stacked.spec(), g);
  EXPECT_DOUBLE_EQ(g.y.upper, 6);  // 3 + 2, rounded up to an axis value
  // Screen y grows downwards, so a bar's bottom() is its lower value and top() its higher one.
  EXPECT_DOUBLE_EQ(rects[0].bottom(), g.y.position(0));
  EXPECT_DOUBLE_EQ(rects[1].bottom(), rects[0].top());   // run sits on walk
  // The run bar covers the values from 3 to 3 + 2 = 5.
  EXPECT_DOUBLE_EQ(rects[1].top(), g.y.position(5));
  EXPECT_DOUBLE_EQ(rects[3].top(), g.y.position(0));     // a negative value hangs below zero
  EXPECT_DOUBLE_EQ(rects[3].bottom(), g.y.position(-1));
  ASSERT_EQ(g.legend.size(), 2u);
  // The legend lists the series in the order they first appear in the marks, and walk comes first.
  EXPECT_EQ(g.legend[0].name, "walk");
  // No style was set on these marks, so the difference must come from their series names.
  EXPECT_FALSE(chart::markStyle(stacked.spec(), g, stacked.spec().marks[0]) ==
               chart::markStyle(stacked.spec(), g, stacked.spec().marks[1]));

  // Both bars stand on zero, so the domain has to reach the taller one, 3, and not the sum of 5.
  const Chart overlaid = Chart({bar(1, 3, "a").stacking(MarkStacking::unstacked), bar(1, 2, "b").stacking(MarkStacking::unstacked)});
  g = chartLayoutOf(overlaid);
  rects = chart::barRects(overlaid.spec(), g);
  EXPECT_DOUBLE_EQ(rects[0].bottom(), rects[1].bottom());
  EXPECT_DOUBLE_EQ(g.y.upper, 3);

  // An hour bar covers its hour less a hairline gap on each side.
  const Chart hours = Chart({BarMark(ChartValue::value("Hour", kChartDay.addingTimeInterval(3600), 3600), ChartValue::value("Steps", 10))})
                          .chartXScale(kChartDay, kChartDay.addingTimeInterval(86400));
  g = chartLayoutOf(hours);
  rects = chart::barRects(hours.spec(), g);
  // The x scale covers 24 hours. The bar for the second hour starts one hour in, moved by a point,
  // and loses a point on both sides: left + hour + 1, and hour - 2 wide.
  const double hour = g.plot.width() / 24;
  EXPECT_NEAR(rects[0].left(), g.plot.left() + hour + 1, 1e-9);
  EXPECT_NEAR(rects[0].width(), hour - 2, 1e-9);
}

TEST(Chart, CurvesPassThroughEveryPointAndMonotoneNeverOvershoots) {
  // The flat runs at 100 and at 0 are what tell the methods apart. A uniform Catmull-Rom curve has
  // the slope (0 - 100) / 2 = -50 per segment at (10, 100), so it must rise above 100 before that
  // point to arrive there falling, by about 7 at its highest.
  const std::vector<QPointF> pts = {{0, 100}, {10, 100}, {20, 0}, {30, 0}, {40, 50}};
  struct Case {
    InterpolationMethod method;
    bool staysInRange;
  } cases[] = {{InterpolationMethod::linear, true},    {InterpolationMethod::monotone, true},
               {InterpolationMethod::stepStart, true}, {InterpolationMethod::stepCenter, true},
               {InterpolationMethod::stepEnd, true},   {InterpolationMethod::catmullRom, false}};
  for (auto &c : cases) {
    const QPainterPath p = chart::interpolatedPath(pts, c.method);
    EXPECT_EQ(p.pointAtPercent(0), pts.front()) << int(c.method);
    EXPECT_EQ(p.currentPosition(), pts.back()) << int(c.method);
    // Starts inverted, so the first sample sets both bounds.
    double lo = 1e9, hi = -1e9;
    // 401 samples include both ends of the path. They are spaced along the path and not along x,
    // so steep parts are covered as well.
    for (int i = 0; i <= 400; ++i) {
      const double y = p.pointAtPercent(i / 400.0).y();
      lo = std::min(lo, y), hi = std::max(hi, y);
    }
    if (c.staysInRange) {
      EXPECT_GE(lo, -1e-6) << int(c.method);
      EXPECT_LE(hi, 100 + 1e-6) << int(c.method);
    } else {
      EXPECT_TRUE(lo < -0.5 || hi > 100.5) << "catmull-Rom overshoots a flat run";
    }
  }
}

TEST(Chart, PointerSelectsTheValueUnderItAndLeavingClears) {
  // The chart writes the selection through the binding, and the text below reads the same state.
  // The label therefore shows what the component got back, not just what the pointer did.
  struct Screen : Component<Screen> {
    View body(Context &ctx) const {
      auto selected = ctx.state(std::optional<double>());
      return VStack(HorizontalAlignment::leading(), 0.0,
                    {Chart({LineMark(ChartValue::value("x", 0), ChartValue::value("y", 1)), LineMark(ChartValue::value("x", 100), ChartValue::value("y", 2))})
                         .chartXScale(0, 100)
                         .chartYAxis(AxisMarks::hiddenAxis())
                         .chartXSelection(selected.binding())
                         .frame(200.0, 100.0),
                     Text(selected->has_value() ? QString::number(**selected) : QStringLiteral("none"))
                         .accessibilityIdentifier("picked")});
    }
  };
  // The chart is 200 points wide, its y axis is hidden and its domain is 0 to 100, so a point
  // across is worth 0.5: a pointer at 50 selects 25.
  ui::testing::Harness h(Screen{}, {200, 130});
  EXPECT_EQ(h.find("picked").label(), "none");
  h.hover({50, 40});
  // The data has points at 0 and 100 alone, so 25 shows that the selection is the value under the
  // pointer and is not snapped to the nearest mark.
  EXPECT_EQ(h.find("picked").label(), "25");
  h.hover({150, 40});
  EXPECT_EQ(h.find("picked").label(), "75");
  h.unhover();
  EXPECT_EQ(h.find("picked").label(), "none");
  // The selection follows the drag to its last position, 180 * 0.5 = 90, and stays there after the
  // release.
  h.drag({20, 40}, {180, 40});
  EXPECT_EQ(h.find("picked").label(), "90");
}

// The day charts a habit page draws, a stacked series chart and a point chart.
TEST(Chart, KindsOfChartsRenderAsExpected) {
  // The data is fixed or computed from loop counters, and the day is a constant, so each run draws
  // the same picture for the comparison with the reference image.
  struct Gallery : Component<Gallery> {
    View body() const {
      const Color accent(0.20, 0.55, 0.85);
      std::vector<ChartMark> water;
      StrokeStyle line;
      line.lineWidth = 2.5;
      line.cap = LineCap::round;
      line.join = LineJoin::round;
      const double litres[] = {0, 0.25, 0.5, 0.5, 1.0, 1.25, 1.5};
      // Hours since midnight, fractions allowed: 17.5 is half past five in the afternoon. The list
      // runs in step with litres, so both need the seven entries the loop reads.
      const double hours[] = {0, 7, 9, 11, 13, 15, 17.5};
      for (int i = 0; i < 7; ++i) {
        const auto x = ChartValue::value("Time", kChartDay.addingTimeInterval(hours[i] * 3600));
        water.push_back(AreaMark(x, ChartValue::value("Liters", litres[i]))
                            .interpolationMethod(InterpolationMethod::monotone)
                            .foregroundStyle(ShapeStyle(accent).opacity(0.15)));
        water.push_back(LineMark(x, ChartValue::value("Liters", litres[i]))
                            .interpolationMethod(InterpolationMethod::monotone)
                            .foregroundStyle(accent)
                            .lineStyle(line));
      }
      StrokeStyle dashed;
      dashed.dash = {4, 4};
      // The goal of 2.0 lies above the highest amount, 1.5, and stays inside the chart because the
      // y scale is set to reach 2.2.
      water.push_back(RuleMark::y(ChartValue::value("Goal", 2.0))
                          .foregroundStyle(ShapeStyle::secondary())
                          .lineStyle(dashed)
                          .annotation(AnnotationPosition::top, Alignment::leading(),
                                      Text("Goal 2 L").font(Font::caption2()).foregroundStyle(ShapeStyle::secondary())));
      std::vector<ChartMark> steps;
      // Nine bars, from 6 to 14 o'clock. The formula gives uneven but repeatable heights between
      // 50 and 449: hour 10 gives 370 + 50 = 420, and hour 11 wraps to 7 + 50 = 57.
      for (int h = 6; h < 15; ++h)
        steps.push_back(BarMark(ChartValue::value("Hour", kChartDay.addingTimeInterval(h * 3600), 3600), ChartValue::value("Steps", (h * 37) % 400 + 50))
                            .foregroundStyle(accent)
                            .cornerRadius(3));
      std::vector<ChartMark> stacked;
      const char *days[] = {"Mon", "Tue", "Wed", "Thu"};
      // Walk grows by 5 a day while Run shrinks by 4, so the totals stay close together, from 50
      // to 53, and the picture shows mainly how the stacks are split.
      for (int d = 0; d < 4; ++d) {
        stacked.push_back(BarMark(ChartValue::value("Day", QString::fromLatin1(days[d])), ChartValue::value("Min", 20 + d * 5)).foregroundStyleBy("Walk"));
        stacked.push_back(BarMark(ChartValue::value("Day", QString::fromLatin1(days[d])), ChartValue::value("Min", 30 - d * 4)).foregroundStyleBy("Run"));
      }
      std::vector<ChartMark> points;
      // Even and odd indices form two series, and both get points and a line. Their marks are
      // interleaved in the list, so the chart has to join the points by series and not by their
      // order.
      for (int i = 0; i < 12; ++i) {
        points.push_back(PointMark(ChartValue::value("x", i), ChartValue::value("y", (i * 7) % 10)).foregroundStyleBy(i % 2 ? "odd" : "even"));
        points.push_back(LineMark(ChartValue::value("x", i), ChartValue::value("y", (i * 7) % 10)).foregroundStyleBy(i % 2 ? "odd" : "even"));
      }
      // 5.5 lies between two data points, so the rule does not cover a mark.
      points.push_back(RuleMark::x(ChartValue::value("x", 5.5)).foregroundStyle(Color::gray()));
      // The water and step charts share this domain, so their time axes span the whole day
      // although the data covers just a part of it.
      const auto day = std::make_pair(kChartDay, kChartDay.addingTimeInterval(86400));
      ChartPlotStyle shaded, framed;
      shaded.background = Color::gray().opacity(0.12);
      shaded.cornerRadius = 6;
      framed.border = Color::gray();
      framed.borderWidth = 0.5;
      return VStack(HorizontalAlignment::leading(), 16.0,
                    {Chart(water).chartXScale(day.first, day.second).chartYScale(0, 2.2).frame(std::nullopt, 110.0),
                     Chart(steps).chartXScale(day.first, day.second).frame(std::nullopt, 110.0),
                     HStack(VerticalAlignment::top(), 16.0,
                            {Chart(stacked)
                                 .chartPlotStyle(shaded)
                                 .frame(std::nullopt, 140.0),
                             Chart(points)
                                 .chartForegroundStyleScale({{"even", Color::purple()}, {"odd", Color::orange()}})
                                 .chartPlotStyle(framed)
                                 .frame(std::nullopt, 140.0)})})
          .padding(12)
          .background(Color::white());
    }
  };
  ui::testing::Harness h(Gallery{}, {460, 440});
  EXPECT_TRUE(matchesReference(h, "chart-kinds", {.scale = 2}));
}

// A modifier on a named mark or chart edits a copy; temporaries are edited in place.
TEST(Chart, ModifiersLeaveANamedMarkOrChartAsItWas) {
  // Named and const, so the modifier calls on it below have to copy. The calls further along the
  // chain act on temporaries.
  const ChartMark base = LineMark(ChartValue::value("x", 1), ChartValue::value("y", 2)).foregroundStyle(Color::red());
  const ChartMark styled = base.foregroundStyle(Color::blue()).opacity(0.5).foregroundStyleBy("walk");
  EXPECT_TRUE(*base.style == ShapeStyle(Color::red()));
  EXPECT_EQ(base.alpha, 1);
  EXPECT_TRUE(base.series.isEmpty());
  EXPECT_TRUE(*styled.style == ShapeStyle(Color::blue()));
  EXPECT_EQ(styled.alpha, 0.5);
  EXPECT_EQ(styled.series, "walk");

  const Chart chart({base, styled});
  Chart shared = chart;  // holds the same spec
  // The moved chart takes the path that edits in place, yet its spec is still held by chart. The
  // spec has to be separated before the write, or the y domain and the hidden legend would show up
  // in chart too.
  const Chart scaled = std::move(shared).chartYScale(0, 5).chartLegendHidden();
  // The other path: a modifier on a const chart. Its missing y domain further down shows that
  // nothing leaked over from scaled either.
  const Chart again = chart.chartXScale(0, 10);
  EXPECT_FALSE(chart.spec().yDomain.has_value());
  EXPECT_FALSE(chart.spec().xDomain.has_value());
  EXPECT_FALSE(chart.spec().legendHidden);
  EXPECT_TRUE(scaled.spec().yDomain == std::make_pair(0.0, 5.0));
  EXPECT_TRUE(scaled.spec().legendHidden);
  EXPECT_TRUE(again.spec().xDomain == std::make_pair(0.0, 10.0));
  EXPECT_FALSE(again.spec().yDomain.has_value());
  // A copied spec has to bring its marks along, not just the setting that was changed.
  for (const Chart *c : {&chart, &scaled, &again}) EXPECT_EQ(c->spec().marks.size(), 2u);
}

// A day of minutes is drawn with fewer joins than it has points; the picture
// stays that of every point, a one-minute spike included.
TEST(Chart, DenseLinesLookAsIfDrawnThroughEveryPoint) {
  const QSizeF size(360, 180);
  std::vector<QPointF> values;
  // The fast sine adds jitter from minute to minute, so few neighbouring points are in line. The
  // sum stays between 0.35 and 2.05, which leaves the spike at 2.9 clearly alone. With 1440 points
  // on 360 points of width, four share one point across.
  for (int m = 0; m < 1440; ++m) values.emplace_back(m, 1.2 + std::sin(m / 40.0) * 0.8 + std::sin(m * 1.7) * 0.05);
  values[700].setY(2.9);
  const Color accent(0.20, 0.55, 0.85);
  StrokeStyle line;
  line.lineWidth = 2.5;
  line.cap = LineCap::round;
  line.join = LineJoin::round;
  std::vector<ChartMark> marks;
  for (const QPointF &v : values) {
    marks.push_back(AreaMark(ChartValue::value("m", v.x()), ChartValue::value("l", v.y())).foregroundStyle(ShapeStyle(accent).opacity(0.15)));
    marks.push_back(LineMark(ChartValue::value("m", v.x()), ChartValue::value("l", v.y())).foregroundStyle(accent).lineStyle(line));
  }
  // The axes are hidden and the domains fixed, so the geometry computed below for the same size
  // places the points where the rendered chart has them.
  const Chart chart = Chart(std::move(marks))
                          .chartXScale(0, 1439)
                          .chartYScale(0, 3)
                          .chartXAxis(AxisMarks::hiddenAxis())
                          .chartYAxis(AxisMarks::hiddenAxis());
  const chart::Geometry g = chartLayoutOf(chart, size);
  std::vector<QPointF> points;
  for (const QPointF &v : values) points.emplace_back(g.x.position(v.x()), g.y.position(v.y()));
  // Draws the comparison picture with no points left out. The captures are copies, so the closure
  // keeps its own points and geometry.
  const Canvas everyPoint([=](GraphicsContext &c, QSizeF) {
    Path area;
    // Starts and ends on the zero line, so that the filled shape is the region between the line
    // and zero.
    area.move(QPointF(points.front().x(), g.y.position(0)));
    area.addLines(points);
    area.addLine(QPointF(points.back().x(), g.y.position(0)));
    c.fill(area, ShapeStyle(accent).opacity(0.15));
    Path through;
    through.move(points.front());
    through.addLines(points);
    c.stroke(through, accent, line);
  });
  // Both pictures get the same white background, since the area is 15 percent opaque and its
  // pixels depend on what lies behind.
  ui::testing::Harness drawn(chart.background(Color::white()), size);
  ui::testing::Harness expected(everyPoint.background(Color::white()), size);
  const QImage a = drawn.render(2), b = expected.render(2);
  ASSERT_EQ(a.size(), b.size());
  int clear = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // Compares by the channel that differs most. A difference of up to 48 of 255 passes, which
      // allows for slightly different edge smoothing.
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      if (d > 48) ++clear;
    }
  }
  // The pictures are 720 x 360 pixels, so 259200 / 5000 allows at most 51 pixels that are clearly
  // off.
  EXPECT_LE(clear, a.width() * a.height() / 5000) << "pixels clearly off";
  // The spike's tip is drawn in the line's colour.
  const QPointF tip = points[700] * 2;
  // The tip was scaled by 2 because the picture was rendered at 2 pixels per point. The accent's
  // red is 0.20 * 255 = 51, while the tinted area over white has about 224, so a value under 120
  // can only be the line.
  EXPECT_LT(qRed(a.pixel(int(tip.x()), int(tip.y()))), 120);
}

// A chart keeps the paths it drew for the next pass with the same points; a
// pass with other points draws those, as a chart drawn afresh would.
TEST(Chart, RedrawingDrawsTheNewPointsAndAnUnchangedChartAsBefore) {
  // Two charts from here differ in one minute alone. The other values stay at or below 2.0, so the
  // spike at 2.8 is plain to see wherever it is put.
  auto day = [](int spikeAt) {
    std::vector<ChartMark> marks;
    for (int m = 0; m < 1440; ++m) {
      const double v = m == spikeAt ? 2.8 : 1.2 + std::sin(m / 40.0) * 0.8;
      marks.push_back(AreaMark(ChartValue::value("m", m), ChartValue::value("l", v)).foregroundStyle(Color::blue().opacity(0.15)));
      marks.push_back(LineMark(ChartValue::value("m", m), ChartValue::value("l", v)).foregroundStyle(Color::blue()));
    }
    return Chart(std::move(marks)).chartXScale(0, 1439).chartYScale(0, 3).background(Color::white());
  };
  struct Screen : Component<Screen> {
    std::function<View(int)> make;
    State<int> *spike;
    View body(Context &ctx) const {
      auto s = ctx.state(300);
      *spike = s;
      return make(*s);
    }
  };
  State<int> spike;
  const QSizeF size(360, 180);
  ui::testing::Harness h(Screen{{}, day, &spike}, size);
  const QImage first = h.render(1);
  // Asks for a pass although no state has changed, so the chart is given equal points a second
  // time.
  h.host().invalidate();
  h.update();
  EXPECT_TRUE(h.render(1) == first);  // a pass with the same points
  spike = 900;
  h.update();
  // This harness has had no earlier pass, so it shows what the new points look like without any
  // kept paths.
  ui::testing::Harness fresh(day(900), size);
  EXPECT_TRUE(h.render(1) == fresh.render(1));
  // Rules out an empty success: the comparison above would also hold if moving the spike changed
  // nothing in the picture.
  EXPECT_FALSE(h.render(1) == first);
}

}  // namespace
