// The doctor page's state: the report's self-test and triage lines, the free
// probe, and the poll with no daemon to answer; the traffic inspector's poll
// with no daemon and with one that is there but never answers.
#include "Filter/FilterDoctorModel.h"
#include "Filter/FilterTrafficInspectorModel.h"

#include "support/FilterDaemonTest.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vantry::testing {
namespace {

using OutcomeKind = FilterDNSProbe::Outcome::Kind;

TEST(FilterDoctorModelLines, SelfTestAndTriage) {
  const std::vector<FilterDNSProbe> probes{
      {"a.test", "resolve (not blocked)", {OutcomeKind::resolved, "1.2.3.4"}, 42},
      {"b.test", "NXDOMAIN (in block list)", {}, 0}};
  EXPECT_EQ(FilterDoctorModel::selfTestLines(probes),
            (std::vector<QString>{"a.test: resolved → 1.2.3.4 in 42ms (expected resolve (not blocked))",
                                  "b.test: … in 0ms (expected NXDOMAIN (in block list))"}));
  EXPECT_EQ(FilterDoctorModel::triageLines({}), std::vector<QString>{"TRIAGE"});
  EXPECT_EQ(FilterDoctorModel::triageLines({{FilterDoctorFinding::Severity::warn, "Filter is not running", "Run state is x."}}),
            (std::vector<QString>{"TRIAGE", "  [warn] Filter is not running: Run state is x."}));
}

TEST(FilterDoctorModelLines, TunnelLogNewestFirst) {
  std::vector<QString> appGroup;
  for (int i = 0; i < 55; ++i) appGroup.push_back(QStringLiteral("10:%1:00.000 line").arg(i, 2, 10, QChar(u'0')));
  FilterDiagSnapshot s;
  s.providerLog = std::vector<QString>{appGroup[54], QStringLiteral("09:00:00.000 early")};
  const std::vector<QString> shown = doctorTunnelLog(appGroup, s);
  ASSERT_EQ(shown.size(), 40u);
  EXPECT_EQ(shown.front(), QStringLiteral("10:54:00.000 line")) << "the repeated line once, newest first";
  EXPECT_EQ(shown.back(), QStringLiteral("10:15:00.000 line"));
  EXPECT_TRUE(doctorTunnelLog({}, std::nullopt).empty());
}

TEST(FilterDoctorModelActions, FreeProbeGoesOnTopAndResolves) {
  auto &controller = NetworkFilterController::shared();
  FilterDoctorModel model(controller);
  model.customDomain.set(QStringLiteral("   "));
  model.probeCustomDomain();
  EXPECT_TRUE(model.probes.get().empty());
  EXPECT_EQ(model.customDomain.get(), QStringLiteral("   ")) << "nothing to probe keeps the text";

  model.probes.set({{"localhost", "old", {OutcomeKind::nxdomain, {}}, 3}, {"other.test", "x", {}, 0}});
  model.customDomain.set(QStringLiteral(" https://WWW.LocalHost/path "));
  model.probeCustomDomain();
  EXPECT_TRUE(model.customDomain.get().isEmpty());
  ASSERT_EQ(model.probes.get().size(), 2u);
  EXPECT_EQ(model.probes.get()[0].domain, QStringLiteral("localhost"));
  EXPECT_EQ(model.probes.get()[0].outcome.kind, OutcomeKind::running);
  EXPECT_EQ(model.probes.get()[1].domain, QStringLiteral("other.test"));
  ASSERT_TRUE(vantry_test::runUntil([&] { return model.probes.get()[0].outcome.kind != OutcomeKind::running; }));
  EXPECT_EQ(model.probes.get()[0].outcome, (FilterDNSProbe::Outcome{OutcomeKind::resolved, "127.0.0.1"}));
}

TEST(FilterDoctorModelActions, SilentPollWhileOnKeepsTheLastReply) {
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  controller.setReplyTimeout(std::chrono::milliseconds(100));
  controller.runState.set(FilterRunState::on);
  {
    FilterDoctorModel model(controller);
    model.setTimingForTesting(std::chrono::milliseconds(10), 1);
    FilterDiagSnapshot last;
    last.totalPackets = 3;
    model.snapshot.set(last);
    model.startPolling();
    model.startPolling();  // a second appearance: still one loop
    ASSERT_TRUE(vantry_test::runUntil([&] { return model.providerUnreachable.get() && model.pollsSent() >= 4; }));
    model.stopPolling();
    EXPECT_EQ(model.snapshot.get()->totalPackets, 3);
    // The last reply stands, so the triage reads the counters, not "not responding".
    EXPECT_EQ(model.findings().front().title, QStringLiteral("Packets arrive but none are DNS queries"));
  }
  controller.resetForTesting();
}

TEST(FilterTrafficInspectorPoll, ASilentDaemonDoesNotStopLaterPolls) {
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  controller.setReplyTimeout(std::chrono::milliseconds(100));
  {
    FilterTrafficInspectorModel inspector(controller);
    inspector.setPollPauseForTesting(std::chrono::milliseconds(10));
    inspector.startPolling();
    ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.pollsSent() >= 2; }));
    EXPECT_EQ(inspector.ipcError.get(), std::nullopt) << "off: silence needs no explaining";
    controller.runState.set(FilterRunState::on);
    const int sent = inspector.pollsSent();
    ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.pollsSent() >= sent + 3; }));
    EXPECT_EQ(inspector.ipcError.get(), QStringLiteral("sendProviderMessage returned no data (session up, provider silent)"));
    EXPECT_EQ(inspector.snapshot.get(), std::nullopt);
    inspector.togglePolling();
    EXPECT_FALSE(inspector.polling.get());
    const std::vector<QString> lines = [&] {
      std::vector<QString> out;
      for (const QString &l : fullReportText(inspector.reportState()).split(u'\n')) out.push_back(l);
      return out;
    }();
    EXPECT_EQ(lines.back(), QStringLiteral("NO REPLY — session up but provider silent (wedged/zombie). "
                                           "sendProviderMessage returned no data (session up, provider silent)"));
  }
  controller.resetForTesting();
}

