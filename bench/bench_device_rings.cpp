// The device-use dial on one core at 860 x 900: building a day's timeline from
// six devices' rows with steps (the rows cut to the local day, the slots, the
// device and step runs), and one scrub frame of a friend's rings day view: the
// finger moves on the ring, then a pass and the paint of the whole window.
// Goals: 0.2 ms for the timeline, 4 ms for a frame (the kit's frame budget).
// The process runs in a temporary home so no cache of the app touches yours.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "Backend/RemoteDataCache.h"
#include "Health/Screens/DeviceUseRingsDayView.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"
#include "platform/ui/Testing.h"

#include <QCoreApplication>

#include <cmath>

namespace {

namespace T = vantry::DeviceUseRingTimeline;
using platform::Date;

const Date kNow = Date::fromUnixSeconds(1715765400);  // 15 May 2024, 09:30 UTC

// Six devices, each in use in a third of its quarters, two of them counting steps.
std::vector<vantry::DeviceDayRow> sixDevices() {
  const char *platforms[] = {"ios", "macos", "ios", "chrome", "android", "macos"};
  std::vector<vantry::DeviceDayRow> rows;
  for (int d = 0; d < 6; ++d) {
    for (const Date day : {kNow.addingTimeInterval(-86400), kNow}) {
      vantry::DeviceDayRow row;
      row.deviceId = QStringLiteral("device-%1").arg(d);
      row.platform = QString::fromLatin1(platforms[d]);
      row.day = vantry::deviceDayText(day);
      row.unlockedSeconds = vantry::DeviceDayRow::Slots(96);
      row.distinctDomains = vantry::DeviceDayRow::Slots(96);
      for (int i = 0; i < 96; ++i) {
        if ((i + d) % 3 == 0) (*row.unlockedSeconds)[std::size_t(i)] = 60 + 37 * ((i * 7 + d) % 23);
        (*row.distinctDomains)[std::size_t(i)] = (i * d) % 9;
      }
      if (d % 3 == 0) {
        row.steps = vantry::DeviceDayRow::Slots(24);
        row.stepsQuarter = vantry::DeviceDayRow::Slots(96);
        for (int h = 6; h < 22; ++h) (*row.steps)[std::size_t(h)] = 100 * h;
        for (int i = 30; i < 40; ++i) (*row.stepsQuarter)[std::size_t(i)] = 20 * i;
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

void BM_DeviceTimelineDay(benchmark::State &state) {
  const std::vector<vantry::DeviceDayRow> rows = sixDevices();
  const Date S = platform::Calendar::startOfDay(kNow);
  const Date E = platform::Calendar::nextStartOfDay(S);
  for (auto _ : state) {
    const auto day = vantry::DeviceUseRingsDayView::friendDay(rows, S, E);
    const auto slots = T::slots(kNow, day.uses, day.stepsByHour, day.stepsByQuarter, kNow);
    benchmark::DoNotOptimize(T::deviceRuns(slots));
    benchmark::DoNotOptimize(T::stepRuns(slots));
  }
}

void BM_DeviceRingsScrubFrame(benchmark::State &state) {
  platform::Clock::setFixed(kNow);
  vantry::RemoteDataCache::shared().saveList(sixDevices(), QStringLiteral("device_days"), QStringLiteral("friend"),
                                             [](const vantry::DeviceDayRow &r) { return r.toJson(); });
  ui::testing::Harness h(vantry::DeviceUseRingsDayView{{}, kNow, QStringLiteral("friend")}, {860, 900});
  h.advance(0.5);
  ui::Host &host = h.host();
  FrameSurface surface(host, {860, 900}, kFrameScale, QColor(0xC9, 0xC6, 0xBC));
  const auto paint = [&] { surface.paint(); };
  // The dial's centre and radius from where its hour labels stand (0.36 R above and below).
  const QPointF top = h.findText(QStringLiteral("midnight")).center();
  const QPointF bottom = h.findText(QStringLiteral("noon")).center();
  const QPointF center = (top + bottom) / 2;
  const double rho = 0.92 * (bottom.y() - top.y()) / 0.72;
  host.pointerPress(center + QPointF(0, -rho), Qt::LeftButton, 0);
  host.update();
  paint();
  if (!h.findText(platform::Format::shortTime(platform::Calendar::startOfDay(kNow)))) {
    state.SkipWithError("the press did not start a scrub");
    return;
  }
  double angle = 0;
  for (auto _ : state) {
    angle += 0.05;
    host.pointerMove(center + rho * QPointF(std::sin(angle), -std::cos(angle)), Qt::LeftButton, 0);
    host.update();
    paint();
    benchmark::ClobberMemory();
  }
  host.pointerRelease(center, Qt::LeftButton, 0);
}

}  // namespace

BENCHMARK(BM_DeviceTimelineDay)->Unit(benchmark::kMicrosecond);
// CPU time of the whole process (the raster engine may use its thread pool); run under `taskset -c N`.
BENCHMARK(BM_DeviceRingsScrubFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
