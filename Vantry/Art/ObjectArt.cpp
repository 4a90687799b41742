/*
 * Builds small drawings of everyday objects as paths, without painting them. objectArt picks the
 * builder for a habit's kind, and each builder lays its object out in coordinates around the
 * origin, which an ObjectUnit made from the size s turns into points and rectangles. The result
 * holds, in this order, the closed body shapes, the detail strokes and a rectangle around the
 * whole object, so a changed shape must still fit that rectangle. The builders share no state and
 * can be called in any order.
 */
#include "ObjectArt.h"

namespace vantry {

ObjectArt shoeArt(double s) {
  const ObjectUnit u{s};
  ui::Path upper;
  upper.move(u(-0.5, -0.95));
  upper.addLine(u(0.1, -0.95));
  upper.addLine(u(0.1, -0.1));
  upper.addQuadCurve(u(0.95, 0.26), u(0.6, -0.04));
  upper.addLine(u(0.95, 0.42));
  upper.addLine(u(-0.5, 0.42));
  upper.closeSubpath();
  return {{upper, u.rounded(-0.58, 0.44, 1.58, 0.2, 0.08)},
          {u.line(-0.4, -0.68, 0, -0.68), u.line(-0.4, -0.42, 0, -0.42)},
          u.rect(-1, -1, 2, 1.7)};
}

ObjectArt bedArt(double s) {
  const ObjectUnit u{s};
  // The parts share edges: the headboard ends where the mattress begins, at x = -0.86, and the
  // legs start at the mattress's lower edge, y = 0.36.
  return {{u.rounded(-1.02, -0.6, 0.16, 0.98, 0.08), u.rounded(-0.86, 0.02, 1.84, 0.34, 0.1)},
          {u.line(-0.78, 0.36, -0.78, 0.58), u.line(0.84, 0.36, 0.84, 0.58), u.rounded(-0.78, -0.18, 0.42, 0.2, 0.09)},
          u.rect(-1.05, -0.65, 2.1, 1.25)};
}

ObjectArt sneakerArt(double s) {
  const ObjectUnit u{s};
  ui::Path upper;
  upper.move(u(-0.96, 0.3));
  upper.addLine(u(-0.96, -0.1));
  upper.addQuadCurve(u(-0.3, -0.36), u(-0.85, -0.38));
  upper.addQuadCurve(u(0.96, 0.3), u(0.45, -0.02));
  upper.closeSubpath();
  ObjectArt art{{upper, u.rounded(-1, 0.3, 2, 0.2, 0.1)}, {}, u.rect(-1.05, -0.45, 2.1, 1)};
  // Each lace moves 0.28 right and 0.1 down from the last, so the row follows the falling top of
  // the shoe.
  for (int i = 0; i < 3; ++i)
    art.strokes.push_back(u.line(-0.26 + 0.28 * i, -0.29 + 0.1 * i, -0.02 + 0.28 * i, -0.11 + 0.1 * i));
  return art;
}

ObjectArt phoneArt(double s) {
  const ObjectUnit u{s};
  return {{u.rounded(-0.5, -0.9, 1, 1.8, 0.17)},
          {u.rounded(-0.4, -0.72, 0.8, 1.36, 0.08), u.line(-0.12, -0.81, 0.12, -0.81),
           ui::Path::ellipse(u.rect(-0.035, 0.76, 0.07, 0.07))},
          u.rect(-0.55, -0.95, 1.1, 1.9)};
}

ObjectArt pencilArt(double s) {
  const ObjectUnit u{s};
  ui::Path wood;
  wood.move(u(0.52, -0.15));
  wood.addLine(u(0.98, 0));
  wood.addLine(u(0.52, 0.15));
  wood.closeSubpath();
  // This path stays open and goes with the strokes, not the bodies; its point is the wood's own
  // tip at x = 0.98.
  ui::Path lead;
  lead.move(u(0.84, -0.05));
  lead.addLine(u(0.98, 0));
  lead.addLine(u(0.84, 0.05));
  return {{ui::Path(u.rect(-0.92, -0.15, 1.44, 0.3)), wood, u.rounded(-1.06, -0.15, 0.14, 0.3, 0.04)},
          {u.line(-0.9, -0.05, 0.52, -0.05), u.line(-0.9, 0.05, 0.52, 0.05), lead},
          u.rect(-1.1, -0.45, 2.2, 0.9)};
}

ObjectArt bookArt(double s) {
  const ObjectUnit u{s};
  // The right page is the left one with x negated, its points in the same order.
  const auto page = [&u](double side) {
    ui::Path p;
    p.move(u(0, -0.42));
    p.addQuadCurve(u(0.95 * side, -0.28), u(0.45 * side, -0.54));
    p.addLine(u(0.95 * side, 0.42));
    p.addQuadCurve(u(0, 0.56), u(0.45 * side, 0.52));
    p.closeSubpath();
    return p;
  };
  return {{page(-1), page(1)},
          {u.line(0, -0.42, 0, 0.56), u.line(-0.76, -0.1, -0.14, -0.1), u.line(-0.76, 0.16, -0.14, 0.16),
           u.line(0.14, -0.1, 0.76, -0.1), u.line(0.14, 0.16, 0.76, 0.16)},
          u.rect(-1, -0.6, 2, 1.25)};
}

ObjectArt toothbrushArt(double s) {
  const ObjectUnit u{s};
  ObjectArt art{{u.rounded(-1.02, -0.05, 1.36, 0.18, 0.09), u.rounded(0.3, -0.04, 0.72, 0.16, 0.08),
                 u.rounded(0.34, -0.32, 0.62, 0.27, 0.04)},
                {},
                u.rect(-1.05, -0.55, 2.1, 0.85)};
  // Dividing by 4 puts three lines at the inner quarter marks of the 0.62 wide head, x = 0.495,
  // 0.65 and 0.805, so none falls on its edges.
  for (int k = 1; k <= 3; ++k) {
    const double x = 0.34 + 0.62 * k / 4;
    art.strokes.push_back(u.line(x, -0.3, x, -0.08));
  }
  return art;
}

std::optional<ObjectArt> objectArt(HabitObjectKind kind, double s) {
  switch (kind) {
    case HabitObjectKind::walk: return shoeArt(s);
    case HabitObjectKind::sleep: return bedArt(s);
    case HabitObjectKind::exercise: return sneakerArt(s);
    case HabitObjectKind::techUse: return phoneArt(s);
    case HabitObjectKind::writing: return pencilArt(s);
    case HabitObjectKind::reading: return bookArt(s);
    case HabitObjectKind::brushTeeth: return toothbrushArt(s);
    // A kind without a case gets no drawing, so callers must handle the empty result.
    default: return std::nullopt;
  }
}

}  // namespace vantry
