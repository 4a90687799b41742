#include "VTSwipeRow.h"

#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace vantry {
namespace swipe_row_detail {

ui::Animation rowSpring() { return ui::Animation::spring(0.22, 0.85, 0); }

}  // namespace swipe_row_detail

double VTSwipeRow::contentOffset(bool isOpen, double drag, double revealWidth, double overpull) {
  const double base = isOpen ? -revealWidth : 0.0;
  return std::min(std::max(base + drag, -(revealWidth + overpull)), 0.0);
}

bool VTSwipeRow::endsOpen(double translationX, double predictedEndTranslationX, double revealWidth) {
  const double projected = translationX + 0.25 * predictedEndTranslationX;
  return projected < revealWidth / -3.0;
}

ui::View VTSwipeRow::body(ui::Context &ctx) const {
  using swipe_row_detail::rowSpring;
  const ui::State<double> drag = ctx.state(0.0);
  // The row's own space, so the drag is measured against the row, not the moving content.
  const QString space = ctx.stateWith<QString>([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }).get();
  const auto open = openRowId;
  const QString rowId = id;
  const bool isOpen = open.get() == std::optional<QString>(rowId);
  const double offset = contentOffset(isOpen, *drag, revealWidth, overpull);
  const double reveal = revealWidth;
  const auto run = action;

  const auto closeAnimated = [drag, open, rowId] {
    ui::withAnimation(rowSpring(), [&] {
      drag.set(0.0);
      if (open.get() == std::optional<QString>(rowId)) open.set(std::nullopt);
    });
  };

  const auto dragGesture =
      ui::DragGesture(minimumDragDistance, ui::CoordinateSpace::named(space))
          .onChanged([drag, open, rowId](const ui::DragValue &v) {
            if (std::abs(v.translation.x()) <= std::abs(v.translation.y())) return;
            const auto current = open.get();
            if (current && *current != rowId) ui::withAnimation(rowSpring(), [&] { open.set(std::nullopt); });
            drag.set(v.translation.x());
          })
          .onEnded([drag, open, rowId, reveal](const ui::DragValue &v) {
            if (std::abs(v.translation.x()) > std::abs(v.translation.y())) {
              const bool staysOpen = endsOpen(v.translation.x(), v.predictedEndTranslation.x(), reveal);
              ui::withAnimation(rowSpring(), [&] {
                drag.set(0.0);
                open.set(staysOpen ? std::optional<QString>(rowId) : std::nullopt);
              });
            } else {
              ui::withAnimation(rowSpring(), [&] { drag.set(0.0); });
            }
          });

  // While open, a tap anywhere but the button closes the row; closed, it is not made.
  const ui::View closeCatcher = ui::when(isOpen, [&] {
    return ui::View(ui::HStack(ui::VerticalAlignment::center(), 0.0,
                               {ui::Color::clear().contentShape(ui::Rectangle()).onTapGesture(closeAnimated),
                                ui::Color::clear().frame(reveal, std::nullopt).allowsHitTesting(false)}));
  });

  const ui::View rowContent = content()
                                  .background(palette::card().ignoresSafeArea())
                                  .offset(offset, 0)
                                  .overlay(closeCatcher)
                                  .simultaneousGesture(dragGesture);

  // Hidden, the button is not made at all: a long list pays only for its content.
  // It fades out as before when the row closes.
  const bool revealed = offset < -2;
  const ui::View actionButton = ui::when(revealed, [&] {
    return ui::View(
      ui::Button(
          [closeAnimated, run] {
            closeAnimated();
            if (run) run();
          },
          ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                     {ui::Image::system(systemImage).font(ui::Font::system(17, ui::Font::Weight::semibold)),
                      ui::Text(actionLabel).font(ui::Font::caption2().weight(ui::Font::Weight::semibold))})
              .foregroundStyle(ui::Color::white())
              .frameMax()
              .background(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous).fill(tint))
              .contentShape(ui::Rectangle()))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .frame(reveal, std::nullopt)
          .zIndex(1)
          // The row's accessibility action stands in for the button.
          .accessibilityHidden(true));
  });

  // The button takes the row's height: it is laid over the content's resting frame.
  // Assistive technologies run the action directly; the row stays as it is.
  return rowContent.overlay(actionButton, ui::Alignment::trailing())
      .coordinateSpace(space)
      .accessibilityAction(actionLabel, [run] {
        if (run) run();
      });
}

}  // namespace vantry
