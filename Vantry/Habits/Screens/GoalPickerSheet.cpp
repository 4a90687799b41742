/*
 * Builds a scrolling list of the dial's values and keeps one selection in it. Clicks, arrow keys
 * and the wheel write the same state and nothing else. The next build of the body sees the new
 * selection, and reactions to that change call onChange and scroll the row into view. So there is
 * one path to a commit, whatever the input was, and a new kind of input only has to set the state.
 */
#include "GoalPickerSheet.h"

#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {
constexpr double kWheelPointsPerValue = 40;
}  // namespace

ui::View GoalPickerSheet::body(ui::Context &ctx) const {
  // The start value goes through snappedValue first, because the checkmark, the scroll target and
  // the step search all look for an exact match in the dial's values.
  auto value = ctx.state(dial.snappedValue(startValue));
  const qint64 selected = *value;
  const ui::Color ink = colorFromHex(u"000000");
  const ui::Color surface = colorFromHex(u"D6CFB8");
  ui::Views rows;
  for (const qint64 v : dial.values()) {
    const bool on = v == selected;
    // Only a pick moves the selection; the reaction below commits it.
    auto pick = [value, v] { value = v; };
    // Each row takes its value as its id. The scrollTo calls below look rows up by the same
    // qint64, so the id and the scroll target must keep the same type and meaning.
    rows.push_back(ui::Button(std::move(pick),
                              ui::HStack(ui::VerticalAlignment::center(), 8.0,
                                         {ui::Text(dial.labelText(v))
                                              .font(ui::Font::title2())
                                              .fontWeight(ui::Font::Weight::semibold)
                                              .foregroundColor(ink),
                                          ui::Spacer(),
                                          ui::when(on, [&] {
                                            return ui::Image::system(QStringLiteral("checkmark"))
                                                .font(ui::Font::headline())
                                                .foregroundColor(ink);
                                          })})
                                  .padding(ui::EdgeInsets(6, 20, 6, 20))
                                  .frameMaxWidth()
                                  .background(ui::RoundedRectangle(10).fill(on ? ink.opacity(0.08) : ui::Color::clear()))
                                  .contentShape(ui::Rectangle()))
                       .buttonStyle(VTHapticButtonStyle::plainTap())
                       .accessibilityAddTraits(on ? std::uint32_t(ui::AccessibilityTrait::selected) : 0u)
                       .id(ui::AnyHashable(v)));
  }
  // The closures outlive this call, so they take copies of the callback and the values and do not
  // reach back into the component.
  auto onChangeAction = onChange;
  // The arrow keys and the wheel move the selection a value at a time, as a
  // click does, and each value passed is committed in turn.
  const std::vector<qint64> values = dial.values();
  // Finds the present value's index, moves it by the given count and clamps it to the list. With
  // five values, a step of 1 from index 4 stays at 4. A value that is not in the list counts as
  // index 0.
  const auto step = [value, values](int by) {
    const auto at = std::find(values.begin(), values.end(), *value);
    const ptrdiff_t from = at == values.end() ? 0 : at - values.begin();
    const ptrdiff_t to = std::clamp<ptrdiff_t>(from + by, 0, ptrdiff_t(values.size()) - 1);
    if (!values.empty()) value = values[size_t(to)];
  };
  auto focus = ctx.state(true);
  auto wheelTravel = ctx.state(0.0);  // points scrolled since the last step
  const auto wheel = [step, wheelTravel](QPointF delta, bool) mutable {
    double travel = *wheelTravel + delta.y();
    // One notch of a mouse wheel is 40 points; a touchpad adds up to it.
    while (std::abs(travel) >= kWheelPointsPerValue) {
      // Scrolling with a negative delta moves down the list. A travel of -90 gives two steps of +1
      // and passes through -50 to -10, which is under the threshold.
      step(travel < 0 ? 1 : -1);
      travel += travel < 0 ? kWheelPointsPerValue : -kWheelPointsPerValue;
    }
    // The remainder is kept for the next event, so the -10 left over needs only another -30 to
    // make the next step.
    wheelTravel = travel;
    return true;
  };
  return ui::ScrollViewReader([rows = std::move(rows), selected, wheel](const ui::ScrollViewProxy &proxy) -> ui::View {
           return ui::ScrollView(ui::verticalAxis, true,
                                 ui::VStack(ui::HorizontalAlignment::leading(), 2.0, rows)
                                     .padding(ui::Edges::horizontal(), 12)
                                     .onScrollWheel(wheel))
               .onAppear([proxy, selected] { proxy.scrollTo(ui::AnyHashable(selected), ui::UnitPoint::center()); })
               .onChange(selected, [proxy](const qint64 &, const qint64 &now) {
                 // Keys and the wheel can take the selection out of the visible part, so each
                 // change centres the new row.
                 proxy.scrollTo(ui::AnyHashable(now), ui::UnitPoint::center());
               });
         })
      .frame(ui::FrameLimits{.maxHeight = 216})
      .padding(ui::Edge::top, 14)
      .focusable()
      .focused(focus.binding())
      .onKeyPress(Qt::Key_Up, [step] { return step(-1), true; })
      .onKeyPress(Qt::Key_Down, [step] { return step(1), true; })
      .onChange(selected, [onChangeAction](const qint64 &, const qint64 &now) {
        if (onChangeAction) onChangeAction(now);
      })
      .accessibilityLabel(QStringLiteral("Goal"))
      .accessibilityIdentifier(QStringLiteral("habit-goal-picker"))
      .presentationDetents({ui::PresentationDetent::height(detentHeight)})
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()})
      .background(surface)
      .environment<ui::ColorSchemeKey>(ui::ColorScheme::light);
}

}  // namespace vantry
