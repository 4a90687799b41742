// Frame and load costs of the time views on one core (run under `taskset -c N`).
// A frame is a pass (rebuilding the tree from the root, layout, lifecycle) and
// painting the whole 860 x 900 window at 2 pixels a point, cleared first, frame after
// frame as when a published change redraws it; caches warmed by the first
// frames count, as they do on screen. The goal is 4 ms of CPU time a frame.
// The process runs in a temporary home so the habit stores never touch yours.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"

// --- the Ideal Day dial
#include "Habits/HabitController.h"
#include "Habits/VerificationType.h"
#include "Planning/Screens/IdealDayTabView.h"

namespace {

// A sleep habit and 20 habits placed through the day, several close enough to climb tiers.
std::vector<vantry::UserHabit> idealDayHabits() {
  std::vector<vantry::UserHabit> habits;
  vantry::UserHabit sleep;
  sleep.id = QUuid::createUuid();
  sleep.templateName = QStringLiteral("Sleep");
  sleep.icon = QStringLiteral("bed.double.fill");
  sleep.color = QStringLiteral("#5E5CE6");
  sleep.configValue = QStringLiteral("22:30-07:00");
  sleep.verificationMethod.type = vantry::VerificationType::activity;
  habits.push_back(sleep);
  const char *icons[] = {"book.fill", "figure.walk", "drop.fill", "figure.run", "brain.head.profile"};
  const char *colors[] = {"#7A5C9E", "#6F8A62", "#2E86C1", "#C0392B", "#B9770E"};
  for (int i = 0; i < 20; ++i) {
    vantry::UserHabit h;
    h.id = QUuid::createUuid();
    h.templateName = QStringLiteral("Habit %1").arg(i + 1);
    h.icon = QString::fromLatin1(icons[i % 5]);
    h.color = QString::fromLatin1(colors[i % 5]);
    h.configValue = QStringLiteral("20 min");
    const int minutes = 7 * 60 + i * 47 % 900;
    h.idealDayPlacement = QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
    habits.push_back(h);
  }
  return habits;
}

void BM_IdealDayDialFrame(benchmark::State &state) {
  vantry::HabitController::shared().habits.set(idealDayHabits());
  ui::clock::useFake(true);
  ui::Host host(vantry::IdealDayTabView{});
  host.setSize({860, 900});
  host.update();
  measureFrames(state, host, {860, 900});
}

}  // namespace

