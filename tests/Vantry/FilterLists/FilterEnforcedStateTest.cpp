// "Filtering now" against a real daemon on a socketpair: in sync, catching up
// (the saved lists differ and the refresh pushes them), and off; a daemon that
// does not answer, and the two copy buttons through their states.
#include "Filter/FilterEnforcedStateModel.h"
#include "Filter/Screens/FilterEnforcedStateView.h"

#include "FilterAppGroupStore.h"

#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/FilterDaemonTest.h"
#include "support/ReferenceImages.h"

#include "platform/system/Pasteboard.h"

#include <csignal>

namespace vantry::testing {
namespace {

FilterBlockSet blockingNames(std::vector<QString> names) {
  FilterBlockSet set;
  set.adultFilterEnabled = false;
  set.vpnFilterEnabled = false;
  set.customDomains = std::move(names);
  set.allowedDomains = {QStringLiteral("docs.first.example")};
  return set;
}

class FilterEnforcedStateTest : public vantry_test::FilterDaemonTest {
 protected:
  void SetUp() override { prepareDaemonWithDefaultSet(); }
  void TearDown() override {
    if (stopped_) ::kill(stopped_, SIGCONT);
    controller().setReplyTimeout(std::chrono::milliseconds(10000));
    FilterDaemonTest::TearDown();
  }
  pid_t stopped_ = 0;
  void enable(FilterBlockSet set) {
    vantry_test::awaitTask(controller().refresh());
    vantry_test::awaitTask(controller().enable(std::move(set)));
    ASSERT_TRUE(vantry_test::runUntil([] {
      return controller().runState.get() == FilterRunState::on && !controller().blockSetPendingForDaemon();
    }));
  }
  // The reply as drawn: the daemon's start time is the one thing that changes per run.
  static void pinStartTime(FilterEnforcedStateModel &m) {
    auto s = m.snapshot.get();
    if (s && s->startedAt) s->startedAt = platform::Date::fromReferenceSeconds(800000000);
    m.snapshot.set(s);
  }
};

TEST_F(FilterEnforcedStateTest, InSyncCatchingUpAndOff) {
  const FilterBlockSet first = blockingNames({QStringLiteral("first.example"), QStringLiteral("ads.example")});
  enable(first);
  auto model = std::make_shared<FilterEnforcedStateModel>(controller());
  // The daemon reloads on its own time; a later refresh finds the lists equal.
  auto refreshUntilInSync = [&] {
    return vantry_test::runUntil([&] {
      vantry_test::awaitTask(model->refresh());
      return model->inSync() == std::optional<bool>(true);
    });
  };
  EXPECT_TRUE(refreshUntilInSync());
  ASSERT_TRUE(model->live());

  // Lists saved behind the daemon's back: the refresh pushes them and asks again.
  const FilterBlockSet second = blockingNames({QStringLiteral("first.example"), QStringLiteral("second.example")});
  saveFilterBlockSet(second, filterAppGroupDefaults());
  vantry_test::awaitTask(model->refresh());
  EXPECT_EQ(model->savedConfig.get(), second);
  EXPECT_TRUE(vantry_test::runUntil([this] { return rcode("second.example") == 3; })) << "pushed by the refresh";
  EXPECT_TRUE(refreshUntilInSync());

  FilterEnforcedStateView view(controller());
  view.model = model;
  ui::testing::Harness h(ui::NavigationStack(view), {430, 1300});
  h.advance(0.1);
  model->stopPolling();
  // The poll's first refresh may still be under way: its answer would replace what is drawn.
  ASSERT_TRUE(vantry_test::runUntil([&] { return model->refreshesRunning() == 0; }));
  ASSERT_TRUE(model->live());
  pinStartTime(*model);
  h.tap(h.find(QStringLiteral("search-field")));
  h.type(QStringLiteral("https://www.m.first.example/x"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Filter on")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Blocked sites · 1 of 2")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("It’s covered by the blocked entry first.example, so the lookup gets no answer."))
                  .exists());
  EXPECT_FALSE(h.find(QStringLiteral("filter-copy-catching-up")).exists());
  EXPECT_TRUE(matchesReference(h, "filtering-now-in-sync"));

  // A saved set the daemon has not taken yet: the catching-up cards.
  model->savedConfig.set(blockingNames({QStringLiteral("first.example"), QStringLiteral("third.example")}));
  h.advance(0.1);
  EXPECT_EQ(model->inSync(), std::optional<bool>(false));
  EXPECT_TRUE(h.find(QStringLiteral("filter-copy-catching-up")).exists());
  EXPECT_TRUE(h.find(QStringLiteral("filter-catching-up")).exists());
  EXPECT_TRUE(matchesReference(h, "filtering-now-catching-up"));

  vantry_test::awaitTask(controller().disable());
  ASSERT_TRUE(vantry_test::runUntil([] { return controller().runState.get() != FilterRunState::on; }));
  vantry_test::awaitTask(model->refresh());
  h.advance(0.1);
  EXPECT_FALSE(model->snapshot.get());
  EXPECT_TRUE(h.findText(QStringLiteral("Filter off")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Categories")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Blocked — if the filter were on")).exists());
  EXPECT_TRUE(matchesReference(h, "filtering-now-off"));
}

