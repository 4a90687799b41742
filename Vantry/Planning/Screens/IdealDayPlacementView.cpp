/*
 * Lets the user pick a clock time or "random" for one habit and stores the choice as text. On
 * appearing, body fills its Selection through loadPlacement, which takes the habit's stored
 * placement or else one derived from the plan of all habits. The picker and the time wheel then
 * edit that one Selection. Save turns it back into text with placementText, hands the habit to the
 * controller and closes the screen.
 */
#include "IdealDayPlacementView.h"

#include "Habits/ClockMinutes.h"
#include "Habits/HabitController.h"
#include "Habits/IdealDayPlan.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "platform/core/Calendar.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

namespace {

QString clockText(int minutes) {
  // Wraps into 0 to 1439, also for negative input, where % keeps the sign: -30 becomes 1410, shown
  // as 23:30, and 1500 becomes 60, shown as 01:00.
  const int m = ((minutes % 1440) + 1440) % 1440;
  return QString::asprintf("%02d:%02d", m / 60, m % 60);
}

// Today at that wall-clock time; inside a daylight-saving gap, the first time
// after the gap (the calendar moves such a time forward by the gap's length).
std::optional<platform::Date> todayAt(int minutes) {
  const auto today = platform::Calendar::components(platform::Date::now());
  std::optional<platform::Date> at =
      platform::Calendar::date(today.year, today.month, today.day, minutes / 60, minutes % 60);
  // No date, or a date that reads back as the minute asked for, needs no correction. A different
  // minute means the calendar moved the time.
  if (!at || platform::Calendar::minuteOfDay(*at) == minutes) return at;
  // Steps back a minute at a time while still past the wanted minute. With a gap from 02:00 to
  // 03:00, 02:30 arrives as 03:30; the walk keeps 03:00 (180 > 150) and stops at 01:59 (119). The
  // same-day test ends it at midnight when the gap opens the day.
  for (platform::Date earlier = at->addingTimeInterval(-60);
       platform::Calendar::isSameDay(earlier, *at) && platform::Calendar::minuteOfDay(earlier) > minutes;
       earlier = earlier.addingTimeInterval(-60))
    at = earlier;
  return at;
}

}  // namespace

QString IdealDayPlacementView::defaultPlacement(const UserHabit &habit,
                                                const std::vector<UserHabit> &habits) {
  const IdealDayPlan plan(habits);
  for (const IdealDayBlock &block : plan.blocks) {
    // A block without a habit id is passed over. The first match wins, so the result depends on
    // the order of the plan's blocks.
    if (block.habitId && block.habitId == habit.id) return clockText(block.startMinutes);
  }
  return QString::fromLatin1(kIdealDayRandomPlacement);
}

IdealDayPlacementView::Selection IdealDayPlacementView::loadPlacement(Selection current,
                                                                      const UserHabit &habit,
                                                                      const std::vector<UserHabit> &habits) {
  // A stored placement wins, but value_or evaluates its argument first, so the plan is built on
  // each call even when its result is not used.
  const QString placement = habit.idealDayPlacement.value_or(defaultPlacement(habit, habits));
  if (placement == QLatin1String(kIdealDayRandomPlacement)) {
    // selectedTime is left alone, so the wheel has a usable time if the user switches to a
    // specific one.
    current.isRandom = true;
    return current;
  }
  const std::optional<int> minutes = clockMinutes(placement);
  if (!minutes) return current;
  current.isRandom = false;
  // The wheel needs a full date, so the minutes are placed on today; if the calendar gives no
  // date, the current time stands in.
  current.selectedTime = todayAt(*minutes).value_or(platform::Date::now());
  return current;
}

QString IdealDayPlacementView::placementText(const Selection &selection) {
  if (selection.isRandom) return QString::fromLatin1(kIdealDayRandomPlacement);
  const auto c = platform::Calendar::components(selection.selectedTime);
  return clockText(c.hour * 60 + c.minute);
}

