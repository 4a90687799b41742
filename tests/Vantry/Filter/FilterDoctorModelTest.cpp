// The doctor page's state: the report's self-test and triage lines, the free
// probe, and the poll with no daemon to answer; restarting the tunnel and
// copying the report against the real daemon; the traffic inspector's poll
// with no daemon and with one that is there but never answers.
#include "Filter/BrowserGuardService.h"
#include "Filter/FilterDoctorModel.h"
#include "Filter/FilterTrafficInspectorModel.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/Screens/FilterDoctorView.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include "support/FilterDaemonTest.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <QUdpSocket>

#include <csignal>

namespace vantry::testing {
namespace {

using OutcomeKind = FilterDNSProbe::Outcome::Kind;

TEST(FilterDoctorModelLines, SelfTestAndTriage) {
  // The second probe has a default outcome, which is a lookup still running. It prints as "…" with
  // 0ms, so a report copied early still lists the name and what was expected of it.
  const std::vector<FilterDNSProbe> probes{
      {"a.test", "resolve (not blocked)", {OutcomeKind::resolved, "1.2.3.4"}, 42},
      {"b.test", "NXDOMAIN (in block list)", {}, 0}};
  EXPECT_EQ(FilterDoctorModel::selfTestLines(probes),
            (std::vector<QString>{"a.test: resolved → 1.2.3.4 in 42ms (expected resolve (not blocked))",
                                  "b.test: … in 0ms (expected NXDOMAIN (in block list))"}));
  // The heading stands even with no findings, so a reader of the report can tell an empty triage
  // from a missing one.
  EXPECT_EQ(FilterDoctorModel::triageLines({}), std::vector<QString>{"TRIAGE"});
  EXPECT_EQ(FilterDoctorModel::triageLines({{FilterDoctorFinding::Severity::warn, "Filter is not running", "Run state is x."}}),
            (std::vector<QString>{"TRIAGE", "  [warn] Filter is not running: Run state is x."}));
}

TEST(FilterDoctorModelLines, TunnelLogNewestFirst) {
  std::vector<QString> appGroup;
  // One line for each minute from 10:00 to 10:54, oldest first, as a log file would hold them.
  for (int i = 0; i < 55; ++i) appGroup.push_back(QStringLiteral("10:%1:00.000 line").arg(i, 2, 10, QChar(u'0')));
  FilterDiagSnapshot s;
  // The provider's own log overlaps the app group's by one line and adds an older one, so the
  // merge has both a repeat to drop and a line to sort into place.
  s.providerLog = std::vector<QString>{appGroup[54], QStringLiteral("09:00:00.000 early")};
  const std::vector<QString> shown = doctorTunnelLog(appGroup, s);
  // The 55 lines plus the early one make 56 different ones, of which the newest 40 are kept: 10:54
  // down to 10:15. Without sorting, the 09:00 line, which is added last, would come out on top.
  ASSERT_EQ(shown.size(), 40u);
  EXPECT_EQ(shown.front(), QStringLiteral("10:54:00.000 line")) << "the repeated line once, newest first";
  EXPECT_EQ(shown.back(), QStringLiteral("10:15:00.000 line"));
  EXPECT_TRUE(doctorTunnelLog({}, std::nullopt).empty());
}

TEST(FilterDoctorModelActions, FreeProbeGoesOnTopAndResolves) {
  auto &controller = NetworkFilterController::shared();
  FilterDoctorModel model(controller);
  // Blanks alone count as no name. The field is cleared only when a probe really starts.
  model.customDomain.set(QStringLiteral("   "));
  model.probeCustomDomain();
  EXPECT_TRUE(model.probes.get().empty());
  EXPECT_EQ(model.customDomain.get(), QStringLiteral("   ")) << "nothing to probe keeps the text";

  // An old, finished result for the same host is already listed, so the new probe has to replace
  // that row instead of adding a third.
  model.probes.set({{"localhost", "old", {OutcomeKind::nxdomain, {}}, 3}, {"other.test", "x", {}, 0}});
  model.customDomain.set(QStringLiteral(" https://WWW.LocalHost/path "));
  model.probeCustomDomain();
  EXPECT_TRUE(model.customDomain.get().isEmpty());
  ASSERT_EQ(model.probes.get().size(), 2u);
  EXPECT_EQ(model.probes.get()[0].domain, QStringLiteral("localhost"));
  // Checked before the event loop gets another turn: the row shows as running at once, and the old
  // NXDOMAIN must not be mistaken for the new answer.
  EXPECT_EQ(model.probes.get()[0].outcome.kind, OutcomeKind::running);
  EXPECT_EQ(model.probes.get()[1].domain, QStringLiteral("other.test"));
  // The lookup finishes through the event loop, which runUntil keeps turning. The test must stop
  // here on failure, as the next check would read a row still running.
  ASSERT_TRUE(vantry_test::runUntil([&] { return model.probes.get()[0].outcome.kind != OutcomeKind::running; }));
  EXPECT_EQ(model.probes.get()[0].outcome, (FilterDNSProbe::Outcome{OutcomeKind::resolved, "127.0.0.1"}));
}

TEST(FilterDoctorModelActions, SilentPollWhileOnKeepsTheLastReply) {
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  // No daemon answers here, so each poll lasts until this time-out. The default would make the
  // test wait far longer.
  controller.setReplyTimeout(std::chrono::milliseconds(100));
  controller.runState.set(FilterRunState::on);
  {
    // The model lives in an inner block so that it is gone before the shared controller it refers
    // to is reset.
    FilterDoctorModel model(controller);
    model.setTimingForTesting(std::chrono::milliseconds(10), 1);
    FilterDiagSnapshot last;
    last.totalPackets = 3;
    // Stands for the last reply before the provider went quiet, with a count the test can
    // recognise later.
    model.snapshot.set(last);
    model.startPolling();
    model.startPolling();  // a second appearance: still one loop
    // Both conditions are needed: the flag shows that the silence was noticed, and the poll count
    // shows that the loop went on after it.
    ASSERT_TRUE(vantry_test::runUntil([&] { return model.providerUnreachable.get() && model.pollsSent() >= 4; }));
    model.stopPolling();
    // Silence marks the provider unreachable but does not wipe the numbers. The traffic inspector
    // does the opposite and drops its snapshot.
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
    // Polling goes on while the filter is off, and a failed poll does not end the loop.
    ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.pollsSent() >= 2; }));
    EXPECT_EQ(inspector.ipcError.get(), std::nullopt) << "off: silence needs no explaining";
    controller.runState.set(FilterRunState::on);
    // The poll under way when the state changes may still belong to the time before. Three more
    // make sure that at least one ran wholly with the filter on.
    const int sent = inspector.pollsSent();
    ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.pollsSent() >= sent + 3; }));
    EXPECT_EQ(inspector.ipcError.get(), QStringLiteral("sendProviderMessage returned no data (session up, provider silent)"));
    EXPECT_EQ(inspector.snapshot.get(), std::nullopt);
    // Polling is on here, so the toggle stops it, and the error stays in place for the report
    // below.
    inspector.togglePolling();
    EXPECT_FALSE(inspector.polling.get());
    const std::vector<QString> lines = [&] {
      std::vector<QString> out;
      // Split into lines so that only the last one is compared. What the report says before it is
      // not this test's concern.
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
  // Runs after a failed assertion as well. A process stopped by SIGSTOP handles no ordinary
  // request to quit, so it has to be resumed before the base class shuts it down.
  void TearDown() override {
    if (stopped_) ::kill(stopped_, SIGCONT);
    // The time-out belongs to the shared controller, so a short one left behind would make later
    // tests give up on slow but working replies.
    controller().setReplyTimeout(std::chrono::milliseconds(10000));
    FilterDaemonTest::TearDown();
  }
  // Zero means nothing is stopped. The check before the signal matters, because kill with pid 0
  // would reach the whole process group of the test.
  pid_t stopped_ = 0;
};

