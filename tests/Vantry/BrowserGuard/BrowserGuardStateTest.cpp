// The guard's verdict, its on/off history, the service's loop and the guard as
// a device of the filter history.
#include "GuardHome.h"

#include "Filter/BrowserGuardFilterHistory.h"
#include "Filter/BrowserGuardHistory.h"
#include "Filter/BrowserGuardReport.h"
#include "Filter/BrowserGuardService.h"
#include "Filter/NativeHostInstaller.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"

#include "support/Waits.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vantry;
using BrowserGuardLiveness::Status;
using platform::Date;

namespace {

const Date kT0 = Date::fromUnixSeconds(1709280000);

BrowserGuardBeat beatAt(Date at) {
  BrowserGuardBeat b;
  b.at = at;
  b.rulesVersion = 4;
  b.extensionVersion = QStringLiteral("1.2");
  return b;
}

BrowserGuardReport reportOf(Status status, std::optional<Date> lastBeat) {
  BrowserGuardReport r;
  r.status = status;
  r.lastBeat = lastBeat;
  return r;
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace

TEST(BrowserGuardReport, StatusFollowsTheBeatsAgeAndTheRunningBrowser) {
  vantry_test::GuardHome home;
  struct Row {
    const char *name;
    std::optional<double> beatAge;  // seconds before now; none: no heartbeat
    bool browser;
    Status status;
  };
  const Row rows[] = {
      {"no beat, browser running", {}, true, Status::unprotected},
      {"no beat, no browser", {}, false, Status::idle},
      {"exactly 90 s", 90, true, Status::protected_},
      {"91 s, browser running", 91, true, Status::unprotected},
      {"91 s, no browser", 91, false, Status::idle},
      {"10 minutes ahead", -600, false, Status::protected_},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    BrowserGuardReport::Inputs in;
    in.browserRunning = row.browser;
    in.nativeHostInstalled = true;
    if (row.beatAge) in.beat = beatAt(kT0.addingTimeInterval(-*row.beatAge));
    const auto r = BrowserGuardReport::build(kT0, in);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.lastBeat.has_value(), row.beatAge.has_value());
    EXPECT_EQ(r.rulesVersion.has_value(), row.beatAge.has_value());
    EXPECT_EQ(r.helperPath, nativeHostScriptPath());
  }
}

TEST(BrowserGuardReport, HeartbeatFileIsReadAndABrokenOneIsNoBeat) {
  vantry_test::GuardHome home;
  const QString file = home.data() + QStringLiteral("/browser-guard-heartbeat.json");
  BrowserGuardReport::Inputs in;
  in.browserRunning = true;
  in.nativeHostInstalled = false;
  const std::pair<const char *, Status> files[] = {
      {R"({"at":"2024-03-01T07:59:00Z","browser":"chrome","type":"heartbeat","rulesVersion":9})", Status::protected_},
      {R"({"at":"2024-03-01T07:59:00Z","type":"heartbeat"})", Status::unprotected},
      {R"({"at":"2024-03-01T07:59:00Z","browser":"chrome"})", Status::unprotected},
      {"not json", Status::unprotected},
  };
  for (const auto &[bytes, status] : files) {
    SCOPED_TRACE(bytes);
    writeFile(file, bytes);
    EXPECT_EQ(BrowserGuardReport::build(kT0, in).status, status);
  }
}

TEST(BrowserGuardReport, DebugLinesOfTheStartingReportAndOfABuiltOne) {
  vantry_test::GuardHome home;
  EXPECT_EQ(BrowserGuardReport::unavailable().debugLines(),
            (QStringList{"status: unavailable", "headline: Vantry in Chrome is not checked yet", "chrome_running: false",
                         "native_host_installed: false", "helper: \u2014", "last_beat: \u2014", "rules_version: \u2014",
                         "extension_version: \u2014", "extension_id: \u2014"}));
  BrowserGuardReport::Inputs in;
  in.beat = beatAt(kT0.addingTimeInterval(-91));
  in.browserRunning = true;
  in.nativeHostInstalled = true;
  EXPECT_EQ(BrowserGuardReport::build(kT0, in).debugLines(),
            (QStringList{"status: unprotected", "headline: Chrome running without Vantry", "chrome_running: true",
                         "native_host_installed: true", "helper: " + nativeHostScriptPath(),
                         "last_beat: 2024-03-01T07:58:29Z", "rules_version: 4", "extension_version: 1.2",
                         "extension_id: \u2014"}));
  EXPECT_EQ(BrowserGuardLiveness::fromRawValue(QStringLiteral("idle")), Status::idle);
  EXPECT_FALSE(BrowserGuardLiveness::fromRawValue(QStringLiteral("Idle")));
}

TEST(BrowserGuardHistory, RecordsOnlyChangesAtTheRightTimes) {
  vantry_test::GuardHome home;
  using BrowserGuardHistory::Event;
  const QString file = BrowserGuardHistory::filePath();
  // Idle and unavailable touch nothing.
  BrowserGuardHistory::record(reportOf(Status::idle, kT0), kT0);
  BrowserGuardHistory::record(reportOf(Status::unavailable, kT0), kT0);
  EXPECT_FALSE(QFile::exists(file));

  BrowserGuardHistory::record(reportOf(Status::protected_, kT0), kT0.addingTimeInterval(3));
  const QDateTime firstWrite = QFileInfo(file).lastModified();
  BrowserGuardHistory::record(reportOf(Status::protected_, kT0.addingTimeInterval(5)), kT0.addingTimeInterval(8));
  EXPECT_EQ(QFileInfo(file).lastModified(), firstWrite);
  BrowserGuardHistory::record(reportOf(Status::unprotected, kT0), kT0.addingTimeInterval(95));
  // The last beat + 1 s is not after the last event: now instead.
  BrowserGuardHistory::record(reportOf(Status::protected_, kT0), kT0.addingTimeInterval(100));
  const auto reason = std::optional<QString>(QStringLiteral("browserUnguarded"));
  EXPECT_EQ(BrowserGuardHistory::loadAll(),
            (std::vector<Event>{{kT0, true, std::nullopt, false},
                                {kT0.addingTimeInterval(1), false, reason, false},
                                {kT0.addingTimeInterval(100), true, std::nullopt, false}}));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith(R"([{"at":"2024-03-01T08:00:00Z","isOn":true,"uploaded":false},)"));
}

