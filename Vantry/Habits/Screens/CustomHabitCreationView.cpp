/*
 * Draws the page for a habit of the user's own and turns its fields into a stored habit. The typed
 * and picked values sit in one Form state: body draws from a snapshot of it, while the cells write
 * to the live state. The button either adds a camera habit directly or raises a flag that pushes
 * the step or location picker, whose completion supplies the goal or place. These routes meet in
 * addCustomHabit, which checks the name again before storing. A shared flag, set before the add,
 * turns a second completion into a no-op.
 */
#include "CustomHabitCreationView.h"

#include "Habits/Screens/StepGoalView.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Habits/HabitKinds.h"
#include "Health/Screens/OnboardingLocationPickerView.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/core/ClockTimers.h"
#include "platform/core/Date.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <cmath>
#include <memory>

namespace vantry {
namespace custom_habit_detail {

// The defaults match the first entries of iconOptions, colorOptions and customVerificationMethods,
// so a new page opens with one choice marked in each group. A default missing from its list would
// leave that group with nothing marked.
struct Form {
  QString name;
  QString description;
  QString icon = QStringLiteral("sparkles");
  QString color = QStringLiteral("#879C73");
  VerificationType type = VerificationType::video;
  bool operator==(const Form &) const = default;
};

ui::View heading(const char *text) { return ui::Text(QString::fromUtf8(text)).font(ui::Font::headline()); }

ui::View section(double spacing, ui::Views items) {
  return ui::VStack(ui::HorizontalAlignment::leading(), spacing, std::move(items));
}

// Dresses the form up as a template for the two picker pages, which take one as input. The habit
// is not stored from it: addCustomHabit reads the form directly, so the fallback name can reach a
// picker but not a saved habit.
HabitTemplate customTemplate(const Form &f) {
  HabitTemplate t;
  const QString name = f.name.trimmed();
  t.name = name.isEmpty() ? QStringLiteral("Custom Habit") : name;
  t.icon = f.icon;
  t.color = f.color;
  t.configPrompt = QStringLiteral("What counts as completing this habit?");
  t.configType = ConfigType::textEntry;
  t.verificationOptions = CustomHabitCreationView::customVerificationMethods();
  return t;
}

// Stores the form as a habit. A camera habit comes with neither goal nor place, a step habit with
// a goal, and a location habit with the place its picker gave, if there was one.
void addCustomHabit(const Form &f, std::optional<qint64> stepGoal, const std::optional<HabitLocation> &place) {
  HabitController &controller = HabitController::shared();
  const QString name = f.name.trimmed();
  // Checked against the controller's current habits, since the list may have changed after the
  // button was last drawn or while a picker was open. A blank or taken name adds nothing.
  if (name.isEmpty() || CustomHabitCreationView::nameIsDuplicate(name, controller.habits.get())) return;
  UserHabit h;
  h.id = QUuid::createUuid();
  h.templateName = name;
  h.icon = f.icon;
  h.color = f.color;
  // The name goes in too, because a water name changes how the description is stored.
  h.configValue = CustomHabitCreationView::configValueFor(name, f.description);
  h.verificationMethod = CustomHabitCreationView::methodOfType(f.type);
  // The list holds just the chosen method, so it agrees with the single field above.
  h.verificationMethods = {h.verificationMethod};
  h.stepGoal = stepGoal;
  if (place) h.locations = {*place};
  h.verificationAttempts = std::vector<VerificationAttempt>();
  h.startedTrackingAt = platform::Clock::now();
  controller.addHabit(h);
}

// Takes the form twice for different jobs: f is the drawn snapshot that decides selection and
// tint, form is the live state the tap writes to. The tap changes the icon inside mutate, so the
// name, description and other choices stay as they are. The icon name also serves as the cell's
// id, so iconOptions should not list one twice.
ui::View iconCell(const QString &icon, const Form &f, const ui::State<Form> &form) {
  const bool selected = icon == f.icon;
  const ui::Color tint = colorFromHex(f.color);
  return ui::Button([form, icon] { form.mutate([&icon](Form &v) { v.icon = icon; }); },
                    ui::Image::system(icon)
                        .font(ui::Font::title3().weight(ui::Font::Weight::semibold))
                        .foregroundStyle(selected ? ui::Color::white() : tint)
                        .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 48, .maxHeight = 48})
                        .background(selected ? tint : colorFromHex(u"D6CFB8"))
                        .clipShape(ui::RoundedRectangle(14)))
      .accessibilityLabel(icon)
      .accessibilityAddTraits(selected ? ui::AccessibilityTrait::selected : ui::AccessibilityTrait::none)
      .id(icon);
}

