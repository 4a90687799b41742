// The app's nine commands and the snapshot that answers them; the recording
// of sites with its caps and anti-bypass rule; traffic blocks and their
// acknowledgement.
#include "TunnelFixture.h"

#include "FilterAppGroupStore.h"
#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"

#include "platform/core/Date.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sievegate_test {
namespace provider_messages_test {

using namespace vantry;
using Verdict = FilterDiagEvent::Verdict;
using Command = FilterProviderCommand;

// These tests drive a started provider from two sides: packets go in through the host and come
// back as replies, while app commands go in through message() and come back as a snapshot. Packets
// sent without waiting are followed by a round trip where a later snapshot has to include them,
// because replies keep packet order. Tests that depend on time fix the clock before starting the
// provider and then move it by hand.
class Messages : public TunnelFixture {
 protected:
  // Matches the recorded name exactly and returns a copy of the first hit, or nullopt if there is
  // none. Callers must pass the form the recording keeps, such as the site open.example for a
  // query to a.open.example.
  std::optional<CapturedDomain> captured(const FilterDiagSnapshot &s, const QString &domain) {
    for (const CapturedDomain &c : s.capturedDomains)
      if (c.domain == domain) return c;
    return std::nullopt;
  }
};

TEST_F(Messages, EveryCommandIsAnsweredWithTheFieldsItOwns) {
  startProvider();
  struct Row {
    Command command;
    bool trafficBlocks;
    bool enforcedState;
  };
  // The rows run in this order against one provider, so the later ones come after a clearDiag and
  // a whole start and stop of a recording. The common fields checked below must survive both.
  const std::vector<Row> rows = {
      {Command::getDiag, false, false},          {Command::clearDiag, false, false},
      {Command::startCapture, false, false},     {Command::stopCapture, false, false},
      {Command::getCaptured, false, false},      {Command::applyBlockSet, false, false},
      {Command::getTrafficBlocks, true, false},  {Command::ackTrafficBlocks, false, false},
      {Command::getEnforcedState, false, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(rawValue(row.command).toStdString());
    const FilterDiagSnapshot s = message(row.command);
    // Presence is compared in both directions: a command must fill its own optional fields and
    // leave the others' unset. For getEnforcedState that means trafficBlocks stays empty while the
    // six fields that follow are set.
    EXPECT_EQ(s.trafficBlocks.has_value(), row.trafficBlocks);
    EXPECT_EQ(s.enforcedBlockedDomains.has_value(), row.enforcedState);
    EXPECT_EQ(s.enforcedAllowedDomains.has_value(), row.enforcedState);
    EXPECT_EQ(s.enforcedAdultFilter.has_value(), row.enforcedState);
    EXPECT_EQ(s.enforcedVPNFilter.has_value(), row.enforcedState);
    EXPECT_EQ(s.enforcedFromSnapshot.has_value(), row.enforcedState);
    EXPECT_EQ(s.catalogVersion.has_value(), row.enforcedState);
    EXPECT_TRUE(s.startedAt.has_value());
    EXPECT_TRUE(s.readCallbacks.has_value());
    // value_or(false) makes a missing field fail in the same way as a false one.
    EXPECT_TRUE(s.readOutstanding.value_or(false));
    ASSERT_TRUE(s.providerLog.has_value());
    EXPECT_FALSE(s.providerLog->empty());
    EXPECT_EQ(s.upstreamResolver, QStringLiteral("127.0.0.1"));
  }
}

// One query is counted first, so the total of 1 after each bad message shows that the fallback
// neither cleared the diagnostics nor counted the message as a packet.
TEST_F(Messages, AnUndecodableMessageIsAnsweredAsGetDiagAndNoHandlerStillActs) {
  startProvider();
  applyLists({"x.example"}, {});
  roundTrip(queryPacket("x.example"));
  // Three ways to fail decoding: no bytes at all, valid JSON whose command differs from getDiag
  // only by a capital letter, and text that is not JSON.
  for (const QByteArray &bytes : {QByteArray(), QByteArray("{\"command\":\"GetDiag\"}"), QByteArray("not json")}) {
    const FilterDiagSnapshot s = messageBytes(bytes);
    EXPECT_EQ(s.totalPackets, 1);
    EXPECT_FALSE(s.trafficBlocks);
  }
  // With no reply handler there is no snapshot to look at, so the effect is read through a second
  // command: the total goes from 1 to 0.
  provider_->handleAppMessage(FilterProviderMessage{Command::clearDiag, {}, {}, {}}.encode(), nullptr);
  EXPECT_EQ(message(Command::getDiag).totalPackets, 0);
}

TEST_F(Messages, ApplyBlockSetIsInForceForTheReplyAndTheEnforcedState) {
  startProvider();
  // A decoded block set always has both filters on: the VPN hosts join the list.
  const FilterDiagSnapshot applied = applyLists({"Zeta.example", "alpha.example"}, {"ok.alpha.example"}, false);
  EXPECT_EQ(applied.configSource, QStringLiteral("liveEdit"));
  // The two listed names plus every VPN and encrypted DNS host, although the call above passed
  // false for the VPN filter. The sum holds only while neither listed name is itself one of those
  // hosts.
  EXPECT_EQ(applied.loadedBlockedCount, 2 + qint64(vpnAndEncryptedDNSHosts().size()));
  const FilterDiagSnapshot s = message(Command::getEnforcedState);
  ASSERT_TRUE(s.enforcedBlockedDomains);
  // The input order was Zeta before alpha, with a capital letter, so this and the search below
  // also cover sorting and lowercasing.
  EXPECT_TRUE(std::is_sorted(s.enforcedBlockedDomains->begin(), s.enforcedBlockedDomains->end()));
  for (const QString &name : {QStringLiteral("alpha.example"), QStringLiteral("zeta.example")})
    EXPECT_NE(std::find(s.enforcedBlockedDomains->begin(), s.enforcedBlockedDomains->end(), name),
              s.enforcedBlockedDomains->end());
  ASSERT_TRUE(s.enforcedAllowedDomains);
  EXPECT_TRUE(std::find(s.enforcedAllowedDomains->begin(), s.enforcedAllowedDomains->end(),
                        QStringLiteral("ok.alpha.example")) != s.enforcedAllowedDomains->end());
  EXPECT_TRUE(std::is_sorted(s.enforcedAllowedDomains->begin(), s.enforcedAllowedDomains->end()));
  EXPECT_EQ(s.enforcedVPNFilter, true);
  EXPECT_EQ(s.enforcedFromSnapshot, false);

  // With the app's resolved lists the daemon enforces exactly those.
  FilterProviderMessage m;
  m.command = Command::applyBlockSet;
  // The block set and the resolved lists name different domains on purpose. Were they the same,
  // the checks below could not tell which of the two is enforced.
  m.blockSet = blockSetWith({QStringLiteral("ignored.example")}, {}).encode();
  FilterEnforcedLists::Snapshot lists;
  lists.blocked = {QStringLiteral("from-app.example")};
  lists.allowed = {QStringLiteral("allowed-by-app.example")};
  lists.catalogVersion = FilterCatalog::current().version;
  m.enforcedLists = lists;
  EXPECT_EQ(message(m).configSource, QStringLiteral("liveEdit+lists"));
  const FilterDiagSnapshot e = message(Command::getEnforcedState);
  EXPECT_EQ(*e.enforcedBlockedDomains, std::vector<QString>{QStringLiteral("from-app.example")});
  EXPECT_EQ(*e.enforcedAllowedDomains, std::vector<QString>{QStringLiteral("allowed-by-app.example")});
  EXPECT_EQ(e.enforcedFromSnapshot, true);
  // The snapshot alone would not prove enforcement, so real queries follow: response code 3 is
  // NXDOMAIN for the name from the lists, and 0 shows that the block set's own name is let
  // through.
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("from-app.example"))), 3);
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("ignored.example"))), 0);

  // A block set that does not decode changes nothing and is answered all the same.
  FilterProviderMessage bad;
  bad.command = Command::applyBlockSet;
  bad.blockSet = QByteArray("{}");
  // The source still names the earlier apply with lists, which shows that the failed one did not
  // replace it.
  EXPECT_EQ(message(bad).configSource, QStringLiteral("liveEdit+lists"));
}

