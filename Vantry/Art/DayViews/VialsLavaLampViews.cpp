/*
 * Shows a day of yes/no hours as a rack of small vials and as blobs in a lava lamp. Both bodies
 * hand a copy of the day to an animated picture, which calls back with t and gets a whole new view
 * for that moment; nothing is remembered between frames. Movement comes from sines of t shifted by
 * the hour, so the hours don't move in step. The vials have a fixed size, while the lamp is laid
 * out from the size it is given.
 */
#include "VialsLavaLampViews.h"

#include "DayArtKit.h"
#include "DayPicture.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>

namespace vantry {
namespace {

using dayart::awakeGreen;

VANTRY_HEX_COLOR(corkBrown, u"#B08968")
VANTRY_HEX_COLOR(lampInk, u"#1B1430")


// One 20 × 40 vial at time t; things sit on its bottom edge before they move.
void drawVial(ui::GraphicsContext &g, const BinaryDay::Hour &hour, double t) {
  // Has to match the 20 × 40 frame that `vialsRack` gives the canvas.
  const QRectF box(0, 0, 20, 40);
  const ui::Path glass = ui::UnevenRoundedRectangle(3, 8, 8, 3).path(box);
  const double h = hour.hour;
  // Contents go into a clipped copy; the outline is stroked on g at the end, where the clip can't
  // cut away its outer half.
  ui::GraphicsContext inside = g;
  inside.clip(glass);
  inside.fill(glass, ui::Color::secondary().opacity(0.05));
  if (hour.awake) {
    // The liquid fills the lower 26 of 40 points, with its surface at y = 14.
    inside.fill(ui::Path(QRectF(0, 14, 20, 26)), awakeGreen().opacity(0.55));
    // At rest the bubbles sit at y = 32.75, 27.75 and 22.75, one further right each time, and bob
    // by 2 points. The highest gets to about 19.5 with its radius, still under the surface.
    if (hour.device)
      for (int i = 0; i < 3; ++i)
        inside.fill(dayart::circlePath({10 + (i - 1) * 4.0, 40 - 1.25 - (5 * i + 6) - 2 * std::sin(h + 1.4 * t + i)}, 2.5),
                    ui::Color::white().opacity(0.8));
    if (hour.walked) {
      ui::GraphicsContext leaf = inside;
      // Moving the origin to the leaf's centre, y = 17.5, makes it rock by up to 14° in place,
      // just below the surface.
      leaf.translateBy(10, 40 - 1.5 - 21);
      leaf.rotate(ui::Angle::degrees(14 * std::sin(t + h)));
      leaf.fill(dayart::capsulePath({-3.5, -1.5, 7, 3}), dayart::leafGreen());
    }
  } else if (hour.elapsed) {
    inside.fill(ui::Path::roundedRect({5, -2, 10, 4}, 1), corkBrown());
  }
  g.stroke(glass, ui::Color::primary().opacity(hour.elapsed ? 0.14 : 0.06), 1);
}

ui::View vialsRack(const BinaryDay &day, double t) {
  ui::Views cells;
  for (const BinaryDay::Hour &hour : day.hours)
    cells.push_back(ui::VStack(ui::HorizontalAlignment::center(), 4.0,
                               {ui::Canvas([hour, t](ui::GraphicsContext &g, QSizeF) { drawVial(g, hour, t); })
                                    .frame(20, 40),
                                ui::Text(dayart::hourLabel(hour.hour))
                                    .font(ui::Font::system(8, ui::Font::Weight::regular, ui::Font::Design::rounded))
                                    .foregroundStyle(ui::ShapeStyle::tertiary())}));
  // Six equal columns, so 24 hours make four rows read left to right.
  return ui::LazyVGrid(std::vector<ui::GridItem>(6, ui::GridItem::flexible(10, ui::infinity)),
                       ui::HorizontalAlignment::center(), 16.0, std::move(cells))
      .padding(ui::Edges::horizontal(), 20)
      .frameMaxHeight();
}

const ui::UnevenRoundedRectangle &lampShape() {
  // One shape serves the fill, the clip and the outline, so their corners can't drift apart.
  static const ui::UnevenRoundedRectangle lamp(26, 40, 40, 26);
  return lamp;
}

// The lamp's inside at time t: each awake hour's blob at its height, swaying.
ui::View lavaLamp(const BinaryDay &day, QSizeF size, double t) {
  const double W = size.width(), H = size.height();
  ui::Views layers{lampShape().fill(lampInk())};
  for (const BinaryDay::Hour &hour : day.hours) {
    if (!hour.awake) continue;
    const double h = hour.hour;
    ui::Views glyphs;
    // An hour simply spent awake has no glyphs and stays a plain blob.
    if (hour.walked) glyphs.push_back(ui::Image::system(QStringLiteral("figure.walk")));
    if (hour.device) glyphs.push_back(ui::Image::system(QStringLiteral("iphone")));
    // Time rises from the bottom: hour 0 is at 0.98 H and hour 23 at 0.02 H. The sway is 0.2 W to
    // either side, so in a lamp 190 wide the centres stay between 57 and 133.
    layers.push_back(ui::ZStack({ui::Circle().fill(awakeGreen().opacity(0.85)).frame(20, 20),
                                 ui::HStack(ui::VerticalAlignment::center(), 2.0, std::move(glyphs))
                                     .font(ui::Font::system(7))
                                     .foregroundColor(ui::Color::white())})
                         .position(W / 2 + 0.2 * W * std::sin(1.4 * h + 0.5 * t), (1 - (h + 0.5) / 24) * H));
  }
  return ui::ZStack(std::move(layers));
}

}  // namespace

ui::View BVialsView::body() const {
  const BinaryDay d = day;
  return dayart::dayPictureBody(dayart::animatedPicture(fixedTime, [d](double t) { return vialsRack(d, t); }),
                                std::nullopt,
                                QStringLiteral("full when awake — a leaf floats where you walked, bubbles where a screen was on"));
}

ui::View BLavaLampView::body() const {
  const BinaryDay d = day;
  // Order matters here: the clip trims blobs that poke out at the top and bottom, the outline is
  // then laid over the trimmed edge, and the 190 limit comes before the outer frame, so that frame
  // can widen without stretching the lamp.
  return dayart::dayPictureBody(
      dayviews::animatedPicture(fixedTime, [d](QSizeF size, double t) { return lavaLamp(d, size, t); })
          .clipShape(lampShape())
          .overlay(lampShape().stroke(ui::Color::primary().opacity(0.12), 1))
          .frameMaxWidth(190)
          .frameMaxWidth(),
      std::nullopt,
      QStringLiteral("every blob is an awake hour drifting at its time — glyphs say what happened in it"));
}

}  // namespace vantry
