/*
 * Edits one habit's goal through a set of plain fields. When the sheet appears, loadGoal parses
 * the stored goal into the fields for the habit's kind; the controls change them through the view
 * state; Save turns them back into a goal with newGoal and hands it to the delay rule. loadGoal
 * and newConfigValue are two halves of one format, so a change to either must keep the other in
 * step. Numeric kinds share one stepper, whose limits are repeated in loadGoal's clamps.
 */
#include "EditGoalView.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Habits/Screens/EditDelay/HabitEditDelayUI.h"
#include "Habits/HabitPendingEditRules.h"
#include "Habits/HabitTemplateAnswers.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace vantry {
namespace edit_goal_detail {

// Describes a plus/minus editor as data, so one piece of view code serves all the numeric kinds.
struct Stepped {
  // A pointer to member, which lets that code read and write a different field for each kind.
  qint64 EditGoalFields::*field;
  qint64 lower, upper, step;
  const char *unit;  // none for the days stepper
};

// Kinds without a number give nullopt, and body then picks a text or time editor. The limits must
// match the clamps in loadGoal: with a wider clamp there, the sheet could open on a value outside
// the stepper's range.
std::optional<Stepped> stepperOf(ConfigType kind) {
  switch (kind) {
    case ConfigType::numberEntry: return Stepped{&EditGoalFields::weeklyDays, 1, 7, 1, nullptr};
    case ConfigType::dailyDuration: return Stepped{&EditGoalFields::durationMinutes, 5, 120, 5, "minutes"};
    case ConfigType::stepGoal: return Stepped{&EditGoalFields::dailySteps, 100, 10000, 100, "steps in 30 min"};
    case ConfigType::waterGoal: return Stepped{&EditGoalFields::dailyWaterMilliliters, 250, 8000, 250, "liters a day"};
    case ConfigType::proteinGoal: return Stepped{&EditGoalFields::dailyProteinGrams, 20, 400, 5, "grams a day"};
    default: return std::nullopt;
  }
}

// Millilitres as litres to two decimals, written with "%g": 2250 → "2.25".
QString litreText(qint64 ml) {
  // "%g" also drops trailing zeros, so 2000 gives "2" and 2500 gives "2.5".
  return QString::asprintf("%g", double(std::llround(double(ml) / 10.0)) / 100.0);
}

// Puts a time of day on the calendar day of `day`, to the minute. An invalid QTime, which is how
// Qt reports a failed parse, becomes nullopt, so callers can try one reading after another.
std::optional<platform::Date> atTimeOf(QTime t, platform::Date day) {
  if (!t.isValid()) return std::nullopt;
  const platform::DateComponents c = platform::Calendar::components(day);
  return platform::Calendar::date(c.year, c.month, c.day, t.hour(), t.minute());
}

const ui::Color &surface() {
  static const ui::Color c = colorFromHex(u"D6CFB8");
  return c;
}


ui::View roundButton(const char *symbol, std::function<void()> action, const char *identifier) {
  return ui::Button(std::move(action), ui::Image::system(QString::fromLatin1(symbol))
                                           .font(ui::Font::title3())
                                           .fontWeight(ui::Font::Weight::bold)
                                           .frame(44, 44)
                                           .background(ui::Circle().fill(surface())))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .accessibilityIdentifier(QString::fromLatin1(identifier));
}

// The picker's own title is empty because the label on the left names the row. Changes go through
// the binding straight into the view state.
ui::View timeRow(const QString &title, const char *symbol, ui::Binding<platform::Date> time) {
  return ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                    {ui::Label(title, QString::fromLatin1(symbol))
                         .font(ui::Font::headline())
                         .foregroundColor(colorFromHex(u"000000"))
                         .fixedSize(),
                     ui::Spacer(), ui::DatePicker(QString(), std::move(time), ui::DatePickerComponents::hourAndMinute())})
      .padding(16)
      .background(ui::RoundedRectangle(16).fill(surface()));
}

}  // namespace edit_goal_detail

namespace eg = edit_goal_detail;