TEST_F(Messages, ARecordingCapturesSitesAndRefusesBypassHostsWhateverTheLists) {
  startProvider();
  // Normalized here because the same string is later compared with recorded names and event
  // labels.
  const QString vpnHost = normalizeFilterDomain(vpnAndEncryptedDNSHosts().front());
  // The VPN host is explicitly allowed, so its NXDOMAIN during the recording can come only from
  // the recording itself. The last query of this test, sent after the stop, gets code 0 under the
  // same lists.
  applyLists({"blocked.example"}, {vpnHost}, /*vpnFilter*/ false);
  const std::size_t appliesBefore = host_->applied().size();

  FilterDiagSnapshot s = message(Command::startCapture);
  EXPECT_TRUE(s.capturing);
  EXPECT_TRUE(s.capturedDomains.empty());
  EXPECT_EQ(host_->applied().size(), appliesBefore + 1);  // the settings went again: the DNS cache is flushed

  // This name is queried twice, here and after the raw packets, and both count towards the site
  // blocked.example. The two open.example hosts likewise fold into one row with a count of 2.
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("www.blocked.example"))), 3);
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("a.open.example"))), 0);
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("b.open.example"))), 0);
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket(vpnHost.toStdString()))), 3);
  host_->send(ipv4Tcp("1.2.3.4", 443, 60));
  host_->send(ipv4Tcp("10.13.37.1", 80, 60));
  host_->send(Bytes(25, 0x11));
  // Besides raising the count, waiting for this reply ensures that the three packets before it
  // have been handled when the rows are fetched.
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket("www.blocked.example"))), 3);

  s = message(Command::getCaptured);
  const auto site = captured(s, QStringLiteral("open.example"));
  ASSERT_TRUE(site);
  EXPECT_EQ(site->count, 2);
  EXPECT_EQ(site->kind, CapturedDomain::Kind::site);
  EXPECT_EQ(captured(s, QStringLiteral("blocked.example"))->count, 2);
  EXPECT_EQ(captured(s, vpnHost)->kind, CapturedDomain::Kind::permaBlocked);
  EXPECT_EQ(captured(s, QStringLiteral("1.2.3.4"))->kind, CapturedDomain::Kind::unparsed);
  EXPECT_EQ(captured(s, QStringLiteral("non-ip"))->kind, CapturedDomain::Kind::unparsed);
  EXPECT_FALSE(captured(s, QStringLiteral("10.13.37.1")));
  const auto antiBypass = std::find_if(s.events.begin(), s.events.end(), [](const FilterDiagEvent &e) {
    return e.detail.startsWith(QStringLiteral("anti-bypass during capture · "));
  });
  ASSERT_NE(antiBypass, s.events.end());
  EXPECT_EQ(antiBypass->label, vpnHost);
  // Exactly one, matching the single extra settings apply counted after startCapture.
  EXPECT_EQ(std::count_if(s.events.begin(), s.events.end(),
                          [](const FilterDiagEvent &e) { return e.label == QStringLiteral("dns cache"); }),
            1);

  s = message(Command::stopCapture);
  EXPECT_FALSE(s.capturing);
  EXPECT_EQ(countLogLines(QStringLiteral("recording STOPPED over IPC — %1 rows captured").arg(s.capturedDomains.size())), 1);
  // The captured sites and the recording's events are mirrored into the suite.
  EXPECT_EQ(loadCapturedDomains(filterAppGroupDefaults()).size(), s.capturedDomains.size());
  const auto events = filterAppGroupDefaults()->data(QStringLiteral("networkFilter.recordingEvents"));
  ASSERT_TRUE(events);
  // A lower bound: eight packets went in during the recording, and a forwarded query leaves more
  // than one event, first forwarded and then answered.
  EXPECT_GE(QJsonDocument::fromJson(*events).array().size(), 9);
  // After the recording the VPN host is the user's to allow again.
  EXPECT_EQ(rcodeOf(roundTrip(queryPacket(vpnHost.toStdString()))), 0);
  // Stopping ends the recording but keeps its rows, so the app can still fetch them afterwards.
  EXPECT_FALSE(message(Command::getCaptured).capturedDomains.empty());
}