BENCHMARK(BM_IdealDayDialFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// --- end of the Ideal Day dial

// --- the month calendar
#include "Habits/FriendVerificationRecord.h"
#include "Backend/RemoteDataCache.h"
#include "Habits/HabitController.h"
#include "Planning/Screens/MonthHabitsView.h"
#include "Planning/MonthModel.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Host.h"
#include "platform/ui/Testing.h"

#include <QUuid>

#include <functional>

namespace {

// --- The month calendar of thirteen months and ten habits, two thirds of their
// days verified: one frame of the page with its statistics (the month in
// view's model and percent), a pass and the paint of the whole window, while
// scrolling and with every month drawn anew (the colour scheme changes); and
// the models of all thirteen months, which each load builds once.
// Goal: 4 ms per frame.

const platform::Date kMonthNow = *platform::Calendar::date(2026, 4, 15, 12);

std::vector<platform::Date> thirteenMonths() {
  std::vector<platform::Date> months;
  for (int i = 0; i < 13; ++i) months.push_back(*platform::Calendar::date(2025 + (3 + i) / 12, (3 + i) % 12 + 1, 1));
  return months;
}

std::vector<vantry::UserHabit> tenHabits() {
  const char *names[] = {"Walk",    "Read",   "Stretch", "Journal", "Meditate",
                         "Cook",    "Water",  "Sleep",   "Piano",   "Healthy tech"};
  const char *colors[] = {"#5D7A4F", "#C0703E", "#4F6D7A", "#A8556B", "#7A9A64",
                          "#B5894A", "#3E8FC0", "#6B5DA8", "#8C7A4F", "#879C73"};
  std::vector<vantry::UserHabit> habits;
  for (int i = 0; i < 10; ++i) {
    vantry::UserHabit h;
    h.id = QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(i + 1, 12, 10, QLatin1Char('0')));
    h.templateName = QString::fromLatin1(names[i]);
    h.color = QString::fromLatin1(colors[i]);
    h.icon = QStringLiteral("star");
    habits.push_back(h);
  }
  return habits;
}

vantry::VerifiedDays twoThirdsVerified(const std::vector<vantry::UserHabit> &habits) {
  vantry::VerifiedDays days;
  platform::Date day = thirteenMonths().front();
  for (int d = 0; d < 410; ++d, day = platform::Calendar::addingDays(day, 1))
    for (size_t i = 0; i < habits.size(); ++i)
      if ((d + int(i)) % 3 != 0) days[day].insert(habits[i].id->toString(QUuid::WithoutBraces).toLower());
  return days;
}

// The page as it opens, its load answered from the caches (the backend is unreachable).
struct MonthPage {
  std::vector<vantry::UserHabit> habits = tenHabits();
  std::vector<vantry::MonthSegment> segments = vantry::monthSegments(habits);
  vantry::VerifiedDays verified = twoThirdsVerified(habits);

  static ui::View view(bool dark) {
    const std::vector<platform::Date> months = thirteenMonths();
    return ui::View(vantry::MonthHabitsView{{}, months, months[12], months[12]})
        .environment<ui::ColorSchemeKey>(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
  }

  MonthPage() {
    qputenv("VANTRY_BACKEND_URL", "http://127.0.0.1:9");
    platform::Clock::setFixed(kMonthNow);
    platform::UserDefaults::standard().set(QStringLiteral("user_id"), QStringLiteral("me"));
    vantry::HabitController::shared().habits = habits;
    std::vector<vantry::FriendVerificationRecord> records;
    for (const auto &[day, ids] : verified)
      for (const QString &id : ids) {
        vantry::FriendVerificationRecord r;
        r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        r.habitId = id;
        r.timestamp = day.addingTimeInterval(43200);
        r.isVerified = true;
        records.push_back(r);
      }
    vantry::RemoteDataCache::shared().saveList(records, QStringLiteral("verification_records"), QStringLiteral("me"),
                                               [](const vantry::FriendVerificationRecord &r) { return r.toJson(); });
  }

  // The statistics of the month in view, as a load builds them: its day
  // models and percent.
  void statistics() const {
    benchmark::DoNotOptimize(vantry::buildMonthModels({thirteenMonths()[12]}, segments, verified, {}, {}));
  }
};

// Frames of the opened page: `change` moves or restyles it before each pass and paint.
void monthPageFrames(benchmark::State &state, const std::function<void(ui::testing::Harness &, int)> &change) {
  const MonthPage page;
  ui::testing::Harness h(MonthPage::view(false), {860, 900});
  for (int i = 0; i < 2000 && !h.find(QStringLiteral("calendar-month-percent")); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    h.update();
  }
  if (!h.find(QStringLiteral("calendar-month-percent"))) {
    state.SkipWithError("the month page did not load");
    return;
  }
  FrameSurface surface(h.host(), {860, 900}, kFrameScale, QColor(0xC9, 0xC6, 0xBC));
  int n = 0;
  surface.startMeasuring();
  for (auto _ : state) {
    page.statistics();
    change(h, ++n);
    h.host().update();
    surface.paint();
    benchmark::ClobberMemory();
  }
  surface.report(state);
}

void BM_MonthPageScrollFrame(benchmark::State &state) {
  monthPageFrames(state, [](ui::testing::Harness &h, int n) {
    h.scroll({430, 450}, {0, (n / 20) % 2 ? 40.0 : -40.0});  // down and up again within the months
  });
}

void BM_MonthPageRedrawnFrame(benchmark::State &state) {
  monthPageFrames(state, [](ui::testing::Harness &h, int n) { h.setRoot(MonthPage::view(n % 2 == 1)); });
}

void BM_MonthModelsThirteenMonths(benchmark::State &state) {
  const MonthPage page;
  for (auto _ : state)
    benchmark::DoNotOptimize(vantry::buildMonthModels(thirteenMonths(), page.segments, page.verified, {}, {}));
}

}  // namespace

BENCHMARK(BM_MonthModelsThirteenMonths)->Unit(benchmark::kMillisecond);
// CPU time of the whole process (the raster engine may use its thread pool); run under `taskset -c N`.
BENCHMARK(BM_MonthPageScrollFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MonthPageRedrawnFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// --- end of the month calendar

#include "Habits/VerificationType.h"
#include "Planning/MonthLoad.h"
#include "Planning/TimeDayTables.h"
#include "Social/VerifiedDays.h"

#include "platform/core/Calendar.h"

#include <QUuid>

#include <random>

// --- The Time tab's day tables --------------------------------------------
// One load's folding: the sleep credits and reads from six devices' rows over
// thirteen months, then buildDayTables for 10 habits with verified records and
// the filter's three coverage maps. The goal is 16 ms.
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

int main(int argc, char **argv) { return runGuiBenchmarksInTemporaryHome(argc, argv); }
