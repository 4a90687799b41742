// Date pickers, search fields, refreshing, popovers and menus in toolbars:
// what each input does to the bound values.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/core/Calendar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Containers.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/Gauge.h"
#include "platform/ui/Picker.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Refreshable.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Searchable.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/FocusOrder.h"
#include "support/ReferenceImages.h"

#include <QCoroTask>
#include <QDate>
#include <QLocale>

#include <stdexcept>

using namespace ui;  // NOLINT: test file
using platform::Date;

namespace {

// The result of Calendar::date is dereferenced straight away, so the arguments must name a date
// and time that exist.
Date at(int y, int mo, int d, int h = 0, int mi = 0) { return *platform::Calendar::date(y, mo, d, h, mi); }

// A screen that keeps the date in its state (so each change rebuilds it) and reports it.
struct DateScreen : Component<DateScreen> {
  // Seeds the state on the first build. Later values come through the binding, so this field keeps
  // the starting date.
  Date initial;
  // Written on each run of body, which is how a test reads the bound value after an input. The
  // pointed-to Date must outlive the harness, so the tests declare it first.
  Date *seen;
  // Builds the picker under test from the state's binding, so one screen serves the graphical, the
  // compact and the time-only pickers.
  std::function<View(Binding<Date>)> make;
  View body(Context &ctx) const {
    auto date = ctx.state(initial);
    *seen = *date;
    return make(date.binding());
  }
};

// Formats with the default locale instead of a fixed string, so the lookups do not depend on the
// language the tests run in.
QString dayLabel(int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::LongFormat); }

TEST(DatePicker, RangeClampsBothEnds) {
  const DateRange r{at(2026, 3, 1), at(2026, 3, 31)};
  EXPECT_EQ(r.clamp(at(2026, 2, 2)), at(2026, 3, 1));
  EXPECT_EQ(r.clamp(at(2026, 4, 2)), at(2026, 3, 31));
  EXPECT_EQ(r.clamp(at(2026, 3, 9)), at(2026, 3, 9));
  // A default range has no bounds, so even a date decades away comes back unchanged.
  EXPECT_EQ(DateRange{}.clamp(at(1990, 1, 1)), at(1990, 1, 1));
}

TEST(DatePicker, GraphicalCalendarByTapsKeysAndRange) {
  // Set up before the harness, so the clock already stands still when the calendar is first built.
  const FixedClock today(at(2026, 12, 16, 12));
  Date value;
  // The range runs from 10 November to 20 January, so the calendar can leave December both ways
  // but meets an end inside each neighbouring month.
  ui::testing::Harness h(DateScreen{{}, at(2026, 12, 16, 9, 30), &value, [](Binding<Date> b) {
                                      return DatePicker(QStringLiteral("Day"), b, DateRange{at(2026, 11, 10), at(2027, 1, 20)},
                                                        DatePickerComponents::date())
                                          .datePickerStyle(DatePickerStyle::graphical);
                                    }},
                         {320, 320});
  EXPECT_TRUE(h.findText(QStringLiteral("December 2026")).exists()) << h.dump().toStdString();
  EXPECT_TRUE(h.findLabel(dayLabel(2026, 12, 16)).hasTrait(AccessibilityTrait::selected));
  // The steps share one harness and run in order: each starts from the value and the shown month
  // that the step before left behind. Moving or removing one changes what the later ones must
  // expect.
  struct Step {
    const char *name;
    std::function<void()> act;
    Date expected;
  };
  // Page down from 28 December would land on 28 January, past the end on the 20th. The value then
  // stays on the 28th instead of being clamped to the 20th, and the up arrow goes on from there to
  // the 21st.
  const std::vector<Step> steps = {
      {"a tap chooses the day and keeps the time", [&] { h.tap(h.findLabel(dayLabel(2026, 12, 20))); }, at(2026, 12, 20, 9, 30)},
      {"right arrow: the next day", [&] { h.key(Qt::Key_Right); }, at(2026, 12, 21, 9, 30)},
      {"down arrow: a week later", [&] { h.key(Qt::Key_Down); }, at(2026, 12, 28, 9, 30)},
      {"page down past the range's end does nothing", [&] { h.key(Qt::Key_PageDown); }, at(2026, 12, 28, 9, 30)},
      {"up arrow: a week earlier", [&] { h.key(Qt::Key_Up); }, at(2026, 12, 21, 9, 30)},
      {"a day before the range cannot be chosen",
       [&] {
         // Turning to another month moves the calendar but not the value: 21 December stays chosen
         // through this tap and through the one on 5 November, which lies before the range's start
         // on the 10th.
         h.tap(h.findLabel(QStringLiteral("Previous Month")));
         // Inside a lambda a failed ASSERT leaves the lambda and not the test, so the loop would
         // still go on to compare the value.
         ASSERT_TRUE(h.findText(QStringLiteral("November 2026")).exists());
         h.tap(h.findLabel(dayLabel(2026, 11, 5)));
       },
       at(2026, 12, 21, 9, 30)},
      {"a day in the range of the shown month", [&] { h.tap(h.findLabel(dayLabel(2026, 11, 12))); }, at(2026, 11, 12, 9, 30)},
      {"page down: a month later", [&] { h.key(Qt::Key_PageDown); }, at(2026, 12, 12, 9, 30)},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // The value read here was stored by the screen's last rebuild, so a match shows that the input
    // reached the state and came back through body.
    EXPECT_EQ(value, s.expected) << platform::Iso8601::format(value).toStdString();
  }
  // The 9th is checked because it lies too far from December to turn up among the few November
  // days that can lead a December grid.
  EXPECT_FALSE(h.findLabel(dayLabel(2026, 11, 9)).exists());  // the calendar shows December again
}

