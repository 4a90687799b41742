#include "BlockedDomainAlertView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View BlockedDomainAlertView::body() const {
  const auto open = onOpenApp;
  const auto close = onClose;
  const ui::View badge =
      ui::ZStack({ui::Circle().fill(ui::ShapeStyle::linear(ui::Gradient{ui::Color::red(), ui::Color::red().opacity(0.75)},
                                                           ui::UnitPoint::top(), ui::UnitPoint::bottom())),
                  ui::Image::system(QStringLiteral("shield.slash.fill"))
                      .font(ui::Font::footnote())
                      .foregroundStyle(ui::Color::white())})
          .frame(24, 24);
  const ui::View closeButton =
      ui::Button(
          [close] {
            if (close) close();
          },
          ui::Image::system(QStringLiteral("xmark"))
              .font(ui::Font::caption2())
              .fontWeight(ui::Font::Weight::bold)
              .foregroundStyle(ui::ShapeStyle::secondary())
              .frame(18, 18)
              .background(ui::Circle().fill(ui::ShapeStyle::quaternary().opacity(0.5))))
          .buttonStyle(ui::PlainButtonStyle())
          .accessibilityLabel(QStringLiteral("Close"))
          .accessibilityIdentifier(QStringLiteral("blocked-alert-close"));
  const ui::View pill =
      ui::HStack(ui::VerticalAlignment::center(), 10.0,
                 {badge,
                  ui::Text(message(hit))
                      .font(ui::Font::subheadline())
                      .fontWeight(ui::Font::Weight::semibold)
                      .lineLimit(1)
                      .help(hit.qname)
                      .layoutPriority(1)
                      .accessibilityIdentifier(QStringLiteral("blocked-alert-text")),
                  ui::Spacer(8.0),
                  ui::Button(QStringLiteral("Open Vantry"),
                             [open] {
                               if (open) open();
                             })
                      .controlSize(ui::ControlSize::small)
                      .fixedSize()
                      .accessibilityIdentifier(QStringLiteral("blocked-alert-open")),
                  closeButton})
          .padding(ui::Edges::horizontal(), 12)
          .frame(380, 44)
          .background(ui::Capsule().fill(ui::ShapeStyle::material(ui::Material::regular)))
          .overlay(ui::Capsule().strokeBorder(ui::ShapeStyle::quaternary(), 1))
          .clipShape(ui::Capsule())
          .shadow(ui::Color::black().opacity(0.25), 10, 0, 4);
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0, {pill})
      .padding(ui::Edges::horizontal(), 20)
      .padding(ui::Edges::of(ui::Edge::top), 8)
      .frame(420, 84, ui::Alignment::top());
}

}  // namespace vantry
