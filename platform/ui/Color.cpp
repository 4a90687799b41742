/*
 * Holds a light and a dark look plus an opacity factor, and turns them into one concrete colour
 * for drawing, hit testing and animation. resolved() picks the look for the node's scheme and
 * returns a fixed colour whose two looks are equal. The view methods after it read the light look
 * only, so a scheme-dependent colour has to pass through resolved() first to appear correctly in
 * the dark scheme.
 */
#include "platform/ui/Color.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Node.h"
#include "platform/ui/Paint.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace color_detail {
Color::Rgba hexRgba(unsigned v, double a = 1) {
  // Takes 0xRRGGBB: 0xFF3B30 gives 255, 59 and 48, each divided by 255.
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, a};
}
Color system(unsigned light, unsigned dark) { return Color::dynamic(hexRgba(light), hexRgba(dark)); }
}  // namespace color_detail

Color Color::dynamic(Rgba light, Rgba dark) {
  Color c;
  c.light_ = light;
  c.dark_ = dark;
  return c;
}

Color Color::hsb(double hue, double saturation, double brightness, double alpha) {
  // NaN is replaced first because std::clamp would let it through.
  const double s = std::clamp(std::isnan(saturation) ? 0.0 : saturation, 0.0, 1.0);
  const double v = std::clamp(std::isnan(brightness) ? 0.0 : brightness, 0.0, 1.0);
  // Only the fraction of the hue counts, so 1.25 and -0.75 both act as 0.25. Scaled by 6, hue 0.5
  // gives sector 3 with f 0, which at full saturation and brightness is (0, 1, 1).
  const double h = std::isfinite(hue) ? (hue - std::floor(hue)) * 6 : 0;
  // For a tiny negative hue the subtraction can round to exactly 1, making h 6; the cap keeps that
  // in the last sector, where f becomes 1 and the result is red.
  const int sector = std::min(int(h), 5);
  const double f = h - sector;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return Color(v, t, p, alpha);
    case 1: return Color(q, v, p, alpha);
    case 2: return Color(p, v, t, alpha);
    case 3: return Color(p, q, v, alpha);
    case 4: return Color(t, p, v, alpha);
    default: return Color(v, p, q, alpha);
  }
}

Color Color::red() { return color_detail::system(0xFF3B30, 0xFF453A); }
Color Color::orange() { return color_detail::system(0xFF9500, 0xFF9F0A); }
Color Color::yellow() { return color_detail::system(0xFFCC00, 0xFFD60A); }
Color Color::green() { return color_detail::system(0x34C759, 0x30D158); }
Color Color::mint() { return color_detail::system(0x00C7BE, 0x63E6E2); }
Color Color::teal() { return color_detail::system(0x30B0C7, 0x40C8E0); }
Color Color::cyan() { return color_detail::system(0x32ADE6, 0x64D2FF); }
Color Color::blue() { return color_detail::system(0x007AFF, 0x0A84FF); }
Color Color::indigo() { return color_detail::system(0x5856D6, 0x5E5CE6); }
Color Color::purple() { return color_detail::system(0xAF52DE, 0xBF5AF2); }
Color Color::pink() { return color_detail::system(0xFF2D55, 0xFF375F); }
Color Color::brown() { return color_detail::system(0xA2845E, 0xAC8E68); }
Color Color::gray() { return color_detail::system(0x8E8E93, 0x8E8E93); }
Color Color::primary() { return dynamic({0, 0, 0, 0.85}, {1, 1, 1, 0.85}); }
Color Color::secondary() { return dynamic({0, 0, 0, 0.5}, {1, 1, 1, 0.55}); }

Color Color::opacity(double factor) const {
  Color c = *this;
  // Factors accumulate: 0.5 applied twice leaves 0.25. The clamp means a factor above 1 cannot
  // undo an earlier one.
  c.opacity_ *= std::clamp(factor, 0.0, 1.0);
  return c;
}

Color::Rgba Color::resolve(ColorScheme scheme) const {
  Rgba c = scheme == ColorScheme::dark ? dark_ : light_;
  c.a *= opacity_;
  return c;
}

QSizeF Color::sizeThatFits(Node &, const ProposedSize &p) const { return p.replacingUnspecified(); }

std::shared_ptr<const Primitive> Color::resolved(const Node &node) const {
  const Rgba c = resolve(node.env.get<ColorSchemeKey>());
  // Null when the scheme and the factor make no difference. Otherwise the new colour has the
  // factor folded into its alpha and an opacity_ of 1, so it is not applied twice.
  if (light_ == dark_ && opacity_ == 1) return nullptr;
  auto out = std::make_shared<Color>(c.r, c.g, c.b, c.a);
  return out;
}

void Color::draw(const Node &node, DisplayList &list) const {
  const Rgba c = resolve(ColorScheme::light);
  if (c.a <= 0) return;
  list.fillRect(QRectF(QPointF(0, 0), node.frame.size()), toQColor(c));
}

bool Color::containsPoint(const Node &node, QPointF p) const {
  // A clear colour takes no hits, as in the original.
  return resolve(ColorScheme::light).a > 0 && node.bounds().contains(p);
}

void Color::animatableData(std::vector<double> &out) const {
  const Rgba c = resolve(ColorScheme::light);
  // The order r, g, b, a is a contract with withAnimatableData(), which reads the same four slots.
  out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

std::shared_ptr<const Primitive> Color::withAnimatableData(const double *v) const {
  // Only alpha is clamped; an animation that overshoots may carry the other channels outside
  // 0...1.
  return std::make_shared<Color>(v[0], v[1], v[2], std::clamp(v[3], 0.0, 1.0));
}

}  // namespace ui