TEST(BrowserGuardHistory, OffWithoutBeatPrunesAndMarksUploads) {
  vantry_test::GuardHome home;
  using BrowserGuardHistory::Event;
  // A beat 20 days old: the off event is older than 14 days and goes at once.
  BrowserGuardHistory::record(reportOf(Status::unprotected, kT0.addingTimeInterval(-20 * 86400)), kT0);
  EXPECT_TRUE(BrowserGuardHistory::loadAll().empty());
  BrowserGuardHistory::record(reportOf(Status::unprotected, std::nullopt), kT0);
  BrowserGuardHistory::record(reportOf(Status::protected_, kT0.addingTimeInterval(60)), kT0.addingTimeInterval(61));
  ASSERT_EQ(BrowserGuardHistory::loadAll().size(), 2u);
  EXPECT_EQ(BrowserGuardHistory::loadAll().front().at, kT0);

  BrowserGuardHistory::markUploaded({kT0.addingTimeInterval(0.5), kT0.addingTimeInterval(61)});
  const auto all = BrowserGuardHistory::loadAll();
  EXPECT_TRUE(all[0].uploaded);
  EXPECT_FALSE(all[1].uploaded);  // 1.0 s away is not held
  EXPECT_EQ(BrowserGuardHistory::load().size(), 1u);
  EXPECT_EQ(BrowserGuardHistory::eventsToUpload(all, false).size(), 2u);
  EXPECT_FALSE(BrowserGuardHistory::eventsToUpload(all, false)[0].uploaded);

  const QDateTime before = QFileInfo(BrowserGuardHistory::filePath()).lastModified();
  QFile::setPermissions(BrowserGuardHistory::filePath(), QFile::ReadOwner);
  BrowserGuardHistory::markUploaded({kT0.addingTimeInterval(500)});  // no match: no write
  EXPECT_EQ(QFileInfo(BrowserGuardHistory::filePath()).lastModified(), before);
}