// Tries the trimmed text as it stands, then with plain spaces, then with narrow no-break ones.
// Locale data differs on which space comes before AM or PM, so a "6:30 PM" saved with one must
// still be read when the current short format has the other. The first spelling that parses wins.
std::optional<platform::Date> parseShortTime(const QString &text, platform::Date day) {
  const QLocale locale;
  const QString trimmed = text.trimmed();
  QString plain = trimmed;
  plain.replace(QChar(0x202F), u' ');
  QString narrow = plain;
  narrow.replace(u' ', QChar(0x202F));
  for (const QString &candidate : {trimmed, plain, narrow})
    if (const auto d = eg::atTimeOf(locale.toTime(candidate, QLocale::ShortFormat), day)) return d;
  return std::nullopt;
}

// Doesn't consult the locale, so a stored window reads the same after the user changes region.
std::optional<platform::Date> parseClockTime(const QString &text, platform::Date day) {
  return eg::atTimeOf(QTime::fromString(text, QStringLiteral("HH:mm")), day);
}

// Zero-padded to the form parseClockTime reads: five past seven is "07:05".
QString formatClockTime(platform::Date date) {
  const platform::DateComponents c = platform::Calendar::components(date);
  return QString::asprintf("%02d:%02d", c.hour, c.minute);
}

// The dates get `now` so that the pickers have a value before loadGoal runs, and so that a time
// that fails to parse there still leaves one.
EditGoalFields EditGoalFields::initial(platform::Date now) {
  EditGoalFields f;
  f.selectedTime = f.bedtime = f.wakeTime = now;
  return f;
}

// Takes the fields by value and fills those of `kind`, leaving the rest as they came. Waiting
// edits are applied first, so a second edit builds on the one already waiting and not on the goal
// still in force.
EditGoalFields EditGoalView::loadGoal(EditGoalFields f, ConfigType kind, const UserHabit &current, platform::Date now) {
  const UserHabit source = applyingPendingEdits(current);
  const QString text = source.configValue;
  switch (kind) {
    case ConfigType::numberEntry:
      // "4 days/week" gives 4, text with no leading number gives 3, and a stored 9 comes out as 7.
      f.weeklyDays = std::clamp<qint64>(parseLeadingInteger(text).value_or(3), 1, 7);
      break;
    case ConfigType::textEntry: f.textInput = text; break;
    case ConfigType::dailyDuration: {
      // The stored number wins over the text; the text is then read as minutes, and last as a bare
      // leading number.
      const std::optional<qint64> m = source.meditationMinutes ? source.meditationMinutes
                                      : parseMinutesText(text) ? parseMinutesText(text)
                                                               : parseLeadingInteger(text);
      // Limited to the range but not rounded to the step: a stored 12 stays 12, and one tap on
      // plus makes it 17.
      f.durationMinutes = std::clamp<qint64>(m.value_or(10), 5, 120);
      break;
    }
    case ConfigType::stepGoal:
      // The stored number comes first, then the number leading the text, then 3000.
      f.dailySteps = std::clamp<qint64>(source.stepGoal ? *source.stepGoal : parseLeadingInteger(text).value_or(3000), 100, 10000);
      break;
    case ConfigType::waterGoal: {
      const std::optional<qint64> ml = parseWaterMilliliters(text);
      // Rounds to whole steps of 250: 2100 ml is 8.4 steps, so 8, so 2000. Unreadable text counts
      // as 8 steps, and 100 ml rounds to 0 steps, which the clamp lifts to 250.
      const qint64 n = ml ? std::llround(double(*ml) / 250.0) : 8;
      f.dailyWaterMilliliters = std::clamp<qint64>(n * 250, 250, 8000);
      break;
    }
    case ConfigType::proteinGoal: {
      const std::optional<qint64> g = parseProteinGrams(text);
      // The same in steps of 5: 152 g is 30.4 steps, so 150. Unreadable text gives 30 steps, also
      // 150.
      const qint64 n = g ? std::llround(double(*g) / 5.0) : 30;
      f.dailyProteinGrams = std::clamp<qint64>(n * 5, 20, 400);
      break;
    }
    case ConfigType::sleepSchedule:
      if (const auto window = source.bedWakeWindow()) {
        // The two ends are parsed apart, so one that fails keeps the value it came with while the
        // other still loads.
        if (const auto bed = parseClockTime(window->first, now)) f.bedtime = *bed;
        if (const auto wake = parseClockTime(window->second, now)) f.wakeTime = *wake;
      }
      break;
    case ConfigType::timePicker:
      // Unreadable text gives 06:00 on the day of `now`, and `now` itself if that time can't be
      // built.
      f.selectedTime = parseShortTime(text, now).value_or(eg::atTimeOf(QTime(6, 0), now).value_or(now));
      break;
  }
  return f;
}

