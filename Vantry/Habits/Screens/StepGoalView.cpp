/*
 * Draws the page for choosing a daily step number, built around a single piece of view state. The
 * round buttons and the preset chips write that state, and body reads it to show the large number
 * and to decide which chip looks selected. The number leaves the page only through the last
 * button, which passes the value held at that moment to onComplete. The config value and the
 * method are not read here.
 */
#include "StepGoalView.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace step_goal_detail {

// Writes bare digits with no grouping, so the top goal reads 10000 and not 10,000. The cast makes
// the argument's type match the format.
QString plain(qint64 n) { return QString::asprintf("%lld", static_cast<long long>(n)); }

ui::View presetChip(qint64 preset, qint64 goal, const ui::Color &tint, const ui::State<qint64> &stepGoal) {
  // Selection follows the number, not the last chip tapped: stepping up from 400 to 500 lights the
  // 500 chip, and going on to 600 leaves none lit.
  const bool selected = preset == goal;
  // The state is captured as a handle by value, so the action can still write to it after this
  // function has returned.
  return ui::Button([stepGoal, preset] { stepGoal = preset; },
                    ui::Text(plain(preset))
                        .font(ui::Font::subheadline().bold())
                        .padding(ui::EdgeInsets(8, 16, 8, 16))
                        .background(selected ? tint : colorFromHex(u"D6CFB8"))
                        .foregroundStyle(selected ? ui::ShapeStyle(ui::Color::white()) : ui::ShapeStyle::primary())
                        .clipShape(ui::Capsule()))
      .accessibilityAddTraits(selected ? ui::AccessibilityTrait::selected : ui::AccessibilityTrait::none);
}

// The button shows only a symbol, so the label is what tells a screen reader what it does.
ui::View roundButton(const char *symbol, const QString &label, const ui::Color &tint, std::function<void()> action) {
  return ui::Button(std::move(action), ui::Image::system(symbol).font(ui::Font::title()).foregroundStyle(tint))
      .accessibilityLabel(label);
}

}  // namespace step_goal_detail

ui::View StepGoalView::body(ui::Context &ctx) const {
  namespace d = step_goal_detail;
  // kStart only seeds the state. A plain local would begin at 500 again on each call of body and
  // lose what was tapped.
  const ui::State<qint64> stepGoal = ctx.state(kStart);
  // A snapshot for drawing. The button actions read the state again when tapped, so they step from
  // the current number and not from the one drawn.
  const qint64 goal = *stepGoal;
  const ui::Color tint = colorFromHex(templ.color);
  // Copied into a local so that the last button's action owns its callback and does not depend on
  // this view still existing.
  const auto complete = onComplete;

  ui::Views chips;
  // Presets have to be multiples of 100 within the limits, because fewer and more test the limit
  // before stepping and do not clamp afterwards. From 9900 a step gives 10000 and the next tap
  // changes nothing, but a preset of 9950 would step to 10050.
  for (qint64 preset : {qint64(200), qint64(500), qint64(1000)}) chips.push_back(d::presetChip(preset, goal, tint, stepGoal));

  return ui::VStack(
             ui::HorizontalAlignment::center(), 24.0,
             {ui::Spacer(),
              ui::Image::system("figure.walk").font(ui::Font::system(50)).foregroundStyle(tint),
              ui::Text(QStringLiteral("Set Your Step Goal")).font(ui::Font::title2().bold()),
              ui::Text(QStringLiteral("How many steps do you want to walk daily to verify this habit?"))
                  .font(ui::Font::subheadline())
                  .foregroundStyle(ui::ShapeStyle::secondary())
                  .multilineTextAlignment(ui::TextAlignment::center)
                  .padding(ui::Edges::horizontal(), 30),
              ui::VStack(ui::HorizontalAlignment::center(), 16.0,
                         {ui::HStack(ui::VerticalAlignment::center(), 20.0,
                                     {d::roundButton("minus.circle.fill", QStringLiteral("Fewer steps"), tint,
                                                     [stepGoal] { stepGoal = fewer(*stepGoal); }),
                                      ui::Text(d::plain(goal))
                                          .font(ui::Font::system(48, ui::Font::Weight::bold, ui::Font::Design::rounded))
                                          .foregroundStyle(tint)
                                          .frame(ui::FrameLimits{.minWidth = 120})
                                          .accessibilityIdentifier(QStringLiteral("step-goal-value")),
                                      d::roundButton("plus.circle.fill", QStringLiteral("More steps"), tint,
                                                     [stepGoal] { stepGoal = more(*stepGoal); })}),
                          ui::Text(QStringLiteral("steps per day"))
                              .font(ui::Font::headline())
                              .foregroundStyle(ui::ShapeStyle::secondary())})
                  .padding(ui::Edges::vertical(), 20),
              ui::HStack(ui::VerticalAlignment::center(), 12.0, std::move(chips)),
              ui::Spacer(),
              ui::Button([complete, stepGoal] {
                // Calling an empty std::function throws, so a page given no callback ignores the
                // tap.
                if (complete) complete(*stepGoal);
              },
                         ui::Text(QStringLiteral("Start Habit"))
                             .font(ui::Font::headline().bold())
                             .foregroundStyle(ui::Color::white())
                             .frame(ui::FrameLimits{.maxWidth = ui::infinity, .minHeight = 54, .maxHeight = 54})
                             .background(ui::Capsule().fill(tint)))
                  .padding(ui::EdgeInsets(0, 20, 16, 20))})
      .padding(ui::Edge::top, 40)
      // Our default style draws a bordered box; these buttons are their labels alone.
      .buttonStyle(ui::PlainButtonStyle())
      .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea());
}

}  // namespace vantry
