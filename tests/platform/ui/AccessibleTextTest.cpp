// Screen readers edit text fields through the window's accessible elements:
// the edits land in the bound value the way typing does.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WindowHost.h"

#include "support/AccessibleElements.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <functional>

using namespace ui;  // NOLINT: test file

namespace {

// Drives text elements of shown windows through Qt's accessibility interfaces. For edits, one
// suite fills four fields with the same text, lets a case act on one of them, then compares the
// bound string, the text read back and the cursor. For reading, CharacterWindow supplies a fixed
// set of texts and a picture of them, against which character boxes, point lookups and font runs
// are checked. The windows are shown and have completed a pass before their elements are queried.
struct EditCase {
  // Becomes part of the test's name, so it must be unique in the list and hold only characters
  // that googletest accepts there.
  const char *name;
  const char *field;  // "line", "editor", "secret" or "off" (disabled)
  QString before;
  // Receives the whole element, not just its editing interface, so a case can also focus it,
  // select in it or send keys to its window.
  std::function<void(QAccessibleInterface *)> act;
  QString after;
  // Where the caret must stand after act, counted from the start of the text; it is checked even
  // when the edit is refused.
  int cursor;
};

class AccessibleTextEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(AccessibleTextEdits, LandInTheBoundValue) {
  const EditCase &c = GetParam();
  QString line = c.before, editor = c.before, secret = c.before, off = c.before;
  // The binding holds a reference to the string. The four strings are declared before the window
  // so that they are still alive while it is destroyed.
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
  QAccessibleInterface *element = accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QString::fromLatin1(c.field));
  ASSERT_NE(element, nullptr);
  // These checks cover the disabled field as well: it must still offer both interfaces and the
  // same role, and differs only in its state and in refusing the edit.
  ASSERT_NE(element->textInterface(), nullptr);
  ASSERT_NE(element->editableTextInterface(), nullptr);
  EXPECT_EQ(element->role(), QAccessible::EditableText);
  c.act(element);
  const QString field = QString::fromLatin1(c.field);
  const QString &bound = field == "line" ? line : field == "editor" ? editor : field == "secret" ? secret : off;
  // Nothing waits between act and this check, so an edit must have reached the binding by the time
  // the accessibility call returns.
  EXPECT_EQ(bound, c.after);
  // The element reads back what the binding holds once the window has caught up; a secret only as dots.
  auto *text = element->textInterface();
  // One bullet stands for each QChar, so "pass" reads as four dots and the length stays visible.
  const QString shown = field == "secret" ? QString(c.after.size(), QChar(0x2022)) : c.after;
  EXPECT_EQ(text->text(0, text->characterCount()), shown);
  EXPECT_EQ(element->state().passwordEdit, field == "secret");
  EXPECT_EQ(text->cursorPosition(), c.cursor);
  EXPECT_EQ(element->state().editable, field != "off");
}

// Takes a plain function pointer, which fixes the type of the cases' auto parameter. Only lambdas
// without captures convert to it.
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
                   // The key below is sent to the window, not to the field, so the field needs the
                   // focus first for the undo to reach it.
                   e->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
                   e->editableTextInterface()->insertText(3, "@example.org");
                   // Shows that the insert took effect; without it the final "ann" would also
                   // match if nothing had happened at all.
                   EXPECT_EQ(e->textInterface()->text(0, 99), "ann@example.org");
                   QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
                   // sendEvent delivers at once, so the undo has been handled before act returns
                   // and the event on the stack goes away.
                   QCoreApplication::sendEvent(e->window(), &undo);
                 },
                 "ann", 3},
        EditCase{"CaretMovesWithoutEditing", "line", "hello",
                 [](QAccessibleInterface *e) { e->textInterface()->setCursorPosition(2); }, "hello", 2},
        EditCase{"SelectionThenReplaceAtCaret", "line", "hello world",
                 [](QAccessibleInterface *e) {
                   auto *t = e->textInterface();
                   t->setSelection(0, 6, 11);
                   // Both start at an impossible offset, so a call that leaves them unset fails
                   // the checks below.
                   int from = -1, to = -1;
                   t->selection(0, &from, &to);
                   EXPECT_EQ(t->selectionCount(), 1);
                   EXPECT_EQ(from, 6);
                   EXPECT_EQ(to, 11);
                   EXPECT_EQ(t->text(from, to), "world");
                   e->editableTextInterface()->replaceText(from, to, "there");
                   // Replacing the selected text also drops the selection; the caret lands at 6 +
                   // 5 = 11, after "there".
                   EXPECT_EQ(t->selectionCount(), 0);
                 },
                 "hello there", 11}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

