// Keyboard use: Tab order, the focus ring, Space and Return on controls, and
// Escape over presentations.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "support/FocusOrder.h"
#include "support/ReferenceImages.h"

namespace {

using namespace ui;  // NOLINT: test file

using vantry_testing::focusedIdentifier;
using vantry_testing::tabThrough;
using vantry_testing::tabTo;

// The form mixes controls that Tab should reach with ones it should pass over, and puts one button
// at the top although it is declared last. Tests host it in a harness, move the focus with Tab,
// and compare the identifiers they land on with an expected order. Presses and choices go into a
// Log owned by the test, so a test checks the effect of a key there and not only the focus.
struct FocusForm : Component<FocusForm> {
  struct Log {
    int saves = 0;
    int cancels = 0;
    bool remember = false;
    int choice = 0;
  };
  // Not owned. Each test declares its Log before the harness, so the Log is destroyed after the
  // views whose closures write to it.
  Log *log;
  View body(Context &ctx) const {
    auto name = ctx.state(QString());
    // The closures below capture this copy by value, so they depend on the Log staying alive and
    // not on this component value.
    Log *l = log;
    return ZStack(Alignment::topLeading(), {
               VStack(HorizontalAlignment::leading(), 12.0, {
                   Spacer(40).fixedSize(),
                   TextField("Name", name.binding()).accessibilityIdentifier("name"),
                   HStack({Button("Cancel", [l] { ++l->cancels; }).accessibilityIdentifier("cancel"),
                           Button("Off", [] {}).disabled(true).accessibilityIdentifier("off"),
                           Button("Save", [l] { ++l->saves; }).accessibilityIdentifier("save")}),
                   Toggle("Remember me", Binding<bool>([l] { return l->remember; }, [l](const bool &v) { l->remember = v; }))
                       .accessibilityIdentifier("remember"),
                   Picker<int>("Choice", Binding<int>([l] { return l->choice; }, [l](const int &v) { l->choice = v; }),
                               {Text("One").tag(0), Text("Two").tag(1)})
                       .pickerStyle(PickerStyle::segmented),
                   Button("Hidden", [] {}).hidden().accessibilityIdentifier("hidden"),
                   Button("Faded", [] {}).opacity(0).accessibilityIdentifier("faded"),
               }).padding(16),
               // Declared last, drawn at the top: it still comes first.
               Button("Back", [] {}).accessibilityIdentifier("back").padding(4),
           })
        .frame(FrameLimits{.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});
  }
};

TEST(KeyboardFocus, TabVisitsEveryEnabledControlInReadingOrderAndShiftTabGoesBack) {
  FocusForm::Log log;
  ui::testing::Harness h(FocusForm{{}, &log}, {360, 300});
  // The disabled, hidden and fully transparent buttons are left out because Tab must skip them.
  // The picker's segments have no identifier of their own and are listed by their text.
  const QStringList order{"back", "name", "cancel", "save", "remember", "One", "Two"};
  // Eight presses over seven stops: the eighth wraps round to "back", which is also where the
  // backward walk starts.
  EXPECT_EQ(tabThrough(h, 8), order + QStringList{"back"});
  QStringList reversed(order.rbegin(), order.rend());
  // From "back", going back wraps to the last control.
  EXPECT_EQ(tabThrough(h, 7, true), reversed);
}

TEST(KeyboardFocus, SpaceAndReturnPressTheFocusedControl) {
  struct Case {
    const char *control;
    int key;
    // The button cases also require the other counter to be 0, so a key that pressed twice or
    // reached a neighbour fails. For the picker, 1 is the tag of "Two", while the Log starts at 0.
    std::function<bool(const FocusForm::Log &)> pressed;
  };
  // Key_Return is the main key and Key_Enter the one on the keypad. Qt reports them as different
  // keys, so both are tried.
  const std::vector<Case> cases{
      {"save", Qt::Key_Space, [](const FocusForm::Log &l) { return l.saves == 1 && l.cancels == 0; }},
      {"save", Qt::Key_Return, [](const FocusForm::Log &l) { return l.saves == 1 && l.cancels == 0; }},
      {"cancel", Qt::Key_Enter, [](const FocusForm::Log &l) { return l.cancels == 1 && l.saves == 0; }},
      {"remember", Qt::Key_Space, [](const FocusForm::Log &l) { return l.remember; }},
      {"Two", Qt::Key_Return, [](const FocusForm::Log &l) { return l.choice == 1; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.control);
    // A new Log and harness for each case, so counts start at 0 and no focus carries over from the
    // case before.
    FocusForm::Log log;
    ui::testing::Harness h(FocusForm{{}, &log}, {360, 300});
    tabTo(h, c.control);
    // Without this check, a key sent to the wrong control would look like a control that ignores
    // the key.
    ASSERT_EQ(focusedIdentifier(h), c.control);
    h.key(c.key, 0, c.key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
    EXPECT_TRUE(c.pressed(log));
  }
}

TEST(KeyboardFocus, SpaceInAFocusedFieldTypesAndPressesNothing) {
  FocusForm::Log log;
  ui::testing::Harness h(FocusForm{{}, &log}, {360, 300});
  h.key(Qt::Key_Tab);
  // The first Tab lands on "back", the second on the field.
  h.key(Qt::Key_Tab);
  ASSERT_EQ(focusedIdentifier(h), "name");
  // The space in the middle matters: were it taken as a press or dropped, the value would not be
  // "a b".
  h.type("a b");
  EXPECT_EQ(h.find("name").value(), "a b");
  EXPECT_EQ(log.saves + log.cancels, 0);
}

TEST(KeyboardFocus, RingShowsAfterTabAndGoesWithAClick) {
  FocusForm::Log log;
  ui::testing::Harness h(FocusForm{{}, &log}, {360, 300});
  EXPECT_FALSE(h.host().focusRingShown());
  // Four presses pass "back", "name" and "cancel" and stop on "save"; the disabled button between
  // the last two takes no press.
  for (int i = 0; i < 4; ++i) h.key(Qt::Key_Tab);
  ASSERT_EQ(focusedIdentifier(h), "save");
  EXPECT_TRUE(h.host().focusRingShown());
  EXPECT_TRUE(matchesReference(h, "focus-ring-on-save", {.scale = 2}));
  // A click moves the focus to the field without a ring.
  h.tap(h.find("name"));
  EXPECT_EQ(focusedIdentifier(h), "name");
  EXPECT_FALSE(h.host().focusRingShown());
}

TEST(KeyboardFocus, TabStaysInsideTheSheetAndEscapeClosesTheTopmostPresentation) {
  struct Screen : Component<Screen> {
    int *asks;
    View body(Context &ctx) const {
      // Both flags live in the page's state, but the alert is attached to the sheet's content, so
      // it can only appear on top of an open sheet.
      auto sheet = ctx.state(false);
      auto alert = ctx.state(false);
      int *count = asks;
      return VStack({Button("Open", [sheet] { sheet = true; }).accessibilityIdentifier("open"),
                     Menu(QStringLiteral("Actions"), {Button("Rename", [] {})}).accessibilityIdentifier("menu")})
          .sheet(sheet.binding(), [alert, count] {
            return VStack({Text("Sheet"),
                           Button("Ask", [alert, count] {
                             // Counts each press, so a key that leaks through the open alert shows
                             // up as a second ask.
                             ++*count;
                             alert = true;
                           }).accessibilityIdentifier("ask"),
                           Button("Done", [] {}).accessibilityIdentifier("done")})
                .padding(20)
                .alert(QStringLiteral("Sure?"), alert.binding(), {{QStringLiteral("Yes"), ButtonRole::none, [] {}, QStringLiteral("yes")}});
          });
    }
  };
  int asks = 0;
  ui::testing::Harness h(Screen{{}, &asks}, {500, 400});
  // The menu opens from the keyboard and Escape closes it.
  tabTo(h, "menu");
  ASSERT_EQ(focusedIdentifier(h), "menu");
  h.key(Qt::Key_Space, 0, " ");
  ASSERT_TRUE(h.findText("Rename").exists());
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.findText("Rename").exists());

  // The menu is the last of the page's two stops, so one Tab from it wraps to "open".
  h.key(Qt::Key_Tab);
  ASSERT_EQ(focusedIdentifier(h), "open");
  h.key(Qt::Key_Return, 0, "\r");
  ASSERT_TRUE(h.findText("Sheet").exists());
  // The third press returns to "ask" without visiting "open" or "menu" behind the sheet, and
  // leaves the focus where the next Space needs it.
  EXPECT_EQ(tabThrough(h, 3), (QStringList{"ask", "done", "ask"}));
  h.key(Qt::Key_Space, 0, " ");
  ASSERT_TRUE(h.findText("Sure?").exists());
  // The button under the alert keeps its focus but takes no keys.
  h.key(Qt::Key_Space, 0, " ");
  EXPECT_EQ(asks, 1);
  // Escape takes the alert first, then the sheet under it.
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.findText("Sure?").exists());
  EXPECT_TRUE(h.findText("Sheet").exists());
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.findText("Sheet").exists());
  EXPECT_EQ(tabThrough(h, 1), QStringList{"open"});
}