TEST(DatePicker, HourAndMinuteByDigitsAndArrows) {
  Date value;
  // With hour and minute alone there is no day to choose, yet the binding still holds a full date:
  // all the steps below must leave 4 May in place.
  ui::testing::Harness h(DateScreen{{}, at(2026, 5, 4, 9, 30), &value, [](Binding<Date> b) {
                                      return View(DatePicker(QStringLiteral("Alarm"), b, DatePickerComponents::hourAndMinute()));
                                    }},
                         {300, 80});
  // The hour is reported without a leading zero.
  EXPECT_EQ(h.findLabel(QStringLiteral("Hour")).value(), "9");
  struct Step {
    const char *name;
    std::function<void()> act;
    Date expected;
  };
  // Sends the keys one after another to whichever field has the focus, so a step can rely on the
  // focus moving between two digits.
  auto keys = [&](std::initializer_list<int> ks) {
    for (int k : ks) h.key(k);
  };
  // Focus carries over from step to step. No hour starts with 7, so that digit is complete at once
  // and the next step types 45 into the minute without a tap. In the same way 14 fills the hour,
  // and the 8 after it goes to the minute.
  const std::vector<Step> steps = {
      {"a digit no second digit can follow moves on to the minute",
       [&] {
         h.tap(h.findLabel(QStringLiteral("Hour")));
         keys({Qt::Key_7});
       },
       at(2026, 5, 4, 7, 30)},
      {"two digits fill the minute", [&] { keys({Qt::Key_4, Qt::Key_5}); }, at(2026, 5, 4, 7, 45)},
      {"up steps the focused minute", [&] { keys({Qt::Key_Up}); }, at(2026, 5, 4, 7, 46)},
      {"the hour steps down and wraps within the day",
       [&] {
         // Eight presses from 7: seven reach 0 and the eighth wraps to 23. The date must stay 4
         // May, not fall back to the 3rd.
         h.tap(h.findLabel(QStringLiteral("Hour")));
         keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down});
       },
       at(2026, 5, 4, 23, 46)},
      {"two typed hour digits", [&] { keys({Qt::Key_1, Qt::Key_4}); }, at(2026, 5, 4, 14, 46)},
      {"a minute digit too large for a tens place", [&] { keys({Qt::Key_8}); }, at(2026, 5, 4, 14, 8)},
      {"minutes wrap without changing the hour",
       [&] {
         // Nine presses from 8: eight reach 0 and the ninth wraps to 59. The hour stays 14, so
         // nothing is borrowed from it.
         h.tap(h.findLabel(QStringLiteral("Minute")));
         keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
               Qt::Key_Down});
       },
       at(2026, 5, 4, 14, 59)},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(value, s.expected) << platform::Iso8601::format(value).toStdString();
  }
}

