/*
 * Draws the day as a dial of rays and as a shelf of liquid-filled glasses. RaysView turns each
 * hour into a RingArc through rayOf and lays markers and ticks over them. GlassShelfView asks
 * glassOf for a level and colour per hour and passes them, with the shared time t, to one
 * LiquidGlass each. A glass draws its body, two LiquidWave surfaces, bubbles and outline in that
 * order, and clips to its shape only when the liquid comes near a rounded corner.
 */
#include "RaysGlassShelfViews.h"

#include "DayArtKit.h"
#include "DayViewBits.h"
#include "SundialOrbitsViews.h"

#include "Art/SceneKit/ArtMath.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QPainterPath>

#include <cmath>
#include <cstdint>

namespace vantry {

using namespace dayart;

namespace {

// Places a symbol on the dial at 95 % of its radius. Canvas y grows downward, so a growing angle
// runs clockwise.
ui::View raysMarker(const QString &symbol, const ui::Color &color, ui::Angle at) {
  return ui::GeometryReader([symbol, color, at](const ui::GeometryProxy &g) {
    const double r = std::min(g.size().width(), g.size().height()) / 2;
    const QPointF c(g.size().width() / 2, g.size().height() / 2);
    return symbolAt(symbol, 13, color, c + 0.95 * r * QPointF(std::cos(at.radians), std::sin(at.radians)));
  });
}

}  // namespace

// The index is a position in day.hours and isn't checked. A waking ray ends between 0.22 + 0.66 *
// 0.06 = 0.26 and, at intensity 1, 0.88, so even an idle waking hour reaches beyond a sleeping one
// at 0.16.
std::optional<RaysView::Ray> RaysView::rayOf(const ProtoDay &day, int index) {
  const ProtoHour &h = day.hours[index];
  switch (h.kind(day)) {
    case ProtoHour::Kind::future: return std::nullopt;
    case ProtoHour::Kind::asleep: return Ray{0.16, 0.5};
    default: return Ray{0.22 + 0.66 * std::max(h.intensity(), 0.06), 1};
  }
}

ui::View RaysView::body() const {
  ui::Views layers{ui::Circle().fill(ui::ShapeStyle::secondary().opacity(0.05)).frame(8, 8)};
  for (size_t i = 0; i < day.hours.size(); ++i) {
    const std::optional<Ray> ray = rayOf(day, int(i));
    if (!ray) continue;
    // The half hour puts the ray in the middle of its hour; 3.2 degrees to each side make it 6.4
    // degrees wide.
    const double m = hourAngle(day.hours[i].hour + 0.5).degrees();
    layers.push_back(RingArc{ui::Angle::degrees(m - 3.2), ui::Angle::degrees(m + 3.2), 0.1, ray->outer}
                         .fill(kindColor(day.hours[i].kind(day)).opacity(ray->opacity)));
  }
  // The sunrise stands at the start of the first active hour and the moon at the end of the last,
  // hence the + 1 below. Either is left out when the day has no such hour.
  if (const auto first = day.firstActiveHour())
    layers.push_back(raysMarker(QStringLiteral("sunrise.fill"), ui::Color::orange(), hourAngle(*first)));
  if (const auto last = day.lastActiveHour())
    layers.push_back(raysMarker(QStringLiteral("moon.fill"), nightPurple(), hourAngle(*last + 1)));
  layers.push_back(dialTicks());
  return ui::VStack(ui::HorizontalAlignment::center(), std::nullopt,
                    {ui::ZStack(std::move(layers)).aspectRatio(1, ui::ContentMode::fit).padding(30),
                     kindLegend(dialLegendItems())});
}

// The outline starts at the bottom left, follows the surface to the right and closes along the
// bottom. liquidInGlass reads these points by index, so a change to their order or number must be
// made there too.
ui::Path LiquidWave::path(double w, double h) const {
  const double y0 = (1 - level) * h;
  const double amplitude = level > 0.02 ? 3 : 0;
  ui::Path p;
  p.move({0, h});
  p.addLine({0, y0});
  // The sine runs over 24 / 2.4 = 10 radians, about 1.6 waves across the glass whatever its width;
  // a growing phase makes them travel.
  for (int i = 0; i <= 24; ++i) p.addLine({w * i / 24, y0 + amplitude * std::sin(i / 2.4 + phase)});
  p.addLine({w, h});
  p.closeSubpath();
  return p;
}

std::vector<LiquidGlass::Bubble> LiquidGlass::bubbles(double level) {
  // Converting NaN or infinity to int is undefined, so such a level counts as 0. Level 0.5 gives 4
  // bubbles, 0.06 gives 0 raised to 2, and 1 gives 8 cut to 7.
  const int n = std::isfinite(level) ? int(level * 8) : 0;
  const int count = std::clamp(n, 2, 7);
  std::vector<Bubble> out;
  // The x positions repeat every 3 bubbles and the depths every 4, so no two of the seven share a
  // resting place. Speeds and phases differ too, which keeps them from bobbing in step.
  for (int j = 0; j < count; ++j)
    out.push_back({(j % 3) * 0.5 * 0.6 + 0.2, (j % 4) / 3.0 * 0.7 + 0.2, (j % 3) * 3.0 + 4, j * 0.11 + 0.8, j * 1.7});
  return out;
}

namespace {

// The liquid under a wave surface, cut by the glass: built directly when the
// surface stays clear of the rounded corners (a clip costs a mask a frame),
// else left to the caller's clip.
std::optional<ui::Path> liquidInGlass(const LiquidWave &wave, double w, double h, double top, double bottom) {
  const double y0 = (1 - wave.level) * h;
  // The 3 is the wave's amplitude and must match LiquidWave::path. In a glass 60 high with radii
  // 4.8 and 12, y0 must lie between 7.8 and 45, so levels from 0.25 to 0.87 need no clip.
  if (y0 - 3 < top || y0 + 3 > h - bottom) return std::nullopt;
  QPainterPath p;
  const QPainterPath surface = wave.path(w, h).qt();
  // The wave's own points: (0, h), (0, y0), the 25 surface points, (w, h).
  p.moveTo(surface.elementAt(2).x, surface.elementAt(2).y);
  for (int i = 3; i < 2 + 25; ++i) p.lineTo(surface.elementAt(i).x, surface.elementAt(i).y);
  p.lineTo(w, h - bottom);
  // Qt measures arc angles counter-clockwise, so a sweep of -90 turns clockwise on screen: here
  // from the right side down to the bottom, and in the next arc from the bottom up to the left
  // side.
  p.arcTo(QRectF(w - 2 * bottom, h - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
  p.lineTo(bottom, h);
  p.arcTo(QRectF(0, h - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
  p.closeSubpath();
  return ui::Path(p);
}

}  // namespace

ui::View LiquidGlass::body() const {
  const LiquidGlass self = *this;
  // One canvas for the glass: the empty glass and its outline are kept
  // images, only the liquid and its bubbles are drawn each frame.
  return ui::Canvas([self](ui::GraphicsContext &g, QSizeF size) {
    const double w = size.width(), h = size.height();
    const double top = 0.4 * self.cornerRadius, bottom = self.cornerRadius;
    const ui::Path glass = ui::UnevenRoundedRectangle(top, bottom, bottom, top).path({0, 0, w, h});
    const double scale = art::canvasScale(g);
    // The kept images follow the corner radius and the colour scheme.
    const std::uint64_t key = 0x4c47'0000'0000ULL + (std::uint64_t(self.cornerRadius * 16) << 2) +
                              (g.environment().get<ui::ColorSchemeKey>() == ui::ColorScheme::dark ? 2 : 0);
    art::drawStill(g,
                   art::stillImage(key, size, scale, g.environment(),
                                   [glass](ui::GraphicsContext &s) { s.fill(glass, ui::ShapeStyle::secondary().opacity(0.05)); }),
                   scale, {0, 0, w, h});
    // The clip goes on a copy of the context, so the outline drawn through g at the end isn't cut
    // by it.
    ui::GraphicsContext inside = g;
    const LiquidWave waves[] = {{self.level, self.t}, {self.level, self.t + 1.3}};
    const double opacities[] = {0.9, 0.35};
    bool clipped = false;
    for (int i = 0; i < 2; ++i) {
      // Whether a clip is needed depends on the level and the glass, not the phase, so both waves
      // get the same answer and the flag keeps the clip from being applied twice.
      std::optional<ui::Path> liquid = liquidInGlass(waves[i], w, h, top, bottom);
      if (!liquid && !clipped) inside.clip(glass), clipped = true;
      inside.fill(liquid ? *liquid : waves[i].path(w, h), self.color.opacity(opacities[i]));
    }
    // Bubbles keep to the middle of the width: unless the glass is narrow,
    // its straight bottom is all that can cut them.
    if (!clipped) inside.clip(0.2 * w - 5 >= bottom ? ui::Path(QRectF(0, 0, w, h)) : glass);
    const ui::Color bubble = ui::Color::white().opacity(0.35);
    for (const Bubble &b : bubbles(self.level)) {
      // Depth is scaled by the level, so the bubbles sink with the liquid. At level 0.5 in a glass
      // 60 high, depth 0.2 rests at (1 - 0.1) * 60 = 54 and bobs 6 points either way.
      const QPointF c(w * b.x, (1 - self.level * b.depth) * h + 6 * std::sin(self.t * b.speed + b.phase));
      inside.fill(ui::Path::ellipse({c.x() - b.size / 2, c.y() - b.size / 2, b.size, b.size}), bubble);
    }
    // The outline comes last, over the liquid. Its key may be key + 1 because the radius is
    // shifted by two bits: bit 1 tells dark from light and bit 0 outline from glass.
    art::drawStill(g,
                   art::stillImage(key + 1, size, scale, g.environment(),
                                   [glass](ui::GraphicsContext &s) { s.stroke(glass, ui::ShapeStyle::primary().opacity(0.1), 1); }),
                   scale, {0, 0, w, h});
  });
}

std::pair<double, ui::Color> GlassShelfView::glassOf(const ProtoDay &day, int index) {
  const ProtoHour &h = day.hours[index];
  const ProtoHour::Kind k = h.kind(day);
  if (k == ProtoHour::Kind::future) return {0, colorFromHex(u"#E5E5EA")};
  return {std::max(h.intensity(), 0.06), kindColor(k)};
}

ui::View GlassShelfView::body() const {
  const ProtoDay d = day;
  // The row loop advances by this number, so a cols of 0 or less would keep it from ever ending.
  const int perRow = std::max(cols, 1);
  return animatedPicture(fixedTime, [d, perRow](double t) {
    ui::Views rows;
    const int count = std::min(int(d.hours.size()), 24);
    for (int s = 0; s < count; s += perRow) {
      ui::Views cells;
      for (int i = s; i < std::min(s + perRow, count); ++i) {
        const auto [level, color] = glassOf(d, i);
        // The hour label comes from the position i, so it fits only if day.hours runs in order
        // from hour 0. The empty braces below initialise the Component base.
        cells.push_back(ui::VStack(ui::HorizontalAlignment::center(), 5,
                                   {
                                       LiquidGlass{{}, level, color, 12, t}.frame(std::nullopt, 60),
                                       ui::Text(hourLabel(i))
                                           .font(ui::Font::system(10, ui::Font::Weight::regular, ui::Font::Design::rounded))
                                           .foregroundStyle(ui::ShapeStyle::secondary()),
                                   })
                            .frameMaxWidth());
      }
      rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 14, std::move(cells)));
    }
    return ui::VStack(ui::HorizontalAlignment::center(), 14, std::move(rows)).frameMaxHeight();
  });
}

}  // namespace vantry
