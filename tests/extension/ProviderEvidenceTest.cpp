// Evidence of the provider's life: the stop reason with the app's intent and
// a shutdown, the stop marker, the uptime lines and their trim, the power
// evidence file, the look back at the previous run; and the control tick's
// deaf check, status line and capture-flag line, and the log ring.
#include "TunnelFixture.h"

#include "FilterProviderStopMarker.h"

#include "FilterAppGroupStore.h"
#include "FilterBuiltInTables.h"
#include "FilterPowerEvidence.h"
#include "FilterUptimeEvent.h"

#include "platform/core/Date.h"
#include "platform/core/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/resource.h>

#include <csignal>

namespace sievegate_test {
namespace provider_evidence_test {

using namespace vantry;
using Command = FilterProviderCommand;

// The helpers read the evidence files back from disk instead of asking the provider, so they also
// work between two runs, while no provider exists.
class Evidence : public TunnelFixture {
 protected:
  // The shutdown probe is set through a static call and outlives the provider, so one left by a
  // test would go on answering in the tests after it. Null takes it out.
  void TearDown() override {
    FilterPowerEvidence::setShutdownProbe(nullptr);
    TunnelFixture::TearDown();
  }
  // A missing or unreadable file gives an empty list. Empty parts are skipped, so the newline that
  // ends the file does not count as a line of its own.
  QStringList uptimeLines() {
    return QString::fromUtf8(platform::DocumentStore::readBytes(uptimeEventsFilePath(), platform::store_limits::filterEvidence).value_or(QByteArray()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Entries that do not parse are dropped and a file that is not JSON gives an empty vector, so
  // the size counts readable entries alone. Check the size, or be sure of an entry, before taking
  // front() or back().
  std::vector<FilterPowerEvidence::Entry> powerEntries() {
    std::vector<FilterPowerEvidence::Entry> out;
    const auto bytes = platform::DocumentStore::readBytes(powerEventsFilePath(), platform::store_limits::filterEvidence);
    for (const QJsonValue &v : QJsonDocument::fromJson(bytes.value_or(QByteArray())).array())
      if (auto e = FilterPowerEvidence::Entry::fromJson(v.toObject())) out.push_back(*e);
    return out;
  }
};

TEST_F(Evidence, TheStopReasonFollowsTheTableTheAppsIntentAndAShutdown) {
  struct Row {
    const char *name;
    int reason;
    // A negative age puts the intent after the clock's now.
    std::optional<std::pair<QString, double>> intent;  // reason, age in seconds
    bool shuttingDown;
    QString original;
    QString resolved;
  };
  // The rows bracket the age limit without pinning it: 5 s still counts, 25 s no longer does. A
  // usable intent replaces the original and the resolved reason alike, while a shutdown changes
  // just the resolved one, as in the row where userDisabled becomes systemReboot. The last row
  // shows that a shutdown does not override stop cause 0.
  const std::vector<Row> rows = {
      {"user", 1, std::nullopt, false, QStringLiteral("userDisabled"), QStringLiteral("userDisabled")},
      {"fresh intent", 1, std::pair{QStringLiteral("failOpen"), 5.0}, false, QStringLiteral("failOpen"), QStringLiteral("failOpen")},
      {"stale intent", 1, std::pair{QStringLiteral("failOpen"), 25.0}, false, QStringLiteral("userDisabled"), QStringLiteral("userDisabled")},
      {"intent from the future", 5, std::pair{QStringLiteral("failOpen"), -3.0}, false, QStringLiteral("userDisabled"), QStringLiteral("userDisabled")},
      {"intent naming no reason", 1, std::pair{QStringLiteral("Bogus"), 1.0}, false, QStringLiteral("userDisabled"), QStringLiteral("userDisabled")},
      {"configuration removed ignores the intent", 10, std::pair{QStringLiteral("userDisabled"), 1.0}, false,
       QStringLiteral("configurationRemoved"), QStringLiteral("configurationRemoved")},
      {"provider disabled while shutting down", 5, std::nullopt, true, QStringLiteral("userDisabled"), QStringLiteral("systemReboot")},
      {"sleep", 15, std::nullopt, false, QStringLiteral("providerFailed"), QStringLiteral("providerFailed")},
      {"none", 0, std::nullopt, true, QStringLiteral("providerFailed"), QStringLiteral("providerFailed")},
  };
  // With the clock fixed, the age written here is the age the provider sees, however slowly a row
  // runs.
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    platform::UserDefaults *suite = filterAppGroupDefaults();
    if (row.intent) {
      // The age is subtracted from now: 5.0 gives a moment 5 s back, and -3.0 gives one 3 s ahead.
      const FilterAppStopIntent intent{platform::Date::now().addingTimeInterval(-row.intent->second), row.intent->first};
      suite->setData(QStringLiteral("networkFilter.appStopIntent"), QJsonDocument(intent.toJson()).toJson());
    } else {
      // The defaults outlive a row, so an intent left by the row before would be found by this
      // one, and under the fixed clock it would not have aged.
      suite->remove(QStringLiteral("networkFilter.appStopIntent"));
    }
    // The probe stays installed until TearDown, when the rows are gone, so it captures a copy of
    // the flag and no reference to the row.
    const bool shutdown = row.shuttingDown;
    FilterPowerEvidence::setShutdownProbe([shutdown] { return std::optional<bool>(shutdown); });
    // The old provider goes before its host is replaced, so it does not outlive the host it was
    // started on. The other tests that restart keep the same order.
    provider_.reset();
    host_ = std::make_unique<FakeTunnelHost>();
    startProvider();
    bool completed = false;
    // The completion is checked right after the call with no wait, so stopTunnel has to run it
    // before it returns.
    provider_->stopTunnel(row.reason, [&completed] { completed = true; });
    EXPECT_TRUE(completed);

    // The file grows from row to row. This row's stop is the last entry, behind the one its start
    // wrote.
    const auto entry = powerEntries().back();
    EXPECT_EQ(entry.event, QStringLiteral("providerStopped (stop cause %1)").arg(row.reason));
    EXPECT_EQ(entry.originalReason, row.original);
    EXPECT_EQ(entry.resolvedReason, row.resolved);
    EXPECT_EQ(readProviderStopMarker(suite)->reason, row.resolved);
    // Three rows resolve to userDisabled with stop cause 1, yet the count is 1 in each, because
    // the lines counted are those of the row's own provider.
    EXPECT_EQ(countLogLines(QStringLiteral("stopTunnel — reason %1 (stop cause %2: ").arg(row.resolved).arg(row.reason)), 1);
    const auto last = FilterUptimeEvent::fromUptimeLine(uptimeLines().back().toUtf8());
    // This has to be an ASSERT: the checks below dereference the parsed event.
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind, FilterEventKind::tunnelStopped);
    EXPECT_EQ(rawValue(*last->stopReason), row.resolved);
    EXPECT_TRUE(last->userId.isEmpty());
    EXPECT_EQ(last->platform, QStringLiteral("macos"));
  }
}

TEST_F(Evidence, UptimeLinesAreAppendedAndTrimmedToTheLast200) {
  // A missing file is created with one line and mode 0644.
  startProvider();
  EXPECT_EQ(uptimeLines().size(), 1);
  // Qt writes permissions as hex nibbles, so 0x0644 reads like octal 0644. The mask drops the
  // separate owner nibble, 0x7000, which Qt may report beside the user's.
  EXPECT_EQ(QFile::permissions(uptimeEventsFilePath()) & 0x0777, QFile::Permissions(0x0644) & 0x0777);
  provider_.reset();

  QByteArray lines;
  for (int i = 0; i < 200; ++i) lines += "{\"old\":" + QByteArray::number(i) + "}\n";
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(uptimeEventsFilePath(), lines));
  host_ = std::make_unique<FakeTunnelHost>();
  startProvider();
  const QStringList kept = uptimeLines();
  EXPECT_EQ(kept.size(), 200);
  EXPECT_EQ(kept.front(), QStringLiteral("{\"old\":1}"));
  EXPECT_TRUE(FilterUptimeEvent::fromUptimeLine(kept.back().toUtf8()));
  // uptimeLines() skips empty parts and would not notice a lost final newline. Without it the next
  // append would run on from the last line.
  EXPECT_TRUE(platform::DocumentStore::readBytes(uptimeEventsFilePath(), platform::store_limits::filterEvidence)->endsWith('\n'));
  // The trim rewrites the file, and the mode has to survive that as well.
  EXPECT_EQ(QFile::permissions(uptimeEventsFilePath()) & 0x0777, QFile::Permissions(0x0644) & 0x0777);
}

TEST_F(Evidence, PowerEvidenceKeepsTheLast100AndAnUnreadableFileIsMovedAside) {
  QJsonArray entries;
  for (int i = 0; i < 100; ++i)
    entries.append(FilterPowerEvidence::Entry{QStringLiteral("old %1").arg(i), {}, {}, {}}.toJson());
  entries.append(QJsonObject{{QStringLiteral("event"), 7}});  // a bad entry is skipped, the rest kept
  ASSERT_TRUE(platform::DocumentStore::writeAtomically(powerEventsFilePath(), QJsonDocument(entries).toJson()));
  startProvider();
  // The 100 good entries and the new one make 101, so "old 0" is dropped. Had the bad entry kept a
  // place, "old 2" would come first and 99 readable entries would remain.
  auto kept = powerEntries();
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.front().event, QStringLiteral("old 1"));
  EXPECT_EQ(kept.back().event, QStringLiteral("providerStarting"));