TEST_F(Messages, ARecordingKeeps1000NamesAnd3000Events) {
  startProvider();
  // Blocking the whole of example lets the provider answer all these queries itself. Each
  // nN.example is still a site of its own, so 1001 queries offer 1001 rows, one more than the cap.
  applyLists({"example"}, {});
  message(Command::startCapture);
  std::vector<Bytes> queries;
  for (int i = 0; i < 1001; ++i) queries.push_back(queryPacket("n" + std::to_string(i) + ".example"));
  ASSERT_EQ(exchange(queries).size(), 1001u);
  for (int i = 0; i < 2000; ++i) host_->send(ipv4Tcp("10.13.37.1", 80, 40));
  // n0 was the first name recorded. Its second query arrives when the table is full and must still
  // raise its count to 2, since the cap refuses new names and not further hits on kept ones.
  roundTrip(queryPacket("n0.example"));
  FilterDiagSnapshot s = message(Command::getCaptured);
  EXPECT_EQ(s.capturedDomains.size(), 1000u);
  EXPECT_EQ(s.capturedDropped, 1);
  EXPECT_EQ(captured(s, QStringLiteral("n0.example"))->count, 2);
  s = message(Command::stopCapture);
  const auto events = filterAppGroupDefaults()->data(QStringLiteral("networkFilter.recordingEvents"));
  ASSERT_TRUE(events);
  EXPECT_EQ(QJsonDocument::fromJson(*events).array().size(), 3000);

  // The next recording starts from nothing.
  s = message(Command::startCapture);
  EXPECT_TRUE(s.capturedDomains.empty());
  EXPECT_EQ(s.capturedDropped, 0);
}