TEST(BrowserGuardHistory, ReadsLenientlyAndMovesAnUnreadableFileAside) {
  vantry_test::GuardHome home;
  const QString file = BrowserGuardHistory::filePath();
  writeFile(file, R"([{"at":"2024-03-01T08:00:00Z","isOn":false},{"isOn":true},{"at":"2024-03-01T09:00:00Z","isOn":true}])");
  EXPECT_EQ(BrowserGuardHistory::load().size(), 2u);  // the record without "at" is skipped, the rest pending

  writeFile(file, R"({"not":"a list"})");
  BrowserGuardHistory::record(reportOf(Status::protected_, kT0), kT0);
  EXPECT_EQ(BrowserGuardHistory::loadAll().size(), 1u);
  EXPECT_EQ(QDir(home.data()).entryList({QStringLiteral("browser-guard-history.json.unreadable-*")}).size(), 1);
}

TEST(BrowserGuardService, TwoStartsOneLoopAndEveryRefreshPublishesAndUploads) {
  vantry_test::GuardHome home;
  platform::Clock::setFixed(kT0);
  BrowserGuardService::resetSharedForTesting();
  // No browser, whatever runs on this machine (another test starts one).
  BrowserGuardService::setBrowserRunningForTesting(false);
  int uploads = 0;
  BrowserGuardService::setUploader([&uploads](BrowserGuardReport) -> QCoro::Task<> {
    ++uploads;
    co_return;
  });
  auto &service = BrowserGuardService::shared();
  EXPECT_EQ(service.report.get(), BrowserGuardReport::unavailable());
  int published = 0;
  const int token = service.subscribe([&published] { ++published; });

  service.start();
  const int loopsAfterOne = platform::detachedTaskCount();
  service.start();
  EXPECT_EQ(platform::detachedTaskCount(), loopsAfterOne);
  EXPECT_TRUE(service.isPolling());
  EXPECT_EQ(published, 2);
  EXPECT_EQ(uploads, 2);
  EXPECT_TRUE(isNativeHostInstalled());
  EXPECT_NE(service.report.get().status, Status::unavailable);

  // A fresh beat shows at the next tick, five seconds on.
  ASSERT_TRUE(BrowserGuardBeat::save(beatAt(kT0.addingTimeInterval(2))));
  auto advance = [](double s) {
    platform::Clock::advance(s);
    ASSERT_TRUE(vantry_test::deliverPostedEvents());
  };
  advance(4.9);
  EXPECT_NE(service.report.get().status, Status::protected_);
  advance(0.1);
  EXPECT_EQ(service.report.get().status, Status::protected_);
  EXPECT_EQ(published, 3);
  // Unchanged reports still notify and upload, but add no history event.
  for (int i = 0; i < 5; ++i) advance(5);
  EXPECT_EQ(published, 8);
  EXPECT_EQ(uploads, 8);
  EXPECT_EQ(BrowserGuardHistory::loadAll().size(), 1u);

  service.unsubscribe(token);
  BrowserGuardService::resetSharedForTesting();
  BrowserGuardService::setUploader({});
  BrowserGuardService::setBrowserRunningForTesting(std::nullopt);
  platform::Clock::useSystem();
}

// ---- The guard in the filter history.

namespace {
FilterDeviceShareStatus device(const QString &id, const QString &platform, bool on) {
  FilterDeviceShareStatus d;
  d.deviceId = id;
  d.platform = platform;
  d.isOn = on;
  return d;
}
FilterStatusEvent event(const QString &id, const QString &platform, double at, bool on) {
  return FilterStatusEvent{id, platform, kT0.addingTimeInterval(at), on, std::nullopt, std::nullopt};
}
}  // namespace

TEST(BrowserGuardFilterHistory, GuardDevicesAreRecognisedAndExcluded) {
  const QString guard = chromeGuardDeviceId();
  EXPECT_TRUE(isChromeGuardDevice(device("A", " Chrome\t", true)));
  EXPECT_FALSE(isChromeGuardDevice(device("A", "chromebook", true)));
  EXPECT_TRUE(isChromeGuardDevice(device(guard, "macos", true)));
  const auto [devices, events] = excludeChromeGuardDevices(
      {device("A", "macos", true), device(guard, "linux", true), device("G", "chrome", false)},
      {event("A", "macos", 0, true), event(guard, "", 1, false)});
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].deviceId, QStringLiteral("A"));
  ASSERT_EQ(events.size(), 1u);
}