TEST_F(InspectorAgainstDaemon, AStoppedDaemonRunsIntoTheReplyTimeOutAndThePollsGoOn) {
  startFilter({QStringLiteral("casino.example")});
  // A fatal assertion inside a helper returns only from that helper, so the test has to look for
  // it and leave by itself.
  if (HasFatalFailure()) return;
  // A short time-out keeps the test quick; nothing else waits on the clock.
  controller().setReplyTimeout(std::chrono::milliseconds(300));
  FilterTrafficInspectorModel inspector(controller());
  inspector.setPollPauseForTesting(std::chrono::milliseconds(10));
  inspector.startPolling();
  // A real reply has to arrive first. Otherwise the silence that follows could be a daemon that
  // was never reached.
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.snapshot.get().has_value(); }));
  EXPECT_EQ(inspector.ipcError.get(), std::nullopt);

  stopped_ = pid_t(service_->processId());
  // SIGSTOP cannot be caught or ignored, so the daemon freezes with its socket still open, unlike
  // a killed one, whose connection would break at once.
  ASSERT_EQ(::kill(stopped_, SIGSTOP), 0);
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.ipcError.get().has_value(); }));
  EXPECT_EQ(inspector.ipcError.get(), QStringLiteral("sendProviderMessage returned no data (session up, provider silent)"));
  // Old traffic must not stay on the page as if it were current, so the snapshot goes when the
  // error comes.
  EXPECT_EQ(inspector.snapshot.get(), std::nullopt);
  const int sent = inspector.pollsSent();
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.pollsSent() >= sent + 2; })) << "a silent daemon stopped the polls";
  EXPECT_TRUE(inspector.ipcError.get().has_value());

  ASSERT_EQ(::kill(stopped_, SIGCONT), 0);
  // Cleared once the daemon runs again, so TearDown does not signal it a second time.
  stopped_ = 0;
  ASSERT_TRUE(vantry_test::runUntil([&] { return inspector.snapshot.get().has_value(); }));
  EXPECT_EQ(inspector.ipcError.get(), std::nullopt);
  inspector.togglePolling();
}

