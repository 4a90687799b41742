// The garden bed: seedlings in furrowed soil, tall and leafy when done, each with a named stake.
#include "Art/Nature/DuskSceneKit.h"
#include "Art/SceneKit/BloomPetal.h"

#include <cmath>

namespace vantry::dusk {

namespace {

// The drawing and the tap target both pass this to f.level, so the tap area grows in step with the
// stem.
constexpr double kSeedlingGrow = 2.4;

// Centre of the plant's column: with w 400 and count 4, index 1 stands at 150. The max avoids a
// division by zero for an empty list.
double plantX(int index, int count, double w) { return w * (index + 0.5) / std::max(count, 1); }
// g is the growth level and h the scene's height. An undone seedling still shows 8 points of stem;
// a grown one on a 600-point scene has 84 + 8 = 92.
double stemHeight(double g, double h) { return 0.14 * h * g + 8; }

}  // namespace

void fillGardenBed(NatureScene &s) {
  s.background = DuskBackground{{}, colorFromHex(u"272E36"), colorFromHex(u"19140D")};
  // Reads neither the time nor a level, which is what lets the soil, furrows and stakes sit in the
  // still.
  s.drawStill = [](ui::GraphicsContext &g, const NatureFrame &f) {
    const double W = f.size.width(), H = f.size.height(), bedTop = 0.44 * H;
    ui::Path soil;
    soil.move({0, bedTop + 8});
    soil.addQuadCurve({W, bedTop}, {0.5 * W, bedTop - 10});
    soil.addLine({W, H});
    soil.addLine({0, H});
    soil.closeSubpath();
    g.fill(soil, colorFromHex(u"1D150C"));
    for (int k = 0; k < 5; ++k) {
      const double y = bedTop + 34 + 34 * k;
      ui::Path furrow;
      furrow.move({10, y});
      furrow.addQuadCurve({W - 10, y - 3}, {0.5 * W, y + 7});
      g.stroke(furrow, colorFromHex(u"2B2013").opacity(0.7), 1.2);
    }
    // The stakes under the names.
    for (const DuskHabit &h : f.habits) {
      const double x = plantX(duskIndexOf(f.habits, h), f.count(), W);
      g.fill(ui::Path(QRectF(x - 1, 0.78 * H - 0.5, 2, 14)), colorFromHex(u"6B5A42").opacity(0.6));
    }
  };
  s.draw = [](ui::GraphicsContext &g, const NatureFrame &f) {
    static const ui::Color mound = colorFromHex(u"281D10");
    static const ui::Color stemColor = colorFromHex(u"77965B");
    const double h = f.size.height(), groundY = 0.66 * h;
    for (const DuskHabit &habit : f.habits) {
      const int i = duskIndexOf(f.habits, habit);
      const double gr = f.level(habit, kSeedlingGrow);
      // Leaves wait until growth passes 0.2, then lengthen evenly to 20 points at growth 1; at 0.6
      // they are 10.
      const double stemH = stemHeight(gr, h), L = std::max(gr - 0.2, 0.0) * 20 / 0.8;
      const double x = plantX(i, f.count(), f.size.width()), bottom = groundY + 12;
      g.fill(ui::Path::ellipse({x - 23, bottom - 13 + 5, 46, 13}), mound);
      ui::GraphicsContext c = g;
      c.translateBy(x, bottom);
      // The origin now lies at the stem's foot, so the sway pivots there. It scales with growth,
      // up to 2.5 degrees, and a seedling at level 0 stands still.
      c.rotate(ui::Angle::degrees(std::sin(0.7 * f.t + 1.6 * i) * 2.5 * gr));
      // stemHeight gives at least 8 for a level of 0 or more, so this floor matters just for a
      // level that dips below 0.
      const double sh = std::max(stemH, 6.0);
      c.fill(ui::Path::roundedRect({-1.25, -sh, 2.5, sh}, 1.25), stemColor.opacity(0.45 + 0.45 * gr));
      if (L > 1) {
        c.translateBy(0, -sh - 0.5 * L + 2);
        // Two side leaves at 52 degrees and a shorter one upright. The petal's box ends at y = 0,
        // so each turns about its own foot.
        for (const auto &[len, deg] : {std::pair{L, -52.0}, std::pair{L, 52.0}, std::pair{0.7 * L, 0.0}}) {
          ui::GraphicsContext leaf = c;
          leaf.rotate(ui::Angle::degrees(deg));
          const ui::Path p = BloomPetalShape(0.85).path({-0.275 * len, -len, 0.55 * len, len});
          leaf.fill(p, habit.tint.opacity(0.35 + 0.55 * gr));
          leaf.stroke(p, habit.tint.opacity(0.5), 0.6);
        }
      }
    }
  };
  s.target = [](const DuskHabit &h, const NatureFrame &f, std::function<void()> toggle) {
    const double H = f.size.height();
    const double stemH = stemHeight(f.level(h, kSeedlingGrow), H);
    const double x = plantX(duskIndexOf(f.habits, h), f.count(), f.size.width());
    // The offsets put the area's bottom 10 points below the stem's foot and its top 34 above the
    // stem's tip, leaving room for the leaves. 0.66 and 12 must match groundY and bottom in the
    // drawing.
    return target(h, {80, stemH + 44}, ui::Rectangle(), {x, 0.66 * H - 0.5 * (stemH + 24) + 12}, std::move(toggle));
  };
  s.label = [](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
    // The name sits over its stake, three points apart.
    const double x = plantX(duskIndexOf(f.habits, h), f.count(), f.size.width());
    // Smaller and fainter than the helper's own defaults would need to be stated for: size 8,
    // opacity 0.6 when done and 0.3 when not.
    return caption(h, {x, 0.78 * f.size.height() - 8.5}, 8, 0.6, 0.3);
  };
}

}  // namespace vantry::dusk