TEST_F(Messages, TrafficBlocksRollUpWaitForTheAppAndLeaveWhenAcknowledgedOrOld) {
  // 10:07:30 UTC on a day; blocks start on the quarter hour.
  const platform::Date start = platform::Date::fromUnixSeconds(1'699'999'200 + 450);
  platform::Clock::setFixed(start);
  startProvider();
  applyLists({"t.example"}, {});
  roundTrip(queryPacket("a.t.example"));

  platform::Clock::setFixed(start.addingTimeInterval(300));  // 10:12:30
  FilterDiagSnapshot s = message(Command::getTrafficBlocks);
  ASSERT_EQ(s.trafficBlocks->size(), 1u);
  const platform::Date block0 = platform::Date::fromUnixSeconds(1'699'999'200);
  EXPECT_EQ(s.trafficBlocks->front().start, block0);
  EXPECT_EQ(s.trafficBlocks->front().totalQueryCount, 1);
  // No unlock probe has run, so the value is absent and not 0. The two mean different things, as
  // the next test shows.
  EXPECT_FALSE(s.trafficBlocks->front().unlockedSeconds.has_value());

  platform::Clock::setFixed(start.addingTimeInterval(600));  // 10:17:30: the empty 10:15 block appears
  s = message(Command::getTrafficBlocks);
  ASSERT_EQ(s.trafficBlocks->size(), 2u);
  EXPECT_EQ(s.trafficBlocks->back().start, block0.addingTimeInterval(900));
  EXPECT_EQ(s.trafficBlocks->back().totalQueryCount, 0);
  // Blocks are merged into the app-group store as well.
  EXPECT_EQ(loadTrafficBlocks(filterAppGroupDefaults()).size(), 2u);

  // An acknowledgement 1 ms off a start removes nothing.
  FilterProviderMessage ack;
  ack.command = Command::ackTrafficBlocks;
  // Starts are matched exactly, so an acknowledgement has to send back the values it was given.
  ack.blockStarts = std::vector<platform::Date>{block0.addingTimeInterval(0.001)};
  message(ack);
  EXPECT_EQ(message(Command::getTrafficBlocks).trafficBlocks->size(), 2u);

  // At 10:31 the tallies of the 10:00 block are dropped (it is no later than
  // 10:01); those of 10:15 and 10:30 still live.
  platform::Clock::setFixed(block0.addingTimeInterval(1860));
  s = message(Command::getTrafficBlocks);
  // The first block is still delivered although its tallies are gone: it was rolled up by the
  // earlier requests and waits for its acknowledgement.
  ASSERT_EQ(s.trafficBlocks->size(), 3u);
  std::vector<platform::Date> starts;
  for (const FilterTrafficBlock &b : *s.trafficBlocks) starts.push_back(b.start);
  ack.blockStarts = starts;
  message(ack);
  // Acknowledged blocks leave; a block still within its 30 minutes comes back with the next roll-up.
  s = message(Command::getTrafficBlocks);
  ASSERT_EQ(s.trafficBlocks->size(), 2u);
  EXPECT_EQ(s.trafficBlocks->front().start, block0.addingTimeInterval(900));
  EXPECT_EQ(s.trafficBlocks->back().start, block0.addingTimeInterval(1800));

  // An unacknowledged block three days and a second old is gone at the next roll-up.
  platform::Clock::setFixed(block0.addingTimeInterval(900 + 259201));
  s = message(Command::getTrafficBlocks);
  for (const FilterTrafficBlock &b : *s.trafficBlocks) EXPECT_GT(b.start, block0.addingTimeInterval(900));
}

// Each probe stands for 15 seconds and is credited in full or not at all. Idle times of 14 and 3
// seconds are credited and 16 is not, which gives 30.
TEST_F(Messages, UnlockProbesCreditPresencePerBlock) {
  const platform::Date start = platform::Date::fromUnixSeconds(1'699'999'200 + 10);
  platform::Clock::setFixed(start);
  std::vector<std::optional<double>> idle = {14.0, 16.0, 3.0};
  std::size_t next = 0;
  PacketTunnelProvider::Options o = defaultOptions();
  // The lambda holds references, so the test steers each probe by changing idle and next. next
  // must point at an existing entry whenever a probe runs.
  o.idleSeconds = [&idle, &next]() { return idle[next]; };
  startProvider(o);
  for (next = 0; next < idle.size(); ++next) provider_->probeUnlock(15);
  FilterDiagSnapshot s = message(Command::getTrafficBlocks);
  ASSERT_EQ(s.trafficBlocks->size(), 1u);
  EXPECT_EQ(s.trafficBlocks->front().unlockedSeconds, 30);

  // A block probed only while nobody used the machine reports 0, not nothing.
  platform::Clock::setFixed(start.addingTimeInterval(900));
  idle = {20.0};
  // The loop left next at 3, beyond the new one-element list, so it has to go back to 0 before the
  // next probe.
  next = 0;
  provider_->probeUnlock(15);
  s = message(Command::getTrafficBlocks);
  ASSERT_EQ(s.trafficBlocks->size(), 2u);
  EXPECT_EQ(s.trafficBlocks->back().unlockedSeconds, 0);
}

}  // namespace provider_messages_test
}  // namespace sievegate_test