class DoctorAgainstDaemon : public vantry_test::FilterDaemonTest {
 protected:
  void SetUp() override {
    FilterDaemonTest::SetUp();
    // Both services are shared by the whole process, so they start anew here and again in
    // TearDown, and nothing recorded by one test reaches the next.
    FilterUptimeService::resetSharedForTesting();
    BrowserGuardService::resetSharedForTesting();
    // An uploader that finishes at once without sending, so a guard report made during the test
    // goes nowhere.
    BrowserGuardService::setUploader([](BrowserGuardReport) -> QCoro::Task<> { co_return; });
    // Fixes the answer, so the result does not depend on whether a browser is open on the machine
    // running the test.
    BrowserGuardService::setBrowserRunningForTesting(false);
  }
  void TearDown() override {
    // Only the report test sets these keys, but they lie in the standard defaults and would send
    // later probes to a port that is closed by then.
    for (const char *key : {"filterDiagnostics.resolverIPv4", "filterDiagnostics.resolverIPv6", "filterDiagnostics.resolverPort"})
      platform::UserDefaults::standard().remove(QString::fromLatin1(key));
    BrowserGuardService::resetSharedForTesting();
    BrowserGuardService::setUploader({});
    // nullopt takes the fixed answer away again, while false would keep it in force for later
    // tests.
    BrowserGuardService::setBrowserRunningForTesting(std::nullopt);
    FilterUptimeService::resetSharedForTesting();
    FilterDaemonTest::TearDown();
  }
  // The run states the controller passes through while the task runs.
  std::vector<FilterRunState> statesDuring(QCoro::Task<> task) {
    std::vector<FilterRunState> seen;
    // A subscription catches short states that checking from outside could miss, such as the brief
    // off in the middle of a restart.
    const auto token = controller().subscribe([&seen] {
      const FilterRunState now = controller().runState.get();
      // Notices may also come for other changes of the controller, so a state is noted only when
      // it differs from the last one.
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    });
    vantry_test::awaitTask(std::move(task));
    // The callback writes to a local list, so it has to be removed before the function returns.
    controller().unsubscribe(token);
    return seen;
  }
};

TEST_F(DoctorAgainstDaemon, RestartTunnelTurnsTheFilterOffAndOnWithTheSavedSetAlsoWhenItWasOff) {
  startFilter({QStringLiteral("old.example")});
  if (HasFatalFailure()) return;
  FilterDoctorModel model(controller());

  // On: the saved set, changed behind the running filter's back, is the one it comes back with.
  saveFilterBlockSet(blockingSet({QStringLiteral("restart.example")}), filterAppGroupDefaults());
  const std::vector<FilterRunState> seen = statesDuring(model.restartTunnel());
  // Without this check, a restart that only sent the new set to the running tunnel would pass the
  // rest of the test.
  EXPECT_NE(std::find(seen.begin(), seen.end(), FilterRunState::disabled), seen.end()) << "never off on the way";
  // The run state can be on before the daemon has taken the new set, so both are awaited. Asking
  // for names earlier could still meet the old rules.
  ASSERT_TRUE(vantry_test::runUntil([] {
    return controller().runState.get() == FilterRunState::on && !controller().blockSetPendingForDaemon();
  }));
  EXPECT_TRUE(vantry_test::daemonEnforcesSavedSet(controller()));
  // Code 3 is NXDOMAIN, the answer for a blocked name. The old name must give another code, which
  // shows that the set was replaced and not added to.
  EXPECT_EQ(rcode("restart.example"), 3);
  EXPECT_NE(rcode("old.example"), 3);

  // Off: a restart still turns it on, with the set saved now.
  vantry_test::awaitTask(controller().disable());
  // Makes sure the second half really starts from off. Otherwise it would repeat the first case.
  ASSERT_EQ(controller().runState.get(), FilterRunState::disabled);
  saveFilterBlockSet(blockingSet({QStringLiteral("later.example")}), filterAppGroupDefaults());
  vantry_test::awaitTask(model.restartTunnel());
  ASSERT_TRUE(vantry_test::runUntil([] {
    return controller().runState.get() == FilterRunState::on && !controller().blockSetPendingForDaemon();
  }));
  EXPECT_EQ(rcode("later.example"), 3);
  EXPECT_NE(rcode("restart.example"), 3);
}

