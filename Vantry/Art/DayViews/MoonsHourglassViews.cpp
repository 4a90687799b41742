/*
 * Turns a ProtoDay into two pictures, a grid of moons and an hourglass. For both, a plain function
 * (moons, hourglassFill) first reduces the day to sizes and colours, and the view's body then lays
 * them out. The moon grid stands still. The hourglass calls hourglassFill again for each t, though
 * only the falling grain depends on it.
 */
#include "MoonsHourglassViews.h"

#include <cmath>

#include "Art/DayViews/DayPicture.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayviews;
using Kind = ProtoHour::Kind;

namespace {
VANTRY_HEX_COLOR(moonShadowPaper, u"C9C6BC")

constexpr double hourglassLayer = 100.0 / 24;

// A moon is a coloured disc partly hidden by a paper disc of the same size, shifted right by
// shadowShift. At shift 0 it is covered entirely; at 16.8 a crescent shows on the left.
ui::View moonView(const Moon &m) {
  if (m.future)
    return ui::Circle()
        .strokeBorder(ui::ShapeStyle::secondary().opacity(0.2), ui::StrokeStyle{.lineWidth = 1, .dash = {3}})
        .frame(32, 32);
  // The clip has to follow the shadow disc, or the shifted paper would show outside the moon's
  // edge.
  return ui::ZStack({ui::Circle().fill(m.color.opacity(0.9)),
                     ui::Circle().fill(moonShadowPaper()).offset(m.shadowShift, 0)})
      .frame(32, 32)
      .clipShape(ui::Circle())
      .overlay(ui::Circle().stroke(ui::ShapeStyle::primary().opacity(0.08), 1));
}

ui::View moonCell(const Moon &m) {
  return ui::VStack(ui::HorizontalAlignment::center(), 5, {moonView(m), hourText(m.hour, 8)});
}
}  // namespace

std::vector<Moon> moons(const ProtoDay &day) {
  std::vector<Moon> out;
  // A shift of 33.6 at intensity 1 moves the shadow just past the 32 point disc, so no sliver of
  // it is left on a full moon.
  for (const ProtoHour &h : day.hours)
    out.push_back({h.hour, h.kind(day) == Kind::future, kindColorIn(h, day), h.intensity() * 33.6});
  return out;
}

HourglassFill hourglassFill(const ProtoDay &day, double t) {
  HourglassFill fill;
  // Sleeping hours stay in the pile as fainter layers, so its height counts hours with data, not
  // waking ones.
  for (const ProtoHour &h : day.hours)
    if (h.hasData)
      fill.layers.push_back(kindColorIn(h, day).opacity(h.kind(day) == Kind::asleep ? 0.35 : 0.85));
  // Each hour without a layer keeps its share of sand, at most 80 of the bulb's 100 points: 6
  // layers leave 18 * 100 / 24 * 0.8 = 60. The max keeps the height from going negative if there
  // are more than 24 layers.
  fill.sandHeight = std::max(0.0, (24.0 - double(fill.layers.size())) * 100 / 24 * 0.8);
  // The grain falls from -7 to 7, the full 14 points of the neck, then starts again about every
  // 1.1 seconds. At t = 1 it is at 0.9 * 14 - 7 = 5.6.
  fill.grainOffset = std::fmod(0.9 * t, 1.0) * 14 - 7;
  return fill;
}

ui::Path HourglassView::TopBulb::path(const QRectF &r) const {
  ui::Path p;
  p.move(r.topLeft());
  p.addLine(r.topRight());
  p.addLine({r.center().x() + 7, r.bottom()});
  p.addLine({r.center().x() - 7, r.bottom()});
  p.closeSubpath();
  return p;
}

ui::Path HourglassView::BottomBulb::path(const QRectF &r) const {
  ui::Path p;
  p.move({r.center().x() - 7, r.top()});
  p.addLine({r.center().x() + 7, r.top()});
  p.addLine(r.bottomRight());
  p.addLine(r.bottomLeft());
  p.closeSubpath();
  return p;
}

ui::View MoonsView::body() const {
  ui::Views cells;
  for (const Moon &m : moons(day)) cells.push_back(moonCell(m));
  std::vector<ui::GridItem> columns(6, ui::GridItem::flexible(10));
  return captioned(ui::LazyVGrid(columns, ui::HorizontalAlignment::center(), 20, std::move(cells))
                       .padding(ui::Edges::horizontal(), 18)
                       .frameMaxWidth(),
                   QStringLiteral("full where the hour was full"));
}

ui::View HourglassView::body() const {
  const ProtoDay d = day;
  return captioned(
      dayart::animatedPicture(
          fixedTime,
          [d](double t) {
            const HourglassFill fill = hourglassFill(d, t);
            // A vertical stack lists its children from the top, so the layers go in reversed and
            // the earliest hour lies at the bottom. Each is 100 / 24 points high, so 24 of them
            // fill the 100 point bulb.
            ui::Views layers;
            for (auto it = fill.layers.rbegin(); it != fill.layers.rend(); ++it)
              layers.push_back(ui::Rectangle().fill(*it).frame(150, hourglassLayer));
            const ui::ShapeStyle outline = ui::ShapeStyle::primary().opacity(0.2);
            return ui::View(
                ui::VStack(
                    ui::HorizontalAlignment::center(), 0,
                    {
                        ui::ZStack(ui::Alignment::bottom(),
                                   {TopBulb().stroke(outline, 1.5),
                                    ui::Rectangle()
                                        .fill(ui::ShapeStyle::secondary().opacity(0.25))
                                        .frame(150, fill.sandHeight)
                                        .clipShape(TopBulb())})
                            .frame(150, 100),
                        ui::ZStack(
                            {ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.3)).frame(1.5, 14),
                             ui::Circle()
                                 .fill(ui::ShapeStyle::secondary().opacity(0.6))
                                 .frame(3, 3)
                                 .offset(0, fill.grainOffset)})
                            .frame(std::nullopt, 14),
                        ui::ZStack(ui::Alignment::bottom(),
                                   {BottomBulb().stroke(outline, 1.5),
                                    ui::VStack(ui::HorizontalAlignment::center(), 0, std::move(layers))
                                        .clipShape(BottomBulb())})
                            .frame(150, 100),
                    })
                    .frameMax());
          }),
      QStringLiteral("the day settles, hour by hour"));
}

}  // namespace vantry
