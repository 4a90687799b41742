// Screen readers edit text fields through the window's accessible elements:
// the edits land in the bound value the way typing does.
#include <gtest/gtest.h>

#include "platform/ui/Stack.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowHost.h"

#include "support/Waits.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>

#include <functional>

using namespace ui;  // NOLINT: test file

namespace {

QAccessibleInterface *findElement(QAccessibleInterface *root, const QString &identifier) {
  if (!root) return nullptr;
  if (root->text(QAccessible::DebugDescription) == identifier) return root;
  for (int i = 0; i < root->childCount(); ++i) {
    if (auto *found = findElement(root->child(i), identifier)) return found;
  }
  return nullptr;
}

struct EditCase {
  const char *name;
  const char *field;  // "line", "editor", "secret" or "off" (disabled)
  QString before;
  std::function<void(QAccessibleInterface *)> act;
  QString after;
  int cursor;
};

class AccessibleTextEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(AccessibleTextEdits, LandInTheBoundValue) {
  const EditCase &c = GetParam();
  QString line = c.before, editor = c.before, secret = c.before, off = c.before;
  auto bind = [](QString &s) { return Binding<QString>([&s] { return s; }, [&s](const QString &v) { s = v; }); };
  WindowHost::Options options;
  options.defaultSize = QSize(300, 300);
  WindowHost window(VStack({TextField(QStringLiteral("Email"), bind(line)).accessibilityIdentifier("line"),
                            TextEditor(bind(editor)).frame(200, 100).accessibilityIdentifier("editor"),
                            SecureField(QStringLiteral("Password"), bind(secret)).accessibilityIdentifier("secret"),
                            TextField(QStringLiteral("Off"), bind(off)).disabled(true).accessibilityIdentifier("off")}),
                    options);
  window.show();
  ASSERT_TRUE(vantry_test::runUntil([&] { return window.host().passCount() >= 1; }));
  QAccessibleInterface *element = findElement(QAccessible::queryAccessibleInterface(&window), QString::fromLatin1(c.field));
  ASSERT_NE(element, nullptr);
  ASSERT_NE(element->textInterface(), nullptr);
  ASSERT_NE(element->editableTextInterface(), nullptr);
  EXPECT_EQ(element->role(), QAccessible::EditableText);
  c.act(element);
  const QString field = QString::fromLatin1(c.field);
  const QString &bound = field == "line" ? line : field == "editor" ? editor : field == "secret" ? secret : off;
  EXPECT_EQ(bound, c.after);
  // The element reads back what the binding holds once the window has caught up; a secret only as dots.
  auto *text = element->textInterface();
  const QString shown = field == "secret" ? QString(c.after.size(), QChar(0x2022)) : c.after;
  EXPECT_EQ(text->text(0, text->characterCount()), shown);
  EXPECT_EQ(element->state().passwordEdit, field == "secret");
  EXPECT_EQ(text->cursorPosition(), c.cursor);
  EXPECT_EQ(element->state().editable, field != "off");
}

auto edit(void (*f)(QAccessibleEditableTextInterface *)) {
  return [f](QAccessibleInterface *e) { f(e->editableTextInterface()); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccessibleTextEdits,
    ::testing::Values(
        EditCase{"InsertIntoEmpty", "line", "", edit([](auto *t) { t->insertText(0, "ann@example.org"); }), "ann@example.org", 15},
        EditCase{"InsertInTheMiddle", "line", "ann.org", edit([](auto *t) { t->insertText(3, "@example"); }), "ann@example.org", 11},
        EditCase{"InsertPastTheEndAppends", "line", "ann", edit([](auto *t) { t->insertText(99, "!"); }), "ann!", 4},
        EditCase{"DeleteARange", "line", "ann@example.org", edit([](auto *t) { t->deleteText(3, 11); }), "ann.org", 3},
        EditCase{"ReplaceARange", "line", "ann@example.org", edit([](auto *t) { t->replaceText(4, 11, "test"); }), "ann@test.org", 8},
        EditCase{"ReplaceEverything", "line", "old", edit([](auto *t) { t->replaceText(0, 3, "new value"); }), "new value", 9},
        EditCase{"NewLinesBecomeSpacesOnOneLine", "line", "", edit([](auto *t) { t->insertText(0, "a\r\nb"); }), "a b", 3},
        EditCase{"EditorKeepsNewLines", "editor", "ab", edit([](auto *t) { t->insertText(1, "\n"); }), "a\nb", 2},
        EditCase{"SecretTakesTextButShowsDots", "secret", "pa", edit([](auto *t) { t->insertText(2, "ss"); }), "pass", 4},
        EditCase{"DisabledFieldRefuses", "off", "same", edit([](auto *t) { t->insertText(0, "x"); }), "same", 4},
        EditCase{"UndoTakesTheEditBack", "line", "ann",
                 [](QAccessibleInterface *e) {
                   e->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
                   e->editableTextInterface()->insertText(3, "@example.org");
                   EXPECT_EQ(e->textInterface()->text(0, 99), "ann@example.org");
                   QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
                   QCoreApplication::sendEvent(e->window(), &undo);
                 },
                 "ann", 3},
        EditCase{"CaretMovesWithoutEditing", "line", "hello",
                 [](QAccessibleInterface *e) { e->textInterface()->setCursorPosition(2); }, "hello", 2},
        EditCase{"SelectionThenReplaceAtCaret", "line", "hello world",
                 [](QAccessibleInterface *e) {
                   auto *t = e->textInterface();
                   t->setSelection(0, 6, 11);
                   int from = -1, to = -1;
                   t->selection(0, &from, &to);
                   EXPECT_EQ(t->selectionCount(), 1);
                   EXPECT_EQ(from, 6);
                   EXPECT_EQ(to, 11);
                   EXPECT_EQ(t->text(from, to), "world");
                   e->editableTextInterface()->replaceText(from, to, "there");
                   EXPECT_EQ(t->selectionCount(), 0);
                 },
                 "hello there", 11}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

}  // namespace