// The report's probes ask the system resolver for a fresh name, so this runs
// only in a network namespace of its own (see the CMakeLists), where that
// lookup cannot leave the machine.
TEST_F(DoctorAgainstDaemon, AReportCopiedAsThePageClosesStillLandsOnThePasteboard) {
  if (qEnvironmentVariableIsEmpty("VANTRY_OWN_NETWORK")) GTEST_SKIP() << "run by DoctorInOwnNetwork in its own namespace";
  startFilter({QStringLiteral("old.example")});
  if (HasFatalFailure()) return;
  // The tunnel's resolver addresses, as the reachability probe sends to them, on the loopback.
  QUdpSocket resolver;
  ASSERT_TRUE(resolver.bind(QHostAddress::Any, 0));
  platform::UserDefaults::standard().set(QStringLiteral("filterDiagnostics.resolverIPv4"), QStringLiteral("127.0.0.1"));
  platform::UserDefaults::standard().set(QStringLiteral("filterDiagnostics.resolverIPv6"), QStringLiteral("::1"));
  platform::UserDefaults::standard().set(QStringLiteral("filterDiagnostics.resolverPort"), qint64(resolver.localPort()));
  // The end of the test waits for a pasteboard that is not empty, so text left from before would
  // end it too early.
  platform::Pasteboard::clearContents();
  ui::testing::Harness h(ui::NavigationStack(ui::NavigationLink(QStringLiteral("Filter Doctor"), [] { return ui::View(FilterDoctorView{}); })),
                         {430, 2700});
  h.tap(h.findText(QStringLiteral("Filter Doctor")));
  h.advance(1.0);
  h.tap(h.findLabel(QStringLiteral("Copy full report")));
  // Only looks whether a query has come and leaves it unread. The probe therefore stays unanswered
  // and the report unfinished while the page is being closed.
  ASSERT_TRUE(vantry_test::runUntil([&] { return resolver.hasPendingDatagrams(); })) << "the probe never asked";
  // Back closes the page while its probe waits for an answer.
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.advance(1.0);
  // Proves that the page is gone before the first answer is sent, so the copy that follows cannot
  // depend on it.
  ASSERT_FALSE(h.findLabel(QStringLiteral("Copy full report")).exists());
  // Each probe is answered NXDOMAIN.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    while (resolver.hasPendingDatagrams()) {
      QHostAddress from;
      quint16 port = 0;
      QByteArray m(int(resolver.pendingDatagramSize()), Qt::Uninitialized);
      // The buffer is made to the announced size and then cut to what was really read, so that the
      // reply carries no stray bytes.
      m.resize(int(resolver.readDatagram(m.data(), m.size(), &from, &port)));
      // Shorter than a DNS header, so there are no flag bytes to rewrite and nothing to answer.
      if (m.size() < 12) continue;
      // The query is turned into its own reply, keeping id and question. 0x81 marks a response
      // with recursion desired, and 0x83 in the next byte means recursion available with code 3,
      // NXDOMAIN.
      m[2] = char(0x81);
      m[3] = char(0x83);
      resolver.writeDatagram(m, from, port);
    }
    // Answering goes on until the report lands, because it sends more than one probe, and each one
    // left without an answer would hold it up until its time-out.
    return !platform::Pasteboard::string().isEmpty();
  }));
  const QString report = platform::Pasteboard::string();
  // The address comes from the defaults set above, which shows that the probe met this socket and
  // not the real tunnel. The triage heading shows that the report went on past the probes.
  EXPECT_TRUE(report.contains(QStringLiteral("DNS sent straight to the tunnel (127.0.0.1): ANSWERED in"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("\nTRIAGE"))) << report.toStdString();
}

}  // namespace
}  // namespace vantry::testing
