// The controller's health watch, attendance and traffic tables, the device day
// rows it uploads, and the probes and sleeps on the platform clock.
#include "Filter/NetworkFilterController.h"

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterIdleTime.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "support/Waits.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using platform::Date;
using Probe = NetworkFilterController::ProbeResult;

// The arguments are plainly summed with no range check; utc(2, 10, 0) gives 1772323200 + 86400 +
// 36000 = 1772445600, the value the attendance test below looks for in stored data.
Date utc(int day, int hour, int minute, int second = 0) {
  // Day d of March 2026, UTC.
  return Date::fromUnixSeconds(1772323200.0 + (day - 1) * 86400.0 + hour * 3600.0 + minute * 60.0 + second);
}

FilterTunnelHeartbeat heartbeat(Date at, double upFor, qint64 packets) {
  FilterTunnelHeartbeat h;
  h.at = at;
  // The start is derived backwards from the heartbeat, so a negative upFor puts it after the
  // heartbeat itself, which is how the clock skew case is built.
  h.upSince = at.addingTimeInterval(-upFor);
  h.totalPackets = packets;
  return h;
}

// Unlocked time left out stays nullopt, meaning nothing was recorded, and that differs from a
// recorded 0; the folding and row tests depend on the difference.
FilterTrafficBlock block(Date start, qint64 distinct = 0, std::optional<qint64> unlocked = std::nullopt) {
  FilterTrafficBlock b;
  b.start = start;
  b.distinctDomainCount = distinct;
  b.unlockedSeconds = unlocked;
  return b;
}

// Reduces blocks to their starts in the given order, so comparing the result checks the order as
// well as the selection.
std::vector<Date> startsOf(const std::vector<FilterTrafficBlock> &blocks) {
  std::vector<Date> starts;
  for (const auto &b : blocks) starts.push_back(b.start);
  return starts;
}

// Freezes the platform clock at 10:00 UTC on 2 March, so time passes in these tests when they call
// advance.
class FixedClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::setFixed(utc(2, 10, 0)); }
  void TearDown() override {
    // The controller is one shared object, so its state would carry over into the next test; it is
    // reset while the clock is still fixed.
    NetworkFilterController::shared().resetForTesting();
    platform::Clock::useSystem();
  }
};

