// What a screen reader's Press does on an element of the window, beside a click
// and the keyboard, and which elements it reads as on screen.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/AccessibleElements.h"

#include <QAccessible>
#include <QKeyEvent>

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

// A view around a control hears it as a click on it does, however it is
// pressed: the control's action runs once and the tap alongside once; a tap
// the control wins over runs for none of them.
TEST(AccessibleActions, TheViewAroundAControlHearsEveryWayOfPressingIt) {
  struct Counts {
    int button = 0, around = 0, lost = 0;
  };
  const auto counts = std::make_shared<Counts>();
  WindowHost window(VStack({
      VStack({Button(QStringLiteral("Open"), [counts] { ++counts->button; })
                  .keyboardShortcut(QStringLiteral("o"))
                  .accessibilityIdentifier(QStringLiteral("open")),
              Text(QStringLiteral("Caption")).accessibilityIdentifier(QStringLiteral("caption"))})
          .simultaneousGesture(TapGesture().onEnded([counts] { ++counts->around; }))
          .onTapGesture([counts] { ++counts->lost; }),
      Button(QStringLiteral("Elsewhere"), [] {}).accessibilityIdentifier(QStringLiteral("elsewhere")),
  }));
  Host &host = window.host();
  host.setSize(QSizeF(400, 300));
  host.update();
  QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
  const auto key = [&host](int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QKeyEvent e(QEvent::KeyPress, qtKey, mods);
    host.keyPress(e);
    host.update();
  };
  const auto focusOpen = [&] {
    const ui::testing::Element open = ui::testing::find(host, QStringLiteral("open"));
    const auto onOpen = [&] {
      const ui::testing::Element focused(&host, host.focusedIdentity());
      return focused.identity() == open.identity() || focused.isInside(open);
    };
    for (int i = 0; i < 4 && !onOpen(); ++i) key(Qt::Key_Tab);
    ASSERT_TRUE(onOpen());
  };
  const auto press = [&](const char *id) {
    QAccessibleInterface *element = accessibleElementWithId(root, QString::fromLatin1(id));
    ASSERT_NE(element, nullptr) << id;
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    host.update();
  };
  const struct {
    const char *name;
    std::function<void()> act;
  } ways[] = {
      {"click",
       [&] {
         const QPointF at = ui::testing::find(host, QStringLiteral("open")).center();
         host.pointerPress(at, 1, 0, 1);
         host.pointerRelease(at, 1, 0);
       }},
      {"Space with focus", [&] {
         focusOpen();
         key(Qt::Key_Space);
       }},
      {"Return with focus", [&] {
         focusOpen();
         key(Qt::Key_Return);
       }},
      {"its shortcut", [&] { key(Qt::Key_O, Qt::ControlModifier); }},
      {"the screen reader's Press", [&] { press("open"); }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.name);
    *counts = {};
    way.act();
    EXPECT_EQ(counts->button, 1);
    EXPECT_EQ(counts->around, 1);
    EXPECT_EQ(counts->lost, 0);
  }
  // The tap around gives what has no action of its own nothing to press.
  *counts = {};
  QAccessibleInterface *caption = accessibleElementWithId(root, QStringLiteral("caption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_FALSE(caption->actionInterface() &&
               caption->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // Another control's press stays its own.
  press("elsewhere");
  EXPECT_EQ(counts->around, 0);
}

// After the wheel moved a list (no pass runs for it) a screen reader finds each
// row where it is drawn now.
TEST(AccessibleActions, RowsMovedByTheWheelAreReportedWhereTheyAreDrawn) {
  Views rows;
  for (int i = 0; i < 8; ++i)
    rows.push_back(Text(QString::number(i)).frame(300, 100).accessibilityIdentifier(QStringLiteral("row-%1").arg(i)));
  WindowHost window(ScrollView(verticalAxis, false, VStack(HorizontalAlignment::center(), 0.0, std::move(rows))));
  window.host().setSize(QSizeF(400, 300));
  window.host().update();
  QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
  QAccessibleInterface *row = accessibleElementWithId(root, QStringLiteral("row-2"));
  ASSERT_NE(row, nullptr);
  const int before = row->rect().top();
  window.host().wheel(QPointF(200, 150), QPointF(0, -120), 0, true);
  row = accessibleElementWithId(root, QStringLiteral("row-2"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->rect().top(), before - 120);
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

namespace {

// A tick box reads as a check box and one choice of several as a radio button,
// each checked when selected; a plain button is neither.
TEST(AccessibleActions, TicksAndChoicesHaveTheirRoles) {
  struct Row {
    const char *id;
    std::uint32_t traits;
    QAccessible::Role role;
    bool checkable, checked;
  };
  const std::vector<Row> rows{
      {"tick", std::uint32_t(AccessibilityTrait::toggle), QAccessible::CheckBox, true, false},
      {"ticked", AccessibilityTrait::toggle | AccessibilityTrait::selected, QAccessible::CheckBox, true, true},
      {"choice", std::uint32_t(AccessibilityTrait::radioButton), QAccessible::RadioButton, true, false},
      {"chosen", AccessibilityTrait::radioButton | AccessibilityTrait::selected, QAccessible::RadioButton, true, true},
      {"button", std::uint32_t(AccessibilityTrait::button), QAccessible::Button, false, false},
  };
  Views views;
  for (const Row &row : rows)
    views.push_back(Button(QString::fromLatin1(row.id), [] {})
                        .accessibilityAddTraits(row.traits)
                        .accessibilityIdentifier(QString::fromLatin1(row.id)));
  WindowHost window(VStack(std::move(views)));
  window.host().update();
  QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&window);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.id);
    QAccessibleInterface *element = accessibleElementWithId(root, QString::fromLatin1(row.id));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), row.role);
    EXPECT_EQ(bool(element->state().checkable), row.checkable);
    EXPECT_EQ(bool(element->state().checked), row.checked);
  }
}

}  // namespace
