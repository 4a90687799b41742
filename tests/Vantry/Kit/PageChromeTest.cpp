#include "Kit/ColorHex.h"
#include "Kit/NavigationLink.h"
#include "Kit/VTPageBar.h"
#include "Kit/VTParchmentNavBar.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/Contrast.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QKeyEvent>

namespace kit_page_chrome_test {
using namespace vantry;

ui::View detailPage(bool withBar, bool secondBarOwnsNothing = false) {
  ui::View page = ui::VStack({ui::Text("Detail body").accessibilityIdentifier("detail-body"), ui::Spacer()}).frameMax(
      ui::Alignment::topLeading());
  if (withBar) page = pageBar(page, ui::Button(QStringLiteral("Save"), [] {}));
  if (secondBarOwnsNothing) page = VTPageBar(page, ui::Text("Second"), ui::View(), false, false);
  return page;
}

struct ChromeStack : ui::Component<ChromeStack> {
  explicit ChromeStack(bool withBar = false, bool extraBar = false) : withBar(withBar), extraBar(extraBar) {}
  bool withBar = false;
  bool extraBar = false;
  ui::View body() const {
    const bool bar = withBar, extra = extraBar;
    return ui::NavigationStack(
        ui::VStack({NavigationLink([bar, extra] { return detailPage(bar, extra); }, ui::Text("Open detail"))
                        .accessibilityIdentifier("open-detail"),
                    ui::Spacer()}));
  }
};

int backButtons(const ui::testing::Harness &h) { return int(h.findAllIdentified("nav-back").size()); }

double backContrast(ui::testing::Harness &h) {
  return vantry_test::backButtonContrast(h.render(2), h.find("nav-back").frame());
}

// A stack whose root links ("open-page") to the page the kit's link pushes.
ui::View stackLinkingTo(std::function<ui::View()> page) {
  return ui::NavigationStack(ui::VStack(
      {NavigationLink(std::move(page), ui::Text("Open page")).accessibilityIdentifier("open-page"), ui::Spacer()}));
}


TEST(PageChrome, PushedPageFloatsTheBackButtonAndMovesContentDown) {
  // The same page unpushed, as a stack's root.
  ui::testing::Harness root(ui::NavigationStack(detailPage(false)), {400, 500});
  root.update();
  const double unpushedTop = root.find("detail-body").frame().top();
  EXPECT_EQ(backButtons(root), 0);

  ui::testing::Harness h(ChromeStack(), {400, 500});
  h.tap(h.find("open-detail"));
  h.advance(1);
  ASSERT_TRUE(h.find("detail-body"));
  EXPECT_NEAR(h.find("detail-body").frame().top(), unpushedTop + 40, 0.5);
  ASSERT_EQ(backButtons(h), 1);
  const auto back = h.find("nav-back");
  EXPECT_EQ(back.label(), "Back");
  // The 30-point circle sits 12 from the leading edge and 5 below the top of the page.
  EXPECT_NEAR(back.frame().left(), 12, 0.5);
  EXPECT_NEAR(back.frame().top(), h.find("detail-body").frame().top() - 40 + 5, 0.5);
  EXPECT_TRUE(matchesReference(h, "chrome-pushed"));

  // A click on the padding right of the chevron still goes back.
  h.tap(QPointF(back.frame().left() + 30 + 13, back.frame().center().y()));
  h.advance(1);
  EXPECT_FALSE(h.find("detail-body"));
  EXPECT_TRUE(h.find("open-detail"));
}

// Rows build their links on every pass: the page is made once, when the link is followed.
TEST(PageChrome, ALinkMakesItsPageOnlyWhenFollowed) {
  auto made = std::make_shared<int>(0);
  ui::testing::Harness h(ui::NavigationStack(ui::VStack(
                             {NavigationLink(
                                  [made] {
                                    ++*made;
                                    return ui::View(ui::Text("Detail").accessibilityIdentifier("detail-body"));
                                  },
                                  ui::Text("Open detail"))
                                  .accessibilityIdentifier("open-detail"),
                              ui::Spacer()})),
                         {400, 500});
  for (int pass = 0; pass < 3; ++pass) {
    h.host().invalidate();
    h.update();
  }
  EXPECT_EQ(*made, 0);
  h.tap(h.find("open-detail"));
  h.advance(1);
  for (int pass = 0; pass < 3; ++pass) {
    h.host().invalidate();
    h.update();
  }
  EXPECT_TRUE(h.find("detail-body"));
  EXPECT_EQ(*made, 1);
}

TEST(PageChrome, PageBarTakesOverTheBackButton) {
  ui::testing::Harness h(ChromeStack(true), {400, 500});
  h.tap(h.find("open-detail"));
  h.advance(1);
  ASSERT_EQ(backButtons(h), 1) << "exactly one kit back button: the bar's";
  const auto back = h.find("nav-back");
  const auto save = h.findText("Save");
  EXPECT_NEAR(back.frame().left(), 12, 0.5) << "first item of the bar's row";
  EXPECT_NEAR(back.frame().center().y(), save.frame().center().y(), 1.0);
  EXPECT_LT(back.frame().bottom(), h.find("detail-body").frame().top() + 0.5);
  EXPECT_TRUE(matchesReference(h, "chrome-page-bar"));
  h.key(Qt::Key_BracketLeft, int(Qt::ControlModifier), QStringLiteral("["));
  h.advance(1);
  EXPECT_FALSE(h.find("detail-body")) << "Command-[ goes back";
}

TEST(PageChrome, PageBarOnARootPageShowsNoBackButton) {
  ui::testing::Harness h(ui::NavigationStack(detailPage(true)), {400, 500});
  h.update();
  EXPECT_EQ(backButtons(h), 0);
  EXPECT_TRUE(h.findText("Save"));
}

TEST(PageChrome, OneBarReportingIsEnoughToDropTheFloatingButton) {
  ui::testing::Harness h(ChromeStack(true, true), {400, 500});
  h.tap(h.find("open-detail"));
  h.advance(1);
  EXPECT_EQ(backButtons(h), 1);
  EXPECT_TRUE(h.findText("Second"));
}

TEST(PageChrome, HoverLightsTheCircle) {
  ui::testing::Harness h(ChromeStack(), {400, 500});
  h.tap(h.find("open-detail"));
  h.advance(1);
  const QRectF circle = h.find("nav-back").frame();
  const QPoint corner((circle.left() + 4) * 2, (circle.center().y()) * 2);
  const QColor before = h.render(2).pixelColor(corner);
  h.hover(circle.center());
  h.update();
  const QColor lit = h.render(2).pixelColor(corner);
  EXPECT_LT(lit.red(), before.red()) << "black at 10 % behind the chevron";
  EXPECT_NEAR(before.red() - lit.red(), 0.1 * before.red(), 3);
  h.unhover();
  h.update();
  EXPECT_EQ(h.render(2).pixelColor(corner), before);
}

// Pushed without a title, so the back floats over the page itself: on a dark
// scene, on the app's parchment and on white, the black chevron still reads.
TEST(PageChrome, FloatingBackReadsOnAnyScene) {
  for (const char *scene : {"0B0B10", "1E2A1C", "C9C6BC", "FFFFFF"}) {
    SCOPED_TRACE(scene);
    const ui::Color ground = colorFromHex(QString::fromLatin1(scene));
    ui::testing::Harness h(stackLinkingTo([ground] { return ui::View(ui::View(ground).ignoresSafeArea()); }), {400, 500});
    h.tap(h.find("open-page"));
    h.advance(1);
    ASSERT_TRUE(h.find("nav-back").exists());
    EXPECT_GE(backContrast(h), 3.0);
  }
}

// A pushed page with a title shows a navigation bar: the back is that bar's
// first item, not a row of its own under it, and a page bar's items join it
// at its end, leaving no strip beneath. Either way the back reads and goes back.
TEST(PageChrome, UnderANavigationBarTheBackJoinsIt) {
  for (const bool withPageBar : {false, true}) {
    SCOPED_TRACE(withPageBar ? "with a page bar" : "plain page");
    ui::testing::Harness h(
        stackLinkingTo([withPageBar] { return ui::View(detailPage(withPageBar).navigationTitle("Detail")); }), {400, 500});
    h.tap(h.find("open-page"));
    h.advance(1);
    ASSERT_EQ(backButtons(h), 1);
    const QRectF bar = h.find("navigation-bar").frame();
    EXPECT_TRUE(bar.contains(h.find("nav-back").frame().center())) << "the back sits in the navigation bar";
    if (withPageBar) {
      for (const auto &save : h.findAll([](const ui::testing::Element &e) { return e.text() == "Save"; }))
        EXPECT_TRUE(bar.contains(save.frame())) << "the page bar's item is in the navigation bar, and only there";
      EXPECT_GT(h.findText("Save").frame().left(), bar.center().x()) << "at its trailing end";
    }
    EXPECT_NEAR(h.find("detail-body").frame().top(), bar.bottom(), 0.5) << "no row of the page under the bar";
    EXPECT_GE(backContrast(h), 3.0);
    h.tap(h.find("nav-back"));
    h.advance(1);
    EXPECT_FALSE(h.find("detail-body"));
    EXPECT_TRUE(h.find("open-page"));
  }
}

TEST(PageChrome, ParchmentNavBarChangesNothing) {
  const ui::View page = detailPage(false);
  ui::testing::Harness a(ui::NavigationStack(page), {300, 300});
  ui::testing::Harness b(ui::NavigationStack(VTParchmentNavBar{colorFromHex(u"C9C6BC")}.apply(page)), {300, 300});
  EXPECT_EQ(a.render(1), b.render(1));
}

struct FlagPusher : ui::Component<FlagPusher> {
  ui::View body(ui::Context &ctx) const {
    const ui::State<bool> shown = ctx.state(false);
    return ui::NavigationStack(pushedPageDestination(
        ui::VStack({ui::Button([shown] { shown.set(true); }, ui::Text("Push")).accessibilityIdentifier("push"),
                    ui::Text(*shown ? "flag on" : "flag off"), ui::Spacer()}),
        shown.binding(), [] { return detailPage(false); }));
  }
};

TEST(PageChrome, BooleanDestinationGetsTheChromeAndBackClearsTheFlag) {
  ui::testing::Harness h(FlagPusher{}, {400, 500});
  h.tap(h.find("push"));
  h.advance(1);
  ASSERT_TRUE(h.find("detail-body"));
  EXPECT_EQ(backButtons(h), 1);
  h.tap(h.find("nav-back"));
  h.advance(1);
  EXPECT_FALSE(h.find("detail-body"));
  EXPECT_TRUE(h.findText("flag off"));
}

}  // namespace kit_page_chrome_test
