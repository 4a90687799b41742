/*
 * Chooses between a hint to add habits and the dial, according to the shared controller's list.
 * For the dial it builds a new IdealDayPlan from that list on each pass and hands over a callback
 * for looking habits up by id.
 */
#include "IdealDayTabView.h"

#include "Habits/HabitController.h"
#include "Habits/IdealDayPlan.h"
#include "Kit/ColorHex.h"
#include "MoonletsIdealDayView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View IdealDayTabView::body(ui::Context &ctx) const {
  HabitController &controller = ctx.observe(HabitController::shared());
  const std::vector<UserHabit> &habits = controller.habits.get();
  ui::View content;
  if (habits.empty()) {
    // clang-format off
    content = ui::VStack(ui::HorizontalAlignment::center(), 12.0, {
                  ui::Image::system("sun.max").font(ui::Font::system(44)).foregroundStyle(ui::ShapeStyle::secondary()),
                  ui::Text(QStringLiteral("No habits yet")).font(ui::Font::headline()),
                  ui::Text(QStringLiteral("Your ideal day is crafted from your habits. Add some on the Habits tab and "
                                          "they'll appear here."))
                      .font(ui::Font::subheadline())
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .padding(ui::Edges::horizontal(), 32),
              })
                  .frameMax()
                  .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea());
    // clang-format on
  } else {
    // The callback captures the controller's pointer and not the local habits reference, so a
    // lookup made later asks the controller as it is then, while the plan stays as built in this
    // pass.
    HabitController *c = &controller;
    content = MoonletsIdealDayView{
        {}, IdealDayPlan(habits), [c](const std::optional<QUuid> &id) { return c->habitWithId(id); }};
  }
  // Both variants share this stack and title, so the screen keeps its heading when the first habit
  // is added.
  return ui::NavigationStack(content.navigationTitle(QStringLiteral("Ideal Day")));
}

}  // namespace vantry