TEST(DatePicker, CompactDateOpensTheCalendarInAPopover) {
  // Fixed to the same day as the bound date, as in the graphical test, so the outcome does not
  // hang on the day the tests run.
  const FixedClock today(at(2026, 12, 16, 12));
  Date value;
  // No components and no style are given, so this covers the picker's defaults. The spacer takes
  // up the rest of the height, which leaves room beneath the chip for the popover.
  ui::testing::Harness h(DateScreen{{}, at(2026, 12, 16, 8, 0), &value,
                                    [](Binding<Date> b) { return VStack({DatePicker(QStringLiteral("Due"), b), Spacer()}).padding(); }},
                         {360, 400});
  // The month buttons belong to the calendar, so their absence shows that it is closed. The checks
  // further down use the same sign.
  EXPECT_FALSE(h.findLabel(QStringLiteral("Next Month")).exists());
  auto chip = h.findLabel(QStringLiteral("Date"));
  ASSERT_TRUE(chip.exists()) << h.dump().toStdString();
  EXPECT_EQ(chip.value(), dayLabel(2026, 12, 16));
  h.tap(chip);
  ASSERT_TRUE(h.findLabel(QStringLiteral("Next Month")).exists());
  // The popover must start at or below the chip's lower edge, so the chip stays in view while a
  // day is chosen.
  EXPECT_GE(h.findLabel(QStringLiteral("Next Month")).frame().top(), h.findLabel(QStringLiteral("Date")).frame().bottom());
  h.tap(h.findLabel(QStringLiteral("Next Month")));
  h.tap(h.findLabel(dayLabel(2027, 1, 2)));
  // Choosing a day in the popover replaces the date and keeps the time, here 8:00, even across the
  // turn of the year.
  EXPECT_EQ(value, at(2027, 1, 2, 8, 0));
  h.key(Qt::Key_Escape);
  // Gives the popover time to leave before the test looks for its buttons.
  h.advance(0.5);
  EXPECT_FALSE(h.findLabel(QStringLiteral("Next Month")).exists());
  EXPECT_EQ(h.findLabel(QStringLiteral("Date")).value(), dayLabel(2027, 1, 2));
}

struct SearchScreen : Component<SearchScreen> {
  // Receives the query on each rebuild, so a test sees the text the list was filtered with and not
  // just what the field shows.
  QString *seen;
  View body(Context &ctx) const {
    auto query = ctx.state(QString());
    *seen = *query;
    // The names are picked so that the queries in the test tell them apart: "ch" occurs in Cherry
    // tart alone, and "banana" matches Banana bread only because case is ignored.
    const QStringList fruit{QStringLiteral("Apple pie"), QStringLiteral("Banana bread"), QStringLiteral("Cherry tart")};
    Views rows;
    for (const QString &f : fruit)
      if (query->isEmpty() || f.contains(*query, Qt::CaseInsensitive)) rows.push_back(Text(f).accessibilityIdentifier("row"));
    // A suggestion's visible text and the text it completes to differ on purpose: a tap on
    // "Bananas" must put "banana" into the query.
    return VStack(HorizontalAlignment::leading(), 4.0, rows)
        .searchable(query.binding(), QStringLiteral("Search baking"),
                    {Text("Apples").searchCompletion(QStringLiteral("apple")), Text("Bananas").searchCompletion(QStringLiteral("banana"))});
  }
};