  // A null completion is allowed here.
  provider_->sleep(nullptr);
  provider_->wake();
  kept = powerEntries();
  EXPECT_EQ(kept[kept.size() - 2].event, QStringLiteral("sleep"));
  EXPECT_EQ(kept.back().event, QStringLiteral("wake"));
  EXPECT_EQ(countLogLines(QStringLiteral("sleep — the OS is putting the tunnel to sleep · ")), 1);
  provider_.reset();

  ASSERT_TRUE(platform::DocumentStore::writeAtomically(powerEventsFilePath(), "not json"));
  host_ = std::make_unique<FakeTunnelHost>();
  startProvider();
  // The start begins a new file that holds just its own entry.
  EXPECT_EQ(powerEntries().size(), 1u);
  const QStringList aside = QDir(dir_.path()).entryList({QStringLiteral("power_events.json.unreadable-*")});
  ASSERT_EQ(aside.size(), 1);
  // "not json" is 8 bytes long, so the file moved aside still has its whole content.
  EXPECT_EQ(QFile(dir_.filePath(aside.front())).size(), 8);
}

TEST_F(Evidence, TheStartLooksBackAtThePreviousRun) {
  const platform::Date now = platform::Date::fromUnixSeconds(1'700'000'000);
  struct Row {
    const char *name;
    std::optional<double> beatAgo;    // seconds before now
    std::optional<double> markerAgo;  // seconds before now
    QString line;
    double ran = 500;  // from the run's start to its last beat
  };
  // A marker may be a little older than the last beat and still count as that run's stop: 4 s is
  // accepted, 6 s is not. With no matching marker, a beat up to 300 s old means a kill, and from
  // 301 s the line just says that no stop was recorded. In the last row the run began 2 s ago
  // (beat 1 s ago, ran 1 s). Its marker, 4 s ago, is 3 s before the beat and so close enough, but
  // it is older than the run and is not taken.
  const std::vector<Row> rows = {
      {"first start", std::nullopt, 10.0, QStringLiteral("no previous provider process on record")},
      {"marker 4 s before the beat", 100.0, 104.0, QStringLiteral("previous provider ran 500s, saw 42 packets, and STOPPED CLEANLY 104s ago (reason userDisabled)")},
      {"marker 6 s before the beat", 100.0, 106.0, QStringLiteral("previous provider was KILLED — no stopTunnel: it ran 500s, saw 42 packets, last beat 100s ago.")},
      {"beat 300 s ago", 300.0, std::nullopt, QStringLiteral("previous provider was KILLED — no stopTunnel: it ran 500s, saw 42 packets, last beat 300s ago.")},
      {"beat 301 s ago", 301.0, std::nullopt, QStringLiteral("previous provider ran 500s, saw 42 packets, and last beat 301s ago with no stop recorded")},
      // A restart 2 s after a clean stop that died at once: the marker is the run before's.
      {"marker from before the run began", 1.0, 4.0, QStringLiteral("previous provider was KILLED — no stopTunnel: it ran 1s, saw 42 packets, last beat 1s ago."), 1.0},
  };
  platform::Clock::setFixed(now);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    platform::UserDefaults *suite = filterAppGroupDefaults();
    if (row.beatAgo) {
      FilterTunnelHeartbeat beat;
      beat.at = now.addingTimeInterval(-*row.beatAgo);
      // With a beat 100 s ago and a run of 500 s, the run began 600 s before now. The line reports
      // the 500 s between start and beat, not the time up to now.
      beat.upSince = beat.at.addingTimeInterval(-row.ran);
      beat.totalPackets = 42;
      suite->setData(QStringLiteral("networkFilter.tunnelHeartbeat"), QJsonDocument(beat.toJson()).toJson());
    } else {
      suite->remove(QStringLiteral("networkFilter.tunnelHeartbeat"));
    }
    if (row.markerAgo) writeProviderStopMarker({now.addingTimeInterval(-*row.markerAgo), QStringLiteral("userDisabled")}, suite);
    else suite->remove(QStringLiteral("networkFilter.providerStopMarker"));
    provider_.reset();
    // The provider is created but not started: a start looks back by itself and puts its own beat
    // on record, which would disturb the one set up here.
    createProvider(defaultOptions());
    provider_->analyzePreviousRun();
    EXPECT_EQ(countLogLines(row.line), 1) << logLines().join(QLatin1Char('\n')).toStdString();
  }
}

TEST_F(Evidence, AKilledRunGetsItsStopAtItsLastBeatAndAFailedStartOnce) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  startProvider();
  // Killed before its first tick: the beat of its start is on record.
  provider_.reset();
  const auto beat = loadTunnelHeartbeat(filterAppGroupDefaults());
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->upSince, platform::Date::fromUnixSeconds(1'700'000'000));
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'010));
  host_ = std::make_unique<FakeTunnelHost>();
  startProvider();
  // The run's only beat is the one of its start, so it ran 0 s, and the 10 s are the gap up to
  // this start.
  EXPECT_EQ(countLogLines(QStringLiteral("previous provider was KILLED — no stopTunnel: it ran 0s, saw 0 packets, last beat 10s ago. "
                                         "Repeated kills a minute or two apart mean the daemon is being killed")),
            1);
  auto events = readUptimeEventsFile();
  // The second start writes two lines: first the stop the killed run could not write, then its own
  // start. Starts and stops therefore keep alternating in the file.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, FilterEventKind::tunnelStarted);
  EXPECT_EQ(events[1].kind, FilterEventKind::tunnelStopped);
  EXPECT_EQ(events[1].stopReason, FilterStopReason::providerFailed);
  // The stop carries the time of the last beat, not the time 10 s later at which the kill was
  // found.
  EXPECT_EQ(events[1].clientAt, platform::Date::fromUnixSeconds(1'700'000'000));
  EXPECT_EQ(events[2].kind, FilterEventKind::tunnelStarted);

  // Killed again, and the unit gives up: one failedToStart stop, however often told.
  provider_.reset();
  // The call is static and works with no provider alive. The second call also returns true but
  // adds no line, so telling it again does no harm.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(PacketTunnelProvider::recordStopAfterTheFact(FilterStopReason::failedToStart, false, nullptr));
  events = readUptimeEventsFile();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[3].stopReason, FilterStopReason::failedToStart);
  EXPECT_EQ(events[3].clientAt, platform::Date::fromUnixSeconds(1'700'000'010));
  // After a recorded stop the next start adds none of its own.
  host_ = std::make_unique<FakeTunnelHost>();
  startProvider();
  events = readUptimeEventsFile();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[4].kind, FilterEventKind::tunnelStarted);
}

TEST_F(Evidence, AFailedOpenProviderStoppedLaterWritesOneStopLine) {
  startProvider();
  provider_->recordUptimeEvent(FilterEventKind::tunnelStopped, FilterStopReason::failOpen);
  // The last line is already a stop, so this one is not written: the file holds the start and the
  // failOpen stop, and the first reason stands.
  provider_->stopTunnel(2, nullptr);
  EXPECT_EQ(uptimeLines().size(), 2);
  // A new provider process always records its start.
  provider_.reset();
  host_ = std::make_unique<FakeTunnelHost>();
  startProvider();
  // One line more, not two: the run before ended with a recorded stop, so this start adds none on
  // its behalf.
  EXPECT_EQ(uptimeLines().size(), 3);
}

TEST_F(Evidence, ASilentPacketFlowIsReportedDeafOnce) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  startProvider();
  // The limit is 45 s and inclusive: nothing at 44 s, the report at 45 s, and no second one at 75
  // s.
  platform::Clock::advance(44);
  provider_->controlTick();
  // The empty job serves as a barrier: once it returns, the work the tick put on the diag queue
  // before it has run, and the log can be counted.
  provider_->syncOnDiagQueue([] {});
  EXPECT_EQ(countLogLines(QStringLiteral("DEAF:")), 0);
  platform::Clock::advance(1);
  provider_->controlTick();
  provider_->syncOnDiagQueue([] {});
  platform::Clock::advance(30);
  provider_->controlTick();
  provider_->syncOnDiagQueue([] {});
  EXPECT_EQ(countLogLines(QStringLiteral("DEAF: up 45s with zero packets — the read has called back 0 time(s) (NOTHING is "
                                         "being routed into the tunnel")),
            1);
  // The longer text above would not match a second report with another uptime, so this counts
  // every DEAF line.
  EXPECT_EQ(countLogLines(QStringLiteral("DEAF:")), 1);
  const FilterDiagSnapshot s = message(Command::getDiag);
  ASSERT_FALSE(s.events.empty());
  // The same finding also goes into the events the app gets with its diagnostics, not just into
  // the log.
  EXPECT_EQ(s.events.back().label, QStringLiteral("packet flow"));
  EXPECT_EQ(s.events.back().detail, QStringLiteral("no packet in 45s"));
}

TEST_F(Evidence, OnePacketBeforeThen) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  startProvider();
  applyLists({QStringLiteral("x.example")}, {});
  roundTrip(queryPacket("x.example"));
  // This is well past the 45 s limit, so it is the single packet that keeps the report away.
  platform::Clock::advance(100);
  provider_->controlTick();
  provider_->syncOnDiagQueue([] {});
  EXPECT_EQ(countLogLines(QStringLiteral("DEAF:")), 0);
}

TEST_F(Evidence, AStatusLineEveryTwentyTicks) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  startProvider();
  // The status line's blocked count is this one name plus the built-in hosts, hence the + 1 below.
  // Of the two queries, x.example is answered as blocked and y.example is forwarded.
  applyLists({QStringLiteral("x.example")}, {});
  roundTrip(queryPacket("x.example"));
  roundTrip(queryPacket("y.example"));
  // Forty ticks of 3 s make 120 s, so the lines fall at tick 20 (up 1m) and tick 40 (up 2m).
  for (int tick = 1; tick <= 40; ++tick) {
    platform::Clock::advance(3);
    provider_->controlTick();
    provider_->syncOnDiagQueue([] {});
    SCOPED_TRACE(tick);
    // Integer division gives the lines due so far: 0 up to tick 19, 1 from tick 20 and 2 at tick
    // 40.
    EXPECT_EQ(countLogLines(QStringLiteral(" · packets ")), tick / 20);
  }
  // With no configuration anywhere the live edit stays and the line names it.
  EXPECT_EQ(countLogLines(QStringLiteral("up 1m · packets 2 · reads 2 (0 empty), one pending · answered 1, blocked 1, "
                                         "forwarded 1 · recording off · config liveEdit (%1 blocked, app group "
                                         "UNREADABLE) · upstream 127.0.0.1 (streak 0) · memory ")
                              .arg(vpnAndEncryptedDNSHosts().size() + 1)),
            1);
  EXPECT_EQ(countLogLines(QStringLiteral("up 2m · packets 2 ·")), 1);
}

