/*
 * Turns a habit's goal and its progress into small views and the sentences that describe them.
 * Most readouts follow one pattern: pick the amount, fall back to a placeholder when there is
 * none, then show it with a muted or an inked style. Where a view hides its children from
 * accessibility, a text function supplies the whole sentence in their place. The camera minutes
 * differ from the rest in that they are summed from the verification queue's jobs, which the view
 * observes.
 */
#include "HabitGoalReadouts.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitCompletionDay.h"

#include "Art/WaterRollingText.h"

#include "Health/DietLogStore.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Verification/DayRecordings.h"
#include "Verification/VerificationJobQueue.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"

#include <algorithm>
#include <cmath>

namespace vantry {
namespace goal_page {
namespace {

// The color is parsed once, on first use, and shared from then on. The gradients and the font
// below are kept the same way.
const ui::Color &blackInk() {
  static const ui::Color c = colorFromHex(u"000000");
  return c;
}

ui::View secondaryLine(const QString &text) {
  return ui::Text(text)
      .font(ui::Font::subheadline())
      .foregroundStyle(ui::ShapeStyle::secondary())
      .multilineTextAlignment(ui::TextAlignment::center)
      .frameMaxWidth();
}

// A large figure with its unit, rolling when the figure changes.
ui::View rollingFigure(const QString &figure, double key, const QString &unit, bool reached) {
  // The key, not the text, drives both the digit transition and the spring. Callers must pass a
  // number that changes exactly when the visible figure does; otherwise the figure jumps, or
  // animates with nothing to show.
  const ui::ShapeStyle fill = reached ? goalInkGradient() : goalMutedGradient();
  return ui::HStack(ui::VerticalAlignment::lastTextBaseline(), 8.0,
                    {ui::numericContentTransition(ui::Text(figure)
                                                      .font(ui::Font::system(52, ui::Font::Weight::bold,
                                                                             ui::Font::Design::rounded))
                                                      .monospacedDigit()
                                                      .foregroundStyle(fill),
                                                  key),
                     ui::Text(unit)
                         .font(ui::Font::system(22, ui::Font::Weight::semibold, ui::Font::Design::rounded))
                         .foregroundStyle(fill)})
      .animation(ui::Animation::spring(0.35, 0.85), key);
}

ui::View reachedLabel(const QString &title, bool reached) {
  // Both arms are wrapped in ui::View because the conditional needs one common type.
  ui::View label = reached ? ui::View(ui::Label(title, QStringLiteral("checkmark.circle.fill"))) : ui::View(ui::Text(title));
  return label.font(ui::Font::subheadline())
      .foregroundStyle(reached ? ui::ShapeStyle(blackInk()) : ui::ShapeStyle::secondary());
}

}  // namespace

ui::ShapeStyle goalInkGradient() {
  static const ui::ShapeStyle s = ui::ShapeStyle::linear(
      ui::Gradient{colorFromHex(u"6B6252"), colorFromHex(u"2E2A24")}, ui::UnitPoint::topLeading(),
      ui::UnitPoint::bottomTrailing());
  return s;
}

ui::ShapeStyle goalMutedGradient() {
  static const ui::ShapeStyle s = ui::ShapeStyle::linear(
      ui::Gradient{colorFromHex(u"6B6252").opacity(0.75), colorFromHex(u"4A4339").opacity(0.9)},
      ui::UnitPoint::topLeading(), ui::UnitPoint::bottomTrailing());
  return s;
}

ui::Font goalFont() {
  static const ui::Font f = ui::Font::system(40, ui::Font::Weight::bold, ui::Font::Design::rounded);
  return f;
}

// The value matters only for days per week, where 1 gives "day a week" and other values give "days
// a week".
QString goalUnitText(const HabitGoalDial &dial, qint64 value) {
  switch (dial.kind) {
    case HabitGoalDial::Kind::minutes: return QStringLiteral("min");
    case HabitGoalDial::Kind::daysPerWeek: return value == 1 ? QStringLiteral("day a week") : QStringLiteral("days a week");
    case HabitGoalDial::Kind::water: return QStringLiteral("L");
    case HabitGoalDial::Kind::steps: return QStringLiteral("steps");
    case HabitGoalDial::Kind::protein: return QStringLiteral("g");
  }
  // Reached only if kind holds a value outside the enum. The switch has no default, so a compiler
  // that checks for it can point out a kind added later.
  return {};
}

// The figure's size depends on the kind, not on the length of the text. Only the unit may shrink,
// from 30 points down to 18, to stay on its single line.
ui::View goalNumeral(const HabitGoalDial &dial, qint64 value, const QString &numberText) {
  double size = 88;
  switch (dial.kind) {
    case HabitGoalDial::Kind::minutes:
    case HabitGoalDial::Kind::daysPerWeek: size = 116; break;
    case HabitGoalDial::Kind::steps: size = 76; break;
    case HabitGoalDial::Kind::water:
    case HabitGoalDial::Kind::protein: size = 88; break;
  }
  return ui::HStack(ui::VerticalAlignment::lastTextBaseline(), 10.0,
                    {ui::Text(numberText)
                         .font(ui::Font::system(size, ui::Font::Weight::bold, ui::Font::Design::rounded))
                         .monospacedDigit()
                         .foregroundStyle(goalInkGradient()),
                     ui::Text(goalUnitText(dial, value))
                         .font(ui::Font::system(30, ui::Font::Weight::semibold, ui::Font::Design::rounded))
                         .foregroundStyle(goalMutedGradient())
                         .lineLimit(1)
                         .minimumScaleFactor(0.6)})
      .padding(ui::Edges::vertical(), 10)
      .frameMaxWidth()
      .contentShape(ui::Rectangle());
}

// With no text the label shows the prompt in the muted style, so it does not read as a goal
// already set. Long goals wrap to three lines and may shrink from 40 to 20 points.
ui::View goalTextLabel(const QString &text) {
  const bool empty = text.isEmpty();
  return ui::Text(empty ? QStringLiteral("Set your goal") : text)
      .font(goalFont())
      .foregroundStyle(empty ? goalMutedGradient() : goalInkGradient())
      .multilineTextAlignment(ui::TextAlignment::center)
      .lineLimit(3)
      .minimumScaleFactor(0.5)
      .padding(ui::EdgeInsets(10, 8, 10, 8))
      .frameMaxWidth()
      .contentShape(ui::Rectangle());
}

namespace {

// A read-only page uses the published amount and nothing else. When that is missing, the habit's
// own reading does not stand in for it.
std::optional<qint64> waterAmount(const UserHabit &habit, bool isReadOnly, std::optional<qint64> published) {
  return isReadOnly ? published : habit.todayWaterMilliliters;
}

QString waterPlaceholder(bool isReadOnly) {
  return isReadOnly ? QStringLiteral("Nothing published yet") : QStringLiteral("Not read yet");
}

// A goal that cannot be parsed counts as 2000 ml. The visible readout and its label both ask here,
// so they cannot disagree.
qint64 waterGoal(const UserHabit &habit) { return parseWaterMilliliters(habit.configValue).value_or(2000); }

}  // namespace

// An amount of 0 is still a reading and gets the full sentence; the placeholder is for an absent
// amount.
QString waterTodayAccessibilityLabel(const UserHabit &habit, bool isReadOnly, std::optional<qint64> published) {
  const std::optional<qint64> amount = waterAmount(habit, isReadOnly, published);
  if (!amount) return waterPlaceholder(isReadOnly);
  return formatLitersOfGoal(*amount, waterGoal(habit), false) + QStringLiteral(" today");
}

ui::View waterTodayReadout(const UserHabit &habit, bool isReadOnly, std::optional<qint64> published) {
  // The rolling text is hidden from accessibility, and this finished sentence is read in its
  // place.
  const QString text = waterTodayAccessibilityLabel(habit, isReadOnly, published);
  return ui::View(WaterRollingText{{}, waterAmount(habit, isReadOnly, published), waterGoal(habit),
                                   QStringLiteral(" today"), waterPlaceholder(isReadOnly)})
      .font(ui::Font::subheadline())
      .foregroundStyle(ui::ShapeStyle::secondary())
      .multilineTextAlignment(ui::TextAlignment::center)
      .frameMaxWidth()
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(text)
      .accessibilityIdentifier(QStringLiteral("habit-water-today"));
}

// An absent reading and a reading of zero differ: no value gives "Not read yet", while 0 with an
// unparsable goal gives "0 of 150 g today".
QString proteinTodayText(const UserHabit &habit) {
  if (!habit.todayProteinGrams) return QStringLiteral("Not read yet");
  const qint64 goal = parseProteinGrams(habit.configValue).value_or(150);
  return QString::number(*habit.todayProteinGrams) + QStringLiteral(" of ") + QString::number(goal) +
         QStringLiteral(" g today");
}

ui::View logButtonLabel(const QString &title, const UserHabit &habit) {
  return ui::Label(title, QStringLiteral("plus.circle.fill"))
      .font(ui::Font::headline())
      .foregroundColor(ui::Color::white())
      .padding(ui::Edges::horizontal(), 22)
      .frame(std::nullopt, 46)
      .background(ui::Capsule().fill(colorFromHex(habit.color)));
}

namespace {

// The identifier is converted as Latin-1, so it should stay plain ASCII.
ui::View logButton(const QString &title, const UserHabit &habit, const char *identifier, std::function<void()> openLog) {
  return ui::Button(std::move(openLog), logButtonLabel(title, habit))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(QString::fromLatin1(identifier));
}

}  // namespace

// The amount is shown to everyone, but the log button is built only for the owner's page.
ui::View proteinTodayReadout(const UserHabit &habit, bool isReadOnly, std::function<void()> openLog) {
  return ui::VStack(ui::HorizontalAlignment::center(), 14.0,
                    {secondaryLine(proteinTodayText(habit)).accessibilityIdentifier(QStringLiteral("habit-protein-today")),
                     ui::when(!isReadOnly, [&] {
                       return logButton(QStringLiteral("Log protein"), habit, "habit-protein-log", openLog);
                     })});
}

QString dietTodayText() {
  const DietTotals today = DietLogStore::totalCalories(DietLogStore::shared().todayMeals());
  // Tests the number of meals, not the calories, so one logged meal of 0 kcal reads "1 meal, 0
  // kcal today".
  if (today.mealCount == 0) return QStringLiteral("Nothing logged yet");
  const QString meals = today.mealCount == 1 ? QStringLiteral("1 meal") : QStringLiteral("%1 meals").arg(today.mealCount);
  return meals + QStringLiteral(", %1 kcal today").arg(today.calories);
}

ui::View dietTodayReadout(const UserHabit &habit, bool isReadOnly, std::function<void()> openLog) {
  // The page calls this for each habit that is not a supplement, so this test is what keeps the
  // readout off the others. It matches "diet" anywhere in the template name, in any letter case.
  if (!habit.templateName.toLower().contains(QStringLiteral("diet"))) return ui::EmptyView();
  return ui::VStack(ui::HorizontalAlignment::center(), 14.0,
                    {secondaryLine(dietTodayText()).accessibilityIdentifier(QStringLiteral("habit-diet-today")),
                     ui::when(!isReadOnly, [&] {
                       return logButton(QStringLiteral("Log meal"), habit, "habit-diet-log", openLog);
                     })});
}

// The stored window is kept with its day, and both must be present. One from yesterday gives no
// value, so yesterday's count does not pass for today's progress after midnight.
std::optional<qint64> todayBestSteps(const UserHabit &habit, platform::Date now) {
  if (!habit.bestStepWindowSteps || !habit.bestStepWindowDay) return std::nullopt;
  if (!platform::Calendar::isSameDay(*habit.bestStepWindowDay, now)) return std::nullopt;
  return habit.bestStepWindowSteps;
}

namespace {

// A goal below 1 is never reached. Without that test a goal of 0 would be met by a best of 0.
// Equality is enough: 3000 steps meet a goal of 3000.
bool stepGoalReached(const UserHabit &habit, const std::optional<qint64> &best) {
  return habit.stepGoal && *habit.stepGoal >= 1 && best && *best >= *habit.stepGoal;
}

}  // namespace

// Speaks the full count, while the readout shows a compact one. The time range and "goal reached"
// are added only when they apply.
QString stepsTodayAccessibilityLabel(const UserHabit &habit, platform::Date now) {
  const std::optional<qint64> best = todayBestSteps(habit, now);
  if (!best) return QStringLiteral("Counting your steps");
  QString text = platform::Format::integer(*best) + QStringLiteral(" steps in your best 30 minutes today");
  if (const std::optional<QString> range = habit.bestStepWindowText()) text += QStringLiteral(", ") + *range;
  if (stepGoalReached(habit, best)) text += QStringLiteral(", goal reached");
  return text;
}

ui::View stepsTodayReadout(const UserHabit &habit, bool isReadOnly, platform::Date now) {
  if (isReadOnly || !habit.usesVerificationType(VerificationType::stepCount)) return ui::EmptyView();
  const std::optional<qint64> best = todayBestSteps(habit, now);
  ui::View content = ui::EmptyView();
  if (!best) {
    content = ui::Text(QStringLiteral("Counting your steps"))
                  .font(ui::Font::subheadline())
                  .foregroundStyle(ui::ShapeStyle::secondary());
  } else {
    const bool reached = stepGoalReached(habit, best);
    const std::optional<QString> range = habit.bestStepWindowText();
    // With a known time range, the range is the main line and a caption below explains it. Without
    // one, the main line carries the explanation itself, so the caption is dropped.
    content = ui::VStack(
        ui::HorizontalAlignment::center(), 8.0,
        {rollingFigure(formatCompactCount(*best), double(*best), QStringLiteral("steps"), reached),
         ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                    {reachedLabel(range.value_or(QStringLiteral("in your best 30 minutes today")), reached),
                     ui::when(range.has_value(), [] {
                       return ui::Text(QStringLiteral("your best 30 minutes today"))
                           .font(ui::Font::caption())
                           .foregroundStyle(ui::ShapeStyle::secondary());
                     })})});
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0, {content})
      .frameMaxWidth()
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(stepsTodayAccessibilityLabel(habit, now))
      .accessibilityIdentifier(QStringLiteral("habit-steps-now"));
}

}  // namespace goal_page