// Screen readers point at characters and read how they are drawn: fields and
// static texts give each character's box on the screen, the character under a
// point, and runs of font attributes.
struct CharacterWindow {
  // Members are built in this order and destroyed in reverse. The strings must come before the
  // window because its bindings refer to them for as long as it lives.
  QString line = QStringLiteral("ann@example.org"), editor = QStringLiteral("first\nsecond"), secret = QStringLiteral("pass");
  WindowHost window;
  // Static so that the long text test can bind strings of its own without building this window.
  static Binding<QString> bind(QString &s) {
    return Binding<QString>([&s] { return s; }, [&s](const QString &v) { s = v; });
  }
  CharacterWindow()
      : window(VStack({TextField(QStringLiteral("Email"), bind(line)).accessibilityIdentifier("line"),
                       TextEditor(bind(editor)).frame(200, 60).accessibilityIdentifier("editor"),
                       SecureField(QStringLiteral("Password"), bind(secret)).accessibilityIdentifier("secret"),
                       Text("Centred words that wrap onto lines")
                           .multilineTextAlignment(TextAlignment::center)
                           .frame(110, 80)
                           .accessibilityIdentifier("note"),
                       (Text("Plain ") + Text("bold").bold() + Text(" red").foregroundColor(Color(1, 0, 0)) +
                        Text(" under").underline() + Text(" plain") + Text(" again"))
                           .accessibilityIdentifier("styled"),
                       Button("Save", [] {}).accessibilityIdentifier("save")}),
               [] {
                 // The options are filled in by a lambda called on the spot, because the window is
                 // built in the initialiser list, where no statements can run.
                 WindowHost::Options o;
                 o.defaultSize = QSize(320, 400);
                 return o;
               }()) {
    window.show();
    // An EXPECT, because googletest's ASSERT macros return from the function and cannot be used in
    // a constructor.
    EXPECT_TRUE(vantry_test::runUntil([&] { return window.host().passCount() >= 1; }));
  }
  QAccessibleInterface *element(const char *id) {
    return accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QString::fromLatin1(id));
  }
  // What the window draws, in window coordinates.
  QImage picture() {
    // One pixel per unit of window coordinates, so a character's box can index the image once it
    // is moved from screen to window coordinates.
    QImage image(window.host().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and inked() needs light paper to tell the text from.
    image.fill(Qt::white);
    QPainter p(&image);
    window.host().render(p);
    return image;
  }
};

// Whether something darker than the paper is drawn inside the rectangle.
bool inked(const QImage &image, const QRect &r) {
  // QRect's bottom and right are the last row and column inside it, hence the inclusive
  // comparisons. Clamping keeps a box that reaches past the picture from reading pixels outside
  // it.
  for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y) {
    for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
      // Coloured text counts as well: pure red has a qGray of 87, well under 160.
      if (qGray(image.pixel(x, y)) < 160) return true;
    }
  }
  return false;
}

// The parameter is the identifier of an element in CharacterWindow.
class AccessibleCharacters : public ::testing::TestWithParam<const char *> {};