TEST_F(Evidence, TheAppGroupCaptureFlagIsReportedWhenItChanges) {
  startProvider();
  platform::UserDefaults *suite = filterAppGroupDefaults();
  // A flag that was never set is no change, so the first tick reports nothing.
  provider_->controlTick();
  provider_->syncOnDiagQueue([] {});
  EXPECT_EQ(countLogLines(QStringLiteral("app-group capture flag")), 0);
  suite->set(QStringLiteral("networkFilter.captureMode"), true);
  // Three ticks see the same armed flag and one line comes of it: the change is reported, not the
  // state.
  for (int i = 0; i < 3; ++i) {
    provider_->controlTick();
    provider_->syncOnDiagQueue([] {});
  }
  EXPECT_EQ(countLogLines(QStringLiteral("app-group capture flag is now ARMED · this provider is NOT capturing — a "
                                         "recording armed only through the app group does not reach this provider; it "
                                         "listens to the startCapture IPC")),
            1);
  suite->set(QStringLiteral("networkFilter.captureMode"), false);
  provider_->controlTick();
  provider_->syncOnDiagQueue([] {});
  EXPECT_EQ(countLogLines(QStringLiteral("app-group capture flag is now off · this provider is NOT capturing")), 1);
}

TEST_F(Evidence, TheLogRingKeepsTheLast400LinesAsWritten) {
  // The provider is not started, since the lines a start logs would take places in the ring.
  createProvider(defaultOptions());
  // Lines that differ in more than their numbers (numbers alone are rate-limited).
  auto letters = [](int i) {
    // This writes the number in base 26 with a as zero: 0 is "a", 1 is "b", 26 is "ba", and 400 is
    // 15 * 26 + 10, so "pk".
    QString out;
    do out.prepend(QChar(u'a' + i % 26));
    while ((i /= 26) > 0);
    return out;
  };
  // The 401 lines are one more than the ring holds, so "line a" drops out and "line b" comes
  // first. The %d, %s and bare % have to come through unchanged, so log() must not treat a message
  // as a format string.
  for (int i = 0; i < 401; ++i) provider_->log(QStringLiteral("line %1 %d %s 100%").arg(letters(i)));
  const QStringList lines = logLines();
  ASSERT_EQ(lines.size(), 400);
  EXPECT_TRUE(lines.front().endsWith(QStringLiteral(" line b %d %s 100%")));
  EXPECT_TRUE(lines.back().endsWith(QStringLiteral(" line pk %d %s 100%")));
  // The line that fell out of the ring is still found in the prefixed log output, which the ring's
  // limit does not cut.
  EXPECT_TRUE(waitForLog(QStringLiteral("[VTYFilter] line a %d %s 100%")));
  // "HH:mm:ss.SSS message"
  EXPECT_EQ(lines.back().indexOf(QLatin1Char(' ')), 12);
}

