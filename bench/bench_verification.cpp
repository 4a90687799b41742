// Cost of the recording screens with a full history: the sessions list over
// 1,000 jobs and a calendar month over 10,000 records, each built, laid out and
// painted in a 600 x 900 window (goal: 16 ms a frame, judged at 2x).
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "Habits/VerificationCalendarStore.h"
#include "Verification/Screens/VerificationCalendarView.h"
#include "Verification/VerificationJobQueue.h"
#include "Verification/Screens/VideoSessionsListView.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Host.h"

#include <QTemporaryDir>

namespace {

template <class Root>
void paintFrames(benchmark::State &state, Root root) {
  const QSizeF size(600, 900);
  ui::Host host(std::move(root));
  host.setSize(size);
  host.update();
  FrameSurface surface(host, size);
  host.update();
  surface.paint();
  for (auto _ : state) {
    host.invalidate();
    host.update();
    surface.paint();
    benchmark::ClobberMemory();
  }
}

void BM_SessionsListFrame(benchmark::State &state) {
  using namespace vantry;
  const platform::Date now = platform::Date::now();
  std::vector<VerificationJob> jobs;
  for (int i = 0; i < 1000; ++i) {
    VerificationJob j;
    j.recordedAt = now.addingTimeInterval(-600.0 * i);
    j.endedAt = j.recordedAt.addingTimeInterval(65);
    j.status = i % 3 == 0 ? VerificationJob::Status::verified : i % 3 == 1 ? VerificationJob::Status::failed : VerificationJob::Status::pending;
    if (j.status == VerificationJob::Status::verified) {
      j.verdict = VerificationJob::Verdict{QUuid::createUuid(), QStringLiteral("Reading"), QStringLiteral("ok")};
      j.model = QStringLiteral("fake/grader-1");
      j.costUSD = 0.0034;
    }
    j.frameFilenames = {QStringLiteral("frame_000.jpg")};
    jobs.push_back(std::move(j));
  }
  VerificationJobQueue::shared().jobs = std::move(jobs);
  paintFrames(state, VideoSessionsListView{});
  VerificationJobQueue::resetSharedForTesting();
}

void BM_CalendarMonthFrame(benchmark::State &state) {
  using namespace vantry;
  const auto c = platform::Calendar::components(platform::Date::now());
  const platform::Date first = *platform::Calendar::date(c.year, c.month, 1);
  std::vector<VerificationRecord> records;
  for (int i = 0; i < 10000; ++i) {
    VerificationRecord r;
    r.id = QUuid::createUuid();
    r.timestamp = first.addingTimeInterval(double(i % 28) * 86400 + 60.0 * (i % 600));
    r.taskDescription = QStringLiteral("Read for 10 minutes");
    r.isVerified = i % 4 != 0;
    records.push_back(std::move(r));
  }
  VerificationCalendarStore::shared().records = std::move(records);
  paintFrames(state, VerificationCalendarView{});
}

// CPU time of the whole process (the raster engine may use its thread pool); run under `taskset -c N`.
BENCHMARK(BM_SessionsListFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_CalendarMonthFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char **argv) {
  // Stores and the queue write under a throwaway home.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
  return runGuiBenchmarks(argc, argv);
}