// The selected dot gets a white ring of width 3, while the others keep the same overlay at width
// 0. The thin outline is drawn in both cases. The string is compared as text, so it must match
// f.color in letter case too for the dot to count as selected.
ui::View colorDot(const QString &color, const Form &f, const ui::State<Form> &form) {
  const bool selected = color == f.color;
  return ui::Button([form, color] { form.mutate([&color](Form &v) { v.color = color; }); },
                    ui::Circle()
                        .fill(colorFromHex(color))
                        .frame(34, 34)
                        .overlay(ui::Circle().stroke(ui::Color::white(), selected ? 3 : 0))
                        .overlay(ui::Circle().stroke(colorFromHex(u"3C3C43").opacity(0.29), 1)))
      .accessibilityLabel(color)
      .accessibilityAddTraits(selected ? ui::AccessibilityTrait::selected : ui::AccessibilityTrait::none)
      .id(color);
}

// Selection goes by type, because customVerificationMethods builds new objects on each call and
// the form keeps nothing of a method but its type. Two methods of one type would both show as
// selected.
ui::View methodRow(const VerificationMethod &m, const Form &f, const ui::State<Form> &form) {
  const bool selected = m.type == f.type;
  const ui::Color tint = colorFromHex(f.color);
  const ui::Color black = colorFromHex(u"000000");
  const VerificationType type = m.type;
  return ui::Button([form, type] { form.mutate([type](Form &v) { v.type = type; }); },
                    ui::HStack(ui::VerticalAlignment::center(), 12.0,
                               {ui::Image::system(m.icon).foregroundStyle(selected ? tint : black).frame(24, std::nullopt),
                                ui::Text(m.name).font(ui::Font::headline()).foregroundStyle(black).layoutPriority(1),
                                ui::Spacer(),
                                selected ? ui::Image::system("checkmark.circle.fill").foregroundStyle(tint)
                                         : ui::Image::system("circle").foregroundStyle(ui::ShapeStyle::secondary())})
                        .padding(14)
                        .background(ui::RoundedRectangle(16).fill(selected ? tint.opacity(0.12)
                                                                           : colorFromHex(u"D6CFB8"))))
      .accessibilityIdentifier(QStringLiteral("method-") + m.name)
      .accessibilityAddTraits(selected ? ui::AccessibilityTrait::selected : ui::AccessibilityTrait::none);
}

}  // namespace custom_habit_detail

// Built on first use and kept until the program ends, so the returned reference stays valid. The
// count need not be a multiple of four, as body cuts the last row short.
const std::vector<QString> &CustomHabitCreationView::iconOptions() {
  static const std::vector<QString> icons = {
      "sparkles", "heart.fill",     "star.fill",           "moon.stars.fill", "sun.max.fill",    "dumbbell.fill",
      "book.fill", "drop.fill", "fork.knife", "figure.mind.and.body", "bed.double.fill", "briefcase.fill"};
  return icons;
}

// These strings are stored with the habit as written, besides being parsed for drawing, so
// changing one here does not alter habits already saved with it.
const std::vector<QString> &CustomHabitCreationView::colorOptions() {
  static const std::vector<QString> colors = {"#879C73", "#7E96A8", "#BE8B5D", "#6FA096",
                                              "#8B6F4E", "#A9A290", "#5C6B58", "#C2A36B"};
  return colors;
}

std::vector<VerificationMethod> CustomHabitCreationView::customVerificationMethods() {
  const auto make = [](const char *name, const char *icon, VerificationType type) {
    VerificationMethod m;
    m.name = QString::fromUtf8(name);
    m.icon = QString::fromUtf8(icon);
    m.type = type;
    return m;
  };
  return {make("Camera task verification", "video.fill", VerificationType::video),
          make("Verify location", "location.fill", VerificationType::location),
          make("Walk X steps", "figure.walk", VerificationType::stepCount)};
}

// Falls back to the first method, the camera one, for a type not in the list. The rows and the
// form's default take their types from that list, so this page does not reach the fallback. The
// list must not be empty, as front() needs an element.
VerificationMethod CustomHabitCreationView::methodOfType(VerificationType type) {
  const std::vector<VerificationMethod> methods = customVerificationMethods();
  for (const VerificationMethod &m : methods) {
    if (m.type == type) return m;
  }
  return methods.front();
}