TEST(KeyboardFocus, AControlOnAPageUnderAPushedOneShowsNoRingAndTakesNoKeys) {
  ui::testing::Harness h(NavigationStack(VStack({NavigationLink("Open", [] { return Text("Pushed page"); })
                                                     .accessibilityIdentifier("open"),
                                                 Spacer()})),
                         {320, 240});
  ASSERT_TRUE(tabTo(h, "open"));
  h.key(Qt::Key_Return, 0, "\r");
  // Lets the push play out before the new page is looked for.
  h.advance(1);
  ASSERT_TRUE(h.findText("Pushed page").exists());
  // The link keeps its focus for the way back, but is out of use meanwhile:
  // no ring, and Space pushes no second page.
  EXPECT_FALSE(h.host().focusRingShown());
  h.key(Qt::Key_Space, 0, " ");
  h.advance(1);
  h.tap(h.findLabel("Back"));
  h.advance(1);
  // One Back must be enough. Had Space pushed a second page, the first would still be showing
  // here.
  EXPECT_FALSE(h.findText("Pushed page").exists());
}

// An overlay of the page's own marked modal keeps the keyboard as a
// presentation does: Tab walks its controls only, and a control it covers,
// focused before it came, takes no keys. Gone, the page has the keys again;
// one that leaves a control open lets the keyboard reach that control.
TEST(KeyboardFocus, AModalOverlayInThePageKeepsTheKeyboard) {
  struct Page : Component<Page> {
    std::shared_ptr<bool> covered;
    std::shared_ptr<int> presses;
    std::optional<QRectF> opening;
    View body() const {
      const std::optional<QRectF> open = opening;
      const auto count = presses;
      const View under = VStack({Button("Under", [count] { ++*count; }).accessibilityIdentifier("under"), Spacer()});
      // The flag is read while the body is built, and it is a plain shared bool rather than view
      // state. A test that changes it under a live harness has to call invalidate for the overlay
      // to come or go.
      const View overlay = when(*covered, [open] {
        return View(VStack({Spacer(60).fixedSize(), Button("Inside", [] {}).accessibilityIdentifier("inside"),
                            Button("Close", [] {}).accessibilityIdentifier("close"), Spacer()}))
            .frameMax()
            .background(Color::black().opacity(0.5))
            .accessibilityAddTraits(AccessibilityTrait::isModal)
            .accessibilityOpening(open);
      });
      return ZStack(Alignment::topLeading(), {under, overlay});
    }
  };
  auto covered = std::make_shared<bool>(false);
  auto presses = std::make_shared<int>(0);
  ui::testing::Harness h(Page{{}, covered, presses}, {320, 240});
  ASSERT_TRUE(tabTo(h, "under"));
  *covered = true;
  h.host().invalidate();
  h.advance(0.1);
  h.key(Qt::Key_Space, 0, " ");
  h.key(Qt::Key_Return, 0, "\r");
  EXPECT_EQ(*presses, 0);
  // "under" is missing from the cycle although it is still in the view tree and had the focus.
  EXPECT_EQ(vantry_testing::tabCycle(h), (QStringList{"inside", "close"}));

  *covered = false;
  h.host().invalidate();
  h.advance(0.1);
  ASSERT_TRUE(tabTo(h, "under"));
  h.key(Qt::Key_Space, 0, " ");
  // This is the first press to count, since the two keys sent while the page was covered left the
  // counter at 0.
  EXPECT_EQ(*presses, 1);

  // An overlay that leaves the control open: Tab and the keys reach it there.
  *covered = true;
  // The flag is set before this harness is built, so no invalidate is needed. The opening is the
  // top 50 of the page, where "under" sits, and the overlay's own buttons start below its spacer
  // of 60.
  ui::testing::Harness open(Page{{}, covered, presses, QRectF(0, 0, 320, 50)}, {320, 240});
  EXPECT_EQ(vantry_testing::tabCycle(open), (QStringList{"under", "inside", "close"}));
  ASSERT_TRUE(tabTo(open, "under"));
  open.key(Qt::Key_Space, 0, " ");
  // The counter is shared with the first harness and stood at 1, so 2 means one press through the
  // opening.
  EXPECT_EQ(*presses, 2);
}

}  // namespace