TEST(Searchable, TypingSuggestionsAndClearing) {
  QString seen;
  ui::testing::Harness h(SearchScreen{{}, &seen}, {300, 300});
  // A lambda, so that each use searches the current tree again and does not hold on to an element
  // from before a rebuild.
  auto field = [&] { return h.findAll([](const ui::testing::Element &e) { return e.hasTrait(AccessibilityTrait::textField); }); };
  ASSERT_EQ(field().size(), 1u);
  // The prompt may be drawn as text of its own or be exposed as the field's label. Either is
  // accepted.
  EXPECT_TRUE(h.findText(QStringLiteral("Search baking")).exists() || h.findLabel(QStringLiteral("Search baking")).exists());
  EXPECT_FALSE(h.findText(QStringLiteral("Apples")).exists());  // suggestions wait for focus
  h.tap(field()[0]);
  EXPECT_TRUE(h.findText(QStringLiteral("Apples")).exists());
  h.type(QStringLiteral("ch"));
  EXPECT_EQ(seen, "ch");
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("row")).size(), 1u);
  // The completion replaces what was typed: the query goes from "ch" to "banana", not to
  // "chbanana". Choosing also closes the list of suggestions.
  h.tap(h.findText(QStringLiteral("Bananas")));
  EXPECT_EQ(seen, "banana");
  EXPECT_FALSE(h.findText(QStringLiteral("Apples")).exists());
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("row")).size(), 1u);
  // Clearing empties the bound query too, so all three rows return. The button itself then goes,
  // as there is nothing left to clear.
  h.tap(h.findLabel(QStringLiteral("Clear")));
  EXPECT_EQ(seen, "");
  EXPECT_EQ(h.findAllIdentified(QStringLiteral("row")).size(), 3u);
  EXPECT_FALSE(h.findLabel(QStringLiteral("Clear")).exists());
}

struct ReloadButton : Component<ReloadButton> {
  View body(Context &ctx) const {
    // The action converts to false when no refreshable modifier surrounds the view. The button
    // uses that to disable itself, so it can stand in any screen.
    const RefreshAction refresh = ctx.environment<RefreshActionKey>();
    return Button(QStringLiteral("Reload"), [refresh] { refresh(); }).disabled(!refresh).accessibilityIdentifier("reload");
  }
};

