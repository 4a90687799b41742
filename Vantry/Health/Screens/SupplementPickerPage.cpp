/*
 * Draws the tickable list of supplements and turns each tap into a complete new list for the habit
 * controller. The page body finds its habit among the controller's habits, reads the requested
 * goal's list from it and builds one row per offered name. Each row carries its own copy of that
 * list and habit into its tap, which goes through toggleSupplement. The page keeps no selection of
 * its own: the ticks come from the controller's habit whenever the body is built.
 */
#include "SupplementPickerPage.h"

#include "SupplementChecklistView.h"

#include "Habits/HabitAmounts.h"
#include "Habits/HabitController.h"
#include "Habits/Screens/EditDelay/HabitEditDelayUI.h"
#include "Habits/HabitPendingEditRules.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {
namespace supplement_picker_detail {

// Writes the whole list, not a single name, so `requested` must be the list the row was drawn
// from. When toggling leaves it unchanged, nothing is written and the page stays open.
void toggleSupplement(const QString &name, const UserHabit &habit, const std::vector<QString> &requested,
                      const std::function<void()> &onFinished, const ui::DismissAction &dismiss) {
  const std::vector<QString> next = toggleSupplementName(name, requested);
  if (next == requested) return;
  ui::withAnimation(ui::Animation::spring(0.3, 0.75),
                    [&] { HabitController::shared().setSupplementList(next, habit.id); });
  // The habit is fetched again because the one passed in was copied when the row was built and
  // lacks the change just made. With no callback set, the page stays open even when the day is
  // done.
  if (!onFinished || !SupplementChecklistView::isDoneToday(HabitController::shared().currentHabit(habit))) return;
  dismiss();
  onFinished();
}

ui::View checkBox(bool selected, const ui::Color &accent) {
  const ui::RoundedRectangle box(6);
  // Both states take the same 24 by 24 frame, so the name beside the box doesn't shift when it is
  // ticked.
  if (!selected) return box.strokeBorder(colorFromHex(u"3C3C43").opacity(0.18), 1).frame(24, 24);
  return ui::ZStack({box.fill(accent), ui::Image::system(QStringLiteral("checkmark"))
                                           .font(ui::Font::caption().bold())
                                           .foregroundColor(ui::Color::white())})
      .frame(24, 24);
}

// The content shape makes the whole rounded row answer a tap, the gap between box and name
// included. The children are combined so that a screen reader meets one element carrying the
// traits. The name is also the row's identity, so no two options may share it.
ui::View option(const QString &name, bool selected, const ui::Color &accent, std::function<void()> toggle) {
  const ui::RoundedRectangle shape(12);
  // Many of many: each choice is a check box to a screen reader, checked once chosen.
  std::uint32_t traits = std::uint32_t(ui::AccessibilityTrait::toggle);
  if (selected) traits |= std::uint32_t(ui::AccessibilityTrait::selected);
  return ui::HStack(ui::VerticalAlignment::center(), 12.0,
                    {checkBox(selected, accent), ui::Text(name)
                                                     .font(ui::Font::body())
                                                     .foregroundColor(colorFromHex(u"000000"))
                                                     .frameMaxWidth(ui::infinity, ui::Alignment::leading())})
      .padding(ui::EdgeInsets(12, 14, 12, 14))
      .background(shape.fill(selected ? accent.opacity(0.12) : colorFromHex(u"D6CFB8")))
      .contentShape(ui::AnyShape(shape))
      .onTapGesture(std::move(toggle))
      .accessibilityElement(ui::AccessibilityChildren::combine)
      .accessibilityAddTraits(traits)
      .accessibilityIdentifier(QStringLiteral("supplement-option-") + name)
      .id(ui::AnyHashable(name));
}

}  // namespace supplement_picker_detail

ui::View SupplementPickerPage::body(ui::Context &ctx) const {
  namespace d = supplement_picker_detail;
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  const HabitController &controller = ctx.observe(HabitController::shared());
  // Stays empty when no id is set or no habit matches; the page then shows its title and
  // background with nothing in the scroll view.
  std::optional<UserHabit> habit;
  for (const UserHabit &h : controller.habits.get())
    if (h.id == habitId) {
      habit = h;
      break;
    }

  ui::View content = ui::EmptyView();
  if (habit) {
    // One requested list feeds the options, the ticks and the taps, so a tap edits exactly what
    // the row shows.
    const std::vector<QString> requested = parseSupplementList(requestedGoal(*habit).configValue);
    const UserHabit shown = *habit;
    const std::function<void()> finished = onFinished;
    ui::Views options;
    for (const QString &name : supplementNameOptions(requested)) {
      // Case is ignored, so an entry stored as "zinc" still ticks an option spelled "Zinc".
      const bool selected = std::any_of(requested.begin(), requested.end(),
                                        [&name](const QString &r) { return equalsIgnoringCase(r, name); });
      // Everything is captured by value: the tap comes after this loop and the body have returned,
      // when references to their locals would dangle.
      options.push_back(d::option(name, selected, accent, [name, shown, requested, finished, dismiss] {
        d::toggleSupplement(name, shown, requested, finished, dismiss);
      }));
    }
    content = ui::VStack(
                  ui::HorizontalAlignment::leading(), 16.0,
                  {ui::Text(QStringLiteral("Click what you take. The first five are the ones with the most research "
                                           "behind them, and they're on the list already."))
                       .font(ui::Font::subheadline())
                       .foregroundStyle(ui::ShapeStyle::secondary()),
                   ui::VStack(ui::HorizontalAlignment::leading(), 8.0, std::move(options)),
                   ui::when(effectiveEditDelay(*habit).seconds > 0, [] {
                     // Shown only with a delay above zero seconds, since without one there is no
                     // wait to explain.
                     return ui::Text(QStringLiteral("Adding one takes effect now. Taking one off waits out your edit "
                                                    "delay, like every other goal change."))
                         .font(ui::Font::footnote())
                         .foregroundStyle(ui::ShapeStyle::secondary());
                   })})
                  .padding(20)
                  .frameMaxWidth(ui::infinity, ui::Alignment::leading());
  }
  ui::View page = ui::ScrollView(ui::verticalAxis, true, content)
                      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
                      .navigationTitle(QStringLiteral("Your supplements"));
  // The banner wraps the finished page from outside the scroll view, so it isn't part of the
  // scrolled rows.
  return habitPendingChangesBanner(std::move(page), habitId);
}

}  // namespace vantry