// The given name is trimmed but stored names are compared as they are, so " read " matches a
// stored "Read". A blank name counts as no duplicate, which keeps the warning off an untouched
// page; isCreateDisabled rejects blanks on its own.
bool CustomHabitCreationView::nameIsDuplicate(const QString &name, const std::vector<UserHabit> &habits) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return false;
  return std::any_of(habits.begin(), habits.end(), [&trimmed](const UserHabit &h) {
    return h.templateName.compare(trimmed, Qt::CaseInsensitive) == 0;
  });
}

bool CustomHabitCreationView::isCreateDisabled(const QString &name, const QString &description,
                                               const std::vector<UserHabit> &habits) {
  return name.trimmed().isEmpty() || description.trimmed().isEmpty() || nameIsDuplicate(name, habits);
}

QString CustomHabitCreationView::configValueFor(const QString &name, const QString &description) {
  const QString trimmed = description.trimmed();
  if (!isWaterHabitName(name.trimmed())) return trimmed;
  const std::optional<qint64> ml = parseWaterMilliliters(trimmed);
  // Text that gives no amount is kept as typed, apart from the trimming.
  if (!ml) return trimmed;
  // Rounds to a hundredth of a litre: 1234 ml gives 123.4, which rounds to 123 and becomes 1.23.
  const double litres = std::round(double(*ml) / 10.0) / 100.0;
  // %g drops trailing zeros, so 2000 ml reads "2 L" and 500 ml reads "0.5 L".
  return QString::asprintf("%g", litres) + QStringLiteral(" L");
}

