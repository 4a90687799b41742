// What a screen reader's Press does on an element of the window, and which
// elements it reads as on screen.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/AccessibleElements.h"

#include <QAccessible>

#include <memory>
#include <utility>

using namespace ui;  // NOLINT: test file

namespace {

TEST(AccessibleActions, PressRunsTheButtonEvenUnderATapAddedAroundIt) {
  const auto buttonRuns = std::make_shared<int>(0);
  const auto outerTaps = std::make_shared<int>(0);
  const auto plainTaps = std::make_shared<int>(0);
  WindowHost window(VStack({
      // A link-like button with a tap running alongside it: Press is the button,
      // and the tap alongside runs once with it, as a click runs it.
      Button(QStringLiteral("Open"), [buttonRuns] { ++*buttonRuns; })
          .simultaneousGesture(TapGesture().onEnded([outerTaps] { ++*outerTaps; }))
          .accessibilityIdentifier(QStringLiteral("wrapped")),
      // No button: Press is the single tap.
      Text(QStringLiteral("Row")).onTapGesture([plainTaps] { ++*plainTaps; }).accessibilityIdentifier(QStringLiteral("row")),
  }));
  window.host().update();
  QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
  for (const char *id : {"wrapped", "row"}) {
    QAccessibleInterface *element = accessibleElementWithId(root, QString::fromLatin1(id));
    ASSERT_NE(element, nullptr) << id;
    ASSERT_NE(element->actionInterface(), nullptr) << id;
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }
  EXPECT_EQ(*buttonRuns, 1);
  EXPECT_EQ(*outerTaps, 1);
  EXPECT_EQ(*plainTaps, 1);
}

TEST(AccessibleActions, PagesScrolledOutOfTheWindowAreNotListed) {
  auto page = [](const char *id) {
    return Text(QString::fromLatin1(id)).frame(300, 100).accessibilityIdentifier(QString::fromLatin1(id));
  };
  WindowHost window(ScrollView(horizontalAxis, false, HStack(VerticalAlignment::center(), 0.0,
                                                             {page("first"), page("second"), page("third")})));
  window.host().setSize(QSizeF(400, 300));
  window.host().update();
  QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
  for (const auto &[id, showing] : {std::pair{"first", true}, std::pair{"second", true}, std::pair{"third", false}}) {
    EXPECT_EQ(accessibleElementWithId(root, QString::fromLatin1(id)) != nullptr, showing) << id;
  }
}

}  // namespace
