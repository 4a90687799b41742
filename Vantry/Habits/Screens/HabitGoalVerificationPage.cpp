/*
 * Puts together the page of one habit: its goal, the day's progress, the ways to verify it and its
 * recordings. The body takes a copy of the habit, builds the content for a day from it and, for
 * the owner, lays those days out in a pager; read-only and supplement pages show a single day.
 * Edits do not write to that copy. They look the habit up again when they are committed and go
 * through the controller, whose change then rebuilds the page. Sheets and pushed pages are opened
 * by flags that the page keeps as state.
 */
#include "HabitGoalVerificationPage.h"

#include "GoalPickerSheet.h"
#include "Habits/HabitAmounts.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/Screens/EditDelay/HabitEditDelayUI.h"
#include "HabitGoalReadouts.h"
#include "Habits/HabitKinds.h"
#include "Habits/HabitPendingEditRules.h"
#include "HabitRecordingsCard.h"
#include "VerificationMethodCards.h"

#include "Account/AuthManager.h"
#include "Backend/BackendRefusals.h"
#include "Health/Screens/DietLogPage.h"
#include "Health/DietLogStore.h"
#include "Health/Screens/HabitIntradayChartCard.h"
#include "Health/Screens/HabitLocationPresence.h"
#include "Health/Screens/HabitPlacesView.h"
#include "Habits/MotionAccessGate.h"
#include "Health/Screens/ProteinLogPage.h"
#include "Health/SleepGoalPageHelpers.h"
#include "Health/Screens/SupplementChecklistView.h"
#include "Health/Screens/SupplementPickerPage.h"
#include "Kit/ColorHex.h"
#include "Kit/VTDayPager.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pedometer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Label.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace vantry {
namespace goal_page_detail {

const ui::Color &pageInk() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}
const ui::Color &pageSurface() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}


// The page's state handles in one bundle, so a closure can capture them all by value and still
// write to the page's state. The body fills it by position, so the order of these fields and of
// the ctx.state calls there must match.
struct PageState {
  ui::State<bool> showLocationPicker, showProteinLog, showDietLog, showSupplementPicker;
  ui::State<std::optional<GoalPickerSession>> goalPicker;
  ui::State<bool> editingGoalText;
  ui::State<QString> goalText;
  ui::State<bool> goalTextFocused;
  ui::State<std::optional<platform::Date>> shownDay;
};

// Looks for a completion whose key equals the habit's id, a bar and the day's key. The id is in
// lower case without braces to match completionKey. A habit without an id is never done.
bool isDayDone(const UserHabit &habit, platform::Date day) {
  if (!habit.id) return false;
  const QString key = habit.id->toString(QUuid::WithoutBraces).toLower() + u'|' + dayKeyString(day);
  for (const HabitCompletionDay &d : HabitCompletionHistory::shared().days.get())
    if (d.completionKey() == key) return true;
  return false;
}

// The habit and the token are taken by value because the coroutine goes on after its caller has
// returned; a reference could dangle after the first wait. The body starts it as a task keyed to
// the habit's id.
QCoro::Task<> refreshSteps(platform::CancellationToken token, UserHabit habit, bool isReadOnly) {
  if (isReadOnly || !habit.usesVerificationType(VerificationType::stepCount)) co_return;
  HabitController &controller = HabitController::shared();
  // These two calls run once per start; only the recent steps are asked for again in the loop.
  controller.refreshStepHabits();
  controller.queryTodayPedometerSteps(habit);
  // The first query goes out at once. The token is tested again after each wait, so a cancel
  // during the sleep ends the loop without one more query.
  while (!token.isCancelled()) {
    controller.queryRecentStepsForPage(habit);
    co_await ui::sleepFor(10, token);
  }
}

}  // namespace goal_page_detail

namespace d = goal_page_detail;

// A habit handed in wins over the id. The edit callbacks call this again to get the habit as it
// stands at that moment.
std::optional<UserHabit> HabitGoalVerificationPage::resolvedHabit(const HabitController &controller) const {
  if (providedHabit) return providedHabit;
  for (const UserHabit &h : controller.habits.get())
    if (h.id == habitId) return h;
  return std::nullopt;
}