// Writes the text form of the goal that loadGoal later takes apart: 2250 ml becomes "2.25 L", and
// a night from 23:00 to 07:00 becomes "23:00-07:00".
QString EditGoalView::newConfigValue(const EditGoalFields &f, ConfigType kind) {
  // There is no default label, so a compiler that checks enum switches can point here when a kind
  // is added.
  switch (kind) {
    case ConfigType::timePicker: return platform::Format::shortTime(f.selectedTime);
    case ConfigType::numberEntry:
      return f.weeklyDays == 1 ? QStringLiteral("1 day/week") : QString::number(f.weeklyDays) + QStringLiteral(" days/week");
    case ConfigType::textEntry: return f.textInput.trimmed();
    case ConfigType::dailyDuration: return QString::number(f.durationMinutes) + QStringLiteral(" min");
    case ConfigType::stepGoal: return QString::number(f.dailySteps) + QStringLiteral(" steps in 30 min");
    case ConfigType::waterGoal: return eg::litreText(f.dailyWaterMilliliters) + QStringLiteral(" L");
    case ConfigType::proteinGoal: return QString::number(f.dailyProteinGrams) + QStringLiteral(" g");
    case ConfigType::sleepSchedule: return formatClockTime(f.bedtime) + u'-' + formatClockTime(f.wakeTime);
  }
  return {};
}

// Minutes and steps travel as numbers beside the text, because loadGoal prefers those numbers when
// they are set. The other kinds leave both empty.
HabitGoal EditGoalView::newGoal(const EditGoalFields &f, ConfigType kind) {
  return HabitGoal{newConfigValue(f, kind),
                   kind == ConfigType::dailyDuration ? std::optional(f.durationMinutes) : std::nullopt,
                   kind == ConfigType::stepGoal ? std::optional(f.dailySteps) : std::nullopt};
}

// The other kinds start from a usable value, so blank text is the one case to stop. Trimming
// matches newConfigValue, which would turn a text of spaces into an empty goal.
bool EditGoalView::isSaveDisabled(const EditGoalFields &f, ConfigType kind) {
  return kind == ConfigType::textEntry && f.textInput.trimmed().isEmpty();
}

bool EditGoalView::save(HabitController &controller, const UserHabit &habit, const EditGoalFields &f, platform::Date now) {
  const ConfigType kind = controller.configType(habit);
  // Works on the controller's current copy and not on the habit the sheet was opened with, so an
  // old snapshot doesn't overwrite what was stored since.
  UserHabit stored = controller.currentHabit(habit);
  const bool waits = requestGoalChange(stored, newGoal(f, kind), now);
  // Stored whichever way the rule decided, before the sheet learns whether to close.
  controller.updateHabit(stored);
  return waits;
}

