// A page's own bar items join the navigation bar that shows over the page
// (its stack's, or the outer stack's for a nested one), and the page then
// draws no bar of its own; where no bar shows over it, it keeps its own.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/PresentationModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"

#include <functional>
#include <memory>

using namespace ui;  // NOLINT: test file

namespace {

// A page with a bar of its own holding one button, which it hands to the
// navigation bar; it draws its own bar only while no navigation bar carries it.
struct PageWithItsOwnBar : Component<PageWithItsOwnBar> {
  std::shared_ptr<int> presses;
  View body(Context &ctx) const {
    const auto count = presses;
    const View item = Button(QStringLiteral("Add"), [count] { ++*count; }).accessibilityIdentifier(QStringLiteral("page-item"));
    const bool carried = ctx.environment<NavigationBarShownKey>();
    const EnvironmentValues env = ctx.environment();
    return VStack({when(!carried, HStack({Spacer(), item}).accessibilityIdentifier(QStringLiteral("own-bar"))),
                   Text(QStringLiteral("Body")), Spacer()})
        .preference<NavigationBarItemsKey>({ToolbarItem{ToolbarPlacement::topBarTrailing,
                                                        item.transformEnvironment([env](EnvironmentValues &e) { e = env; })}});
  }
};

TEST(NavigationBarItems, APagesItemsJoinTheBarOverItAndItsOwnBarGoes) {
  struct Case {
    const char *name;
    std::function<View(View)> host;  // puts the page where the case wants it
    bool joins;
  };
  const std::vector<Case> cases{
      {"a titled page", [](View page) { return View(NavigationStack(page.navigationTitle(QStringLiteral("Page")))); }, true},
      {"the top page of a stack nested in another's page",
       [](View page) {
         return View(NavigationStack(
             View(NavigationStack(page.navigationTitle(QStringLiteral("Page")))).navigationTitle(QStringLiteral("Outer"))));
       },
       true},
      {"a page without a title", [](View page) { return View(NavigationStack(page)); }, false},
      {"a titled page whose bar is hidden",
       [](View page) { return View(NavigationStack(page.navigationTitle(QStringLiteral("Page")).navigationBarHidden())); },
       false},
      {"a sheet over a titled page whose items are in the bar",
       [](View page) {
         return View(NavigationStack(View(Text(QStringLiteral("Under")))
                                         .navigationTitle(QStringLiteral("Under"))
                                         .preference<NavigationBarItemsKey>({ToolbarItem{ToolbarPlacement::topBarTrailing,
                                                                                         Text(QStringLiteral("Under item"))}})
                                         .sheet(Binding<bool>::constant(true), [page] { return page; })));
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto presses = std::make_shared<int>(0);
    ui::testing::Harness h(c.host(View(PageWithItsOwnBar{{}, presses})), {400, 600});
    h.advance(0.5);
    const auto bars = h.findAllIdentified(QStringLiteral("navigation-bar"));
    const auto items = h.findAllIdentified(QStringLiteral("page-item"));
    ASSERT_EQ(items.size(), 1u) << "the item is drawn once";
    EXPECT_EQ(h.find(QStringLiteral("own-bar")).exists(), !c.joins);
    if (c.joins) {
      ASSERT_EQ(bars.size(), 1u);
      EXPECT_TRUE(items.front().isInside(bars.front()));
      EXPECT_GT(items.front().frame().left(), bars.front().frame().center().x()) << "at the bar's trailing end";
    } else {
      for (const auto &bar : bars) EXPECT_FALSE(items.front().isInside(bar));
    }
    h.tap(items.front());
    h.update();
    EXPECT_EQ(*presses, 1) << "the item does its job wherever it is drawn";
  }
}

}  // namespace
