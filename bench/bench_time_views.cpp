// The month, Time and Ideal Day views, one core each.
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Habits/VerificationType.h"
#include "Planning/MonthLoad.h"
#include "Planning/TimeDayTables.h"
#include "Planning/VerifiedDays.h"

#include "platform/core/Calendar.h"

#include <QUuid>

#include <random>

// --- The Time tab's day tables --------------------------------------------
// One load's folding: the sleep credits and reads from six devices' rows over
// thirteen months, then buildDayTables for 10 habits with verified records and
// the filter's three coverage maps. The goal is 20 ms.
namespace time_tables_bench {

using platform::Date;
namespace Cal = platform::Calendar;

struct TimeLoadInputs {
  Date spanStart;
  std::vector<vantry::MonthSegment> segments;
  std::vector<vantry::DeviceDayRow> rows;
  vantry::VerifiedDays verified;
  vantry::FilterDayCredits filter, phones, computers;
  std::pair<QString, QString> window{QStringLiteral("23:00"), QStringLiteral("07:00")};
};

TimeLoadInputs makeInputs(Date now) {
  TimeLoadInputs in;
  in.spanStart = Cal::startOfDay(Cal::addingMonths(Cal::startOfMonth(now), -12));
  std::vector<vantry::UserHabit> habits;
  const char *names[] = {"Sleep", "Healthy tech", "Walk",    "Reading", "Writing",
                         "Drink Water", "Exercise", "Meal Prep", "Mindfulness", "Supplements"};
  for (int i = 0; i < 10; ++i) {
    vantry::UserHabit h;
    h.id = QUuid::createUuidV5(QUuid(), QString::number(i));
    h.templateName = QString::fromLatin1(names[i]);
    h.color = QStringLiteral("#5D7A4F");
    if (i == 0) {
      h.verificationMethod.type = vantry::VerificationType::activity;
      h.configValue = QStringLiteral("23:00-07:00");
    }
    if (i % 4 == 3) h.startedTrackingAt = in.spanStart.addingTimeInterval(86400.0 * 40 * i);
    habits.push_back(h);
  }
  in.segments = vantry::monthSegments(habits);
  std::mt19937 random(7);
  const int days = Cal::daysBetween(in.spanStart, now) + 2;
  for (int device = 0; device < 6; ++device) {
    for (int d = -1; d < days; ++d) {
      vantry::DeviceDayRow row;
      row.deviceId = QStringLiteral("device-%1").arg(device);
      row.platform = QString::fromLatin1(device < 2 ? "macos" : "ios");
      row.day = QDateTime::fromSecsSinceEpoch(qint64(in.spanStart.timeIntervalSince1970()) + 86400LL * d, Qt::UTC)
                    .toString(QStringLiteral("yyyy-MM-dd"));
      row.unlockedSeconds = vantry::DeviceDayRow::Slots(96);
      row.stepsQuarter = vantry::DeviceDayRow::Slots(96);
      row.steps = vantry::DeviceDayRow::Slots(24);
      for (int q = 0; q < 96; ++q) {
        const bool awake = q >= 28 + int(random() % 6) && q < 90;
        (*row.unlockedSeconds)[size_t(q)] = awake ? qint64(random() % 400) : qint64(random() % 30);
        if (device >= 2) (*row.stepsQuarter)[size_t(q)] = awake ? qint64(random() % 200) : 0;
      }
      for (int hour = 0; hour < 24; ++hour) (*row.steps)[size_t(hour)] = qint64(random() % 900);
      in.rows.push_back(std::move(row));
    }
  }
  for (Date day = in.spanStart; day <= now; day = Cal::nextStartOfDay(day)) {
    for (const vantry::MonthSegment &s : in.segments)
      if (s.recordKey && random() % 3) in.verified[day].insert(*s.recordKey);
    const double coverage = double(random() % 100) / 100.0;
    in.filter[day] = {coverage, coverage < 0.5};
    in.phones[day] = {coverage, coverage < 0.5};
    in.computers[day] = {1.0, false};
  }
  return in;
}

void BM_TimeDayTablesWithSleep(benchmark::State &state) {
  const Date now = Cal::startOfDay(Date::now()).addingTimeInterval(15 * 3600);
  platform::Clock::setFixed(now);
  const TimeLoadInputs in = makeInputs(now);
  for (auto _ : state) {
    const vantry::SleepEvidence sleep = vantry::sleepEvidence(in.rows, in.window, in.spanStart, now);
    auto tables = vantry::buildDayTables(in.spanStart, in.segments, in.verified, in.filter, in.phones, in.computers,
                                         sleep.credits, sleep.reads);
    benchmark::DoNotOptimize(tables);
  }
  platform::Clock::useSystem();
}

}  // namespace time_tables_bench

BENCHMARK(time_tables_bench::BM_TimeDayTablesWithSleep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// --- end of the Time tab's day tables ---------------------------------------

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
