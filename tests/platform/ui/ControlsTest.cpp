// Controls, gestures, hit testing, focus and keys.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"

#include <QKeyEvent>

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

// Records the pressed state each time the style builds the button.
class RecordingStyle final : public ButtonStyle {
 public:
  // The style only borrows the vector, so the vector must outlive the harness that holds the
  // button. The test declares it first, and locals are destroyed in reverse order.
  explicit RecordingStyle(std::vector<bool> *seen) : seen_(seen) {}
  View makeBody(const ButtonStyleConfiguration &c) const override {
    // A const method may still append here, because the pointer is const and not the vector it
    // points to. Each build adds one entry, so a test reads back() for the latest state rather
    // than counting entries.
    seen_->push_back(c.isPressed);
    return c.label.padding(4).opacity(c.isPressed ? 0.5 : 1.0);
  }

 private:
  std::vector<bool> *seen_;
};

// The kit's kind of style: a button of its own around a base style.
class WrappingStyle final : public PrimitiveButtonStyle {
 public:
  View makeBody(const PrimitiveButtonStyleConfiguration &c) const override {
    // The outer button's action arrives as c.trigger and becomes the inner button's own action. A
    // tap that lands on the inner button therefore runs what the outer one was given.
    return Button(c.trigger, c.label).buttonStyle(PlainButtonStyle());
  }
};

TEST(Button, StyleSeesThePressAndTheActionRunsOnRelease) {
  int taps = 0;
  std::vector<bool> seen;
  ui::testing::Harness h(Button([&] { ++taps; }, Text("Go")).buttonStyle(RecordingStyle(&seen)).accessibilityIdentifier("go"),
                         {200, 100});
  // The point is worked out once and used for the whole sequence. It stays valid while the button
  // is held, since the pressed look changes the opacity and leaves the padding alone.
  const QPointF c = h.find("go").center();
  h.press(c);
  // The style must have been built again after the press for this to hold, while the count below
  // shows that the press alone runs nothing.
  EXPECT_TRUE(seen.back());
  EXPECT_EQ(taps, 0);
  h.release(c);
  EXPECT_FALSE(seen.back());
  EXPECT_EQ(taps, 1);
  // Released outside: no action.
  h.press(c);
  // The window is 200 points wide, so 300 points to the right of the centre is outside the button
  // wherever it was laid out.
  h.move(c + QPointF(300, 0));
  h.release(c + QPointF(300, 0));
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(h.find("go").hasTrait(AccessibilityTrait::button));
  EXPECT_EQ(h.find("go").label(), "Go");
}

TEST(Button, PrimitiveStyleAndDisabledButtons) {
  int taps = 0;
  bool disabled = false;
  // screen() builds the page from the value disabled has at the call. The test therefore sets the
  // flag first and then hands a newly built page to setRoot.
  auto screen = [&] {
    return VStack({Button([&] { ++taps; }, Text("Wrapped")).buttonStyle(WrappingStyle()).accessibilityIdentifier("wrapped"),
                   Button([&] { ++taps; }, Text("Off")).disabled(disabled).accessibilityIdentifier("off")});
  };
  ui::testing::Harness h(screen(), {200, 100});
  h.tap(h.find("wrapped"));
  EXPECT_EQ(taps, 1);
  disabled = true;
  h.setRoot(screen());
  h.tap(h.find("off"));
  // Both buttons add to the same counter, so a run of either action would show here as 2.
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(h.find("off").isEnabled());
  EXPECT_TRUE(h.find("off").hasTrait(AccessibilityTrait::notEnabled));
}

TEST(Button, KeyboardShortcutRunsTheAction) {
  int taps = 0;
  // The shortcut names only a key, and the modifier comes from the default: the same key and text
  // run the action with Control and do nothing without it.
  ui::testing::Harness h(Button([&] { ++taps; }, Text("Back")).keyboardShortcut(QStringLiteral("[")), {200, 100});
  h.key(Qt::Key_BracketLeft, Qt::ControlModifier, QStringLiteral("["));
  EXPECT_EQ(taps, 1);
  h.key(Qt::Key_BracketLeft, 0, QStringLiteral("["));
  EXPECT_EQ(taps, 1);  // without the modifier nothing happens
}