TEST(Refreshable, PullCommandAndShortcut) {
  int refreshes = 0;
  // The content is far taller than the 300 point window, so the same view can be scrolled for real
  // as well as pulled past its top.
  ui::testing::Harness h(ScrollView(VStack({ReloadButton{}, uitest::Box(100, 1000)})).refreshable([&] { ++refreshes; }), {300, 300});
  const QPointF c(150, 150);
  struct Step {
    const char *name;
    std::function<void()> act;
    // A running total and not a count per step: a step that must not refresh repeats the number
    // before it.
    int expected;
  };
  const std::vector<Step> steps = {
      {"Control+R", [&] { h.key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r")); }, 1},
      {"R alone is not the shortcut", [&] { h.key(Qt::Key_R, 0, QStringLiteral("r")); }, 1},
      {"a button reads the action from the environment", [&] { h.tap(h.find("reload")); }, 2},
      {"a touchpad pull past the top",
       [&] {
         // The two moves add up to 70 points past the top. The last call, with no distance and
         // true, ends the gesture, and a pull must be let go before its outcome is settled.
         h.scroll(c, {0, 30});
         h.scroll(c, {0, 40});
         h.scroll(c, {0, 0}, true);
       },
       3},
      {"a short pull springs back", [&] {
         // The same gesture with 20 points in all, which is too little to start a refresh.
         h.scroll(c, {0, 20});
         h.scroll(c, {0, 0}, true);
       }, 3},
      {"a pull that turns back down before letting go",
       [&] {
         // The pull still stands at 75 points when it ends, more than the 70 that refreshed above.
         // It is the turn back at the end that calls it off, not the distance.
         h.scroll(c, {0, 80});
         h.scroll(c, {0, -5});
         h.scroll(c, {0, 0}, true);
       },
       3},
      {"scrolling back to the top is not a pull",
       [&] {
         // Down 200 and up 200 ends exactly at the top with nothing left over. The upward move is
         // long, but it is spent on scrolling and does not count as a pull.
         h.scroll(c, {0, -200});
         h.scroll(c, {0, 200});
         h.scroll(c, {0, 0}, true);
       },
       3},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(refreshes, s.expected);
  }
  // Without the modifier nothing reaches the environment.
  ui::testing::Harness plain(ReloadButton{}, {200, 80});
  // Here the environment lookup gives an empty action, and the button must show that by being
  // disabled.
  EXPECT_FALSE(plain.find("reload").isEnabled());
}

struct HelpScreen : Component<HelpScreen> {
  View body(Context &ctx) const {
    auto shown = ctx.state(false);
    // The popover hangs on the button and not on the stack, so it opens next to the button. The
    // spacer keeps the button at the top and leaves space below.
    return VStack({Button(QStringLiteral("Help"), [shown] { shown = true; })
                       .accessibilityIdentifier("help")
                       .popover(shown.binding(), [] { return Text("Browse as usual.").accessibilityIdentifier("help-text"); }),
                   Spacer()})
        .frame(300, 300);
  }
};

// A refresh that takes a second on the UI clock, and fails when told to.
QCoro::Task<> slowReload(platform::CancellationToken token, int *runs, bool fail) {
  // Counted before the first suspension. A QCoro task starts running when it is called, so the
  // test sees the new count right after the key press, without advancing the clock.
  ++*runs;
  // The token goes on to the sleep, so that a cancelled refresh need not wait out its second.
  co_await ui::sleepFor(1.0, token);
  // An exception thrown here is kept in the task and reaches whoever awaits it. The spinner must
  // go away on that path too.
  if (fail) throw std::runtime_error("offline");
}

View inbox() {
  // Rows are stacked without spacing and named by number, so the top of message-1 is the top of
  // the list: 0 at rest, and lower while the spinner has its place above.
  Views rows;
  for (int i = 1; i <= 8; ++i) {
    rows.push_back(Text(QStringLiteral("Message %1").arg(i)).padding(10).frameMaxWidth(infinity, Alignment::leading()).accessibilityIdentifier(QStringLiteral("message-%1").arg(i)));
  }
  return ScrollView(VStack(HorizontalAlignment::leading(), 0.0, rows)).background(Color::white());
}

// A coroutine refresh: its spinner tops the list until it ends, also when it
// fails, and asking again meanwhile starts nothing.
TEST(Refreshable, SpinnerTopsTheListWhileAnAsynchronousRefreshRuns) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the refresh fails" : "the refresh finishes");
    const FixedClock clock;  // the spinner turns with the clock
    int runs = 0;
    // The view passes the cancellation token as the first argument and the two values given here
    // after it.
    ui::testing::Harness h(inbox().refreshable(&slowReload, &runs, fail), {240, 200});
    const auto first = [&] { return h.find("message-1").frame().top(); };
    const auto refreshing = [&] { return h.findLabel(QStringLiteral("Refreshing")).exists(); };
    EXPECT_FALSE(refreshing());
    EXPECT_EQ(first(), 0);
    h.key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"));
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(refreshing()) << h.dump().toStdString();
    // The list moves down by exactly the indicator's band, so the spinner pushes the first message
    // down and does not cover it.
    EXPECT_EQ(first(), detail::kRefreshIndicatorBand);
    // The picture is compared in one of the two runs, since a failing refresh looks the same until
    // it ends.
    if (!fail) EXPECT_TRUE(matchesReference(h, "refresh-spinner"));
    h.key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"));
    // Half of the refresh's second has passed, so the repeated shortcut met one that was still
    // running: the count stays at 1.
    h.advance(0.5);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(refreshing());
    // Together with the 0.5 above this makes 1.1 seconds, just past the sleep of 1.0.
    h.advance(0.6);  // the refresh ends, the list slides back up
    EXPECT_FALSE(refreshing());
    h.advance(0.3);
    EXPECT_EQ(first(), 0);
    // Once a refresh has ended, by finishing or by failing, a new one can start. This one is still
    // waiting when the turn ends, and its counter outlives the harness because it was declared
    // earlier.
    h.key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"));
    EXPECT_EQ(runs, 2);
  }
}

TEST(Popover, OpensNextToItsViewAndClosesOutsideOrWithEscape) {
  ui::testing::Harness h(HelpScreen{}, {300, 300});
  EXPECT_FALSE(h.find("help-text").exists());
  // Both ways of closing run on the same harness, so the second turn also shows that the popover
  // can open again after it was closed.
  for (const char *how : {"outside", "escape"}) {
    SCOPED_TRACE(how);
    h.tap(h.find("help"));
    auto text = h.find("help-text");
    ASSERT_TRUE(text.exists());
    EXPECT_GT(text.frame().top(), h.find("help").frame().bottom());
    // A point near the lower right corner, clear of both the button at the top and the popover
    // beneath it.
    if (std::string(how) == "outside") h.tap(QPointF(290, 290));
    else h.key(Qt::Key_Escape);
    h.advance(0.5);
    EXPECT_FALSE(h.find("help-text").exists());
  }
}