TEST(FilterHealthTables, DeafTunnel) {
  const Date now = utc(2, 12, 0);
  // Deaf takes three things together: a heartbeat under 30 s old, at least 180 s of uptime and
  // zero packets. Uptime is measured up to the heartbeat, not up to now: in the 179 s case the
  // tunnel started 29 + 179 = 208 s ago, yet it is not deaf.
  const struct {
    const char *what;
    double age, upFor;
    qint64 packets;
    bool deaf;
  } cases[] = {
      {"fresh, silent for 3 min", 29, 180, 0, true},   {"up 179 s", 29, 179, 0, false},
      {"heartbeat 30 s old", 30, 180, 0, false},       {"one packet", 29, 180, 1, false},
      {"clock skew counts as no uptime", 0, -500, 0, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NetworkFilterController::tunnelIsDeaf(heartbeat(now.addingTimeInterval(-c.age), c.upFor, c.packets), now),
              c.deaf)
        << c.what;
  // Without a heartbeat there is no evidence either way, and the answer is not deaf.
  EXPECT_FALSE(NetworkFilterController::tunnelIsDeaf(std::nullopt, now));

  // Minutes are rounded down, so 119.9 s still reads as 1. The following word is part of the
  // match, so that "1 minutes" would fail.
  const struct {
    double upFor;
    const char *shown;
  } sentences[] = {{180, "running 3 minutes without"}, {100, "running 1 minute without"}, {119.9, "running 1 minute without"},
                   {120, "running 2 minutes without"}};
  for (const auto &s : sentences)
    EXPECT_TRUE(NetworkFilterController::deafSentence(heartbeat(now, s.upFor, 0)).contains(QLatin1String(s.shown)))
        << s.upFor;
}

TEST_F(FixedClock, LivenessShowsAndClearsOnlyItsOwnSentence) {
  auto &controller = NetworkFilterController::shared();
  const Date now = platform::Clock::now();
  // Ten minutes up with no packets meets the deaf rule; the check reads this heartbeat from the
  // app group store, not from an argument.
  saveTunnelHeartbeat(heartbeat(now, 600, 0), filterAppGroupDefaults());
  controller.checkTunnelLiveness();
  ASSERT_TRUE(controller.tunnelLiveness.get());
  EXPECT_TRUE(controller.tunnelIsDeaf());
  ASSERT_TRUE(controller.lastError.get());
  EXPECT_TRUE(controller.lastError.get()->contains(QLatin1String("running 10 minutes")));

  // Same age and uptime, but with five packets: the tunnel now counts as hearing, and the check
  // has to take back the sentence it put up itself.
  saveTunnelHeartbeat(heartbeat(now, 600, 5), filterAppGroupDefaults());
  controller.checkTunnelLiveness();
  EXPECT_EQ(controller.lastError.get(), std::nullopt);

  // Another sentence stays when the tunnel is not deaf.
  const QString failOpen = NetworkFilterController::failOpenSentence(std::nullopt);
  // lastError is shared with other parts of the controller, so a check that cleared it whenever
  // the tunnel is fine would wipe the fail-open message.
  controller.lastError.set(failOpen);
  controller.checkTunnelLiveness();
  EXPECT_EQ(controller.lastError.get(), failOpen);
  // With the heartbeat gone, the published liveness must return to nullopt instead of keeping the
  // last one read.
  filterAppGroupDefaults()->remove(QLatin1String(FilterAppGroupKeys::kTunnelHeartbeat));
  controller.checkTunnelLiveness();
  EXPECT_EQ(controller.tunnelLiveness.get(), std::nullopt);
}

TEST(FilterHealthTables, FailOpenSentence) {
  // The detail is set between two fixed parts as a sentence of its own, and the whole text is
  // compared, so spacing and full stops count too.
  EXPECT_EQ(NetworkFilterController::failOpenSentence(QStringLiteral("It couldn't look up a.example, which isn't on your block list.")),
            QStringLiteral("The filter stopped answering DNS, so it was turned off automatically to protect your connection. "
                           "It couldn't look up a.example, which isn't on your block list. This is logged as a filter "
                           "failure, not a forfeit. Turn it back on when you're ready."));
}

TEST(FilterAttendanceTables, SamplesFillQuarterHourBuckets) {
  using Tally = std::map<Date, qint64>;
  // A sample is floored to its quarter hour and adds 15 s if the idle time is below 15 s,
  // otherwise 0. The result keeps the sample's own bucket and the one before it: at 10:31 that is
  // 10:30 and 10:15, so 10:00 goes.
  const struct {
    const char *what;
    Tally before;
    Date at;
    double idle;
    Tally after;
  } cases[] = {
      {"idle 14.9 s credits 15", {}, utc(2, 10, 5), 14.9, {{utc(2, 10, 0), 15}}},
      {"idle exactly 15 s credits 0 but makes the bucket", {}, utc(2, 10, 5), 15, {{utc(2, 10, 0), 0}}},
      {"10:14:59 and 10:15:00 are different buckets",
       {{utc(2, 10, 0), 15}},
       utc(2, 10, 15),
       0,
       {{utc(2, 10, 0), 15}, {utc(2, 10, 15), 15}}},
      {"a sample at 10:31 keeps 10:15 and 10:30",
       {{utc(2, 10, 0), 30}, {utc(2, 10, 15), 45}},
       utc(2, 10, 31),
       1,
       {{utc(2, 10, 15), 45}, {utc(2, 10, 30), 15}}},
      {"a sample at 10:30:00 drops 10:00", {{utc(2, 10, 0), 30}}, utc(2, 10, 30), 1, {{utc(2, 10, 30), 15}}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NetworkFilterController::tallyAfterSample(c.before, c.at, c.idle), c.after) << c.what;
  // One second before the boundary the sample still belongs to 10:00, and it adds to what is
  // there: 15 + 15 = 30.
  EXPECT_EQ(NetworkFilterController::tallyAfterSample({{utc(2, 10, 0), 15}}, utc(2, 10, 14, 59), 0),
            (Tally{{utc(2, 10, 0), 30}}));
}

TEST(FilterAttendanceTables, AttendanceFoldsIntoBlocks) {
  const std::map<Date, qint64> tally = {{utc(2, 10, 0), 120}, {utc(2, 10, 15), 60}};
  const auto folded = NetworkFilterController::applyAttendance(
      {block(utc(2, 10, 0), 2, 300), block(utc(2, 10, 15), 1), block(utc(2, 9, 45), 4)}, tally);
  // Taking the larger value rather than the sum, 300 and not 420, keeps time from being counted
  // twice when both sources saw it.
  EXPECT_EQ(folded[0].unlockedSeconds, 300);  // larger of its own and the tally
  EXPECT_EQ(folded[1].unlockedSeconds, 60);
  // No tally exists for 09:45, so its time stays unknown instead of becoming 0. It was passed last
  // and is read last: the input order is kept.
  EXPECT_EQ(folded[2].unlockedSeconds, std::nullopt);

  // A quarter the daemon counted nothing in, but the user was there.
  const auto added = NetworkFilterController::addCurrentAttendanceBlock({block(utc(2, 10, 0))}, tally, utc(2, 10, 20));
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1].start, utc(2, 10, 15));
  EXPECT_EQ(added[1].distinctDomainCount, 0);
  EXPECT_EQ(added[1].totalQueryCount, 0);
  EXPECT_EQ(added[1].unlockedSeconds, 60);
  // At 10:31 the current quarter is 10:30, which has no tally, so nothing is added even though
  // 10:15 has one.
  EXPECT_EQ(NetworkFilterController::addCurrentAttendanceBlock({}, tally, utc(2, 10, 31)).size(), 0u);
  // A block for the current quarter is already there, so it takes the tally's 60 s and no second
  // block with the same start appears.
  const auto existing = NetworkFilterController::addCurrentAttendanceBlock({block(utc(2, 10, 15), 3)}, tally, utc(2, 10, 20));
  ASSERT_EQ(existing.size(), 1u);
  EXPECT_EQ(existing[0].unlockedSeconds, 60);
}

