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

namespace vantry {

ui::View GoalPickerSheet::body(ui::Context &ctx) const {
  auto value = ctx.state(dial.snappedValue(startValue));
  const qint64 selected = *value;
  const ui::Color ink = colorFromHex(u"000000");
  const ui::Color surface = colorFromHex(u"D6CFB8");
  ui::Views rows;
  for (const qint64 v : dial.values()) {
    const bool on = v == selected;
    // Only a pick moves the selection; the reaction below commits it.
    auto pick = [value, v] { value = v; };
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
  auto onChangeAction = onChange;
  return ui::ScrollViewReader([rows = std::move(rows), selected](const ui::ScrollViewProxy &proxy) -> ui::View {
           return ui::ScrollView(ui::verticalAxis, true,
                                 ui::VStack(ui::HorizontalAlignment::leading(), 2.0, rows).padding(ui::Edges::horizontal(), 12))
               .onAppear([proxy, selected] { proxy.scrollTo(ui::AnyHashable(selected), ui::UnitPoint::center()); });
         })
      .frame(ui::FrameLimits{.maxHeight = 216})
      .padding(ui::Edge::top, 14)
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
