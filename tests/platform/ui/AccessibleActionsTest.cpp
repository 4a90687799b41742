// What a screen reader's Press does on an element of the window.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/AccessibleElements.h"

#include <QAccessible>

#include <memory>

using namespace ui;  // NOLINT: test file

namespace {

TEST(AccessibleActions, PressRunsTheButtonEvenUnderATapAddedAroundIt) {
  const auto buttonRuns = std::make_shared<int>(0);
  const auto outerTaps = std::make_shared<int>(0);
  const auto plainTaps = std::make_shared<int>(0);
  WindowHost window(VStack({
      // A link-like button with a tap running alongside it: Press is the button.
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
  EXPECT_EQ(*outerTaps, 0);
  EXPECT_EQ(*plainTaps, 1);
}

}  // namespace
