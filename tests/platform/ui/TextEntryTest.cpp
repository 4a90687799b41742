// Text entry on many lines, undo and redo, selection by keys and by the
// mouse, the clipboard, the input method, and copying static text.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>

using namespace ui;  // NOLINT: test file

namespace {

// A field bound to a string the test reads; monospaced so columns are easy to find.
struct Bound {
  QString text;
  int submits = 0;
  Binding<QString> binding() {
    return Binding<QString>([this] { return text; }, [this](const QString &v) { text = v; });
  }
};

View mono(View v) { return v.font(Font::system(13, Font::Weight::regular, Font::Design::monospaced)); }

TEST(TextEntry, VerticalFieldGrowsBetweenItsLineLimits) {
  auto heightOf = [](const QString &text, int least, std::optional<int> most) {
    Bound b{text};
    ui::testing::Harness h(
        mono(TextField(QStringLiteral("Note"), b.binding(), Axis::vertical).lineLimit(least, most).accessibilityIdentifier("f"))
            .frame(200, std::nullopt, Alignment::topLeading()),
        {200, 400});
    return h.find("f").frame().height();
  };
  const double one = heightOf(QStringLiteral("a"), 1, std::nullopt);
  const double line = heightOf(QStringLiteral("a\nb"), 1, std::nullopt) - one;
  ASSERT_GT(line, 10);
  struct Case {
    const char *name;
    QString text;
    int least;
    std::optional<int> most;
    int lines;
  };
  const std::vector<Case> cases = {
      {"empty keeps the minimum", QString(), 3, std::nullopt, 3},
      {"three typed lines", QStringLiteral("a\nb\nc"), 1, std::nullopt, 3},
      {"the maximum caps the height", QStringLiteral("1\n2\n3\n4\n5\n6"), 2, 4, 4},
      {"a long line wraps at the width", QString(60, QLatin1Char('x')), 1, std::nullopt, 3},
      {"words wrap whole", QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg"), 1, 2, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(heightOf(c.text, c.least, c.most), one + (c.lines - 1) * line, 0.6);
  }
}

TEST(TextEntry, ReturnSubmitsOrBreaksTheLineAndArrowsMoveByLines) {
  Bound field, editor;
  ui::testing::Harness h(mono(VStack({TextField(QStringLiteral("Note"), field.binding(), Axis::vertical)
                                          .onSubmit([&] { ++field.submits; })
                                          .accessibilityIdentifier("field"),
                                      TextEditor(editor.binding()).frame(200, 120).accessibilityIdentifier("editor")}))
                             .frame(200, 300, Alignment::topLeading()),
                         {200, 300});
  h.tap(h.find("field"));
  h.type(QStringLiteral("abc"));
  h.key(Qt::Key_Return);
  EXPECT_EQ(field.submits, 1);
  h.key(Qt::Key_Return, Qt::AltModifier);
  h.type(QStringLiteral("def"));
  EXPECT_EQ(field.text, "abc\ndef");
  h.key(Qt::Key_Up);
  h.type(QStringLiteral("X"));
  EXPECT_EQ(field.text, "abcX\ndef");
  h.key(Qt::Key_Down);
  h.key(Qt::Key_Home);
  h.type(QStringLiteral(">"));
  EXPECT_EQ(field.text, "abcX\n>def");

  h.tap(h.find("editor"));
  h.type(QStringLiteral("one"));
  h.key(Qt::Key_Return);
  h.type(QStringLiteral("two"));
  EXPECT_EQ(editor.text, "one\ntwo");
  EXPECT_EQ(field.submits, 1);
  EXPECT_EQ(h.find("editor").frame().height(), 120);
}

// Return submits only where the field has a submit action and holds one line,
// or Shift is not held; a growing field without one takes a new line instead.
// Control+Return always goes to the window's button bound to it.
TEST(TextEntry, ReturnFollowsTheFieldsSubmitActionAndModifiers) {
  struct Case {
    const char *name;
    Axis axis;
    bool onSubmit;
    int modifiers;
    QString text;
    int submits;
    int sends;
  };
  const std::vector<Case> cases = {
      {"growing, submit action: Return submits", Axis::vertical, true, 0, QStringLiteral("ab"), 1, 0},
      {"growing, submit action: Shift+Return breaks the line", Axis::vertical, true, Qt::ShiftModifier,
       QStringLiteral("ab\n"), 0, 0},
      {"growing, submit action: Control+Return sends", Axis::vertical, true, Qt::ControlModifier, QStringLiteral("ab"), 0, 1},
      {"growing, no submit action: Return breaks the line", Axis::vertical, false, 0, QStringLiteral("ab\n"), 0, 0},
      {"growing, no submit action: Shift+Return breaks the line", Axis::vertical, false, Qt::ShiftModifier,
       QStringLiteral("ab\n"), 0, 0},
      {"growing, no submit action: Control+Return sends", Axis::vertical, false, Qt::ControlModifier,
       QStringLiteral("ab"), 0, 1},
      {"one line, submit action: Return submits", Axis::horizontal, true, 0, QStringLiteral("ab"), 1, 0},
      {"one line, submit action: Shift+Return submits", Axis::horizontal, true, Qt::ShiftModifier, QStringLiteral("ab"), 1, 0},
      {"one line, no submit action: Return adds nothing", Axis::horizontal, false, 0, QStringLiteral("ab"), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bound field;
    int sends = 0;
    View input = TextField(QStringLiteral("Message"), field.binding(), c.axis);
    if (c.onSubmit) input = input.onSubmit([&] { ++field.submits; });
    ui::testing::Harness h(VStack({input.accessibilityIdentifier("field"),
                                   Button([&] { ++sends; }, Text("Send"))
                                       .keyboardShortcut(KeyboardShortcut{Qt::Key_Return, {}, Keys::command})}),
                           {300, 200});
    h.tap(h.find("field"));
    h.type(QStringLiteral("ab"));
    h.key(Qt::Key_Return, c.modifiers);
    EXPECT_EQ(field.text, c.text);
    EXPECT_EQ(field.submits, c.submits);
    EXPECT_EQ(sends, c.sends);
  }
}

TEST(TextEntry, UndoAndRedoStepThroughEdits) {
  Bound b;
  ui::testing::Harness h(TextField(QStringLiteral("Name"), b.binding()).accessibilityIdentifier("f"), {300, 60});
  h.tap(h.find("f"));
  struct Step {
    const char *name;
    std::function<void()> act;
    const char *expected;
  };
  const std::vector<Step> steps = {
      {"a typing run", [&] { h.type(QStringLiteral("hello world")); }, "hello world"},
      {"a deletion", [&] { h.key(Qt::Key_Backspace); }, "hello worl"},
      {"more typing", [&] { h.type(QStringLiteral("d!")); }, "hello world!"},
      {"undo the typing", [&] { h.key(Qt::Key_Z, Qt::ControlModifier); }, "hello worl"},
      {"undo the deletion", [&] { h.key(Qt::Key_Z, Qt::ControlModifier); }, "hello world"},
      {"undo the first run", [&] { h.key(Qt::Key_Z, Qt::ControlModifier); }, ""},
      {"nothing left to undo", [&] { h.key(Qt::Key_Z, Qt::ControlModifier); }, ""},
      {"redo with shift", [&] { h.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }, "hello world"},
      {"redo with Y", [&] { h.key(Qt::Key_Y, Qt::ControlModifier); }, "hello worl"},
      {"a new edit drops the redo steps", [&] { h.type(QStringLiteral("x")); }, "hello worlx"},
      {"so redo does nothing", [&] { h.key(Qt::Key_Y, Qt::ControlModifier); }, "hello worlx"},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(b.text, QString::fromUtf8(s.expected));
  }
}

// Typing edits at the caret; text set from outside (a suggestion filled in)
// puts the caret at its end, so what is typed next follows it, not a mid-word.
TEST(TextEntry, TextSetFromOutsidePutsTheCaretAtItsEnd) {
  Bound b;
  ui::testing::Harness h(TextField(QStringLiteral("Message"), b.binding()).accessibilityIdentifier("f"), {300, 60});
  h.tap(h.find("f"));
  h.type(QStringLiteral("hi there"));
  h.key(Qt::Key_Left);
  h.key(Qt::Key_Left);
  h.type(QStringLiteral("X"));
  EXPECT_EQ(b.text, QStringLiteral("hi theXre")) << "typing stays at the caret";
  b.text = QStringLiteral("Don't forget your reading");
  h.host().invalidate();
  h.update();
  h.type(QStringLiteral("!"));
  EXPECT_EQ(b.text, QStringLiteral("Don't forget your reading!"));
}

TEST(TextEntry, SelectionByKeysAndDragWithTheClipboard) {
  Bound single{QStringLiteral("abcdef")}, multi;
  ui::testing::Harness h(mono(VStack(0, {TextField(QStringLiteral("One"), single.binding()).frame(200, std::nullopt).accessibilityIdentifier("one"),
                                         TextEditor(multi.binding()).frame(200, 100).accessibilityIdentifier("many"),
                                         Text("0123456789").fixedSize().accessibilityIdentifier("ruler")}))
                             .frame(200, 240, Alignment::topLeading()),
                         {200, 240});
  QClipboard *clip = QGuiApplication::clipboard();
  h.tap(h.find("one"));  // the cursor goes to the end
  h.key(Qt::Key_Left, Qt::ShiftModifier);
  h.key(Qt::Key_Left, Qt::ShiftModifier);
  h.key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "ef");
  EXPECT_EQ(single.text, "abcd");
  h.key(Qt::Key_Home);
  h.key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(single.text, "efabcd");

  // A drag from before the first character to between the third and fourth.
  const QRectF f = h.find("one").frame();
  const double column = h.find("ruler").frame().width() / 10;
  ASSERT_GT(column, 3);
  const double y = f.center().y();
  h.drag({f.left() + 6 - 2, y}, {f.left() + 6 + column * 3 - 1, y}, 6, 0.2);
  h.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "efa");

  // Pasting keeps line breaks in an editor and folds them in a single line.
  clip->setText(QStringLiteral("x\r\ny"));
  h.tap(h.find("many"));
  h.key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(multi.text, "x\ny");
  h.tap(h.find("one"));
  h.key(Qt::Key_A, Qt::ControlModifier);
  h.key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(single.text, "x y");

  // A drag across two lines of the editor selects across the break.
  h.tap(h.find("many"));
  const QRectF m = h.find("many").frame();
  const double lineHeight = h.find("ruler").frame().height();
  h.drag({m.left() + 5 + 1.3 * column, m.top() + 4 + lineHeight * 0.5},
         {m.left() + 5 + column * 1 + 0.3 * column, m.top() + 4 + lineHeight * 1.5}, 6, 0.2);
  h.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "\ny");
}

