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
  model->snapshot.set(s);
  using K = FilterDNSProbe::Outcome::Kind;
  model->probes.set({{"blocked.example", "NXDOMAIN (in block list)", {K::nxdomain, {}}, 4},
                     {"vantry.app", "resolve (not blocked)", {K::resolved, "192.0.2.7"}, 31},
                     {"slow.example", "resolve (not blocked)", {K::timeout, {}}, 5003}});
  {
    ui::testing::Harness h(ui::NavigationStack(FilterDoctorView{{}, model}), {430, 1000});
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