ui::View CustomHabitCreationView::body(ui::Context &ctx) const {
  namespace d = custom_habit_detail;
  using d::Form;
  const ui::State<Form> form = ctx.state(Form{});
  const ui::State<bool> showLocationPicker = ctx.state(false);
  const ui::State<bool> showStepGoal = ctx.state(false);
  // Shared by every completion of this page, so it finishes once.
  const ui::State<std::shared_ptr<bool>> finished = ctx.state(std::make_shared<bool>(false));
  const std::vector<UserHabit> &habits = ctx.observe(HabitController::shared()).habits.get();
  const Form f = *form;
  const ui::Color tint = colorFromHex(f.color);
  const bool duplicate = nameIsDuplicate(f.name, habits);
  const bool disabled = isCreateDisabled(f.name, f.description, habits);
  // Picks the button's label. submit makes the same split by type, so a further type with a picker
  // has to be added in both places.
  const bool needsPicker = f.type == VerificationType::location || f.type == VerificationType::stepCount;
  // The closures copy the pointer and not the bool, so submit and complete test and set the same
  // flag even in copies made by an earlier draw.
  const std::shared_ptr<bool> done = *finished;
  const auto finish = onFinish;

  // Reads the live form at the press instead of the snapshot f. The picker branches leave the flag
  // alone: a picker can be left without completing, and the button must then still work.
  const auto submit = [form, showLocationPicker, showStepGoal, done, finish] {
    const Form now = *form;
    if (now.type == VerificationType::location) {
      showLocationPicker = true;
    } else if (now.type == VerificationType::stepCount) {
      showStepGoal = true;
    } else if (!*done) {
      *done = true;
      d::addCustomHabit(now, std::nullopt, std::nullopt);
      if (finish) finish();
    }
  };
  // A picker's completion: add, close the picker, then finish on the next turn.
  const auto complete = [form, done, finish](std::optional<qint64> goal, std::optional<HabitLocation> place,
                                             ui::State<bool> picker) {
    // Covers a picker that calls back again, for instance during the time before the page has
    // closed.
    if (*done) return;
    *done = true;
    d::addCustomHabit(*form, goal, place);
    picker = false;
    // The callback runs after complete has returned, so it holds its own copy of finish.
    platform::Clock::schedule(0, [finish] {
      if (finish) finish();
    });
  };

  ui::Views icons;
  for (const QString &icon : iconOptions()) icons.push_back(d::iconCell(icon, f, form));
  ui::Views iconRows;
  // Cuts the cells into rows of four, with min stopping at the end of the list. Twelve icons give
  // the ranges 0-4, 4-8 and 8-12; ten would end with 8-10.
  for (size_t i = 0; i < icons.size(); i += 4) {
    iconRows.push_back(ui::HStack(ui::VerticalAlignment::center(), 12.0,
                                  ui::Views(icons.begin() + long(i), icons.begin() + long(std::min(i + 4, icons.size())))));
  }
  ui::Views colors;
  for (const QString &color : colorOptions()) colors.push_back(d::colorDot(color, f, form));
  ui::Views methods;
  for (const VerificationMethod &m : customVerificationMethods()) methods.push_back(d::methodRow(m, f, form));

  const ui::View content = ui::VStack(
      ui::HorizontalAlignment::leading(), 20.0,
      {ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                  {ui::Circle().fill(tint).frame(82, 82).overlay(
                       ui::Image::system(f.icon)
                           .font(ui::Font::system(32, ui::Font::Weight::semibold))
                           .foregroundStyle(ui::Color::white())),
                   ui::Text(QStringLiteral("Create a custom habit")).font(ui::Font::title2().bold())})
           .frameMaxWidth()
           .padding(ui::Edge::top, 12),
       d::section(10, {d::heading("Habit name"),
                       ui::TextField(QString(), form.binding().member(&Form::name), QStringLiteral("Read 20 pages"))
                           .textFieldStyle(ui::TextFieldStyle::roundedBorder)
                           .accessibilityIdentifier(QStringLiteral("custom-name")),
                       ui::when(duplicate, ui::Text(QStringLiteral("A habit with this name already exists."))
                                               .font(ui::Font::caption())
                                               .foregroundStyle(ui::Color::red())
                                               .accessibilityIdentifier(QStringLiteral("custom-duplicate")))}),
       d::section(10, {d::heading("What counts as completing it?"),
                       ui::TextField(QString(), form.binding().member(&Form::description), ui::Axis::vertical,
                                     QStringLiteral("Describe the task or outcome you want to verify"))
                           .lineLimit(2, 4)
                           .textFieldStyle(ui::TextFieldStyle::roundedBorder)
                           .accessibilityIdentifier(QStringLiteral("custom-description"))}),
       d::section(12, {d::heading("Choose an icon"),
                       ui::VStack(ui::HorizontalAlignment::center(), 12.0, std::move(iconRows))}),
       d::section(12, {d::heading("Choose a color"),
                       ui::HStack(ui::VerticalAlignment::center(), 12.0, std::move(colors))}),
       d::section(12, {d::heading("How should we verify it?"),
                       ui::VStack(ui::HorizontalAlignment::center(), 10.0, std::move(methods))}),
       ui::Button(submit, ui::Text(needsPicker ? QStringLiteral("Next") : QStringLiteral("Create Habit"))
                              .font(ui::Font::headline().bold())
                              .foregroundStyle(ui::Color::white())
                              .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 54, .maxHeight = 54})
                              .background(ui::Capsule().fill(tint)))
           .accessibilityIdentifier(QStringLiteral("custom-submit"))
           .disabled(disabled)
           .opacity(disabled ? 0.4 : 1)
           .padding(ui::Edge::bottom, 8)});

  ui::View page = ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                                 content.padding(ui::Edges::horizontal(), 20).padding(ui::Edge::bottom, 24))
                      .buttonStyle(VTHapticButtonStyle::plainTap())
                      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
                      .navigationTitle(QStringLiteral("Custom Habit"));
  // Raising showStepGoal pushes this picker, and complete lowers the same flag to close it. The
  // closure holds f by value, as it can run after body has returned.
  page = pushedPageDestination(page, showStepGoal.binding(), [f, complete, showStepGoal] {
    StepGoalView picker;
    picker.templ = d::customTemplate(f);
    // The picker gets the trimmed description; the litre form for water habits is worked out
    // later, when the habit is added.
    picker.configValue = f.description.trimmed();
    picker.method = methodOfType(f.type);
    picker.onComplete = [complete, showStepGoal](qint64 goal) { complete(goal, std::nullopt, showStepGoal); };
    return ui::View(picker);
  });
  // Wraps the page a second time, so both destinations hang on the same content, each with its own
  // flag. A press of the button raises at most one of the two.
  return pushedPageDestination(page, showLocationPicker.binding(), [f, complete, showLocationPicker] {
    OnboardingLocationPickerView picker;
    picker.templ = d::customTemplate(f);
    picker.method = methodOfType(f.type);
    picker.onComplete = [complete, showLocationPicker](std::optional<HabitLocation> place) {
      complete(std::nullopt, place, showLocationPicker);
    };
    return ui::View(picker);
  });
}

}  // namespace vantry
