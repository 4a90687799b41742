// What the filter history page computes for its seven days: per device and
// day the tracks (enrolled events, intervals, drawn segments), and per day
// the account's stretches and coverage. Twelve devices, 20,000 events over
// the week (a report every few minutes per device, stops of every kind).
// The goal is 10 ms of CPU time for the whole week.
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Filter/FilterStatusTimeline.h"
#include "Habits/Screens/FilterHistoryPages.h"
#include "Health/DeviceTrackColors.h"

#include "platform/core/Calendar.h"

#include <random>

namespace {

using platform::Date;

struct Week {
  std::vector<vantry::FilterDeviceShareStatus> devices;
  std::vector<vantry::FilterStatusEvent> events;
  Date now;
};

Week makeWeek() {
  Week w;
  w.now = platform::Calendar::startOfDay(Date::now()).addingTimeInterval(15 * 3600);
  const Date from = platform::Calendar::startOfDay(w.now).addingTimeInterval(-6 * 86400);
  const char *platforms[] = {"ios", "macos", "android", "chrome"};
  const char *reasons[] = {"userDisabled", "systemReboot", "providerFailed", "failOpen", "configurationRemoved"};
  std::mt19937 random(7);
  for (int d = 0; d < 12; ++d) {
    vantry::FilterDeviceShareStatus s;
    s.deviceId = QStringLiteral("%1-device-%2").arg(d, 8, 16, QLatin1Char('0')).arg(d);
    s.platform = QString::fromLatin1(platforms[d % 4]);
    s.enrolledAt = from.addingTimeInterval(-86400.0 * d);
    s.lastEventAt = w.now.addingTimeInterval(-600.0 * d);
    if (d == 11) s.retiredAt = w.now.addingTimeInterval(-2 * 86400);
    w.devices.push_back(s);
  }
  const double span = w.now.timeIntervalSince(from);
  for (int i = 0; i < 20000; ++i) {
    const auto &device = w.devices[size_t(i % 12)];
    vantry::FilterStatusEvent e;
    e.deviceId = device.deviceId;
    e.platform = device.platform;
    e.at = from.addingTimeInterval(span * double(random() % 1000000) / 1000000.0);
    e.isOn = random() % 3 != 0;
    if (!e.isOn) e.reason = QString::fromLatin1(reasons[random() % 5]);
    w.events.push_back(e);
  }
  return w;
}

void BM_FilterHistoryWeek(benchmark::State &state) {
  const Week w = makeWeek();
  platform::Clock::setFixed(w.now);
  for (auto _ : state) {
    const auto sorted = vantry::FilterDetailView::sortedDevices(w.devices);
    const auto order = vantry::deviceTrackOrder(w.devices);
    // Each enrolled device's events grouped and made ready once for the tracks and the coverage.
    const vantry::FilterStatusTimeline::EventsByDevice grouped(w.events, sorted);
    double coverage = 0;
    size_t drawn = 0;
    std::vector<Date> days;
    for (Date day = platform::Calendar::startOfDay(w.now); days.size() < 7; day = day.addingTimeInterval(-86400))
      days.push_back(day);
    for (const auto &tracks : vantry::FilterDetailView::weekTracks(sorted, order, grouped, days, w.now))
      for (const auto &t : tracks) drawn += vantry::FilterStatusTimeline::segments(t.intervals, t.reportedThrough).size();
    for (const Date day : days) {
      const Date end = std::min(platform::Calendar::nextStartOfDay(day), w.now);
      const auto stretches = vantry::FilterStatusTimeline::accountIntervals(grouped.ready(), day, end);
      coverage += vantry::FilterStatusTimeline::onShare(stretches, day, end);
    }
    benchmark::DoNotOptimize(coverage);
    benchmark::DoNotOptimize(drawn);
  }
  platform::Clock::useSystem();
}

}  // namespace

BENCHMARK(BM_FilterHistoryWeek)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