// Gives 31 days, oldest first, with today as the last entry. The start of day is taken again after
// each shift, so the entries stay true day starts even where a clock change makes a day longer or
// shorter.
std::vector<platform::Date> HabitGoalVerificationPage::pagerDays(platform::Date now) {
  const platform::Date today = platform::Calendar::startOfDay(now);
  std::vector<platform::Date> days;
  for (int back = 30; back >= 0; --back)
    days.push_back(platform::Calendar::startOfDay(platform::Calendar::addingDays(today, -back)));
  return days;
}

// Two or more methods share one general sentence. A single method gets its own, if it has one; no
// methods, or a type without a sentence, falls through to the last line.
QString HabitGoalVerificationPage::verificationExplanation(const std::vector<VerificationMethod> &visible,
                                                           const QString &templateName) {
  // Linux has no health store, assistant or phone step counter: the sentences name what stands in.
  if (visible.size() >= 2) return QStringLiteral("Turn on every method you want. Completing any one counts for the day.");
  if (visible.size() == 1) {
    switch (visible.front().type) {
      case VerificationType::water:
        return QStringLiteral(
            "Today's total is the water your other devices report to your account. The day completes itself when "
            "you reach the goal.");
      case VerificationType::protein:
        return QStringLiteral(
            "Today's total is read from your protein log \u2014 log what you eat here. The day completes itself when "
            "you reach the goal.");
      case VerificationType::manual:
        if (templateName.toLower().contains(QStringLiteral("diet")))
          return QStringLiteral(
              "Log what you ate \u2014 describe the meal and we'll estimate, or enter exact values. The day completes "
              "itself when you log a meal.");
        // A manual habit that is not about diet leaves the switch here and gets the general
        // sentence at the end.
        break;
      case VerificationType::stepCount:
        return QStringLiteral(
            "A step counter counts the steps. The day completes itself the moment you hit the goal inside one "
            "30-minute stretch.");
      default: break;
    }
  }
  return QStringLiteral("We'll check in daily to confirm your progress");
}

// Saves a typed goal unless it is blank, too long or the same as the one already requested. The
// comparison uses requestedGoal because that is the text the field started from, so leaving the
// field untouched sends nothing.
void HabitGoalVerificationPage::commitGoalText(HabitController &controller, const UserHabit &habit,
                                               const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > kBackendTextLimit || trimmed == requestedGoal(habit).configValue) return;
  // The request is recorded on a copy, and the controller then receives the whole habit.
  UserHabit copy = habit;
  requestGoalChange(copy, HabitGoal{trimmed, std::nullopt, std::nullopt}, platform::Clock::now());
  controller.updateHabit(copy);
}

std::optional<QString> HabitGoalVerificationPage::goalLengthLine(const QString &text) {
  // Measures the trimmed text, as commitGoalText does, so spaces at the ends do not count toward
  // the limit in one place and not in the other.
  return boundLengthLine(text.trimmed().size(), kBackendTextLimit, 500, QStringLiteral("A goal"),
                         QStringLiteral(", so it is not saved."));
}

// Gives the goal for the recorded minutes readout, or nothing when that readout does not apply: no
// video method, a fixed daily length, or no positive goal.
std::optional<qint64> HabitGoalVerificationPage::minutesReadoutGoal(const UserHabit &habit,
                                                                    const HabitController &controller) {
  if (!habit.usesVerificationType(VerificationType::video)) return std::nullopt;
  if (controller.fixedDailyMinutes(habit)) return std::nullopt;
  // A stored number of minutes is preferred whenever it is present, even if it is 0; the next test
  // then yields no goal. The goal text is parsed only when no number is stored.
  const std::optional<qint64> goal = habit.meditationMinutes ? habit.meditationMinutes : parseMinutesText(habit.configValue);
  if (!goal || *goal <= 0) return std::nullopt;
  return goal;
}

