// The accessibility of nodes: merged modifiers, combined and hidden children,
// actions, and the tree a screen reader would walk.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <QAccessible>

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

// Builds small view trees in a 300 by 300 harness and checks them from two sides. One test looks
// up single elements, by identifier or by text, and compares what they report after their
// modifiers. The other takes the tree derived from the harness's host and compares its order,
// nesting and roles. Each test builds its own harness, so neither depends on the other having run.
TEST(Accessibility, ElementsReadTheirModifiersAndTheirTexts) {
  int runs = 0;
  bool on = true;
  // The Delete action keeps a reference to runs, so the counter is declared before the harness and
  // outlives it.
  ui::testing::Harness h(
      VStack({Button([] {}, Label(QStringLiteral("Back"), QStringLiteral("chevron.backward")))
                  .accessibilityIdentifier("nav-back")
                  .accessibilityHint("Goes back"),
              HStack({Text("3"), Text("unread")}).accessibilityElement(AccessibilityChildren::combine).accessibilityIdentifier("badge"),
              Text("Secret").accessibilityHidden(),
              Box(10, 10).accessibilityLabel("Tile").accessibilityValue("3 unread").accessibilityAddTraits(
                  AccessibilityTrait::button | AccessibilityTrait::selected).accessibilityIdentifier("tile").accessibilityAction("Delete", [&] { ++runs; }),
              Toggle("Alerts", Binding<bool>::constant(on)).accessibilityIdentifier("alerts")}),
      {300, 300});
  EXPECT_EQ(h.find("nav-back").label(), "Back");
  EXPECT_EQ(h.find("nav-back").hint(), "Goes back");
  EXPECT_TRUE(h.find("nav-back").hasTrait(AccessibilityTrait::button));
  // Combining joins the texts of the children with a comma and a space, in child order.
  EXPECT_EQ(h.find("badge").label(), "3, unread");
  // A hidden text can still be looked up here; only its flag tells it apart. The tree in the next
  // test leaves it out.
  EXPECT_TRUE(h.findText("Secret").isHidden());
  const auto tile = h.find("tile");
  EXPECT_EQ(tile.label(), "Tile");
  EXPECT_EQ(tile.value(), "3 unread");
  EXPECT_TRUE(tile.hasTrait(AccessibilityTrait::selected));
  // The whole list is compared, so the button trait alone must not add an action name.
  EXPECT_EQ(tile.actionNames(), QStringList{"Delete"});
  EXPECT_TRUE(tile.performAction("Delete"));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(h.find("alerts").value(), "1");
  EXPECT_TRUE(h.find("alerts").hasTrait(AccessibilityTrait::toggle));
}

TEST(Accessibility, TreeNestsContainersCombinesAndSkipsHiddenParts) {
  ui::testing::Harness h(VStack({Text("Title").accessibilityAddTraits(AccessibilityTrait::header),
                                 HStack({Text("a"), Text("b")}).accessibilityElement(AccessibilityChildren::contain).accessibilityIdentifier("row"),
                                 HStack({Text("c"), Text("d")}).accessibilityElement(AccessibilityChildren::combine),
                                 Text("hidden").accessibilityHidden(),
                                 Button("Go", [] {})}),
                         {300, 300});
  const auto tree = accessibilityTree(h.host());
  QStringList labels;
  for (const auto &c : tree.children) labels << c.element.label;
  // Five children give four labels because the hidden text takes no place, which puts the button
  // at index 3. The containing row is labelled with its joined texts too, although it keeps its
  // children.
  EXPECT_EQ(labels, (QStringList{"Title", "a, b", "c, d", "Go"}));
  EXPECT_EQ(tree.children[1].children.size(), 2u);  // the container keeps its children
  EXPECT_TRUE(tree.children[2].children.empty());   // the combined element does not
  EXPECT_EQ(accessibleRole(tree.children[0].element.traits), int(QAccessible::Heading));
  EXPECT_EQ(accessibleRole(tree.children[3].element.traits), int(QAccessible::Button));
  EXPECT_GT(tree.children[3].frame.width(), 0);
}

}  // namespace