// Groups all jobs by day, takes the group for this day and adds up the entries of one habit.
// Recordings of 600 s and 154 s give 754; one that ends before it starts adds 0 and does not
// reduce the sum.
double recordedSecondsOnDay(const std::optional<QUuid> &habitId, const std::vector<VerificationJob> &jobs,
                            platform::Date day) {
  if (!habitId) return 0;
  // The recordings hold the habit's id as text, so the key must be written the same way: lower
  // case, without braces.
  const QString key = habitId->toString(QUuid::WithoutBraces).toLower();
  const auto byDay = recordingsByDay(jobs, {});
  const auto it = byDay.find(dayKeyString(day));
  if (it == byDay.end()) return 0;
  double seconds = 0;
  for (const DayRecording &r : it->second)
    if (r.habitId == key) seconds += std::max(0.0, r.endedAt.timeIntervalSince(r.startedAt));
  return seconds;
}

QString recordedMinutesText(double seconds) {
  // Six seconds make a tenth of a minute. Rounding down keeps the figure from running ahead of the
  // goal: 1799 s gives 299 tenths, or 29.9, and not 30.
  const double tenths = std::floor(std::max(seconds, 0.0) / 6.0);
  return platform::Format::number(tenths / 10.0, 1, 0);
}

QString recordedMinutesLabel(double seconds, qint64 goalMinutes, bool isToday) {
  QString text = recordedMinutesText(seconds) + QStringLiteral(" minutes recorded ") +
                 (isToday ? QStringLiteral("today") : QStringLiteral("that day"));
  // Compares the raw seconds, not the rounded figure, and uses the same test as the view, so the
  // spoken and the drawn state agree. A 30 minute goal is met at exactly 1800 s.
  if (double(goalMinutes) * 60.0 <= seconds) text += QStringLiteral(", goal reached");
  return text;
}

