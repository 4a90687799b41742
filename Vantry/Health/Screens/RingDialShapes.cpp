/*
 * Builds a ring outline from two circles and sets text along a circle. For the label, body()
 * splits the text into characters and measures them, layout() turns the widths into places and
 * rotations by arithmetic alone, and body() then draws each character as its own view.
 */
#include "RingDialShapes.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextEngine.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace vantry {

ui::Path RingBand::path(const QRectF &rect) const {
  const QPointF c = rect.center();
  QPainterPath p;
  p.addEllipse(c, outer_, outer_);
  // An inner radius of zero or less adds no hole and leaves a full disc.
  if (inner_ > 0) {
    QPainterPath hole;
    hole.addEllipse(c, inner_, inner_);
    p.addPath(hole.toReversed());
  }
  return ui::Path(p);
}

std::vector<ArcGoalLabel::Glyph> ArcGoalLabel::layout(const std::vector<QString> &characters,
                                                      const std::vector<double> &widths, QPointF center,
                                                      double radius, double centerHour) {
  double total = 0;
  for (double w : widths) total += w;
  total = std::max(total, 0.001);
  // Hour 0 is at the top and hours run clockwise, since y grows downward: hour 6 gives angle 0, at
  // the right, and hour 12 gives pi/2, at the bottom.
  const double a = centerHour / 24 * 2 * M_PI - M_PI / 2;
  const bool flipped = std::sin(a) > 0;
  std::vector<Glyph> glyphs;
  double before = 0;
  for (size_t i = 0; i < characters.size(); ++i) {
    // Arc length over radius gives radians from the middle of the text. Two widths of 10 at radius
    // 100 give -0.05 and 0.05. Needs a width for each character.
    const double offset = (before + widths[i] * 0.5 - total * 0.5) / radius;
    const double theta = flipped ? a - offset : a + offset;
    glyphs.push_back({characters[i], center + radius * QPointF(std::cos(theta), std::sin(theta)),
                      flipped ? theta - M_PI / 2 : theta + M_PI / 2});
    before += widths[i];
  }
  return glyphs;
}

ui::View ArcGoalLabel::body() const {
  const ui::Font font = ui::Font::system(fontSize, ui::Font::Weight::bold);
  const QFontMetricsF metrics(ui::resolveFont(font), ui::textDevice());
  std::vector<QString> characters;
  std::vector<double> widths;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  // Splitting at grapheme boundaries keeps an accented letter or a joined emoji in one piece. The
  // loop ends when no boundary is left.
  for (qsizetype start = 0, end; (end = finder.toNextBoundary()) > 0; start = end) {
    characters.push_back(text.mid(start, end - start));
    widths.push_back(metrics.horizontalAdvance(characters.back()));
  }
  ui::Views glyphs;
  for (const Glyph &g : layout(characters, widths, center, radius, centerHour))
    glyphs.push_back(ui::Text(g.character)
                         .font(font)
                         .foregroundColor(color)
                         .shadow(ui::Color::black().opacity(0.18), 1, 0, 0.5)
                         .fixedSize()
                         .rotationEffect(ui::Angle::ofRadians(g.rotation))
                         .position(g.position.x(), g.position.y()));
  return ui::ZStack(std::move(glyphs)).frameMax().allowsHitTesting(false);
}

}  // namespace vantry