// A field `size` big that text was pasted into.
struct PastedField {
  Bound b;
  ui::testing::Harness h;
  PastedField(const std::function<View(Binding<QString>)> &make, const QString &pasted, QSizeF size)
      : h(View(make(b.binding())).frame(size.width(), size.height()).accessibilityIdentifier("f"), size) {
    h.tap(h.find("f"));
    QGuiApplication::clipboard()->setText(pasted);
    h.key(Qt::Key_V, Qt::ControlModifier);
    h.update();
  }
  // Types a mark where a click puts the caret and says where it went in.
  qsizetype clickAt(QPointF p) {
    h.tap(p);
    h.type(QStringLiteral("#"));
    const qsizetype at = b.text.indexOf(u'#');
    h.key(Qt::Key_Z, Qt::ControlModifier);
    return at;
  }
  // Keys pressed one a frame, as a person presses them.
  struct Press {
    int key;
    int times;
    int modifiers = 0;
  };
  void keys(std::initializer_list<Press> presses) {
    for (const Press &p : presses) {
      for (int i = 0; i < p.times; ++i) {
        h.key(p.key, p.modifiers);
        h.render(1);
      }
    }
  }
};

// A paste of a million characters is shaped a few times, not once for every
// measure, drawing and caret step after it (that took seconds a paste). A
// one-line field shapes less still (below).
TEST(TextEntry, AMillionCharacterPasteIsLaidOutAFewTimes) {
  const QString words = QStringLiteral("word ").repeated(200'000) + QLatin1Char('!');
  const struct {
    const char *name;
    std::function<TextField(Binding<QString>)> make;
  } fields[] = {
      {"growing", [](Binding<QString> b) { return TextField(QString(), std::move(b), Axis::vertical, QStringLiteral("Message")); }},
      {"editor", [](Binding<QString> b) { return TextEditor(std::move(b)); }},
  };
  for (const auto &f : fields) {
    SCOPED_TRACE(f.name);
    Bound b;
    ui::testing::Harness h(View(f.make(b.binding())).lineLimit(1, 5).frame(300, 120).accessibilityIdentifier("f"), {300, 120});
    h.tap(h.find("f"));
    QGuiApplication::clipboard()->setText(words);
    const std::uint64_t before = textFieldShapings();
    h.key(Qt::Key_V, Qt::ControlModifier);
    h.update();
    h.render(1);
    ASSERT_EQ(b.text.size(), words.size());
    const std::uint64_t afterPaste = textFieldShapings() - before;
    // Caret steps, a selection and frames over the same text shape nothing new.
    for (const int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_Right}) {
      h.key(key);
      h.render(1);
    }
    h.key(Qt::Key_End, Qt::ControlModifier);
    h.key(Qt::Key_Left, Qt::ShiftModifier);
    h.advance(0.5);
    h.render(1);
    const std::uint64_t total = textFieldShapings() - before;
    EXPECT_LE(afterPaste, 4u);
    EXPECT_EQ(total, afterPaste);
    EXPECT_TRUE(h.find("f").value() == words);
    // A typed character (over the selected last one) lays the new text out again.
    h.type(QStringLiteral("x"));
    h.render(1);
    EXPECT_TRUE(b.text == words.chopped(1) + u'x');
    EXPECT_GT(textFieldShapings() - before, total);
  }
}