TEST(FilterTrafficTables, CursorAndOverlap) {
  const Date now = utc(5, 11, 0);
  std::vector<FilterTrafficBlock> saved;
  // The list begins at 10:30 on 2 March, one quarter before the expected cut-off of 10:45, so
  // there is an old block to leave out.
  for (Date t = now.addingTimeInterval(-259200 - 1800); t <= now; t = t.addingTimeInterval(900)) saved.push_back(block(t));
  // No cursor: three days and a quarter hour back.
  const auto first = NetworkFilterController::blocksToUpload(saved, std::nullopt, now);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().start, now.addingTimeInterval(-259200 - 900));
  EXPECT_EQ(first.back().start, now);
  // A cursor of 10:45: 10:30, 10:45 and 11:00 go (again).
  EXPECT_EQ(startsOf(NetworkFilterController::blocksToUpload(saved, utc(5, 10, 45), now)),
            (std::vector<Date>{utc(5, 10, 30), utc(5, 10, 45), utc(5, 11, 0)}));
  EXPECT_TRUE(NetworkFilterController::blocksToUpload({}, utc(5, 10, 45), now).empty());
}

TEST(DeviceDayRows, FromLocalBlocksAndBack) {
  // The blocks come newest first, yet the rows must come out by ascending UTC day. A slot is the
  // quarter hour of the day, rounded down: 23:59:59 is second 86399, and 86399 / 900 gives 95, the
  // same slot as 23:45.
  const auto rows = DeviceDayRow::fromLocalBlocks(
      {block(utc(3, 0, 0), 1, 15), block(utc(2, 23, 59, 59), 7, 30), block(utc(2, 23, 45), 2, 45), block(utc(1, 0, 15), 0)},
      QStringLiteral("D1"), QStringLiteral("macos"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].day, QStringLiteral("2026-03-01"));
  EXPECT_EQ(rows[1].day, QStringLiteral("2026-03-02"));
  EXPECT_EQ(rows[2].day, QStringLiteral("2026-03-03"));
  // Two blocks in slot 95: the larger of each count.
  EXPECT_EQ((*rows[1].unlockedSeconds)[95], 45);
  // The two maxima are taken separately: 7 domains come from the 23:59:59 block, while the 45 s
  // above come from the 23:45 one.
  EXPECT_EQ((*rows[1].distinctDomains)[95], 7);
  EXPECT_EQ((*rows[2].unlockedSeconds)[0], 15);
  // A touched slot has a count even when nobody was there.
  EXPECT_EQ((*rows[0].distinctDomains)[1], 0);
  EXPECT_EQ((*rows[0].unlockedSeconds)[1], std::nullopt);
  EXPECT_EQ(rows[0].platform, QStringLiteral("macos"));

  // The slot lists may be shorter than a day and differ in length. Here two unlocked slots and
  // three domain slots give three blocks, as a slot filled in either list is enough.
  DeviceDayRow partial{QStringLiteral("D1"), std::nullopt, QStringLiteral("2026-03-02"),
                       DeviceDayRow::Slots{std::nullopt, 120}, DeviceDayRow::Slots{0, std::nullopt, 3}, {}, {}};
  const auto blocks = partial.trafficBlocks();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1].blockStart, utc(2, 0, 15));
  EXPECT_EQ(blocks[1].unlockedSeconds, 120);
  // Slot 1 has no domain count, and the block gets 0 for it.
  EXPECT_EQ(blocks[1].distinctDomainCount, 0);
  // Month 13 is no date, so no block start can be worked out and the row yields nothing.
  partial.day = QStringLiteral("2026-13-02");
  EXPECT_TRUE(partial.trafficBlocks().empty());
  EXPECT_TRUE(DeviceDayRow::fromLocalBlocks({}, QStringLiteral("D1"), QStringLiteral("macos")).empty());
}

