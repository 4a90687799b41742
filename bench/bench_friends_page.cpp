// The Friends page's two costs.
// - Calendar counts: recomputeCalendarCounts for the current month with twelve
//   own habits (one per built-in template), 62 days of verified records for
//   each and 2,000 filter events from two devices. The goal is 10 ms.
// - A frame of the page with 40 friends (six habits each, all loaded) at
//   860 x 900: a pass from the root, layout and painting the whole window at
//   2 pixels a point, as when a published change redraws it. The goal is 16 ms.
// CPU time of the whole process; run under `taskset -c N` for one core. The
// process runs in a temporary home, and its backend address refuses at once,
// so the page's own reload never reaches a server.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "GuiBenchmarkMain.h"

#include "Social/SharingService.h"
#include "BenchHabits.h"
#include "Habits/BuiltInHabitTemplates.h"
#include "Habits/HabitController.h"
#include "Social/Screens/FriendsPageModel.h"
#include "Social/Screens/SharedWithMeView.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Host.h"

#include <QTemporaryDir>
#include <QUuid>

namespace {

const QString kMe = QStringLiteral("8a3c1d5e-0000-4000-8000-000000000001");

void signedInWithHabits() {
  platform::UserDefaults::standard().set(QStringLiteral("user_id"), kMe);
  vantry::HabitController::shared().habits.set(twelveHabits());
}

void fillOwnEvidence(vantry::FriendsPageModel &m) {
  const platform::Date today = platform::Calendar::startOfDay(platform::Date::now());
  std::vector<vantry::FriendVerificationRecord> records;
  for (const vantry::UserHabit &h : vantry::HabitController::shared().habits.get()) {
    for (int day = 0; day < 62; day += 1 + int(records.size() % 2)) {
      vantry::FriendVerificationRecord r;
      r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      r.habitId = platform::json::uuidText(*h.id);
      r.timestamp = platform::Calendar::addingDays(today, -day).addingTimeInterval(9 * 3600);
      r.isVerified = true;
      records.push_back(r);
    }
  }
  std::vector<vantry::FilterDeviceShareStatus> devices(2);
  devices[0].deviceId = QStringLiteral("laptop");
  devices[1].deviceId = QStringLiteral("phone");
  std::vector<vantry::FilterStatusEvent> events;
  const platform::Date first = platform::Calendar::addingDays(today, -62);
  for (int i = 0; i < 2000; ++i) {
    vantry::FilterStatusEvent e;
    e.deviceId = devices[size_t(i % 2)].deviceId;
    e.at = first.addingTimeInterval(62.0 * 86400 * i / 2000);
    e.isOn = (i / 2) % 2 == 0;
    events.push_back(e);
  }
  m.recordsMap = std::map<QString, std::vector<vantry::FriendVerificationRecord>>{{kMe, records}};
  m.filterDeviceMap = std::map<QString, std::vector<vantry::FilterDeviceShareStatus>>{{kMe, devices}};
  m.filterHistoryMap = std::map<QString, std::vector<vantry::FilterStatusEvent>>{{kMe, events}};
}

void BM_CalendarCounts(benchmark::State &state) {
  signedInWithHabits();
  auto m = std::make_shared<vantry::FriendsPageModel>();
  fillOwnEvidence(*m);
  for (auto _ : state) {
    m->recomputeCalendarCounts();
    benchmark::DoNotOptimize(m->calendarCounts.get().size());
  }
}

void BM_FriendsPageFrame(benchmark::State &state) {
  signedInWithHabits();
  auto m = std::make_shared<vantry::FriendsPageModel>();
  const char *names[] = {"Reading", "Walk", "Sleep", "Healthy Tech", "Water", "Meditation"};
  std::vector<vantry::Friend> friends;
  std::map<QString, std::vector<vantry::FriendHabit>> habits;
  for (int i = 0; i < 40; ++i) {
    vantry::Friend f;
    f.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    f.userId = kMe;
    f.friendId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    f.friendUsername = QStringLiteral("friend%1@mail.test").arg(i);
    for (const char *name : names) {
      vantry::FriendHabit h;
      h.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      h.templateName = QLatin1String(name);
      h.color = QStringLiteral("#7FB069");
      habits[f.id].push_back(h);
    }
    friends.push_back(f);
  }
  vantry::SharingService::shared().friends = friends;
  m->friendHabitsMap = habits;
  m->friendsFetched = true;
  ui::clock::useFake(true);
  vantry::SharedWithMeView page;
  page.model = m;
  ui::Host host(page);
  host.setSize({860, 900});
  host.update();
  ui::clock::advance(1.0);
  host.update();
  measureFrames(state, host, {860, 900});
}

}  // namespace

BENCHMARK(BM_CalendarCounts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FriendsPageFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char **argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qputenv("VANTRY_BACKEND_URL", "http://127.0.0.1:9");
  qputenv("VANTRY_REALTIME_URL", "ws://127.0.0.1:9");
  return runGuiBenchmarks(argc, argv);
}
