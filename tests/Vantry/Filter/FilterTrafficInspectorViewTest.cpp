// The traffic inspector drawn headless, with the daemon silent while the
// filter is on and with a reply carrying the enforced state, counts and traffic.
#include "Filter/FilterTrafficInspectorModel.h"
#include "Filter/Screens/FilterTrafficInspectorView.h"

#include "platform/core/Date.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

class FilterInspectorPage : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(platform::Date::fromReferenceSeconds(800000000));
    controller().resetForTesting();
    controller().runState.set(FilterRunState::on);
    model_ = std::make_shared<FilterTrafficInspectorModel>(controller());
    model_->buildStamp = QStringLiteral("abc123def · #812");
  }
  void TearDown() override {
    model_.reset();
    controller().resetForTesting();
    platform::Clock::useSystem();
  }
  static NetworkFilterController &controller() { return NetworkFilterController::shared(); }
  // The screen as the user sees it, the poll and checks held back so the picture stays still.
  void show(const char *reference) {
    ui::testing::Harness h(ui::NavigationStack(FilterTrafficInspectorView{{}, model_}), {430, 1100});
    model_->disappear();
    model_->snapshot.set(snapshot_);
    model_->ipcError.set(ipcError_);
    model_->checks.set({{"Internet by raw IP (bypasses tunnel + DNS)", "reachable", true},
                        {"Resolve vantry.app (our backend — always allowed)", "no answer (timeout)", false}});
    model_->checksRunning.set(false);
    h.advance(0.1);
    EXPECT_TRUE(matchesReference(h, reference));
  }
  std::shared_ptr<FilterTrafficInspectorModel> model_;
  std::optional<FilterDiagSnapshot> snapshot_;
  std::optional<QString> ipcError_;
};

TEST_F(FilterInspectorPage, WithoutAReply) {
  ipcError_ = QStringLiteral("sendProviderMessage returned no data (session up, provider silent)");
  show("filter-inspector-no-reply");
}

TEST_F(FilterInspectorPage, WithAReply) {
  FilterDiagSnapshot p;
  p.totalPackets = 57;
  p.loadedBlockedCount = 120;
  p.loadedAllowCount = 4;
  p.configSource = QStringLiteral("providerConfig+lists");
  p.appGroupReadable = false;
  p.upstreamResolver = QStringLiteral("9.9.9.9");
  p.upstreamFailureStreak = 2;
  p.counts = {{QStringLiteral("answered"), 30}, {QStringLiteral("blocked"), 5}, {QStringLiteral("noReply"), 0}};
  p.enforcedBlockedDomains = std::vector<QString>{"a.test", "b.test"};
  p.enforcedAllowedDomains = std::vector<QString>{"vantry.app"};
  p.enforcedVPNFilter = true;
  const platform::Date at = platform::Date::fromReferenceSeconds(800000000);
  p.events = {FilterDiagEvent::make(at.addingTimeInterval(-5), "news.example", FilterDiagEvent::Verdict::answered, "A 192.0.2.7"),
              FilterDiagEvent::make(at.addingTimeInterval(-2), "blocked.example", FilterDiagEvent::Verdict::blocked, "custom list")};
  snapshot_ = p;
  show("filter-inspector-reply");
}

TEST_F(FilterInspectorPage, ToolbarAndLinks) {
  FilterDiagSnapshot p;
  p.enforcedBlockedDomains = std::vector<QString>{"a.test"};
  p.enforcedAllowedDomains = std::vector<QString>{};
  ui::testing::Harness h(ui::NavigationStack(FilterTrafficInspectorView{{}, model_}), {430, 1100});
  model_->disappear();
  model_->snapshot.set(p);
  h.advance(0.1);

  // Live: pause, then resume, which starts the poll again.
  model_->polling.set(true);
  h.advance(0.1);
  h.tap(h.findLabel(QStringLiteral("Pause live updates")));
  h.advance(0.1);
  EXPECT_FALSE(model_->polling.get());
  const int sent = model_->pollsSent();
  h.tap(h.findLabel(QStringLiteral("Resume live updates")));
  h.advance(0.1);
  EXPECT_TRUE(model_->polling.get());
  EXPECT_TRUE(vantry_test::runUntil([&] { return model_->pollsSent() > sent; }));
  model_->disappear();

  // Copy: the icon turns to a check mark for two seconds, a real timer's, seen
  // before the event loop runs again and could end it.
  h.tap(h.findLabel(QStringLiteral("Copy full report")));
  EXPECT_TRUE(model_->justCopied.get());
  h.advance(0.1);

  // The internals table opens for this screen's controller.
  h.tap(h.findText(QStringLiteral("All filter internals")));
  h.advance(1.0);
  EXPECT_TRUE(h.findText(QStringLiteral("Filter — Dev")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Live traffic inspector")).exists());
}

}  // namespace
}  // namespace vantry::testing