TEST(DeviceDayRows, MergeIntoLocalBlocks) {
  FilterTrafficBlock local = block(utc(2, 10, 0), 3, 10);
  local.domains = {QStringLiteral("a.example")};
  local.totalQueryCount = 9;
  // Both lists start as 96 empty slots. Slot 40 is 40 × 15 min = 10:00, the local block's start,
  // and slot 2 is 00:30, which has no local block.
  DeviceDayRow row{QStringLiteral("D1"), QStringLiteral("macos"), QStringLiteral("2026-03-02"), DeviceDayRow::Slots(96),
                   DeviceDayRow::Slots(96), {}, {}};
  (*row.distinctDomains)[40] = 5;
  (*row.unlockedSeconds)[40] = 5;
  (*row.distinctDomains)[2] = 1;
  // Empty slots add no blocks, so two come back, sorted by start although the local one was passed
  // first.
  const auto merged = mergeTrafficBlocks({local}, {row});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].start, utc(2, 0, 30));
  EXPECT_TRUE(merged[0].domains.empty());
  // A row carries no query total, so a block known just from a row leaves it unknown rather than
  // 0.
  EXPECT_EQ(merged[0].totalQueryCount, std::nullopt);
  // Again the larger value wins per field: 5 domains from the row, 10 s from the local block.
  // Names and query total survive from the local block.
  EXPECT_EQ(merged[1].distinctDomainCount, 5);
  EXPECT_EQ(merged[1].unlockedSeconds, 10);
  EXPECT_EQ(merged[1].domains, local.domains);
  EXPECT_EQ(merged[1].totalQueryCount, 9);
}

TEST_F(FixedClock, SleepsFollowTheFixedClock) {
  bool woke = false;
  // The flag is passed as a parameter because a coroutine copies its parameters into its own
  // frame, whereas captures would stay in the lambda object.
  auto sleeper = [](bool *flag) -> QCoro::Task<> {
    co_await platform::sleepOnClock(30);
    *flag = true;
  };
  platform::detach(sleeper(&woke));
  platform::Clock::advance(29.5);
  // Gives a sleeper that was woken too early the chance to run, so the check below can catch it at
  // 29.5 s.
  QCoreApplication::processEvents();
  EXPECT_FALSE(woke);
  platform::Clock::advance(0.5);
  EXPECT_TRUE(vantry_test::runUntil([&] { return woke; }));

  platform::CancellationToken token;
  // slept starts as true so that the false checked at the end must come from the cancelled sleep's
  // own result.
  bool finished = false, slept = true;
  auto cancellable = [](platform::CancellationToken t, bool *done, bool *result) -> QCoro::Task<> {
    *result = co_await platform::sleepOnClock(100, t);
    *done = true;
  };
  platform::detach(cancellable(token, &finished, &slept));
  // The clock is not advanced here, so the 100 s cannot run out and cancelling is what ends the
  // sleep.
  token.cancel();
  EXPECT_TRUE(vantry_test::runUntil([&] { return finished; }));
  EXPECT_FALSE(slept);
}

