// A navigation stack lays its pages in the order they came, whichever way each came.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

using namespace ui;  // NOLINT: test file

namespace {

// Home presents a first page by a flag; that page links to a second one.
struct FlagThenLink : Component<FlagThenLink> {
  View body(Context &ctx) const {
    const State<bool> shown = ctx.state(true);
    return NavigationStack(Text(QStringLiteral("Home")).navigationDestination(shown.binding(), [] {
      return View(NavigationLink(QStringLiteral("Next"), [] { return View(Text(QStringLiteral("Second page"))); }));
    }));
  }
};

TEST(NavigationOrder, APagePushedFromAPresentedPageLiesAboveIt) {
  ui::testing::Harness h(FlagThenLink{}, {400, 600});
  h.advance(0.5);
  ASSERT_TRUE(h.findText(QStringLiteral("Next")));
  h.tap(h.findText(QStringLiteral("Next")));
  h.advance(0.5);
  EXPECT_TRUE(h.findText(QStringLiteral("Second page")));
  EXPECT_FALSE(h.findText(QStringLiteral("Next")));  // the presented page is now beneath
  // Back leaves the second page and shows the presented one again.
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.advance(0.5);
  EXPECT_TRUE(h.findText(QStringLiteral("Next")));
  EXPECT_FALSE(h.findText(QStringLiteral("Second page")));
}

}  // namespace