TEST(Menu, InAToolbarOpensAndRunsItsItems) {
  QStringList log;
  ui::testing::Harness h(NavigationStack(Text("Page").navigationTitle(QStringLiteral("Notes")).toolbar(
                             {ToolbarItem{ToolbarPlacement::primaryAction,
                                          Menu(QStringLiteral("More"), {Button(QStringLiteral("Archive"), [&] { log << "archive"; }),
                                                                        Divider(),
                                                                        Button(QStringLiteral("Delete"), [&] { log << "delete"; }, ButtonRole::destructive)})}})),
                         {400, 300});
  // The menu sits in the navigation bar, outside the page's own content, and must still open its
  // panel over the page.
  auto more = h.findText(QStringLiteral("More"));
  ASSERT_TRUE(more.exists()) << h.dump().toStdString();
  EXPECT_FALSE(h.findText(QStringLiteral("Archive")).exists());
  h.tap(more);
  ASSERT_TRUE(h.findText(QStringLiteral("Delete")).exists());
  EXPECT_GT(h.findText(QStringLiteral("Delete")).frame().top(), more.frame().bottom());
  h.tap(h.findText(QStringLiteral("Delete")));
  h.advance(0.5);
  // Comparing the whole list shows that Delete ran once and that Archive did not run.
  EXPECT_EQ(log, QStringList{"delete"});
  EXPECT_FALSE(h.findText(QStringLiteral("Archive")).exists());
}

TEST(ControlSize, EveryControlFollowsItFromMiniToLarge) {
  bool on = true;
  double level = 0.4;
  int choice = 1;
  QString words = QStringLiteral("Text");
  Date when = at(2026, 1, 2, 3, 4);
  // The bindings read and write plain locals by reference. The factories below hold these bindings
  // by reference too, so all of them must stay in scope until the loops are done.
  const Binding<bool> onB([&] { return on; }, [&](bool v) { on = v; });
  const Binding<double> levelB([&] { return level; }, [&](double v) { level = v; });
  const Binding<int> choiceB([&] { return choice; }, [&](int v) { choice = v; });
  const Binding<QString> wordsB([&] { return words; }, [&](const QString &v) { words = v; });
  const Binding<Date> whenB([&] { return when; }, [&](Date v) { when = v; });
  // Factories and not finished views, so each size gets a control built afresh.
  const std::vector<std::pair<const char *, std::function<View()>>> controls = {
      {"bordered button", [] { return View(Button(QStringLiteral("Save"), [] {})); }},
      {"prominent button", [] { return Button(QStringLiteral("Save"), [] {}).buttonStyle(BorderedProminentButtonStyle()); }},
      {"checkbox", [&] { return View(Toggle(QStringLiteral("Wi-Fi"), onB)); }},
      {"switch", [&] { return Toggle(QStringLiteral("Wi-Fi"), onB).toggleStyle(SwitchToggleStyle()); }},
      {"slider", [&] { return View(Slider(levelB, 0, 1)); }},
      {"stepper", [&] { return View(Stepper(QStringLiteral("Count"), levelB, 0, 5, 1)); }},
      {"segmented picker",
       [&] { return Picker<int>(QStringLiteral("Size"), choiceB, {Text("S").tag(0), Text("M").tag(1)}).pickerStyle(PickerStyle::segmented); }},
      {"radio picker",
       [&] { return Picker<int>(QStringLiteral("Size"), choiceB, {Text("S").tag(0), Text("M").tag(1)}).pickerStyle(PickerStyle::radioGroup); }},
      {"menu picker", [&] { return View(Picker<int>(QStringLiteral("Size"), choiceB, {Text("S").tag(0), Text("M").tag(1)})); }},
      {"menu", [] { return View(Menu(QStringLiteral("More"), {Button(QStringLiteral("A"), [] {})})); }},
      {"text field", [&] { return View(TextField(QStringLiteral("Name"), wordsB)); }},
      {"progress bar", [] { return ProgressView(0.5).frame(100, std::nullopt); }},
      {"progress ring", [] { return ProgressView(0.5).progressViewStyle(ProgressViewStyle::circular); }},
      {"spinner", [] { return View(ProgressView()); }},
      {"gauge", [] { return Gauge(3, 0, 10, Text("Load")).frame(120, std::nullopt); }},
      {"ring gauge", [] { return Gauge(3, 0, 10, Text("Load")).gaugeStyle(GaugeStyle::accessoryCircularCapacity); }},
      {"date field", [&] { return View(DatePicker(QStringLiteral("When"), whenB)); }},
      {"calendar", [&] { return DatePicker(QStringLiteral("When"), whenB).datePickerStyle(DatePickerStyle::graphical); }},
  };
  for (const auto &[name, make] : controls) {
    SCOPED_TRACE(name);
    double last = 0;
    // The order matters: each height is compared with the one before, so the sizes must go from
    // smallest to largest.
    for (ControlSize size : {ControlSize::mini, ControlSize::small, ControlSize::regular, ControlSize::large}) {
      // fixedSize lets the control keep its own height. Without it a control that fills the space
      // offered could measure 500 points at any size.
      ui::testing::Harness h(make().controlSize(size).fixedSize().accessibilityIdentifier("control"), {500, 500});
      const double height = h.find("control").frame().height();
      // More than half a point is asked for, so a rounding difference does not pass for growth. As
      // last starts at 0, the mini control is also checked to have a height at all.
      EXPECT_GT(height, last + 0.5) << "size " << int(size) << "\n" << h.dump().toStdString();
      last = height;
    }
  }
}

