// Tooltips: shown after the pointer rests on a view, gone with the view.
#include <gtest/gtest.h>

#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

namespace {

using namespace ui;  // NOLINT: test file

TEST(Tooltip, TheBackTooltipGoesWithThePageItWasOn) {
  ui::testing::Harness h(NavigationStack(VStack({NavigationLink("Open", [] { return Text("Pushed page"); })
                                                     .accessibilityIdentifier("open"),
                                                 Spacer()})),
                         {320, 240});
  h.tap(h.find("open"));
  h.advance(1);
  const QPointF back = h.findLabel("Back").center();
  h.hover(back);
  h.advance(1);
  ASSERT_EQ(h.host().visibleTooltip(), "Back");
  // The click takes the tooltip away; the page leaves from under the resting pointer.
  h.tap(back);
  EXPECT_EQ(h.host().visibleTooltip(), "");
  h.advance(2);
  ASSERT_FALSE(h.findText("Pushed page").exists());
  EXPECT_EQ(h.host().visibleTooltip(), "");
  EXPECT_TRUE(matchesReference(h, "back-tooltip-gone-after-pop", {.scale = 2}));
}

}  // namespace
