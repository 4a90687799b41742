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

// Two flag destinations on one stack, declared in either order; the first
// flag's page raises the second flag.
struct TwoFlags : Component<TwoFlags> {
  bool firstInside = true;
  View body(Context &ctx) const {
    const State<bool> first = ctx.state(false);
    const State<bool> second = ctx.state(false);
    const auto firstPage = [second] {
      return View(Button([second] { second = true; }, Text(QStringLiteral("Raise second"))));
    };
    const auto secondPage = [] { return View(Text(QStringLiteral("Second page"))); };
    View root = Button([first] { first = true; }, Text(QStringLiteral("Raise first")));
    root = firstInside ? root.navigationDestination(first.binding(), firstPage)
                             .navigationDestination(second.binding(), secondPage)
                       : root.navigationDestination(second.binding(), secondPage)
                             .navigationDestination(first.binding(), firstPage);
    return NavigationStack(root);
  }
};

TEST(NavigationOrder, AFlagRaisedWhileAnotherFlagsPageShowsPutsItsPageOnTop) {
  for (const bool firstInside : {true, false}) {
    SCOPED_TRACE(firstInside ? "first declared inside" : "first declared outside");
    TwoFlags view;
    view.firstInside = firstInside;
    ui::testing::Harness h(view, {400, 600});
    h.advance(0.5);
    h.tap(h.findText(QStringLiteral("Raise first")));
    h.advance(0.5);
    ASSERT_TRUE(h.findText(QStringLiteral("Raise second")));
    h.tap(h.findText(QStringLiteral("Raise second")));
    h.advance(0.5);
    EXPECT_TRUE(h.findText(QStringLiteral("Second page")));
    EXPECT_FALSE(h.findText(QStringLiteral("Raise second"))) << "the first flag's page is beneath";
    h.tap(h.findLabel(QStringLiteral("Back")));
    h.advance(0.5);
    EXPECT_TRUE(h.findText(QStringLiteral("Raise second"))) << "back leads to the first flag's page";
    EXPECT_FALSE(h.findText(QStringLiteral("Second page")));
  }
}

// A stack on a page of another stack shows no bar of its own: the outer bar
// carries the inner top page's title, and its back leaves the inner pages
// first, then the page that holds the inner stack.
TEST(NavigationOrder, ANestedStackShowsItsTitleAndBackInTheOuterBar) {
  const View gallery = NavigationStack(
      NavigationLink(QStringLiteral("Open style"),
                     [] { return View(Text(QStringLiteral("Style page")).navigationTitle(QStringLiteral("Style"))); })
          .navigationTitle(QStringLiteral("Gallery")));
  ui::testing::Harness h(NavigationStack(NavigationLink(QStringLiteral("Open gallery"), [gallery] { return gallery; })
                                             .navigationTitle(QStringLiteral("Index"))),
                         {400, 600});
  const auto bars = [&] { return h.findAll([](const ui::testing::Element &e) { return e.identifier() == "navigation-bar"; }).size(); };
  const auto title = [&](const char *t) { return h.findText(QString::fromLatin1(t)).exists(); };
  h.tap(h.findText(QStringLiteral("Open gallery")));
  h.advance(0.5);
  EXPECT_EQ(bars(), 1u);
  EXPECT_TRUE(title("Gallery"));
  h.tap(h.findText(QStringLiteral("Open style")));
  h.advance(0.5);
  EXPECT_EQ(bars(), 1u);
  EXPECT_TRUE(title("Style"));
  EXPECT_FALSE(title("Gallery"));
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.advance(0.5);
  EXPECT_TRUE(h.findText(QStringLiteral("Open style")).exists()) << "back left the inner page first";
  EXPECT_TRUE(title("Gallery"));
  h.tap(h.findLabel(QStringLiteral("Back")));
  h.advance(0.5);
  EXPECT_TRUE(h.findText(QStringLiteral("Open gallery")).exists()) << "then the page that holds the inner stack";
  EXPECT_TRUE(title("Index"));
}

}  // namespace