struct FocusScreen : Component<FocusScreen> {
  View body(Context &ctx) const {
    // Both date pickers are bound to this one day, the first in its compact form and the second as
    // an open calendar.
    auto day = ctx.state(at(2026, 3, 4, 5, 6));
    auto query = ctx.state(QString());
    return VStack(HorizontalAlignment::leading(), 8.0,
                  {DisclosureGroup(QStringLiteral("Details"), {Text("Inside")}),
                   TabView({Text("One"), Text("Two")}).frame(200, 60),
                   DatePicker(QStringLiteral("Due"), day.binding()),
                   DatePicker(QStringLiteral("Day"), day.binding(), DatePickerComponents::date())
                       .datePickerStyle(DatePickerStyle::graphical),
                   Gauge(1, 0, 2, Text("Load"))})
        .searchable(query.binding(), QStringLiteral("Search"));
  }
};

TEST(KitFocus, TabReachesEachNewControlOnceAndSpaceUsesIt) {
  ui::testing::Harness h(FocusScreen{}, {400, 700});
  // The calendar and the pager are one stop each: their days and dots lie inside them.
  EXPECT_EQ(vantry_testing::tabCycle(h), (QStringList{"Search", "Details", "Pages", "Date", "Hour", "Minute", "Calendar"}));
  // The cycle has come round to Search again, so one more Tab lands on Details. The calls below
  // count on where this one leaves the focus.
  EXPECT_EQ(vantry_testing::tabThrough(h, 1), QStringList{"Details"});
  h.key(Qt::Key_Space);
  h.advance(0.3);
  EXPECT_TRUE(h.findText(QStringLiteral("Inside")).exists());
  // The graphical calendar has its month buttons; the popover brings a second calendar.
  auto calendars = [&] {
    // Counts calendars by their Next Month buttons, of which each has one.
    return h.findAll([](const ui::testing::Element &e) { return e.label() == QStringLiteral("Next Month"); }).size();
  };
  EXPECT_EQ(calendars(), 1u);
  // Two stops on from Details. The group is open by now, but its text takes no focus and adds no
  // stop.
  EXPECT_EQ(vantry_testing::tabThrough(h, 2), (QStringList{"Pages", "Date"}));
  // Space on the compact date opens its popover, as a tap would, and the second calendar appears
  // next to the one already on the page.
  h.key(Qt::Key_Space);
  h.advance(0.3);
  EXPECT_EQ(calendars(), 2u);
  h.key(Qt::Key_Escape);
  h.advance(0.3);
  EXPECT_EQ(calendars(), 1u);
}

}  // namespace