// A flood repeats one line with new numbers; the log must not grow with it.
TEST_F(Evidence, RepeatedLinesAreKeptToAFewAMinuteAndTheRestCounted) {
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
  createProvider(defaultOptions());
  // The 100 lines differ in their number alone and count as one kind: 10 are kept and 90 left out.
  // The other line comes at i = 0, 20, 40, 60 and 80, and all 5 stay because each kind has its own
  // allowance.
  for (int i = 0; i < 100; ++i) {
    provider_->log(QStringLiteral("upstream 192.0.2.1 gave no answer in 4000 ms (query %1)").arg(i));
    if (i % 20 == 0) provider_->log(QStringLiteral("another kind of line"));
  }
  EXPECT_EQ(countLogLines(QStringLiteral("gave no answer")), 10);
  EXPECT_EQ(countLogLines(QStringLiteral("another kind of line")), 5);
  // The left-out count is told by the next line of the same kind once the minute is over, so the
  // test has to log one more.
  platform::Clock::advance(61);
  provider_->log(QStringLiteral("upstream 192.0.2.1 gave no answer in 4000 ms (query 100)"));
  EXPECT_EQ(countLogLines(QStringLiteral("(90 more lines like this one were left out in the last minute) upstream")), 1);
}

// Evidence decides contracts: a write that fails is logged and counted where the app can see it.
TEST_F(Evidence, AFailedEvidenceWriteIsCountedInTheSnapshot) {
  ASSERT_TRUE(QDir().mkpath(uptimeEventsFilePath()));  // a folder where the file belongs
  startProvider();
  const FilterDiagSnapshot s = message(FilterProviderCommand::getDiag);
  // The start's uptime line is the one write that fails here, so the count is exactly 1, and the
  // start itself goes on.
  EXPECT_EQ(s.evidenceWriteFailures, std::optional<qint64>(1));
  EXPECT_TRUE(waitForLog(QStringLiteral("evidence write failed (1 so far)")));
}