void IdealDayPlacementView::save(HabitController &controller, const UserHabit &habit,
                                 const Selection &selection) {
  std::optional<UserHabit> current = controller.habitWithId(habit.id);
  if (!current) return;
  current->idealDayPlacement = placementText(selection);
  // The edit above was made on a local copy, so it reaches the controller only through this call.
  controller.updateHabit(*current);
}

ui::View IdealDayPlacementView::body(ui::Context &ctx) const {
  // This starting value, a specific time of now, holds only until onAppear loads the habit's
  // placement.
  const ui::State<Selection> selection = ctx.state(Selection{false, platform::Date::now()});
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const ui::Color tint = colorFromHex(habit.color);
  // The button and onAppear closures run after body has returned, so they capture this copy and
  // not the component's own member.
  const UserHabit opened = habit;

  // The mode and the time are bound to separate members of the same Selection, so switching to
  // Random and back keeps the time picked.
  ui::View chooser =
      ui::either(selection->isRandom,
                 ui::Text(QStringLiteral("No set time — it just has to happen sometime today."))
                     .font(ui::Font::subheadline())
                     .foregroundStyle(ui::ShapeStyle::secondary())
                     .multilineTextAlignment(ui::TextAlignment::center)
                     .padding(ui::EdgeInsets(20, 24, 0, 24)),
                 ui::DatePicker(QStringLiteral("Time"), selection.binding().member(&Selection::selectedTime),
                                ui::DatePickerComponents::hourAndMinute())
                     .datePickerStyle(ui::DatePickerStyle::wheel)
                     .frame(ui::FrameLimits{.maxHeight = 220})
                     .accessibilityIdentifier(QStringLiteral("ideal-day-time")));

  // clang-format off
  return ui::VStack(ui::HorizontalAlignment::center(), 24.0, {
             ui::Image::system(habit.icon)
                 .font(ui::Font::system(32, ui::Font::Weight::semibold))
                 .foregroundStyle(ui::Color::white())
                 .frame(80, 80)
                 .background(ui::Circle().fill(tint))
                 .padding(ui::Edge::top, 16),
             ui::Text(QStringLiteral("When is %1 on your ideal day?").arg(habit.templateName))
                 .font(ui::Font::title2().bold())
                 .multilineTextAlignment(ui::TextAlignment::center)
                 .padding(ui::Edges::horizontal(), 8),
             ui::Picker<bool>(QStringLiteral("Placement"), selection.binding().member(&Selection::isRandom),
                              {ui::Text(QStringLiteral("Specific time")).tag(false), ui::Text(QStringLiteral("Random")).tag(true)})
                 .pickerStyle(ui::PickerStyle::segmented)
                 .padding(ui::Edges::horizontal(), 8)
                 .accessibilityIdentifier(QStringLiteral("ideal-day-placement")),
             chooser,
             ui::Spacer(),
             ui::Button([selection, opened, dismiss] {
                          // The selection is read when the button is tapped, not when the view was
                          // built, so the latest pick is what gets saved. The screen closes even
                          // if save found no habit to update.
                          save(HabitController::shared(), opened, *selection);
                          dismiss();
                        },
                        ui::Text(QStringLiteral("Save"))
                            .font(ui::Font::headline().bold())
                            .foregroundStyle(ui::Color::white())
                            .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 54, .maxHeight = 54})
                            .background(ui::Capsule().fill(tint)))
                 .buttonStyle(VTHapticButtonStyle::plainTap())
                 .padding(ui::Edge::bottom, 8)
                 .accessibilityIdentifier(QStringLiteral("ideal-day-save")),
         })
      // clang-format on
      .padding(ui::EdgeInsets(12, 20, 0, 20))
      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Ideal Day"))
      .onAppear([selection, opened] {
        selection = loadPlacement(*selection, opened, HabitController::shared().habits.get());
      });
}

}  // namespace vantry