ui::View HabitMinutesTodayReadout::body(ui::Context &ctx) const {
  // Observing the queue is what makes the figure follow new jobs while the page is open.
  const auto &queue = ctx.observe(VerificationJobQueue::shared());
  const double seconds = recordedSecondsOnDay(habitId, queue.jobs.get(), day);
  const bool isToday = platform::Calendar::isDateInToday(day);
  const bool reached = double(goalMinutes) * 60.0 <= seconds;
  // The same rounding as in recordedMinutesText, used as the animation key. Going from 754 s to
  // 755 s leaves it at 125, so nothing rolls; 756 s makes it 126 and the figure moves to 12.6. A
  // change to one rounding needs the same change in the other.
  const double tenths = std::floor(std::max(seconds, 0.0) / 6.0);
  return ui::VStack(ui::HorizontalAlignment::center(), 8.0,
                    {goal_page::rollingFigure(recordedMinutesText(seconds), tenths, QStringLiteral("min"), reached),
                     goal_page::reachedLabel(QStringLiteral("recorded ") +
                                                 (isToday ? QStringLiteral("today") : QStringLiteral("that day")),
                                             reached)})
      .frameMaxWidth()
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityLabel(recordedMinutesLabel(seconds, goalMinutes, isToday))
      .accessibilityIdentifier(QStringLiteral("habit-minutes-today"));
}

}  // namespace vantry