// Goes there and back for each character except line breaks: its box must lie within the element,
// cover ink in the picture unless it is a space, and lead back to the same offset from its centre.
TEST_P(AccessibleCharacters, StandWhereTheyAreDrawnAndAreFoundThere) {
  CharacterWindow w;
  QAccessibleInterface *e = w.element(GetParam());
  ASSERT_NE(e, nullptr);
  QAccessibleTextInterface *t = e->textInterface();
  ASSERT_NE(t, nullptr);
  const QImage picture = w.picture();
  // Character boxes are in screen coordinates while the picture is in window coordinates; this is
  // the distance between the two.
  const QPoint origin = w.window.mapToGlobal(QPoint(0, 0));
  const QString all = t->text(0, t->characterCount());
  ASSERT_FALSE(all.isEmpty());
  QRect previous;
  int lines = 1;
  for (int i = 0; i < all.size(); ++i) {
    const QRect r = t->characterRect(i);
    // A line break needs no box. Skipping it before previous is set means the next character is
    // compared with the last one checked.
    if (all[i] == QLatin1Char('\n')) continue;
    SCOPED_TRACE(::testing::Message() << "character " << i << " '" << QString(all[i]).toStdString() << "'");
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(e->rect().contains(r.center()));
    EXPECT_EQ(t->offsetAtPoint(r.center()), i);
    if (!all[i].isSpace()) EXPECT_TRUE(inked(picture, r.translated(-origin)));
    // Reading order: along a line, then down to the next.
    if (!previous.isNull() && r.top() > previous.top()) ++lines;
    else if (!previous.isNull()) EXPECT_GE(r.left(), previous.left());
    // The default QRect is null, so the first character is compared with nothing. A box with a
    // lower top starts a new line; otherwise its left edge may not move back.
    previous = r;
  }
  // Only the editor, through its line break, and the narrow note, through wrapping, may take more
  // than one line. The mixed fonts of "styled" must therefore not push a box below the one before
  // it.
  EXPECT_EQ(lines > 1, QString::fromLatin1(GetParam()) == "editor" || QString::fromLatin1(GetParam()) == "note");
  // One past the last character and one before the first both give an empty box, not that of the
  // nearest character.
  EXPECT_TRUE(t->characterRect(int(all.size())).isEmpty());
  EXPECT_TRUE(t->characterRect(-1).isEmpty());
  EXPECT_EQ(t->offsetAtPoint(e->rect().bottomRight() + QPoint(5, 5)), -1);
}

INSTANTIATE_TEST_SUITE_P(Elements, AccessibleCharacters, ::testing::Values("line", "editor", "secret", "note", "styled"),
                         [](const auto &info) { return std::string(info.param); });