TEST(BrowserGuardFilterHistory, LocalStateReplacesThisComputersGuardOnlyForSelf) {
  vantry_test::GuardHome home;
  const QString guard = chromeGuardDeviceId();
  const FilterDevices remoteDevices{device(guard, "chrome", true), device("G2", "chrome", false), device("M", "macos", true)};
  const FilterEvents remoteEvents{event(guard, "chrome", 0, true), event("G2", "chrome", 5, false), event("M", "macos", 1, true)};

  // Empty local history: the backend's events of this guard stay, the status is still local (off, no times).
  auto devices = withChromeGuardDeviceStatus({}, true, reportOf(Status::unprotected, std::nullopt), remoteDevices);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].deviceId, guard);
  EXPECT_FALSE(devices[0].isOn);
  EXPECT_FALSE(devices[0].lastEventAt);
  EXPECT_EQ(devices[1].deviceId, QStringLiteral("G2"));
  auto events = withChromeGuardEvents({}, true, reportOf(Status::unprotected, std::nullopt), remoteEvents);
  EXPECT_EQ(events.size(), 2u);

  // With local history: this guard's events come from the file; idle keeps the last state (on).
  BrowserGuardHistory::record(reportOf(Status::protected_, kT0.addingTimeInterval(10)), kT0.addingTimeInterval(10));
  events = withChromeGuardEvents({}, true, reportOf(Status::idle, std::nullopt), remoteEvents);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at, kT0.addingTimeInterval(10));
  EXPECT_EQ(events[1].deviceId, QStringLiteral("G2"));
  devices = chromeGuardLocalStatus({device("A", "macos", true)}, reportOf(Status::idle, std::nullopt));
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_TRUE(devices[1].isOn);
  EXPECT_EQ(devices[1].enrolledAt, kT0.addingTimeInterval(10));

  // A friend's view, or a guard not judged yet: only the remote guard rows are added.
  for (const bool isSelf : {false, true}) {
    const auto report = isSelf ? BrowserGuardReport::unavailable() : reportOf(Status::protected_, kT0);
    EXPECT_EQ(withChromeGuardEvents({}, isSelf, report, remoteEvents).size(), 2u);
    EXPECT_EQ(withChromeGuardDeviceStatus({}, isSelf, report, remoteDevices).size(), 2u);
  }
}

TEST(BrowserGuardFilterHistory, RowsBecomeEventsAndStatuses) {
  const std::vector<ChromeGuardRow> rows = {
      {"G", "", kT0.addingTimeInterval(0), true, QStringLiteral("x")},
      {"G", "chrome", kT0.addingTimeInterval(1), true, {}},
      {"G", "chrome", kT0.addingTimeInterval(3), false, QStringLiteral("browserUnguarded")},
      {"G", "chrome", kT0.addingTimeInterval(2), false, {}},
      {"G", "chrome", kT0.addingTimeInterval(4), true, {}},
      {"H", "chrome", kT0.addingTimeInterval(9), true, {}},
      {"H", "chrome", kT0.addingTimeInterval(9), false, {}},
  };
  const auto [statuses, events] = chromeGuardStatusesAndEvents(rows);
  std::vector<std::pair<QString, bool>> seen;
  for (const auto &e : events) seen.emplace_back(e.deviceId, e.isOn);
  EXPECT_EQ(seen, (std::vector<std::pair<QString, bool>>{{"G", true}, {"G", false}, {"G", true}, {"H", false}, {"H", true}}));
  EXPECT_EQ(events[0].platform, QStringLiteral("chrome"));
  EXPECT_FALSE(events[0].reason);  // on events carry no reason
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_TRUE(statuses[0].isOn);
  EXPECT_EQ(statuses[0].enrolledAt, kT0);
  EXPECT_EQ(statuses[0].lastEventAt, kT0.addingTimeInterval(4));
  EXPECT_EQ(chromeGuardStatusesAndEvents({}).first.size(), 0u);

  // withChromeGuardHistory adds a status only for a guard id with events and none of its own.
  const auto devices = withChromeGuardHistory({device("G", "chrome", false)}, events);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].deviceId, QStringLiteral("H"));
  EXPECT_FALSE(devices[1].isOn);  // on a tie the first met is the latest: off, both at 9 s
}
