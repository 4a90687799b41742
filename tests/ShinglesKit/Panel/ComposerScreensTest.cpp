// The new-item composer's screens: the recorder HUD's controls and looks.
#include "ShinglesKit/src/RecorderHUD.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/ui/Color.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

namespace shingles {
namespace {

const RecorderHUD::Metrics kComposerMetrics{16, 32, 14};

struct HUDCalls {
  int typing = 0, settings = 0, send = 0;
  bool screenshot = false;
};

RecorderHUD fullHUD(const std::shared_ptr<HUDCalls> &calls, bool sendDisabled, std::optional<QString> warning) {
  return RecorderHUD{{},
                     QStringLiteral("1:07"),
                     [calls] { ++calls->typing; },
                     [calls] { ++calls->settings; },
                     ui::Binding<bool>([calls] { return calls->screenshot; },
                                       [calls](const bool &on) { calls->screenshot = on; }),
                     [calls] { ++calls->send; },
                     sendDisabled,
                     std::move(warning),
                     kComposerMetrics};
}

ui::View onSurface(ui::View hud) {
  return ui::View(std::move(hud)).padding(24).background(ShinglesTheme::current().surface);
}

TEST(RecorderHUDTest, TheControlsRunTheirActionsAndTheScreenshotSwitchFlipsItsBinding) {
  auto calls = std::make_shared<HUDCalls>();
  ui::testing::Harness h(onSurface(fullHUD(calls, false, std::nullopt)), {420, 240});
  h.update();
  EXPECT_FALSE(h.find("recorder-hud-warning"));
  h.tap(h.find("recorder-hud-typing"));
  h.tap(h.find("recorder-hud-settings"));
  h.tap(h.find("recorder-hud-send"));
  EXPECT_EQ(calls->typing, 1);
  EXPECT_EQ(calls->settings, 1);
  EXPECT_EQ(calls->send, 1);

  // The owner re-creates the HUD with the new value; the accessibility value follows.
  const ui::testing::Element shot = h.find("recorder-hud-screenshot");
  EXPECT_EQ(shot.label(), "Include a screenshot of the current screen");
  EXPECT_EQ(shot.value(), "Off");
  for (const char *expected : {"On", "Off"}) {
    h.tap(h.find("recorder-hud-screenshot"));
    h.setRoot(onSurface(fullHUD(calls, false, std::nullopt)));
    h.update();
    EXPECT_EQ(h.find("recorder-hud-screenshot").value(), expected);
  }
  EXPECT_FALSE(calls->screenshot);
  // The typing button sits at the leading edge, the other two at the trailing one.
  EXPECT_LT(h.find("recorder-hud-typing").center().x(), h.find("recorder-hud-duration").frame().left());
  EXPECT_GT(h.find("recorder-hud-screenshot").center().x(), h.find("recorder-hud-duration").frame().right());
  EXPECT_LT(h.find("recorder-hud-screenshot").center().x(), h.find("recorder-hud-settings").center().x());
}

TEST(RecorderHUDTest, WithoutOptionalControlsTheDurationStaysCentredAndADisabledSendDoesNothing) {
  int sends = 0;
  ui::testing::Harness h(onSurface(RecorderHUD{{}, QStringLiteral("0:03"), {}, {}, std::nullopt, [&sends] { ++sends; },
                                               true, std::nullopt, kComposerMetrics}),
                         {420, 200});
  h.update();
  for (const char *absent : {"recorder-hud-typing", "recorder-hud-settings", "recorder-hud-screenshot"})
    EXPECT_FALSE(h.find(absent)) << absent;
  EXPECT_NEAR(h.find("recorder-hud-duration").center().x() - 6 - 5, 210, 1.0);  // the dot and gap lead it
  EXPECT_FALSE(h.find("recorder-hud-send").isEnabled());
  h.tap(h.find("recorder-hud-send"));
  EXPECT_EQ(sends, 0);
}

TEST(RecorderHUDTest, ALongWarningWrapsAndTheBoxGrowsWithIt) {
  auto calls = std::make_shared<HUDCalls>();
  ui::testing::Harness h(onSurface(fullHUD(calls, false, QStringLiteral("Short."))), {420, 400});
  h.update();
  const double shortHeight = h.find("recorder-hud-warning").frame().height();
  const QString long_ = QStringLiteral(
      "We didn't hear anything on that take \u2014 the mic picked up silence. Check that nothing is covering it "
      "(and that no other app has the mic), then record again.");
  h.setRoot(onSurface(fullHUD(calls, false, long_)));
  h.update();
  EXPECT_GT(h.find("recorder-hud-warning").frame().height(), shortHeight * 2);
  EXPECT_LT(h.find("recorder-hud-warning").frame().bottom(), h.find("recorder-hud-duration").frame().top());
  EXPECT_TRUE(matchesReference(h, "recorder-hud-warning", {.scale = 2}));

  // Disabled: grey, and no shadow under the button.
  h.setRoot(onSurface(fullHUD(calls, true, std::nullopt)));
  h.update();
  EXPECT_TRUE(matchesReference(h, "recorder-hud-send-disabled", {.scale = 2}));
}

}  // namespace
}  // namespace shingles
