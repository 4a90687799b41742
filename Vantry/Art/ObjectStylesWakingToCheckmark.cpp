// Styles 11 to 20 of "The set, twenty ways".
#include "Art/ObjectStyles.h"
#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Art/StylePalette.h"

#include <cmath>

namespace vantry::object_styles {

using namespace object_style_steps;

void wakingStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  ui::GraphicsContext c = g;
  // Moving the foot to the origin, turning and moving back makes the object pivot on the middle of
  // its foot. Without the two shifts it would swing around its centre and leave the ground line.
  c.translateBy(0, b.bottom());
  // The tilt is -1.15 radians at f = 0, half that at 0.5 and none at 1. The switch to solid at
  // 0.98 happens with about -0.023 radians left, too little to see.
  c.rotate(ui::Angle::ofRadians(-1.15 * (1 - f)));
  c.translateBy(0, -b.bottom());
  if (f >= 0.98)
    solid(c, art);
  else
    outline(c, art, inkAtOpacity(0.18 + 0.5 * f), 0.9 + 0.5 * f);
  // Drawn through g and not the turned copy, so the ground stays level.
  g.stroke(line({b.left() - 6, b.bottom() + 4}, {b.right() + 6, b.bottom() + 4}), inkAtOpacity(0.14), 0.8);
}

void growthStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  ui::GraphicsContext c = g;
  // The size runs from 0.42 to 1.04, so the finished object is slightly larger than its drawing;
  // at f = 0.5 it is 0.73. Scaling about the origin keeps it in place, as the art is centred
  // there.
  const double scale = 0.62 * f + 0.42;
  c.scaleBy(scale, scale);
  if (f >= 0.98) {
    paint(c, art, StylePalette::deepSage(), PaperPalette::backdrop());
    outline(c, art, StylePalette::ink88(), 1.1);
  } else {
    outline(c, art, inkAtOpacity(0.5 * f + 0.2), 1.1);
  }
}

void quartersStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  outline(g, art, StylePalette::ink16(), 0.9);
  // Half the box plus a margin of 4. The origins place that margin on the outer sides, so the
  // quarters meet at the centre lines without overlapping and strokes on the box's edge are not
  // cut.
  const QSizeF size(b.width() / 2 + 4, b.height() / 2 + 4);
  // The order is lower left, lower right, upper right, upper left, so the object builds from its
  // foot.
  const QPointF origins[4] = {{b.left() - 4, b.center().y()},
                              {b.center().x(), b.center().y()},
                              {b.center().x(), b.top() - 4},
                              {b.left() - 4, b.top() - 4}};
  for (int i = 0; i < 4; ++i) {
    // At f = 0.6 the four values are 1, 1, 0.4 and 0. The share is used as the opacity of the
    // fill, while the detail lines appear at full strength with their quarter.
    const double a = std::clamp(4 * f - i, 0.0, 1.0);
    if (a <= 0.02) continue;
    ui::GraphicsContext c = g;
    c.clip(ui::Path(QRectF(origins[i], size)));
    paint(c, art, StylePalette::ink88().opacity(a), PaperPalette::backdrop());
  }
  if (f >= 0.98) outline(g, art, StylePalette::ink88(), 1.1);
}

void blueprintStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  if (f >= 0.98) {
    solid(g, art);
    outline(g, art, StylePalette::ink88(), 1.2);
    return;
  }
  const double gap = (1 - f) * 4.5;
  // The gaps shrink as f grows: 2.25 between dashes of 3.5 at f = 0.5. Under 0.2, from about f =
  // 0.956, the dash list is left empty, which draws an unbroken line.
  outline(g, art, inkAtOpacity(0.45 * f + 0.3), 0.6 * f + 1, gap >= 0.2 ? std::vector<double>{3.5, gap} : std::vector<double>{});
  // Small crosses stand 6 outside two opposite corners, upper left and lower right, like marks on
  // a plan. They vanish with the early return above.
  for (const QPointF at : {QPointF(b.left() - 6, b.top() - 6), QPointF(b.right() + 6, b.bottom() + 6)}) {
    ui::Path cross = line(at - QPointF(3, 0), at + QPointF(3, 0));
    cross.addPath(line(at - QPointF(0, 3), at + QPointF(0, 3)));
    g.stroke(cross, inkAtOpacity(0.2), 0.7);
  }
}

void sketchStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  if (f >= 0.98) {
    solid(g, art);
    return;
  }
  const double jitter = (1 - f) * 3.5;
  for (int pass = 0; pass < 3; ++pass) {
    ui::GraphicsContext c = g;
    // The offsets depend on the pass number and not on time, so the three outlines do not flicker
    // between frames. They draw together as f grows: the factor is 3.5 at f = 0 and 1.75 at 0.5.
    // Different constants for x and y keep the shifts from lying on one diagonal.
    c.translateBy((art::hash(127.1 * pass + 30266.069999999996) - 0.5) * 2 * jitter,
                  (art::hash(127.1 * pass + 30827.13) - 0.5) * 2 * jitter);
    outline(c, art, inkAtOpacity(0.2 * f + 0.13), 0.8);
  }
}

void halvesStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  outline(g, art, StylePalette::ink16(), 0.9);
  const QSizeF size(b.width() / 2 + 4, b.height() + 8);
  const QRectF halves[2] = {{QPointF(b.left() - 4, b.top() - 4), size}, {QPointF(b.center().x(), b.top() - 4), size}};
  // The left half completes at f = 0.5 before the right one begins. At f = 0.75 the shares are 1
  // and 0.5.
  const double shares[2] = {std::min(2 * f, 1.0), std::max(2 * f - 1, 0.0)};
  for (int i = 0; i < 2; ++i) {
    if (shares[i] <= 0.02) continue;
    ui::GraphicsContext c = g;
    c.clip(ui::Path(halves[i]));
    paint(c, art, StylePalette::ink88().opacity(shares[i]), PaperPalette::backdrop());
  }
  // The dashed seam is drawn last, over both halves, and disappears once the object is finished.
  if (f > 0.02 && f < 0.98) {
    ui::StrokeStyle seam;
    seam.dash = {2, 3};
    g.stroke(line({b.center().x(), b.top() - 2}, {b.center().x(), b.bottom() + 2}),
             PaperPalette::paperLight().opacity(0.7), seam);
  }
}

void haloStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  const QPointF centre(0, b.center().y());
  if (f > 0.02) {
    const double radius = (0.3 * f + 0.45) * std::max(b.width(), b.height()), a = 0.14 * f + 0.1;
    g.fill(circle(centre, radius), PaperPalette::leafGreen().opacity(a));
    // The smaller circle lies on top of the larger one, so the two tints add up and the light is
    // strongest in the middle. At f = 1 their opacities are 0.24 and 0.336.
    g.fill(circle(centre, 0.72 * radius), PaperPalette::leafGreen().opacity(1.4 * a));
  }
  if (f < 0.98) {
    outline(g, art, inkAtOpacity(0.4 * f + 0.2), 1);
  } else {
    solid(g, art);
    g.stroke(circle(centre, 0.78 * b.width()), PaperPalette::gold().opacity(0.55), 0.9);
  }
}

void stepsStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  // Rounding puts the changes at f = 0.125, 0.375, 0.625 and 0.875, so solid appears well before
  // the 0.98 used by other styles. The value must stay within 0 and 1: from 1.125 on it would
  // round to 5 and draw nothing.
  switch (int(std::round(4 * f))) {
    case 0: outline(g, art, inkAtOpacity(0.14), 0.9); break;
    case 1: outline(g, art, inkAtOpacity(0.34), 1.1); break;
    case 2: outline(g, art, inkAtOpacity(0.55), 1.4); break;
    case 3: {
      outline(g, art, inkAtOpacity(0.75), 1.6);
      const QRectF &b = art.bounds;
      // The lower half gets a light tint, whatever f is within this step. The strip has the same
      // margins as the one in risingSolid().
      const double level = b.height() / 2;
      ui::GraphicsContext c = g;
      c.clip(ui::Path(QRectF(b.left() - 4, b.bottom() - level, b.width() + 8, level + 4)));
      paint(c, art, inkAtOpacity(0.35), PaperPalette::backdrop());
      break;
    }
    case 4: solid(g, art); break;
    default: break;
  }
}

void reversalStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF plate = art.bounds.adjusted(-11, -11, 11, 11);
  const ui::Path shape = ui::Path::roundedRect(plate, 9);
  outline(g, art, StylePalette::ink16(), 0.9);
  if (f > 0.02) {
    const double level = std::min(f, 1.0) * plate.height();
    // The level is measured on the plate and not on the object. An object 40 high has a plate 62
    // high, so the flood reaches its foot, 11 above the plate's edge, at about f = 0.18.
    const QRectF flood(plate.left(), plate.bottom() - level, plate.width(), level);
    ui::GraphicsContext onPlate = g;
    onPlate.clip(shape);
    onPlate.fill(ui::Path(flood), StylePalette::ink88());
    // Copied from onPlate, so it keeps the plate's rounded clip and adds the flood. The light
    // object thus shows below the waterline alone, while the faint outline drawn first remains
    // visible above it.
    ui::GraphicsContext inFlood = onPlate;
    inFlood.clip(ui::Path(flood));
    for (const ui::Path &p : art.fills) inFlood.fill(p, PaperPalette::backdrop());
    for (const ui::Path &p : art.strokes) inFlood.stroke(p, inkAtOpacity(0.6), roundCapMitred(1));
    g.stroke(shape, inkAtOpacity(0.3 * f + 0.25), 1);
  } else {
    g.stroke(shape, inkAtOpacity(0.14), 0.8);
  }
}

void checkmarkStyle(ui::GraphicsContext &g, const ObjectArt &art, double f, double) {
  const QRectF &b = art.bounds;
  if (f < 0.98) {
    outline(g, art, inkAtOpacity(0.3 * f + 0.18), 1);
    for (int i = 0; i < 4; ++i) {
      // The factors -1.5 to 1.5 centre the four pips under the object, at -19.5, -6.5, 6.5 and
      // 19.5 from its middle.
      const ui::Path pip = circle({b.center().x() + (i - 1.5) * 13, b.bottom() + 12}, 3);
      // At f = 0.3 the shares are 1, 0.2, 0 and 0. The second pip is then filled at opacity 0.6,
      // and the last two stay hollow rings.
      const double share = 4 * f - i >= 0 ? std::min(4 * f - i, 1.0) : 0.0;
      if (share > 0.02)
        g.fill(pip, StylePalette::deepSage().opacity(0.5 * share + 0.5));
      else
        g.stroke(pip, inkAtOpacity(0.2), 0.8);
    }
    return;
  }
  solid(g, art);
  ui::Path check;
  // For a centred box of 100 by 80 the check runs from (-32, 4) down to (-6, 33.6) and up to (56,
  // -46), so its tip reaches past the upper right corner. The round join of roundStroke() softens
  // the turn.
  check.move({b.left() + 0.18 * b.width(), b.center().y() + 0.05 * b.height()});
  check.addLine({b.center().x() - 0.06 * b.width(), b.bottom() - 0.08 * b.height()});
  check.addLine({b.right() + 6, b.top() - 6});
  g.stroke(check, PaperPalette::gold().opacity(0.95), roundStroke(3.4));
}

}  // namespace vantry::object_styles
