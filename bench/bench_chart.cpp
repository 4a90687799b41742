// Cost of a day chart: 1,440 minutes as an area under a line with a goal rule
// and both axes, in a 360 x 180 card. A frame builds the marks in the view's
// body, lays the chart out and paints it (goal: 4 ms, judged at 2x).
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "platform/ui/Chart.h"
#include "platform/ui/Host.h"

#include <cmath>

namespace {

using namespace ui;  // NOLINT: benchmark file

const platform::Date kMidnight = platform::Date::fromUnixSeconds(1772409600);

struct DayChart : Component<DayChart> {
  View body() const {
    std::vector<ChartMark> marks;
    marks.reserve(2 * 1440 + 1);
    StrokeStyle line;
    line.lineWidth = 2.5;
    line.cap = LineCap::round;
    line.join = LineJoin::round;
    const Color accent(0.20, 0.55, 0.85);
    double total = 0;
    for (int m = 0; m < 1440; ++m) {
      total += 1.5 + std::sin(m / 40.0);
      const auto x = PlottableValue::value(QStringLiteral("Time"), kMidnight.addingTimeInterval(m * 60.0));
      const auto y = PlottableValue::value(QStringLiteral("Liters"), total / 1000);
      marks.push_back(AreaMark(x, y).foregroundStyle(ShapeStyle(accent).opacity(0.15)));
      marks.push_back(LineMark(x, y).foregroundStyle(accent).lineStyle(line));
    }
    StrokeStyle dashed;
    dashed.dash = {4, 4};
    marks.push_back(RuleMark::y(PlottableValue::value(QStringLiteral("Goal"), 2.0))
                        .foregroundStyle(ShapeStyle::secondary())
                        .lineStyle(dashed)
                        .annotation(AnnotationPosition::top, Alignment::leading(), Text("Goal 2 L").font(Font::caption2())));
    return Chart(std::move(marks)).chartXScale(kMidnight, kMidnight.addingTimeInterval(86400)).chartYScale(0, 2.5);
  }
};

void BM_DayChartFrame(benchmark::State &state) {
  Host host(DayChart{});
  host.setSize({360, 180});
  measureFrames(state, host, {360, 180}, double(state.range(0)));
}

// CPU time of the whole process (the raster engine may use its thread pool); run under `taskset -c N`.
BENCHMARK(BM_DayChartFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
