// The doctor page drawn headless: triage rows by severity, self-test rows in
// their three states, the free field and the report buttons.
#include "Filter/FilterDoctorModel.h"
#include "Filter/FilterDoctorView.h"

#include "platform/core/Date.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

TEST(FilterDoctorPage, TriageAndSelfTestRows) {
  platform::Clock::setFixed(platform::Date::fromReferenceSeconds(800000000));
  auto &controller = NetworkFilterController::shared();
  controller.resetForTesting();
  controller.runState.set(FilterRunState::on);
  auto model = std::make_shared<FilterDoctorModel>(controller);
  model->setTimingForTesting(std::chrono::milliseconds(3600000), 1);
  FilterDiagSnapshot s;
  s.totalPackets = 40;
  s.counts = {{QStringLiteral("answered"), 3}, {QStringLiteral("noReply"), 5}, {QStringLiteral("forwarded"), 8}};
  s.upstreamResolver = QStringLiteral("9.9.9.9");
  s.configSource = QStringLiteral("default");
  s.loadedBlockedCount = 120;
  s.loadedAllowCount = 4;
  s.providerLog = std::vector<QString>{"06:13:10.000 startTunnel — provider process up", "06:13:11.200 read loop armed"};
  model->snapshot.set(s);
  FilterTunnelHeartbeat beat;
  beat.at = platform::Clock::now().addingTimeInterval(-4);
  beat.upSince = beat.at.addingTimeInterval(-95);
  beat.totalPackets = 40;
  beat.readCallbacks = 12;

  using K = FilterDNSProbe::Outcome::Kind;
  model->probes.set({{"blocked.example", "NXDOMAIN (in block list)", {K::nxdomain, {}}, 4},
                     {"vantry.app", "resolve (not blocked)", {K::resolved, "192.0.2.7"}, 31},
                     {"slow.example", "resolve (not blocked)", {K::timeout, {}}, 5003}});
  {
    ui::testing::Harness h(ui::NavigationStack(FilterDoctorView{{}, model}), {430, 1750});
    // The page's poll reads the beacon from disk on appearing; the picture holds this one.
    model->stopPolling();
    controller.tunnelLiveness.set(beat);
    h.advance(0.1);
    EXPECT_TRUE(h.findText(QStringLiteral("Most upstream replies are failing")).exists());
    EXPECT_TRUE(h.findText(QStringLiteral("Provider is enforcing the DEFAULT config")).exists());
    EXPECT_TRUE(h.findText(QStringLiteral("TIMED OUT — no DNS answer")).exists());
    EXPECT_FALSE(h.findLabel(QStringLiteral("Probe")).isEnabled()) << "an empty field probes nothing";
    EXPECT_TRUE(matchesReference(h, "filter-doctor"));
    model->stopPolling();
  }
  controller.resetForTesting();
  platform::Clock::useSystem();
}

}  // namespace
}  // namespace vantry::testing