// A desktop's composer: from a text field, Control+Return presses the button
// bound to it, while Return stays the field's (a new line or its submit).
TEST(Button, ControlReturnFromAFieldPressesTheBoundButton) {
  // The whole scenario runs once for each axis with its own counters and text. Plain Return is
  // expected to submit in both, so submits must reach 1 for the growing field too.
  for (const Axis axis : {Axis::horizontal, Axis::vertical}) {
    SCOPED_TRACE(axis == Axis::vertical ? "growing field" : "one-line field");
    int sends = 0, submits = 0;
    // Both closures of the binding hold a share of the string, so it lives as long as a copy of
    // the binding does.
    auto text = std::make_shared<QString>();
    const Binding<QString> draft([text] { return *text; }, [text](const QString &v) { *text = v; });
    ui::testing::Harness h(VStack({TextField(QStringLiteral("Message"), draft, axis)
                                       .onSubmit([&] { ++submits; })
                                       .accessibilityIdentifier("field"),
                                   Button([&] { ++sends; }, Text("Send"))
                                       .keyboardShortcut(KeyboardShortcut{Qt::Key_Return, {}, Keys::command})}),
                           {300, 200});
    // The tap gives the field focus, so the keys that follow start from the field and not from the
    // button.
    h.tap(h.find("field"));
    h.type(QStringLiteral("hi"));
    // Qt::ControlModifier is what satisfies Keys::command in the button's shortcut.
    h.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(*text, QStringLiteral("hi")) << "no new line from Control+Return";
    h.key(Qt::Key_Return);
    // The count is still 1 from Control+Return: plain Return went to the field and did not press
    // the button.
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(submits, 1);
  }
}