ui::View HabitGoalVerificationPage::body(ui::Context &ctx) const {
  HabitController &controller = ctx.observe(HabitController::shared());
  // The result is not needed, but the observation is: isDayDone reads the shared history directly,
  // and this line makes the page rebuild when a completion is added.
  ctx.observe(HabitCompletionHistory::shared());
  // Members of a braced list are evaluated from left to right, so the state slots are asked for in
  // the same order on each build. The shown day starts as today, which equals the last of
  // pagerDays.
  const d::PageState s{ctx.state(false), ctx.state(false), ctx.state(false), ctx.state(false),
                       ctx.state(std::optional<GoalPickerSession>()), ctx.state(false), ctx.state(QString()),
                       ctx.state(false),
                       ctx.state(std::optional<platform::Date>(platform::Calendar::startOfDay(platform::Clock::now())))};
  // The presence card's watcher: the page places the card only while it has something to show.
  const auto presenceWatcher =
      ctx.stateObject<HabitLocationVisitWatcher>([] { return new HabitLocationVisitWatcher(); });
  const std::optional<UserHabit> found = resolvedHabit(controller);
  if (!found)
    return ui::ContentUnavailableView(QStringLiteral("Habit not found"), QStringLiteral("questionmark.circle"));
  // A copy, because the closures below are kept and run after the body has returned.
  const UserHabit habit = *found;
  const ui::Color accent = colorFromHex(habit.color);
  const std::optional<HabitGoalDial> dial = HabitGoalDial::forHabit(habit, controller);
  const std::vector<VerificationMethod> visible = controller.visibleVerificationMethods(habit);
  const std::set<VerificationType> types = verificationMethodTypes(habit);
  const bool readOnly = isReadOnly;
  // Read once, so the header, the readouts and the pager of one build agree on which day is today.
  const platform::Date now = platform::Clock::now();
  const std::optional<QUuid> id = habit.id;

  // Each opening gets a new id, so opening the picker again with the same dial and value still
  // makes a different session.
  auto openGoalPicker = [s](HabitGoalDial dial, qint64 value) {
    s.goalPicker = GoalPickerSession{QUuid::createUuid(), dial, value};
  };

  // Capturing the reference by value would copy the whole controller, so the closures hold a
  // pointer. The members are copied into locals for a similar reason: the closures then do not
  // depend on this page object.
  const HabitController *ctl = &controller;
  const std::optional<QUuid> pageHabitId = habitId;
  const std::optional<UserHabit> pageProvided = providedHabit;
  const std::optional<qint64> pageWater = publishedWaterMilliliters;
  const std::vector<DayRecording> pageRecordings = publishedRecordings;
  // Chooses between three forms of the goal: a dial's number, a text label, or the text field
  // while it is edited. The number and the label are buttons only when the goal can be changed
  // here.
  auto goalControl = [=](platform::Date day) -> ui::View {
    if (dial) {
      const qint64 value = dial->initialValue(habit);
      ui::View display = goal_page::goalNumeral(*dial, value, dial->valueText(value));
      // A dial with fixed minutes has nothing to pick, so it is shown as plain text to the owner
      // too.
      if (readOnly || dial->fixedMinutes)
        return display.accessibilityElement(ui::AccessibilityChildren::ignore).accessibilityLabel(dial->labelText(value));
      return ui::Button([openGoalPicker, dl = *dial, value] { openGoalPicker(dl, value); }, display)
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityLabel(dial->labelText(value))
          .accessibilityHint(QStringLiteral("Opens the goal picker"))
          .accessibilityIdentifier(QStringLiteral("habit-goal-dial"));
    }
    const QString text = requestedGoal(habit).configValue;
    if (readOnly)
      return goal_page::goalTextLabel(text).accessibilityElement(ui::AccessibilityChildren::ignore).accessibilityLabel(text);
    // The pager builds the neighbouring days too: only the day in view edits, so one field has the focus.
    const bool inView = !s.shownDay->has_value() || platform::Calendar::isSameDay(**s.shownDay, day);
    if (!*s.editingGoalText || !inView) {
      return ui::Button(
                 [s, text] {
                   // The text is loaded before the field is switched on, so the field does not
                   // appear with what was left from an earlier edit.
                   s.goalText = text;
                   s.editingGoalText = true;
                 },
                 goal_page::goalTextLabel(text))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityLabel(text)
          .accessibilityHint(QStringLiteral("Edits the goal"));
    }
    const ui::State<QString> goalText = s.goalText;
    const ui::State<bool> focused = s.goalTextFocused;
    // Saving has one path: losing the focus. Return, a line break and a click elsewhere all end
    // there, so the goal is not committed twice for one edit.
    return ui::TextField(QString(), goalText.binding(), ui::Axis::vertical, QStringLiteral("What counts as done?"))
        .lineLimit(1, 3)
        .font(goal_page::goalFont())
        .multilineTextAlignment(ui::TextAlignment::center)
        .foregroundColor(d::pageInk())
        .textFieldStyle(ui::TextFieldStyle::plain)
        .focused(focused.binding())
        .onSubmit([focused] { focused = false; })
        .padding(ui::EdgeInsets(10, 8, 10, 8))
        .frameMaxWidth()
        .onAppear([focused] { focused = true; })
        .onChange(*goalText,
                  [goalText, focused](const QString &, const QString &now) {
                    if (!now.contains(u'\n') && !now.contains(u'\r')) return;
                    QString flat = now;
                    // The pair is replaced before the single characters, so one line break becomes
                    // one space: "Run\r\n5 km" turns into "Run 5 km". In the other order it would
                    // get two.
                    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                    flat.replace(u'\n', u' ').replace(u'\r', u' ');
                    // The flattened text must be stored before the focus is dropped, since the
                    // commit reads goalText.
                    goalText = flat;
                    focused = false;
                  })
        .onChange(*focused,
                  [s, habitId = pageHabitId, provided = pageProvided](const bool &was, const bool &is) {
                    // Only the change from focused to not focused commits; gaining the focus does
                    // nothing.
                    if (!was || is) return;
                    s.editingGoalText = false;
                    HabitController &c = HabitController::shared();
                    // A temporary page that carries just the two fields resolvedHabit reads. It
                    // finds the current habit, so a change made while the field was open is not
                    // overwritten with the copy from when the page was built.
                    HabitGoalVerificationPage lookup;
                    lookup.habitId = habitId;
                    lookup.providedHabit = provided;
                    if (const std::optional<UserHabit> h = lookup.resolvedHabit(c)) commitGoalText(c, *h, *s.goalText);
                  })
        .accessibilityIdentifier(QStringLiteral("habit-goal-text-field"))
        .overlay(ui::when(goalLengthLine(*goalText).has_value(), [&] {
                   // Red begins exactly where commitGoalText starts to refuse the text. As an
                   // overlay, the line takes no room in the layout, so the goal does not move when
                   // it appears.
                   return ui::View(ui::Text(goalLengthLine(*goalText).value_or(QString()))
                                       .font(ui::Font::caption())
                                       .foregroundColor(goalText->trimmed().size() > kBackendTextLimit
                                                            ? ui::Color::red()
                                                            : d::pageInk().opacity(0.6))
                                       .multilineTextAlignment(ui::TextAlignment::center)
                                       .fixedSize(false, true))
                       .offset(0, 18)
                       .accessibilityIdentifier(QStringLiteral("habit-goal-length"));
                 }),
                 ui::Alignment::bottom());
  };

  // Builds the scrolling content of one day. Supplements get a checklist only; other habits get
  // the goal header, an optional step chart, the verification cards and the recordings. The chart
  // covers today and the six days before it, and a day seven back has none.
  auto dayContent = [=](platform::Date day, bool isToday) -> ui::View {
    ui::Views parts;
    // The presence card describes the present moment, so it is limited to today and to the owner.
    if (isToday && !readOnly && HabitLocationPresenceCard::presence(habit, *presenceWatcher))
      parts.push_back(HabitLocationPresenceCard{{}, habit.id, accent, colorFromHex(u"D6CFB8"), presenceWatcher});
    // The checklist receives the habit itself only when read-only; otherwise it gets just the id.
    // A read-only page also passes an empty callback, so the supplement picker is not opened from
    // there.
    if (isSupplementHabitName(habit.templateName)) {
      parts.push_back(ui::View(SupplementChecklistView{{},
                                                       id,
                                                       readOnly ? std::optional(habit) : std::nullopt,
                                                       readOnly,
                                                       accent,
                                                       nullptr,
                                                       readOnly ? std::function<void()>() : [s] { s.showSupplementPicker = true; }})
                          .padding(ui::Edge::top, 12));
    } else {
      // Asked for the day being built, not for today, so each page of the pager shows its own
      // "Done".
      const bool done = d::isDayDone(habit, day);
      ui::View dayHeader =
          ui::HStack(ui::VerticalAlignment::center(), 6.0,
                     {ui::Text(SleepGoalPageHelpers::dayTitle(day, now)),
                      ui::when(done, [] {
                        return ui::HStack(ui::VerticalAlignment::center(), 6.0,
                                          {ui::Text(QStringLiteral("\u00B7")),
                                           ui::Label(QStringLiteral("Done"), QStringLiteral("checkmark.circle.fill"))});
                      })})
              .font(ui::Font::subheadline())
              .fontWeight(ui::Font::Weight::semibold)
              .foregroundStyle(done ? ui::ShapeStyle(d::pageInk()) : ui::ShapeStyle::secondary())
              .frameMaxWidth()
              .accessibilityElement(ui::AccessibilityChildren::combine)
              .accessibilityIdentifier(QStringLiteral("habit-day-header"));
      ui::Views header{dayHeader,
                       ui::Text(ctl->configPrompt(habit))
                           .font(ui::Font::headline())
                           .foregroundColor(d::pageInk())
                           .multilineTextAlignment(ui::TextAlignment::center)
                           .frameMaxWidth()
                           .padding(ui::Edges::horizontal(), 8),
                       goalControl(day)};
      // These readouts hold today's amounts, which would be wrong under the heading of an earlier
      // day.
      if (isToday) {
        auto proteinLog = [s] { s.showProteinLog = true; };
        auto dietLog = [s] { s.showDietLog = true; };
        if (habit.usesVerificationType(VerificationType::water))
          header.push_back(ui::VStack(ui::HorizontalAlignment::center(), 14.0,
                                      {goal_page::waterTodayReadout(habit, readOnly, pageWater)}));
        if (habit.usesVerificationType(VerificationType::protein))
          header.push_back(goal_page::proteinTodayReadout(habit, readOnly, proteinLog));
        // Diet and steps are added without a test because their functions return an empty view
        // when they do not apply.
        header.push_back(goal_page::dietTodayReadout(habit, readOnly, dietLog));
        header.push_back(goal_page::stepsTodayReadout(habit, readOnly, now));
      }
      // This readout takes the day as an argument, so unlike those above it also works on earlier
      // days.
      if (!readOnly)
        if (const std::optional<qint64> goal = minutesReadoutGoal(habit, *ctl))
          header.push_back(HabitMinutesTodayReadout{{}, id, *goal, day});
      parts.push_back(ui::VStack(ui::HorizontalAlignment::center(), 20.0, std::move(header))
                          .frameMaxWidth()
                          .padding(ui::Edge::top, 28)
                          .padding(ui::Edge::bottom, 32));
      // The step chart needs a step counter and motion access.
      if (!readOnly && habit.usesVerificationType(VerificationType::stepCount) &&
          platform::Pedometer::isStepCountingAvailable() &&
          platform::UserDefaults::standard().boolValue(QString::fromLatin1(kMotionAccessAllowedKey)) &&
          platform::Calendar::daysBetween(day, now) < 7)
        parts.push_back(HabitIntradayChartCard{{}, HabitIntradayChartCard::Kind::steps(), accent, day});

      ui::Views cards;
      for (const VerificationMethod &m : visible) {
        // The method's type is the card's identity, which keeps a card the same view when others
        // are added or removed around it. Two methods of one type would clash here.
        cards.push_back(VerificationMethodCard{{}, habit, m, types, accent, readOnly, [s] { s.showLocationPicker = true; },
                                               openGoalPicker}
                            .id(ui::AnyHashable(toText(m.type))));
      }
      parts.push_back(ui::VStack(ui::HorizontalAlignment::leading(), 12.0,
                                 {ui::Text(QStringLiteral("Verification")).font(ui::Font::headline()).foregroundColor(d::pageInk()),
                                  ui::Text(verificationExplanation(visible, habit.templateName))
                                      .font(ui::Font::subheadline())
                                      .foregroundStyle(ui::ShapeStyle::secondary()),
                                  ui::VStack(ui::HorizontalAlignment::center(), 12.0, std::move(cards))}));
      // The read-only page passes the published recordings and no day; the owner's page passes the
      // day and no recordings. The card is thus given one source or the other, not both.
      parts.push_back(HabitRecordingsCard{{},
                                          id,
                                          accent,
                                          d::pageSurface(),
                                          readOnly ? std::optional(pageRecordings) : std::nullopt,
                                          readOnly ? std::nullopt : std::optional(day)});
    }
    return ui::ScrollView(ui::verticalAxis, true,
                          ui::VStack(ui::HorizontalAlignment::leading(), 24.0, std::move(parts)).padding(20));
  };

  ui::View content = ui::EmptyView();
  // Without a pager the single page is built for now and treated as today, so a read-only page
  // shows today's readouts.
  if (isSupplementHabitName(habit.templateName) || readOnly) {
    content = dayContent(now, true);
  } else {
    // The pager may ask for a day later on, so whether it is today is worked out at each call and
    // not fixed with the page.
    std::function<ui::View(platform::Date)> page = [dayContent](platform::Date day) {
      return dayContent(day, platform::Calendar::isDateInToday(day));
    };
    // The binding shares the shown day with goalControl, which uses it to let only the day in view
    // be edited.
    content = VTDayPager(pagerDays(now), s.shownDay.binding(), [](platform::Date) {}, page);
  }

  ui::View page = content.frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
                      .background(colorFromHex(u"C9C6BC"))
                      .navigationTitle(habit.templateName);
  // Each call takes the page and returns it wrapped, so later ones enclose earlier ones. A
  // read-only page passes no id to the banner.
  page = habitEditDelayBar(std::move(page), id);
  page = habitPendingChangesBanner(std::move(page), readOnly ? std::nullopt : id);
  page = pushedPageDestination(std::move(page), s.showSupplementPicker.binding(),
                               [id, accent] { return ui::View(SupplementPickerPage{{}, id, accent, nullptr}); });
  page = pushedPageDestination(std::move(page), s.showLocationPicker.binding(),
                               [placesOf = habit.id] { return ui::View(HabitPlacesView{{}, placesOf}); });
  page = pushedPageDestination(std::move(page), s.showProteinLog.binding(), [] { return ui::View(ProteinLogPage{}); });
  page = pushedPageDestination(std::move(page), s.showDietLog.binding(), [] { return ui::View(DietLogPage{}); });

  // Worked out here so the handlers below capture plain flags and not the whole habit.
  const bool water = habit.usesVerificationType(VerificationType::water);
  const bool protein = habit.usesVerificationType(VerificationType::protein);
  const bool diet = habit.templateName.toLower().contains(QStringLiteral("diet"));
  const ui::ScenePhase phase = ctx.environment<ui::ScenePhaseKey>();
  return page
      .sheet(s.goalPicker.binding(),
             [habitId = habitId, provided = providedHabit](const GoalPickerSession &session) {
               // The picker commits each value it passes, so this can run several times in one
               // session. The habit is looked up on each run, so a later value builds on the
               // result of the earlier one.
               return ui::View(GoalPickerSheet{{}, session.dial, session.value, [habitId, provided, session](qint64 v) {
                 HabitController &c = HabitController::shared();
                 HabitGoalVerificationPage lookup;
                 lookup.habitId = habitId;
                 lookup.providedHabit = provided;
                 if (const std::optional<UserHabit> h = lookup.resolvedHabit(c)) commitDialValue(c, *h, session.dial, v);
               }});
             })
      .onAppear([readOnly, water, protein, diet] {
        // A read-only page starts no loading or watching, since its amounts come from what was
        // handed in.
        if (readOnly) return;
        if (diet) {
          DietLogStore &store = DietLogStore::shared();
          // The user is set before the load, which takes the id from the store.
          store.currentUserId = AuthManager::shared().currentUserId.get().value_or(QString());
          store.loadForUser(store.currentUserId);
        }
        if (water) HabitController::shared().updateWaterWatching();
        if (protein) HabitController::shared().updateProteinWatching();
      })
      .onChange(phase,
                [readOnly, water](const ui::ScenePhase &, const ui::ScenePhase &now) {
                  // Water is refreshed each time the window becomes active again, because its
                  // total comes from other devices and may have changed in the meantime.
                  if (now == ui::ScenePhase::active && !readOnly && water) HabitController::shared().updateWaterWatching();
                })
      .task(ui::AnyHashable(id ? id->toString() : QString()), &d::refreshSteps, habit, readOnly);
}

}  // namespace vantry