// An editor holding a long text (a paste of a log) lays out only the lines it
// shows: the reader finds those characters where they are drawn, as in an
// editor holding the last paragraph alone, and no box for the lines far out of view.
TEST(AccessibleCharacters, OfALongTextAreTheLinesItShows) {
  QString tail = QStringLiteral("Pack my box with five dozen liquor jugs. ").repeated(4);
  // The long first paragraph has 25,000 characters, then come the break and the 164 of the tail,
  // so the tail starts at 25,001.
  QString whole = QStringLiteral("word ").repeated(5'000) + u'\n' + tail;
  auto bind = CharacterWindow::bind;
  // Both editors get the same frame, so the tail wraps alike in them and their boxes can be
  // compared.
  WindowHost window(VStack({TextEditor(bind(whole)).frame(200, 60).accessibilityIdentifier("whole"),
                            TextEditor(bind(tail)).frame(200, 60).accessibilityIdentifier("tail")}),
                    [] {
                      WindowHost::Options o;
                      o.defaultSize = QSize(320, 200);
                      return o;
                    }());
  window.show();
  ASSERT_TRUE(vantry_test::runUntil([&] { return window.host().passCount() >= 1; }));
  const auto text = [&](const char *id) {
    QAccessibleInterface *e = accessibleElementWithId(QAccessible::queryAccessibleInterface(&window), QString::fromLatin1(id));
    // Both halves of the pair are null when no element has the id, and the assertion below stops
    // the test before either is used.
    return std::pair(e, e ? e->textInterface() : nullptr);
  };
  const auto [longOne, longText] = text("whole");
  const auto [shortOne, shortText] = text("tail");
  ASSERT_TRUE(longText && shortText);
  // The count covers the whole text, although only part of it is laid out.
  ASSERT_EQ(longText->characterCount(), whole.size());
  const int offset = int(whole.size() - tail.size());
  for (int i = 0; i < tail.size(); ++i) {
    SCOPED_TRACE(i);
    const QRect r = longText->characterRect(offset + i);
    ASSERT_FALSE(r.isEmpty());
    // Compared relative to each editor's own corner, as the two stand at different places. They
    // match only if both editors show the tail at the same scroll position.
    EXPECT_EQ(r.translated(-longOne->rect().topLeft()), shortText->characterRect(i).translated(-shortOne->rect().topLeft()));
    // A character of the tail has a box even where it falls outside the frame, but a point is
    // looked up only when it lies inside.
    if (longOne->rect().contains(r.center())) EXPECT_EQ(longText->offsetAtPoint(r.center()), offset + i);
  }
  // The last of these is 12,500, so all three lie in the long paragraph, far above the tail.
  for (const int far : {0, 100, offset / 2}) EXPECT_TRUE(longText->characterRect(far).isEmpty());
}

// The styled text is "Plain bold red under plain again", 32 characters built from six pieces. Each
// space belongs to a piece: "Plain " ends with one, and the pieces after "bold" start with one.
TEST(AccessibleTextAttributes, RunsOfLikeCharactersWithTheirFont) {
  CharacterWindow w;
  // A control reads as its label: no characters of its own.
  ASSERT_NE(w.element("save"), nullptr);
  EXPECT_EQ(w.element("save")->textInterface(), nullptr);

  QAccessibleTextInterface *styled = w.element("styled")->textInterface();
  ASSERT_NE(styled, nullptr);
  struct Case {
    int offset;
    // The run expected around offset; end is one past its last character.
    int start, end;
    // Fragments that the attribute string must and must not contain; the rest of it is left
    // unchecked.
    std::vector<const char *> has, hasNot;
  };
  // Offset 7 lies inside "bold" and must give the whole run, 6 to 10. Offset 10 is on a border and
  // belongs to the run that starts there. Offset 26 begins the last piece, yet its run starts at
  // 20.
  const std::vector<Case> cases = {
      {0, 0, 6, {"font-family:Inter;", "font-size:13pt;", "font-weight:400;", "font-style:normal;"}, {"underline"}},
      {7, 6, 10, {"font-weight:700;"}, {}},
      {10, 10, 14, {"color:rgb(255,0,0);", "font-weight:400;"}, {}},
      {16, 14, 20, {"text-underline-type:single;"}, {}},
      // Two plain runs side by side read as one.
      {26, 20, 32, {"font-weight:400;"}, {"underline", "rgb(255,0,0)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    int start = -1, end = -1;
    const QString attributes = styled->attributes(c.offset, &start, &end);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
    for (const char *a : c.has) EXPECT_TRUE(attributes.contains(QLatin1String(a))) << attributes.toStdString();
    for (const char *a : c.hasNot) EXPECT_FALSE(attributes.contains(QLatin1String(a))) << attributes.toStdString();
  }
  int start = -1, end = -1;
  // 32 is the length of the text, so no character is there: the attributes are empty and the run
  // is empty at that offset.
  EXPECT_TRUE(styled->attributes(32, &start, &end).isEmpty());
  EXPECT_EQ(start, 32);
  EXPECT_EQ(end, 32);

  // A field is drawn in one font: one run over all of it.
  QAccessibleTextInterface *line = w.element("line")->textInterface();
  // start and end still hold 32 from the check above, so the call must set both to pass. The
  // field's text has 15 characters.
  EXPECT_TRUE(line->attributes(4, &start, &end).contains(QLatin1String("font-family:Inter;")));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 15);
}

}  // namespace