TEST(Gestures, InnerTapWinsHighPriorityOuterWinsSimultaneousRunsToo) {
  QStringList log;
  // The closure keeps the word as a pointer, which is valid for good because the words passed in
  // are string literals. It keeps log by reference, so log is declared ahead of the harnesses.
  auto add = [&log](const char *what) { return [&log, what] { log << QString::fromLatin1(what); }; };
  struct Case {
    const char *name;
    std::function<View()> screen;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"inner wins", [&] { return Box(100, 100).onTapGesture(add("inner")).padding(10).onTapGesture(add("outer")); },
       {"inner"}},
      {"high priority outer wins",
       [&] { return Box(100, 100).onTapGesture(add("inner")).padding(10).highPriorityGesture(TapGesture().onEnded(add("outer"))); },
       {"outer"}},
      {"simultaneous runs alongside",
       [&] {
         // The lists are compared in order, so this case also fixes that the inner action runs
         // before the simultaneous outer one.
         return Box(100, 100).onTapGesture(add("inner")).padding(10).simultaneousGesture(TapGesture().onEnded(add("outer")));
       },
       {"inner", "outer"}},
      {"hit testing off passes the tap through",
       [&] {
         // Later children of a ZStack lie on top, so "above" would meet the tap first. Hit testing
         // is switched off outside its gesture, which takes the gesture out along with the box.
         return ZStack({Box(100, 100).onTapGesture(add("below")), Box(100, 100).onTapGesture(add("above")).allowsHitTesting(false)});
       },
       {"below"}},
      {"a clear colour takes no taps",
       [&] { return ZStack({Box(100, 100).onTapGesture(add("below")), Color::clear().frame(100, 100).onTapGesture(add("clear"))}); },
       {"below"}},
      {"a content shape makes the whole frame tappable",
       [&] {
         // Apart from the content shape this is the clear colour of the case before. The single
         // expected word also shows that the layer below does not get the tap as well.
         return ZStack({Box(100, 100).onTapGesture(add("below")),
                        Color::clear().frame(100, 100).contentShape(Rectangle()).onTapGesture(add("shaped"))});
       },
       {"shaped"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one log, so words left by the last case would fail the next.
    log.clear();
    ui::testing::Harness h(c.screen(), {200, 200});
    // The content sits in the middle of the 200 by 200 window, so this point lies in the inner and
    // the outer view, or in both layers of a stack. Position cannot decide the result, only the
    // gesture rules can.
    h.tap(QPointF(100, 100));
    EXPECT_EQ(log, c.expected);
  }
}

TEST(Gestures, TapCountsLongPressAndTapLocation) {
  QStringList log;
  QPointF at;
  // Three boxes of 50 points with no spacing fill the 150 points of height exactly: "taps" covers
  // 0 to 50, "long" 50 to 100 and "where" 100 to 150. The tap location further down relies on
  // this.
  ui::testing::Harness h(
      VStack(0, {Box(100, 50).onTapGesture(2, [&] { log << "double"; }).onTapGesture([&] { log << "single"; }).accessibilityIdentifier("taps"),
                 Box(100, 50)
                     .onLongPressGesture([&] { log << "long"; }, 0.5, 10, [&](bool p) { log << (p ? "pressing" : "released"); })
                     .accessibilityIdentifier("long"),
                 Box(100, 50).onTapGestureAt(1, [&](QPointF p) { at = p; }).accessibilityIdentifier("where")}),
      {100, 150});
  // The first tap runs the single action without being held back for a second one. The second tap
  // completes the double and does not run the single action again.
  h.tap(h.find("taps"), 2);
  EXPECT_EQ(log, (QStringList{"single", "double"}));
  log.clear();
  // The gesture asks for a hold of 0.5 seconds. 0.6 is enough, so "long" comes while the press is
  // still on, before "released".
  h.longPress(h.find("long"), 0.6);
  EXPECT_EQ(log, (QStringList{"pressing", "long", "released"}));
  log.clear();
  // 0.2 seconds falls short of the 0.5, yet the pressing callback still reports both the start and
  // the end of the press.
  h.longPress(h.find("long"), 0.2);
  EXPECT_EQ(log, (QStringList{"pressing", "released"}));
  // The point is given in the window and reported in the box: the third box starts at y 100, so
  // (30, 110) arrives as (30, 10).
  h.tap(QPointF(30, 110));
  EXPECT_EQ(at, QPointF(30, 10));
}

TEST(Gestures, DragReportsTranslationAndBeatsATapOnceItMoves) {
  std::vector<DragValue> changes;
  // An optional tells a drag that never ended from one that ended with no translation.
  std::optional<DragValue> ended;
  int taps = 0;
  ui::testing::Harness h(Box(200, 200)
                             .onTapGesture([&] { ++taps; })
                             .padding(0)
                             .gesture(DragGesture(14)
                                          .onChanged([&](const DragValue &v) { changes.push_back(v); })
                                          .onEnded([&](const DragValue &v) { ended = v; })),
                         {200, 200});
  h.drag({50, 50}, {62, 50}, 4);  // shorter than the drag's minimum, too far for a tap
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(taps, 0);
  h.drag({50, 50}, {150, 70}, 10, 0.2);
  ASSERT_FALSE(changes.empty());
  // This has to be an ASSERT, since the lines below dereference the optional and an empty one must
  // stop the test.
  ASSERT_TRUE(ended.has_value());
  // The translation counts from where the pointer went down, (150 - 50, 70 - 50), so the 14 points
  // needed to start the drag are not taken off.
  EXPECT_EQ(ended->translation, QPointF(100, 20));
  EXPECT_EQ(ended->startLocation, QPointF(50, 50));
  // Moving at a steady 500 points a second, the predicted end lies further on.
  EXPECT_GT(ended->predictedEndTranslation.x(), 100);
  EXPECT_EQ(taps, 0);
  // A plain tap after the drag still counts, so the zero above was not due to a box that had
  // stopped taking taps.
  h.tap(QPointF(20, 20));
  EXPECT_EQ(taps, 1);
}

TEST(Gestures, HoverEntersAndLeaves) {
  QStringList log;
  ui::testing::Harness h(HStack(0, {Box(50, 50).onHover([&](bool in) { log << (in ? "a in" : "a out"); }),
                                    Box(50, 50).onHover([&](bool in) { log << (in ? "b in" : "b out"); })}),
                         {100, 50});
  h.hover({25, 25});
  // This moves within the first box, which must not log a second "a in". The next move crosses
  // into the other box, and the first is left before the second is entered.
  h.hover({30, 25});
  h.hover({75, 25});
  // Without this the pointer would still be over the second box and "b out" would be missing.
  h.unhover();
  EXPECT_EQ(log, (QStringList{"a in", "a out", "b in", "b out"}));
}

// The slider and the stepper are bound to the same level, so a change made with one is the
// starting value of the other. The slider's range goes to 10 and the stepper's only to 7.
struct ControlsScreen : Component<ControlsScreen> {
  std::function<void(State<bool>, State<double>, State<int>, State<QString>)> expose;
  View body(Context &ctx) const {
    auto on = ctx.state(false);
    auto level = ctx.state(0.0);
    auto choice = ctx.state(1);
    auto name = ctx.state(QString());
    // This runs on each build and must be set, because calling an empty std::function throws.
    expose(on, level, choice, name);
    return VStack(HorizontalAlignment::leading(), 10.0,
                  {Toggle("Notify", on.binding()).accessibilityIdentifier("toggle"),
                   Slider(level.binding(), 0, 10, 1).frame(200.0, std::nullopt).accessibilityIdentifier("slider"),
                   Stepper("Count", level.binding(), 0, 7).accessibilityIdentifier("stepper"),
                   Picker<int>("Size", choice.binding(), {Text("Small").tag(1), Text("Large").tag(2)})
                       .pickerStyle(PickerStyle::segmented)
                       .accessibilityIdentifier("picker"),
                   TextField("Name", name.binding(), QStringLiteral("Your name")).frame(200.0, std::nullopt).accessibilityIdentifier("name")})
        .padding(10)
        .frame(300, 300, Alignment::topLeading());
  }
};

TEST(Controls, ToggleSliderStepperAndPickerChangeTheirValues) {
  // These are empty until body runs and hands over its states, so they are read only after the
  // harness has built the page.
  State<bool> on;
  State<double> level;
  State<int> choice;
  State<QString> name;
  // The first, empty braces initialise the Component base and the lambda initialises expose.
  ui::testing::Harness h(ControlsScreen{{}, [&](auto a, auto b, auto c, auto d) { on = a, level = b, choice = c, name = d; }},
                         {300, 300});
  h.tap(h.find("toggle"));
  EXPECT_TRUE(*on);
  EXPECT_EQ(h.find("toggle").value(), "1");
  h.tap(h.find("toggle"));
  EXPECT_FALSE(*on);

  // Dragging the knob to the far end of the track, in whole steps.
  const QRectF track = h.find("slider").frame();
  // The knob's centre is taken to travel from 9 points inside one end to 9 points inside the
  // other. At a width of 200 that is 182 points, and 0.62 of it stands for 6.2 on the range 0 to
  // 10, which the step of 1 turns into 6.
  h.drag(QPointF(track.left() + 9, track.center().y()), QPointF(track.left() + 9 + (track.width() - 18) * 0.62, track.center().y()));
  EXPECT_DOUBLE_EQ(*level, 6);

  // The stepper continues from the 6 the slider left, so one step reaches its upper bound of 7.
  h.tap(h.findLabel("Increment"));
  EXPECT_DOUBLE_EQ(*level, 7);
  h.tap(h.findLabel("Increment"));
  EXPECT_DOUBLE_EQ(*level, 7);  // held at the stepper's upper bound
  EXPECT_FALSE(h.findLabel("Increment").isEnabled());
  h.tap(h.findLabel("Decrement"));
  EXPECT_DOUBLE_EQ(*level, 6);

  // The value chosen is the tag of the segment, 2, and not its position.
  h.tap(h.findText("Large"));
  EXPECT_EQ(*choice, 2);
}

TEST(Controls, TextFieldTakesFocusTypingEditingAndSubmit) {
  QString value;
  int submits = 0;
  bool focused = false;
  struct Screen : Component<Screen> {
    // The pointers lead to the test's locals, and body writes the current text and focus through
    // them. The test therefore sees a change once the page has been built again.
    QString *value;
    int *submits;
    bool *focused;
    View body(Context &ctx) const {
      auto text = ctx.state(QString());
      auto focus = ctx.state(false);
      *value = *text;
      *focused = *focus;
      // The closure captures this copy of the pointer and not the component, so it does not depend
      // on how long the component object lives.
      int *s = submits;
      return VStack({TextField("Name", text.binding()).focused(focus.binding()).onSubmit([s] { ++*s; }).accessibilityIdentifier("field"),
                     TextField("Other", Binding<QString>::constant({})).accessibilityIdentifier("other")})
          .frame(200, 100);
    }
  };
  ui::testing::Harness h(Screen{{}, &value, &submits, &focused}, {200, 100});
  h.type("ignored");
  EXPECT_EQ(value, "");  // nothing has focus yet
  h.tap(h.find("field"));
  EXPECT_TRUE(focused);
  h.type("Hello");
  EXPECT_EQ(value, "Hello");
  // Backspace turns "Hello" into "Hell", Shift+Left selects the last "l", and typing "p!" replaces
  // that selection, which gives "Help!".
  h.key(Qt::Key_Backspace);
  h.key(Qt::Key_Left, Qt::ShiftModifier);
  h.type("p!");
  EXPECT_EQ(value, "Help!");
  // Everything is selected first, so the text committed by the input method replaces "Help!"
  // instead of being added to it.
  h.key(Qt::Key_A, Qt::ControlModifier);
  h.commitInputMethod(QString::fromUtf8("é"));
  EXPECT_EQ(value, QString::fromUtf8("é"));
  h.key(Qt::Key_Return);
  EXPECT_EQ(submits, 1);
  EXPECT_EQ(h.find("field").value(), QString::fromUtf8("é"));
  h.key(Qt::Key_Tab);
  EXPECT_FALSE(focused);  // focus moved to the other field
}

TEST(Controls, SecureFieldHidesItsTextUntilRevealed) {
  bool reveal = false;
  QString secret = "hunter2";
  auto screen = [&] {
    return SecureField("Password", Binding<QString>([&] { return secret; }, [&](const QString &v) { secret = v; }),
                       Binding<bool>::constant(reveal))
        .accessibilityIdentifier("pw");
  };
  ui::testing::Harness h(screen(), {200, 60});
  // While hidden, the field reports an empty value to accessibility, and the lookup below finds no
  // element showing the text either.
  EXPECT_EQ(h.find("pw").value(), "");
  EXPECT_TRUE(h.findText("hunter2").node() == nullptr);
  reveal = true;
  // The constant binding took the value reveal had when screen() ran, so the page has to be built
  // again for the change to show.
  h.setRoot(screen());
  EXPECT_EQ(h.find("pw").value(), "hunter2");
}

}  // namespace

