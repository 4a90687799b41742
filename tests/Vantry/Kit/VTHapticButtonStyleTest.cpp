#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace kit_haptic_test {
using namespace vantry;

ui::View styledButton(VTHapticButtonStyle style, int *runs, bool disabled = false,
                      ui::ButtonRole role = ui::ButtonRole::none) {
  return ui::VStack({ui::Button([runs] { ++*runs; }, ui::Text("Go"), role)
                         .buttonStyle(style)
                         .disabled(disabled)
                         .accessibilityIdentifier("go"),
                     ui::Spacer()})
      .padding(20);
}

TEST(VTHapticButtonStyle, EveryBaseRunsTheActionOnceAndDisabledNever) {
  using Base = VTHapticButtonStyle::Base;
  for (Base base : {Base::automatic, Base::plain, Base::borderless, Base::bordered, Base::borderedProminent}) {
    SCOPED_TRACE(int(base));
    int runs = 0;
    ui::testing::Harness h(styledButton({base, VTHaptics::Feel::tap}, &runs), {200, 120});
    h.tap(h.find("go"));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(h.find("go").hasTrait(ui::AccessibilityTrait::button));

    int disabledRuns = 0;
    ui::testing::Harness d(styledButton({base, VTHaptics::Feel::tap}, &disabledRuns, true), {200, 120});
    d.tap(d.find("go"));
    EXPECT_EQ(disabledRuns, 0);
    EXPECT_FALSE(d.find("go").isEnabled());
  }
}

TEST(VTHapticButtonStyle, FeelChangesNothingAndBaseLooksAreKept) {
  using Base = VTHapticButtonStyle::Base;
  int runs = 0;
  ui::testing::Harness tap(styledButton({Base::bordered, VTHaptics::Feel::tap}, &runs), {200, 120});
  ui::testing::Harness success(styledButton({Base::bordered, VTHaptics::Feel::success}, &runs), {200, 120});
  EXPECT_EQ(tap.render(1), success.render(1));

  // The base's own looks: a bordered button differs from a plain one, and a
  // destructive role keeps the base's destructive look.
  ui::testing::Harness plain(styledButton({Base::plain, VTHaptics::Feel::tap}, &runs), {200, 120});
  EXPECT_NE(plain.render(1), tap.render(1));
  ui::testing::Harness destructive(
      styledButton({Base::bordered, VTHaptics::Feel::tap}, &runs, false, ui::ButtonRole::destructive), {200, 120});
  ui::testing::Harness platformDestructive(
      ui::VStack({ui::Button([] {}, ui::Text("Go"), ui::ButtonRole::destructive).buttonStyle(ui::BorderedButtonStyle()),
                  ui::Spacer()})
          .padding(20),
      {200, 120});
  EXPECT_EQ(destructive.render(1), platformDestructive.render(1));
  EXPECT_NE(destructive.render(1), tap.render(1));
}

}  // namespace kit_haptic_test