ui::View EditGoalView::body(ui::Context &ctx) const {
  HabitController &controller = HabitController::shared();
  // Starting values for the first pass; onAppear at the end of this method loads the real goal
  // over them.
  auto fields = ctx.state(EditGoalFields::initial(platform::Clock::now()));
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const ConfigType kind = controller.configType(habit);
  const ui::Color color = colorFromHex(habit.color);
  // A snapshot for drawing this pass. The handlers read `fields` again when they run.
  const EditGoalFields f = *fields;

  ui::View editor = ui::EmptyView();
  if (const std::optional<eg::Stepped> st = eg::stepperOf(kind)) {
    const qint64 value = f.*(st->field);
    // Copies the stepper data, because `st` ends with this branch while the buttons live on. The
    // addition happens inside mutate on the current value and is then clamped: 10000 steps plus
    // 100 stays 10000.
    auto move = [fields, st = *st](qint64 by) {
      fields.mutate([&](EditGoalFields &x) { x.*(st.field) = std::clamp(x.*(st.field) + by, st.lower, st.upper); });
    };
    // Water stays in millilitres and is converted just for display, which keeps the stepping in
    // whole numbers.
    const QString shown = kind == ConfigType::waterGoal ? eg::litreText(value) : QString::number(value);
    ui::View number = ui::Text(shown)
                          .font(ui::Font::system(54, ui::Font::Weight::bold, ui::Font::Design::rounded))
                          .monospacedDigit()
                          .fixedSize()
                          .accessibilityIdentifier(QStringLiteral("edit-goal-value"));
    if (st->unit)
      number = ui::VStack(ui::HorizontalAlignment::center(), 2.0,
                          {number, ui::Text(QString::fromLatin1(st->unit))
                                       .font(ui::Font::subheadline())
                                       .foregroundStyle(ui::ShapeStyle::secondary())});
    editor = ui::HStack(ui::VerticalAlignment::center(), 24.0,
                        {eg::roundButton("minus", [move, s = st->step] { move(-s); }, "edit-goal-minus"), number,
                         eg::roundButton("plus", [move, s = st->step] { move(s); }, "edit-goal-plus")})
                 .padding(ui::Edges::vertical(), 30);
  } else if (kind == ConfigType::textEntry) {
    editor = ui::TextField(QString(), fields.binding().member(&EditGoalFields::textInput),
                           QStringLiteral("App name (e.g., Instagram)"))
                 .textFieldStyle(ui::TextFieldStyle::roundedBorder)
                 .font(ui::Font::title3())
                 .padding(ui::Edges::horizontal(), 20)
                 .padding(ui::Edge::top, 20)
                 .accessibilityIdentifier(QStringLiteral("edit-goal-text"));
  } else if (kind == ConfigType::timePicker) {
    editor = ui::DatePicker(QString(), fields.binding().member(&EditGoalFields::selectedTime),
                            ui::DatePickerComponents::hourAndMinute())
                 .frame(ui::FrameLimits{.maxHeight = 220});
  } else if (kind == ConfigType::sleepSchedule) {
    editor = ui::VStack(ui::HorizontalAlignment::center(), 16.0,
                        {eg::timeRow(QStringLiteral("Bedtime"), "moon.zzz.fill", fields.binding().member(&EditGoalFields::bedtime)),
                         eg::timeRow(QStringLiteral("Wake up"), "sunrise.fill", fields.binding().member(&EditGoalFields::wakeTime))})
                 .padding(ui::Edge::top, 8);
  }

  const bool disabled = isSaveDisabled(f, kind);
  // The handlers keep this copy of the habit, so they don't need the view object to outlive the
  // pass.
  const UserHabit given = habit;
  ui::View saveButton =
      ui::Button(
          [fields, given, dismiss] {
            // Fields and clock are read at the tap, so a delay is counted from the save and not
            // from when the button was drawn.
            if (!save(HabitController::shared(), given, *fields, platform::Clock::now())) dismiss();
          },
          ui::Text(QStringLiteral("Save"))
              .font(ui::Font::headline())
              .fontWeight(ui::Font::Weight::bold)
              .foregroundColor(ui::Color::white())
              .frameMaxWidth()
              .frame(std::nullopt, 54)
              .background(ui::Capsule().fill(color)))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityIdentifier(QStringLiteral("edit-goal-save"))
          .disabled(disabled)
          .opacity(disabled ? 0.4 : 1.0)
          .padding(ui::Edge::bottom, 8);

  ui::View sheet =
      ui::VStack(ui::HorizontalAlignment::center(), 24.0,
                 {ui::Image::system(habit.icon)
                      .font(ui::Font::system(32, ui::Font::Weight::semibold))
                      .foregroundColor(ui::Color::white())
                      .frame(80, 80)
                      .background(ui::Circle().fill(color))
                      .padding(ui::Edge::top, 16),
                  ui::Text(controller.configPrompt(habit))
                      .font(ui::Font::title2())
                      .fontWeight(ui::Font::Weight::bold)
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .fixedSize(false, true)
                      .padding(ui::Edges::horizontal(), 8),
                  editor, ui::Spacer(0), saveButton})
          .padding(ui::EdgeInsets(12, 20, 0, 20))
          .frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
          .background(colorFromHex(u"C9C6BC"))
          .navigationTitle(QStringLiteral("Edit Goal"));
  sheet = habitEditDelayBar(std::move(sheet), habit.id);
  return sheet.safeAreaInset(ui::Edge::bottom, HabitPendingChangesBanner{{}, habit.id}, 0.0)
      .onAppear([fields, given] {
        HabitController &c = HabitController::shared();
        // The habit is looked up again, since the one given to the view may be older than what the
        // controller holds.
        fields = loadGoal(*fields, c.configType(given), c.currentHabit(given), platform::Clock::now());
      });
}

}  // namespace vantry