#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Presentation.h"

namespace {

TEST(Controls, GalleryRendersAsExpected) {
  struct Gallery : Component<Gallery> {
    View body(Context &ctx) const {
      auto on = ctx.state(true);
      auto off = ctx.state(false);
      auto level = ctx.state(0.4);
      // The stepper's title below spells out this 3, so the two have to be changed together, along
      // with the reference picture.
      auto count = ctx.state(3);
      // Both pickers share this choice, so the segmented one and the menu one show Medium.
      auto pick = ctx.state(2);
      auto text = ctx.state(QStringLiteral("Typed text"));
      auto focus = ctx.state(true);
      return VStack(
                 HorizontalAlignment::leading(), 12.0,
                 {HStack(10, {Button("Automatic", [] {}), Button("Prominent", [] {}).buttonStyle(BorderedProminentButtonStyle()),
                              Button("Borderless", [] {}).buttonStyle(BorderlessButtonStyle()),
                              Button("Delete", [] {}, ButtonRole::destructive), Button("Plain", [] {}).buttonStyle(PlainButtonStyle())}),
                  HStack(16, {Toggle("Checkbox", on.binding()), Toggle("Off", off.binding()),
                              Toggle("Switch", on.binding()).toggleStyle(SwitchToggleStyle()),
                              Toggle("Switch off", off.binding()).toggleStyle(SwitchToggleStyle())}),
                  Slider(level.binding()).frame(240.0, std::nullopt),
                  Stepper("Count 3", count.binding(), 0, 5),
                  Picker<int>("Size", pick.binding(), {Text("Small").tag(1), Text("Medium").tag(2), Text("Large").tag(3)})
                      .pickerStyle(PickerStyle::segmented)
                      .frame(260.0, std::nullopt),
                  Picker<int>("Menu picker", pick.binding(), {Text("Small").tag(1), Text("Medium").tag(2)}),
                  TextField("Name", text.binding()).focused(focus.binding()).frame(240.0, std::nullopt),
                  TextField("Empty", Binding<QString>::constant({}), QStringLiteral("Prompt text")).frame(240.0, std::nullopt),
                  HStack(12, {ProgressView(0.6).frame(160.0, std::nullopt), ProgressView(), ProgressView(0.3).progressViewStyle(ProgressViewStyle::circular)}),
                  Label("Label with icon", "star.fill"), Link("A link", QUrl(QStringLiteral("https://example.com")))})
          .padding(16)
          .frame(520, 480, Alignment::topLeading())
          .background(Color(0.93, 0.93, 0.92));
    }
  };
  const FixedClock clock;  // the spinning progress view turns with the clock
  ui::testing::Harness h(Gallery{}, {520, 480});
  EXPECT_TRUE(matchesReference(h, "controls-gallery"));
}

TEST(Controls, SheetAndAlertRenderAsExpected) {
  struct Screen : Component<Screen> {
    View body(Context &ctx) const {
      // Both states start as true, so the sheet and the alert over it come up without any input.
      auto sheet = ctx.state(true);
      auto alert = ctx.state(true);
      return VStack({Text("Content behind"), Spacer()})
          .padding()
          .frame(520, 420)
          .background(Color(0.79, 0.78, 0.74))
          .sheet(sheet.binding(), [alert] {
            // The closure holds the alert's state by value, because it can run after this call of
            // body has returned.
            return NavigationStack(VStack(HorizontalAlignment::leading(), 10.0, {Text("Sheet body text"), Spacer()})
                                       .padding()
                                       .navigationTitle(QStringLiteral("Error Details"))
                                       .toolbar({ToolbarItem{ToolbarPlacement::cancellationAction, Button("Dismiss", [] {})},
                                                 ToolbarItem{ToolbarPlacement::primaryAction, Button("Copy", "doc.on.doc", [] {})}}))
                .presentationDetents({PresentationDetent::medium()})
                .alert(QStringLiteral("Delete this habit?"), alert.binding(),
                       {{QStringLiteral("Delete"), ButtonRole::destructive, {}, {}}, {QStringLiteral("Cancel"), ButtonRole::cancel, {}, {}}},
                       QStringLiteral("This cannot be undone."));
          });
    }
  };
  ui::testing::Harness h(Screen{}, {520, 420});
  // Time is moved on before the comparison so that the picture does not catch the presentations at
  // the start of their entrance.
  h.advance(0.5);
  EXPECT_TRUE(matchesReference(h, "sheet-and-alert"));
  // Setting UI_DUMP prints the harness's dump as an aid to debugging and has no effect on the
  // result.
  if (qEnvironmentVariableIsSet("UI_DUMP")) printf("%s\n", h.dump().toStdString().c_str());
}

}  // namespace