// The traffic blocks' file is evidence too: a roll-up the disk refuses is counted.
TEST_F(Evidence, AFailedTrafficWriteIsCountedInTheSnapshot) {
  startProvider();
  roundTrip(queryPacket("site.example"));
  // Asking for the blocks also rolls them up and writes the file. This first request puts it on
  // disk and gives the count to compare with.
  const qint64 before = message(FilterProviderCommand::getTrafficBlocks).evidenceWriteFailures.value_or(0);
  // Something new to roll up: a file that already holds the blocks is not written again.
  roundTrip(queryPacket("other.example"));
  // As on a full disk: every write of a file past a few bytes fails (EFBIG).
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Going past the size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write fails with EFBIG instead.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  // Just the soft limit is lowered. The hard limit stays, because an unprivileged process could
  // not raise it again afterwards.
  const rlimit tiny{16, limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  // The limit holds for every file the process writes, so it covers this one request and is lifted
  // before any check can log.
  const FilterDiagSnapshot s = message(FilterProviderCommand::getTrafficBlocks);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(s.evidenceWriteFailures.value_or(0), before + 1);
  // The blocks stay to be fetched.
  EXPECT_FALSE(s.trafficBlocks.value_or(std::vector<FilterTrafficBlock>{}).empty());
  EXPECT_TRUE(waitForLog(QStringLiteral("traffic blocks: cannot write")));
}

}  // namespace provider_evidence_test
}  // namespace sievegate_test