// A one-line field shows at most its width of a pasted million characters and
// shapes only about that much: at the end after the paste, after caret steps
// back and forth, at the start after Home, selected whole. Each view, click and
// copy is the one the text's last (or first) characters alone give, which the
// field lays out whole.
TEST(TextEntry, AOneLineFieldShapesOnlyWhatItShowsOfAMillionCharacters) {
  struct Field : PastedField {
    explicit Field(const QString &pasted)
        : PastedField([](Binding<QString> b) { return mono(TextField(QStringLiteral("One"), std::move(b))); }, pasted, {300, 30}) {}
    qsizetype clickAt(double x) { return PastedField::clickAt({x, 15}); }
  };
  const struct {
    const char *name;
    QString unit;  // repeated to a million characters and more
  } texts[] = {
      {"words", QStringLiteral("word ")},
      {"one long word", QStringLiteral("x")},
      {"accents and emoji", QStringLiteral("e\u0301\U0001F600 ")},
  };
  for (const auto &t : texts) {
    SCOPED_TRACE(t.name);
    const QString text = t.unit.repeated(1'000'000 / t.unit.size() + 1) + QLatin1Char('!');
    const QString tail = text.right(t.unit.size() * 60 + 1), head = text.left(t.unit.size() * 60);
    const std::uint64_t before = textFieldShapedCharacters();
    Field whole(text);
    ASSERT_EQ(whole.b.text.size(), text.size());
    const QImage atEnd = whole.h.render(2);
    EXPECT_LT(textFieldShapedCharacters() - before, 4'000u);
    Field last(tail);
    EXPECT_EQ(atEnd, last.h.render(2));
    for (const double x : {4.0, 150.0, 296.0}) {
      SCOPED_TRACE(x);
      EXPECT_EQ(whole.clickAt(x), text.size() - tail.size() + last.clickAt(x));
    }
    // Steps back past the left edge and forth again scroll it as they scroll the short text.
    std::uint64_t shaped = textFieldShapedCharacters();
    for (Field *f : {&whole, &last})
      f->keys({{Qt::Key_End, 1}, {Qt::Key_Left, 50}, {Qt::Key_Right, 20}, {Qt::Key_Left, 2, Qt::ControlModifier}});
    EXPECT_EQ(whole.h.render(2), last.h.render(2));
    EXPECT_LT(textFieldShapedCharacters() - shaped, 8'000u);

    shaped = textFieldShapedCharacters();
    Field first(head);
    for (Field *f : {&whole, &first}) f->keys({{Qt::Key_Home, 1}, {Qt::Key_Right, 50}, {Qt::Key_Left, 20}});
    EXPECT_EQ(whole.h.render(2), first.h.render(2));
    for (const double x : {4.0, 150.0, 296.0}) {
      SCOPED_TRACE(x);
      EXPECT_EQ(whole.clickAt(x), first.clickAt(x));
    }
    whole.h.key(Qt::Key_Home);
    first.h.key(Qt::Key_Home);
    EXPECT_EQ(whole.h.render(2), first.h.render(2));
    EXPECT_LT(textFieldShapedCharacters() - shaped, 8'000u);

    shaped = textFieldShapedCharacters();
    whole.h.key(Qt::Key_End);
    whole.h.key(Qt::Key_A, Qt::ControlModifier);
    whole.h.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == text);
    last.h.key(Qt::Key_End);
    last.h.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(whole.h.render(2), last.h.render(2));
    EXPECT_LT(textFieldShapedCharacters() - shaped, 4'000u);

    // Pasted over with the last characters alone, it shows them as that field does.
    QGuiApplication::clipboard()->setText(tail);
    whole.h.key(Qt::Key_V, Qt::ControlModifier);
    last.h.key(Qt::Key_End);
    EXPECT_TRUE(whole.b.text == tail);
    EXPECT_EQ(whole.h.render(2), last.h.render(2));
  }
}

// A field of many lines breaks a pasted million characters into lines without
// shaping them, and lays out only the lines it shows: at the end after the
// paste, after caret steps up and back, at the start. Each view and click is
// the one a field holding the text's last (or first) paragraph alone gives,
// which Qt breaks and lays out whole.
TEST(TextEntry, AManyLineFieldShapesOnlyWhatItShowsOfAMillionCharacters) {
  const struct {
    const char *name;
    std::function<View(Binding<QString>)> make;
  } forms[] = {
      {"growing", [](Binding<QString> b) { return View(TextField(QString(), std::move(b), Axis::vertical)).lineLimit(1, 5); }},
      {"editor", [](Binding<QString> b) { return View(TextEditor(std::move(b))); }},
  };
  // Words of all widths, a word wider than the line, accents and emoji, a line separator.
  const QString head = QStringLiteral("The quick brown fox jumps over the lazy dog; ").repeated(6) + QString(90, u'x') +
                       QStringLiteral(" e\u0301\U0001F600 done");
  const QString tail = QStringLiteral("Pack my box with five dozen liquor jugs, ").repeated(5) + QString(70, u'w') +
                       QStringLiteral(" and W. ").repeated(9) +
                       QStringLiteral("a line's end\u2028and the next!\u2028");
  const QString text = head + u'\n' + QStringLiteral("word ").repeated(200'000) + u'\n' + tail;
  for (const auto &form : forms) {
    SCOPED_TRACE(form.name);
    struct Field : PastedField {
      Field(const std::function<View(Binding<QString>)> &make, const QString &pasted) : PastedField(make, pasted, {300, 100}) {}
    };
    const std::uint64_t before = textFieldShapedCharacters();
    Field whole(form.make, text);
    ASSERT_EQ(whole.b.text.size(), text.size());
    const QImage atEnd = whole.h.render(2);
    EXPECT_LT(textFieldShapedCharacters() - before, 30'000u);
    Field last(form.make, tail);
    EXPECT_EQ(atEnd, last.h.render(2));
    const QPointF clicks[] = {{8, 10}, {150, 50}, {296, 90}, {40, 70}};
    for (const QPointF p : clicks) {
      SCOPED_TRACE(p.x());
      EXPECT_EQ(whole.clickAt(p), text.size() - tail.size() + last.clickAt(p));
    }
    // Up past the top of the view, along, and down again: the view follows the caret as in the short text.
    std::uint64_t shaped = textFieldShapedCharacters();
    for (Field *f : {&whole, &last})
      f->keys({{Qt::Key_End, 1, Qt::ControlModifier}, {Qt::Key_Up, 7}, {Qt::Key_Left, 4}, {Qt::Key_End, 1},
               {Qt::Key_Down, 2}, {Qt::Key_Home, 1, Qt::ShiftModifier}});
    EXPECT_EQ(whole.h.render(2), last.h.render(2));
    EXPECT_LT(textFieldShapedCharacters() - shaped, 8'000u);
    // Composing on a line in view shows underlined as it does there, and commits there.
    for (Field *f : {&whole, &last}) {
      f->keys({{Qt::Key_End, 1}});
      f->h.commitInputMethod(QString(), QStringLiteral("ka"));
    }
    EXPECT_EQ(whole.h.render(2), last.h.render(2));
    for (Field *f : {&whole, &last}) f->h.commitInputMethod(QStringLiteral("か"));
    EXPECT_TRUE(whole.b.text == text.left(text.size() - tail.size()) + last.b.text);
    EXPECT_EQ(whole.h.render(2), last.h.render(2));

    Field first(form.make, head);
    for (Field *f : {&whole, &first}) f->keys({{Qt::Key_Home, 1, Qt::ControlModifier}, {Qt::Key_Down, 3}, {Qt::Key_Right, 12}});
    EXPECT_EQ(whole.h.render(2), first.h.render(2));
    whole.h.key(Qt::Key_Home, Qt::ControlModifier);
    first.h.key(Qt::Key_Home, Qt::ControlModifier);
    for (const QPointF p : clicks) {
      SCOPED_TRACE(p.x());
      EXPECT_EQ(whole.clickAt(p), first.clickAt(p));
    }
    whole.h.key(Qt::Key_Home, Qt::ControlModifier);
    first.h.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(whole.h.render(2), first.h.render(2));
  }
}

TEST(TextEntry, InputMethodComposesOnTheCursorsLine) {
  Bound b{QStringLiteral("first\nsecond")};
  ui::testing::Harness h(mono(TextEditor(b.binding()).frame(200, 100).accessibilityIdentifier("e")), {200, 100});
  h.tap(h.find("e"));
  h.key(Qt::Key_Up);
  h.key(Qt::Key_End);
  h.commitInputMethod(QString(), QStringLiteral("ka"));
  EXPECT_EQ(b.text, "first\nsecond");  // composing text is not committed yet
  h.commitInputMethod(QStringLiteral("か"));
  EXPECT_EQ(b.text, "firstか\nsecond");
  h.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(b.text, "first\nsecond");
}

TEST(TextEntry, SelectableStaticTextCopies) {
  QClipboard *clip = QGuiApplication::clipboard();
  clip->setText(QStringLiteral("before"));
  ui::testing::Harness h(VStack({Text("Plain words").accessibilityIdentifier("plain"),
                                 mono(Text("Order 1234").textSelection(true).accessibilityIdentifier("selectable"))}),
                         {300, 100});
  h.tap(h.find("plain"));
  h.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "before");
  h.tap(h.find("selectable"));
  h.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "Order 1234");
  clip->setText(QStringLiteral("again"));
  EXPECT_TRUE(h.find("selectable").performAction(QStringLiteral("Copy")));
  EXPECT_EQ(clip->text(), "Order 1234");
  EXPECT_FALSE(h.find("plain").performAction(QStringLiteral("Copy")));

  // A drag selects part of it; Control+C copies that part, Control+A selects all again.
  const QRectF f = h.find("selectable").frame();
  const double column = f.width() / 10;
  h.drag({f.left() + 0.2 * column, f.center().y()}, {f.left() + 5.2 * column, f.center().y()}, 6, 0.2);
  h.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "Order");
  h.drag({f.left() + 9.8 * column, f.center().y()}, {f.left() + 7.2 * column, f.center().y()}, 6, 0.2);
  h.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "234");
  h.key(Qt::Key_A, Qt::ControlModifier);
  h.key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clip->text(), "Order 1234");
}

}  // namespace