#include "platform/ui/ForEach.h"
#include "platform/ui/List.h"

namespace {

TEST(Lists, RowsStackWithSeparatorsAndFormsGroupSections) {
  std::vector<int> ids{1, 2, 3};
  ui::testing::Harness h(List({ForEach(ids, [](int i) { return i; },
                                       [](int i) { return Text(QStringLiteral("Row %1").arg(i)).accessibilityIdentifier(QStringLiteral("row-%1").arg(i)); })}),
                         {300, 200});
  const QRectF a = h.find("row-1").frame(), b = h.find("row-2").frame();
  EXPECT_EQ(a.left(), 12);
  EXPECT_GT(b.top(), a.bottom() + 10);  // padding and a separator between rows

  bool on = true;
  ui::testing::Harness form(Form({Section(QStringLiteral("Display"),
                                          {Toggle("Hide labels", Binding<bool>([&] { return on; }, [&](const bool &v) { on = v; })),
                                           Stepper("Columns 2", Binding<int>::constant(2), 1, 4)},
                                          QStringLiteral("How habits show on the home screen.")),
                                  Section(QStringLiteral("About"), {Text("Version 1.0")})}),
                            {360, 320});
  // The picture shows the toggle on, so it is compared before the tap below switches it off.
  EXPECT_TRUE(matchesReference(form, "form-sections"));
  form.tap(form.findText("Hide labels"));
  EXPECT_FALSE(on);
}

TEST(Lists, RowBackgroundFillsTheWholeRowUnderItsInsets) {
  // The background carries an identifier of its own, so its frame can be measured apart from the
  // text's.
  ui::testing::Harness h(List({Text("Plain").accessibilityIdentifier("plain"),
                               listRowBackground(Text("Filled").accessibilityIdentifier("filled"),
                                                 Color::red().accessibilityIdentifier("fill"))}),
                         {300, 200});
  const QRectF text = h.find("filled").frame(), fill = h.find("fill").frame();
  EXPECT_EQ(text.left(), h.find("plain").frame().left());  // the row keeps the list's insets
  EXPECT_EQ(fill.left(), 0);
  EXPECT_EQ(fill.width(), 300);
  // The strict comparisons show that the fill reaches past the text above and below, and does not
  // just match its height.
  EXPECT_LT(fill.top(), text.top());
  EXPECT_GT(fill.bottom(), text.bottom());
}

}  // namespace