// The real daemon, stopped with SIGSTOP: its socket is there and takes the
// request, but no reply comes. The reply time-out ends each poll, the page says
// why, and the polls go on; the daemon's next answer clears it.
class InspectorAgainstDaemon : public vantry_test::FilterDaemonTest {
 protected:
  void TearDown() override {
    if (stopped_) ::kill(stopped_, SIGCONT);
    controller().setReplyTimeout(std::chrono::milliseconds(10000));
    FilterDaemonTest::TearDown();
  }
  pid_t stopped_ = 0;
};

TEST_F(InspectorAgainstDaemon, AStoppedDaemonRunsIntoTheReplyTimeOutAndThePollsGoOn) {
  startFilter({QStringLiteral("casino.example")});
  if (HasFatalFailure()) return;
  // A short time-out keeps the test quick; nothing else waits on the clock.
  controller().setReplyTimeout(std::chrono::milliseconds(300));
  FilterTrafficInspectorModel inspector(controller());
  inspector.setPollPauseForTesting(std::chrono::milliseconds(10));
  inspector.startPolling();
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.snapshot.get().has_value(); }));
  EXPECT_EQ(inspector.ipcError.get(), std::nullopt);

  stopped_ = pid_t(service_->processId());
  ASSERT_EQ(::kill(stopped_, SIGSTOP), 0);
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.ipcError.get().has_value(); }));
  EXPECT_EQ(inspector.ipcError.get(), QStringLiteral("sendProviderMessage returned no data (session up, provider silent)"));
  EXPECT_EQ(inspector.snapshot.get(), std::nullopt);
  const int sent = inspector.pollsSent();
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.pollsSent() >= sent + 2; })) << "a silent daemon stopped the polls";
  EXPECT_TRUE(inspector.ipcError.get().has_value());

  ASSERT_EQ(::kill(stopped_, SIGCONT), 0);
  stopped_ = 0;
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.snapshot.get().has_value(); }));
  EXPECT_EQ(inspector.ipcError.get(), std::nullopt);
  inspector.togglePolling();
}

}  // namespace
}  // namespace vantry::testing
