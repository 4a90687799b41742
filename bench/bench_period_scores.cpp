// The friends page's month of one person: scorePeriodHabits over 30 days for
// 12 habits, with 60 days of verified records, day reports (nights,
// recordings, water), sleep credits and inferred nights, and a filter history
// of 2,000 events from two devices. The goal is 0.5 ms of CPU time.
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Social/HabitPeriodScore.h"

#include "platform/core/Calendar.h"

#include <random>

namespace {

using platform::Date;

// One person's whole input for the scorer, built once so that the timed loop does nothing but
// score.
struct Person {
  std::vector<vantry::PeriodHabit> habits;
  std::vector<vantry::FriendVerificationRecord> records;
  std::vector<vantry::FilterStatusEvent> events;
  std::vector<vantry::FilterDeviceShareStatus> devices;
  vantry::SleepCredits credits;
  vantry::InferredNights nights;
  std::vector<vantry::DayReport> reports;
  Date now;
};

// The values repeat from run to run, but the dates follow today: `now` is 15:00 today and `first`
// lies 59 days before today's start, so day index 59 is today.
Person makePerson() {
  using vantry::HabitObjectKind;
  Person p;
  p.now = platform::Calendar::startOfDay(Date::now()).addingTimeInterval(15 * 3600);
  const Date first = platform::Calendar::startOfDay(p.now).addingTimeInterval(-59 * 86400);
  const HabitObjectKind kinds[] = {HabitObjectKind::sleep,       HabitObjectKind::techUse,  HabitObjectKind::water,
                                   HabitObjectKind::supplements, HabitObjectKind::walk,     HabitObjectKind::exercise,
                                   HabitObjectKind::reading,     HabitObjectKind::writing,  HabitObjectKind::mindfulness,
                                   HabitObjectKind::brushTeeth,  HabitObjectKind::mealPrep, HabitObjectKind::other};
  for (int i = 0; i < 12; ++i) {
    vantry::PeriodHabit h;
    // Eight hex digits, zero-padded: i = 10 gives "0000000a-habit".
    h.id = QStringLiteral("%1-habit").arg(i, 8, 16, QLatin1Char('0'));
    h.name = h.id;
    h.kind = kinds[i];
    if (h.kind == HabitObjectKind::sleep) {
      h.sleepBedtime = QStringLiteral("23:00");
      h.sleepWakeTime = QStringLiteral("07:00");
      h.sleepWindowMinutes = 480;
    }
    // Habits 0, 3, 6 and 9 start 0, 10, 20 and 30 days after `first`; the others carry no start
    // date.
    if (i % 3 == 0) h.startedTrackingAt = first.addingTimeInterval(86400.0 * 10 * i / 3);
    p.habits.push_back(h);
  }
  // The fixed seed gives the same sequence each run. Each draw shifts the later ones, so an added,
  // removed or reordered draw changes the data after it and makes timings hard to compare.
  std::mt19937 random(11);
  for (int day = 0; day < 60; ++day) {
    const Date start = first.addingTimeInterval(86400.0 * day);
    vantry::DayReport report;
    report.day = platform::Calendar::dayKey(start);
    // Asleep between 22:00:01 and 23:00 the evening before, awake between 07:00 and 07:29:59.
    report.sleepStart = start.addingTimeInterval(-3600.0 - double(random() % 3600));
    report.wakeAt = start.addingTimeInterval(7 * 3600.0 + double(random() % 1800));
    report.waterMilliliters = 1000 + qint64(random() % 1500);
    for (int i = 0; i < 12; ++i) {
      // Skips about a third of the 720 day and habit pairs, leaving around 480 records.
      if (random() % 3 == 0) continue;
      vantry::FriendVerificationRecord r;
      r.id = QStringLiteral("rec-%1-%2").arg(day).arg(i);
      // Upper case on purpose differs from the habit's own id, so the two match only in a
      // comparison that ignores case.
      r.habitId = p.habits[size_t(i)].id.toUpper();
      r.timestamp = start.addingTimeInterval(3600.0 * (6 + i));
      r.isVerified = random() % 5 != 0;
      p.records.push_back(r);
      // Habits 6 to 11 also get a ten-minute recording that shares its record's id.
      if (i >= 6) {
        const Date from = r.timestamp;
        report.recordings.push_back({r.id, r.habitId, QString(), from, from.addingTimeInterval(600)});
      }
    }
    p.reports.push_back(report);
    p.credits[start] = double(random() % 100) / 100.0;
    // Odd days only, so 30 of the 60 have an inferred night, from 23:30 to 07:00.
    if (day % 2) p.nights[start] = {start.addingTimeInterval(-1800), start.addingTimeInterval(7 * 3600)};
  }
  const char *reasons[] = {"userDisabled", "systemReboot", "failOpen", "configurationRemoved"};
  for (int d = 0; d < 2; ++d) {
    vantry::FilterDeviceShareStatus s;
    s.deviceId = QStringLiteral("device-%1").arg(d);
    s.platform = QString::fromLatin1(d ? "ios" : "macos");
    s.enrolledAt = first;
    p.devices.push_back(s);
  }
  const double span = p.now.timeIntervalSince(first);
  for (int i = 0; i < 2000; ++i) {
    vantry::FilterStatusEvent e;
    e.deviceId = p.devices[size_t(i % 2)].deviceId;
    e.platform = p.devices[size_t(i % 2)].platform;
    // Times are drawn at random across the span, so the history is not in time order; the devices
    // alternate, 1,000 events each.
    e.at = first.addingTimeInterval(span * double(random() % 1000000) / 1000000.0);
    e.isOn = random() % 3 != 0;
    if (!e.isOn) e.reason = QString::fromLatin1(reasons[random() % 4]);
    p.events.push_back(e);
  }
  return p;
}

void BM_ScorePeriodHabitsMonth(benchmark::State &state) {
  const Person p = makePerson();
  // Code that reads this clock now sees the same moment as the `now` passed to the scorer.
  platform::Clock::setFixed(p.now);
  for (auto _ : state) {
    auto scores = vantry::scorePeriodHabits(p.habits, p.records, p.events, p.devices, p.credits, p.nights, {},
                                            p.reports, std::nullopt, vantry::HabitPeriod::month, p.now);
    benchmark::DoNotOptimize(scores);
  }
  platform::Clock::useSystem();
}

}  // namespace

// Counts the CPU time of all the process's threads, so work moved to another thread would still
// show.
BENCHMARK(BM_ScorePeriodHabitsMonth)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