TEST_F(FixedClock, RawProbeConnectsOrTimesOutOnTheClock) {
  auto &controller = NetworkFilterController::shared();
  auto &defaults = platform::UserDefaults::standard();
  QTcpServer listener;
  // No port is given, so the system picks a free one; the probe is then pointed at it through the
  // defaults.
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
  defaults.set(QStringLiteral("networkFilter.rawProbeHost"), QStringLiteral("127.0.0.1"));
  defaults.set(QStringLiteral("networkFilter.rawProbePort"), int(listener.serverPort()));
  EXPECT_TRUE(QCoro::waitFor(controller.rawInternetReachable(4)));

  // A port nobody listens on fails without waiting for the time-out.
  listener.close();
  EXPECT_FALSE(QCoro::waitFor(controller.rawInternetReachable(4)));
  // These defaults belong to the whole process, so leaving them set would send later probes to a
  // closed port.
  defaults.remove(QStringLiteral("networkFilter.rawProbeHost"));
  defaults.remove(QStringLiteral("networkFilter.rawProbePort"));
}

TEST_F(FixedClock, ResolveProbeAndStatusRowsWithoutAConfiguration) {
  auto &controller = NetworkFilterController::shared();
  // The system resolver knows localhost from the hosts file; ".invalid" never exists.
  EXPECT_EQ(QCoro::waitFor(controller.probeHost(QStringLiteral("localhost"))), Probe::resolved);
  // An NXDOMAIN answer counts as blocked, while silence proves nothing about the block list and is
  // worded differently.
  EXPECT_EQ(NetworkFilterController::probeOutcomeText(Probe::blocked), QStringLiteral("blocked (NXDOMAIN)"));
  EXPECT_EQ(NetworkFilterController::probeOutcomeText(Probe::inconclusive), QStringLiteral("no answer (timeout)"));
  const auto rows = controller.statusRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].second, QStringLiteral("none saved (not installed)"));
}

TEST_F(FixedClock, AttendanceSamplesEvery15SecondsAndFoldsIntoTheSavedBlocks) {
  auto &controller = NetworkFilterController::shared();
  // Blocks left by an earlier test would upset the count of one saved block below.
  filterAppGroupDefaults()->remove(QLatin1String(FilterAppGroupKeys::kTrafficBlocks));
  // Replaces the machine's real idle time with a reading that counts as present, so a sample
  // credits its 15 s whoever is at the keyboard.
  setHidIdleTimeProvider([]() -> std::optional<quint64> { return 2'000'000'000; });
  controller.startAttendanceSampling();
  controller.sampleAttendance();  // the start-up check's own sample
  platform::Clock::advance(15);
  // begin() is read without checking for an empty tally, which relies on the direct sample above
  // having made the 10:00 bucket. The clock stands at 10:00:15, still in that bucket, so the
  // credits add up to 30.
  ASSERT_TRUE(vantry_test::runUntil([&] { return controller.attendanceTally().begin()->second == 30; }));
  const auto saved = loadTrafficBlocks(filterAppGroupDefaults());
  // No blocks were saved beforehand, so this one was created by the sampling itself.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].unlockedSeconds, 30);
  // Kept for the next process.
  const auto stored = platform::UserDefaults::standard().data(QLatin1String(FilterStandardKeys::kAppAttendanceTally));
  ASSERT_TRUE(stored);
  // The bucket start is stored as seconds with a decimal part, here 1772445600.0; a changed number
  // format would fail this check.
  EXPECT_TRUE(stored->contains(QByteArray::number(qint64(utc(2, 10, 0).timeIntervalSince1970())) + ".0"));
  setHidIdleTimeProvider({});
}

}  // namespace
}  // namespace vantry::testing