TEST_F(FilterEnforcedStateTest, AFilterThatDoesNotAnswerAndTheCopyButtonsThroughTheirStates) {
  enable(blockingNames({QStringLiteral("first.example")}));
  if (HasFatalFailure()) return;
  // The daemon stops answering. Each state in between is held open until its
  // check is done, however slow the machine: the reply time-out is far off,
  // and the test ends each state itself.
  controller().setReplyTimeout(std::chrono::hours(1));
  stopped_ = pid_t(service_->processId());
  ASSERT_EQ(::kill(stopped_, SIGSTOP), 0);
  // A thread not stopped yet would still answer.
  ASSERT_TRUE(vantry_test::runUntil([this] { return vantry_test::allThreadsStopped(stopped_); }));
  auto model = std::make_shared<FilterEnforcedStateModel>(controller());
  model->setTimingForTesting(std::chrono::hours(1), std::chrono::hours(1));
  FilterEnforcedStateView view(controller());
  view.model = model;
  ui::testing::Harness h(ui::NavigationStack(view), {430, 1300});
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Reading the filter…")).exists()) << "the first refresh is still asking";
  EXPECT_FALSE(model->didAttempt.get());
  // A short time-out from now: the next request's bytes restart the wait with it,
  // and the silent daemon fails the poll's refresh and this one.
  controller().setReplyTimeout(std::chrono::milliseconds(300));
  platform::detach(model->refresh());
  ASSERT_TRUE(vantry_test::runUntil([&] { return model->didAttempt.get() && model->refreshesRunning() == 0; }));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("Filter on")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("The filter is on but hasn’t answered yet…")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Reading the filter…")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Categories")).exists());
  EXPECT_TRUE(matchesReference(h, "filtering-now-unanswered"));

  // Copy diagnostics: idle, asking (a second tap is ignored), copied with its line count, idle again.
  const QString idle = QStringLiteral("The filter daemon's log and live state, as text you can paste into a bug report.");
  EXPECT_TRUE(h.findText(QStringLiteral("Copy filter diagnostics")).exists());
  EXPECT_TRUE(h.findText(idle).exists());
  platform::Pasteboard::clearContents();
  controller().setReplyTimeout(std::chrono::hours(1));
  h.tap(h.find(QStringLiteral("filter-copy-diagnostics")));
  h.advance(0.05);
  EXPECT_TRUE(h.findText(QStringLiteral("Asking the tunnel…")).exists());
  h.tap(h.find(QStringLiteral("filter-copy-diagnostics")));
  EXPECT_TRUE(model->gatheringDiagnostics.get());
  // The daemon answers again: the report is gathered.
  ASSERT_EQ(::kill(stopped_, SIGCONT), 0);
  stopped_ = 0;
  controller().setReplyTimeout(std::chrono::milliseconds(10000));
  ASSERT_TRUE(vantry_test::runUntil([&] { return !model->gatheringDiagnostics.get(); }));
  h.advance(0.05);
  const QString report = platform::Pasteboard::string();
  const qsizetype lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
  ASSERT_GT(lines, 0);
  EXPECT_LT(lines, report.count(QLatin1Char('\n')) + 1) << "the report's blank lines are not counted";
  EXPECT_TRUE(h.findText(QStringLiteral("Copied")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("%1 lines on the clipboard — paste them where you reported this.").arg(lines)).exists());
  model->endCopiedForTesting();
  ASSERT_TRUE(vantry_test::runUntil([&] { return !model->copiedDiagnosticLines.get(); }));
  h.advance(0.05);
  EXPECT_TRUE(h.findText(idle).exists());

  // Lists that differ from the saved ones: copy why it is catching up.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    vantry_test::awaitTask(model->refresh());
    return model->inSync() == std::optional<bool>(true);
  }));
  model->savedConfig.set(blockingNames({QStringLiteral("other.example")}));
  h.advance(0.05);
  EXPECT_TRUE(h.findText(QStringLiteral("Copy why it’s catching up")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Saved lists vs what the filter is actually enforcing.")).exists());
  h.tap(h.find(QStringLiteral("filter-copy-catching-up")));
  h.advance(0.05);
  EXPECT_TRUE(h.findText(QStringLiteral("Paste it where you reported this.")).exists());
  const QString catchingUp = platform::Pasteboard::string();
  EXPECT_TRUE(catchingUp.startsWith(QStringLiteral("— Catching up / list sync —\nprotecting: true\n"))) << catchingUp.toStdString();
  EXPECT_FALSE(catchingUp.endsWith(QLatin1Char('\n')));
  EXPECT_TRUE(catchingUp.contains(QStringLiteral("other.example")));
  model->endCopiedForTesting();
  ASSERT_TRUE(vantry_test::runUntil([&] { return !model->copiedCatchingUp.get(); }));
  h.advance(0.05);
  EXPECT_TRUE(h.findText(QStringLiteral("Copy why it’s catching up")).exists());
}

}  // namespace
}  // namespace vantry::testing
