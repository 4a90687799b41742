// The twenty parchment scenes' rows and the view that stands each one in the
// nature host: the parchment ground, the scene's drawing, its hit test (or the
// angle around the centre), the names on a ring or where the scene puts them,
// and the date and count lines.
#include "PaperScenes.h"

#include "PaperSceneKit.h"

#include "Art/SceneKit/PaperKit.h"

#include "platform/ui/DisplayList.h"

#include <QCoreApplication>
#include <QPainter>

#include <array>
#include <list>
#include <cmath>
#include <vector>

namespace vantry {

namespace {

using PS = PaperScene;
// Rows must stand in the order of the enum, because the lookup indexes by the enum's number and
// doesn't compare the scene field. The three rows with namesInRing off (ripples, fairyRing, shell)
// each bring a label routine instead. The texts are only marked for translation here and are
// translated when they are read.
const std::array<PaperSceneSpec, kPaperSceneCount> kPaperScenes{{
    {PS::laurel, QT_TRANSLATE_NOOP("PaperScene", "The laurel"), QT_TRANSLATE_NOOP("PaperScene", "a ring of leaves, inked in as they're kept"), QT_TRANSLATE_NOOP("PaperScene", "kept"), true, 1.34, nullptr, drawPaperLaurel, nullptr, 1.8},
    {PS::sun, QT_TRANSLATE_NOOP("PaperScene", "The sun"), QT_TRANSLATE_NOOP("PaperScene", "rays lengthen from a quiet gold core"), QT_TRANSLATE_NOOP("PaperScene", "shining"), true, 1.34, nullptr, drawPaperSun, nullptr, 1.8},
    {PS::ripples, QT_TRANSLATE_NOOP("PaperScene", "Still water"), QT_TRANSLATE_NOOP("PaperScene", "one ripple per habit, closing its circle"), QT_TRANSLATE_NOOP("PaperScene", "rippling"), false, 1.34, resolvePaperRipples, drawPaperRipples, paperRipplesLabel, 2.2, paperRipplesStone},
    {PS::vine, QT_TRANSLATE_NOOP("PaperScene", "The vine"), QT_TRANSLATE_NOOP("PaperScene", "the circle grows shut, leafing as it goes"), QT_TRANSLATE_NOOP("PaperScene", "grown"), true, 1.34, nullptr, drawPaperVine, nullptr, 2.4},
    {PS::daisies, QT_TRANSLATE_NOOP("PaperScene", "The daisy ring"), QT_TRANSLATE_NOOP("PaperScene", "buds on thin stems opening white"), QT_TRANSLATE_NOOP("PaperScene", "open"), true, 1.34, nullptr, drawPaperDaisies, nullptr, 1.8},
    {PS::berries, QT_TRANSLATE_NOOP("PaperScene", "The berry twig"), QT_TRANSLATE_NOOP("PaperScene", "hollow berries filling deep and glossy"), QT_TRANSLATE_NOOP("PaperScene", "ripe"), true, 1.34, nullptr, drawPaperBerries, nullptr, 1.8, paperBerriesTwig},
    {PS::feathers, QT_TRANSLATE_NOOP("PaperScene", "The feather fan"), QT_TRANSLATE_NOOP("PaperScene", "barbs fill each quill, base to tip"), QT_TRANSLATE_NOOP("PaperScene", "fledged"), true, 1.34, nullptr, drawPaperFeathers, nullptr, 2.2},
    {PS::clover, QT_TRANSLATE_NOOP("PaperScene", "The clover"), QT_TRANSLATE_NOOP("PaperScene", "one leaflet per habit around a single stem"), QT_TRANSLATE_NOOP("PaperScene", "lucky"), true, 1.1, nullptr, drawPaperClover, nullptr, 1.8},
    {PS::fairyRing, QT_TRANSLATE_NOOP("PaperScene", "The fairy ring"), QT_TRANSLATE_NOOP("PaperScene", "mushrooms rise in a quiet circle"), QT_TRANSLATE_NOOP("PaperScene", "risen"), false, 1.34, nullptr, drawPaperFairyRing, paperFairyRingLabel, 1.8},
    {PS::ferns, QT_TRANSLATE_NOOP("PaperScene", "The fern rosette"), QT_TRANSLATE_NOOP("PaperScene", "little coils unrolling outward"), QT_TRANSLATE_NOOP("PaperScene", "unrolled"), true, 1.34, nullptr, drawPaperFerns, nullptr, 2.4},
    {PS::wheat, QT_TRANSLATE_NOOP("PaperScene", "The wheat crown"), QT_TRANSLATE_NOOP("PaperScene", "grain heads filling kernel by kernel"), QT_TRANSLATE_NOOP("PaperScene", "gathered"), true, 1.34, nullptr, drawPaperWheat, nullptr, 2.2},
    {PS::raindrops, QT_TRANSLATE_NOOP("PaperScene", "The rain wheel"), QT_TRANSLATE_NOOP("PaperScene", "hollow drops filling with water"), QT_TRANSLATE_NOOP("PaperScene", "fallen"), true, 1.34, nullptr, drawPaperRaindrops, nullptr, 1.8},
    {PS::nest, QT_TRANSLATE_NOOP("PaperScene", "The nest"), QT_TRANSLATE_NOOP("PaperScene", "pale eggs colouring in a twig ring"), QT_TRANSLATE_NOOP("PaperScene", "warm"), true, 1.34, resolvePaperNest, drawPaperNest, nullptr, 1.8, paperNestTwigs},
    {PS::shingles, QT_TRANSLATE_NOOP("PaperScene", "The shingle ring"), QT_TRANSLATE_NOOP("PaperScene", "dry stones inked smooth and dark"), QT_TRANSLATE_NOOP("PaperScene", "placed"), true, 1.34, nullptr, drawPaperShingles, nullptr, 1.8},
    {PS::anise, QT_TRANSLATE_NOOP("PaperScene", "Star anise"), QT_TRANSLATE_NOOP("PaperScene", "seed pods opening around the pod's heart"), QT_TRANSLATE_NOOP("PaperScene", "open"), true, 1.14, nullptr, drawPaperAnise, nullptr, 1.8, paperAniseHub},
    {PS::birds, QT_TRANSLATE_NOOP("PaperScene", "The flock"), QT_TRANSLATE_NOOP("PaperScene", "resting marks take wing around the circle"), QT_TRANSLATE_NOOP("PaperScene", "on the wing"), true, 1.34, nullptr, drawPaperBirds, nullptr, 1.8},
    {PS::blossoms, QT_TRANSLATE_NOOP("PaperScene", "The blossom twig"), QT_TRANSLATE_NOOP("PaperScene", "buds break into five petals"), QT_TRANSLATE_NOOP("PaperScene", "in blossom"), true, 1.34, nullptr, drawPaperBlossoms, nullptr, 1.8, paperBlossomsTwig},
    {PS::shell, QT_TRANSLATE_NOOP("PaperScene", "The shell"), QT_TRANSLATE_NOOP("PaperScene", "a spiral drawn solid, turn by turn"), QT_TRANSLATE_NOOP("PaperScene", "coiled"), false, 1.34, resolvePaperShell, drawPaperShell, paperShellLabel, 2.2},
    {PS::poppy, QT_TRANSLATE_NOOP("PaperScene", "The poppy pod"), QT_TRANSLATE_NOOP("PaperScene", "the seed head's star, ray by ray"), QT_TRANSLATE_NOOP("PaperScene", "seeded"), true, 0.78, nullptr, drawPaperPoppy, nullptr, 1.8},
    {PS::crown, QT_TRANSLATE_NOOP("PaperScene", "The crown"), QT_TRANSLATE_NOOP("PaperScene", "the tree from above, leafing branch by branch"), QT_TRANSLATE_NOOP("PaperScene", "in leaf"), true, 1.34, nullptr, drawPaperCrown, nullptr, 2.2, paperCrownTrunk},
}};

// The context has to stay "PaperScene", the same as in the QT_TRANSLATE_NOOP marks above, or the
// lookup falls back to the English text.
QString paperTr(const char *text) { return QCoreApplication::translate("PaperScene", text); }

}  // namespace

// There is no range check, so the value must be one of the twenty cases; a plain integer goes
// through paperSceneFromRaw first. The reference points into a constant table and stays valid for
// the whole run.
const PaperSceneSpec &paperSceneSpec(PaperScene scene) { return kPaperScenes[size_t(scene)]; }

std::optional<PaperScene> paperSceneFromRaw(int raw) {
  // The upper bound is exclusive: 19 gives crown, while 20 and -1 give nothing.
  if (raw < 0 || raw >= kPaperSceneCount) return std::nullopt;
  return PaperScene(raw);
}
QString paperSceneTitle(PaperScene scene) { return paperTr(paperSceneSpec(scene).title); }
QString paperSceneSubtitle(PaperScene scene) { return paperTr(paperSceneSpec(scene).subtitle); }

namespace parchment {

void inkOrTint(ui::GraphicsContext &g, const ui::Path &outline, double L, const ui::Color &tint, double fillOpacity,
               double tintOutline, double inkOutline, double width) {
  if (shown(L)) {
    g.fill(outline, tint.opacity(fillOpacity));
    g.stroke(outline, tint.opacity(tintOutline), width);
  } else {
    g.stroke(outline, ink().opacity(inkOutline), width);
  }
}

namespace {

// A kept drawing cut into the strips of 64-pixel tiles that hold ink: a ring
// or an outline covers little of its box, and copying the empty rest each
// frame would cost most of the copy. Each piece lands on the same pixels as
// the whole image would.
struct KeptPieces {
  std::vector<std::pair<QRectF, QImage>> pieces;  // where (in points) and what
  qint64 bytes = 0;
};

// Compares whole 32-bit pixels with zero, which works because in the premultiplied format a fully
// transparent pixel has all its channels at 0. The bounds are inclusive since QRect's bottom() and
// right() name the last row and column inside it.
bool inkedTile(const QImage &image, const QRect &tile) {
  for (int y = tile.top(); y <= tile.bottom(); ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = tile.left(); x <= tile.right(); ++x)
      if (row[x] != 0) return true;
  }
  return false;
}

// Neighbouring inked tiles in a row of tiles are joined into one piece. In an image 200 pixels
// wide the tiles start at 0, 64, 128 and 192; with ink in the second and third, the run opens at
// 64 and closes at 192, giving one piece 128 pixels wide. Tiles at the right and bottom edges are
// cut short to fit the image.
KeptPieces cutIntoPieces(const QImage &image, const QPointF &origin, double scale) {
  constexpr int kTile = 64;
  KeptPieces kept;
  for (int top = 0; top < image.height(); top += kTile) {
    const int h = std::min(kTile, image.height() - top);
    int runStart = -1;
    const auto endRun = [&](int end) {
      // Without an open run there is nothing to cut, so blank tiles in succession can each call
      // this.
      if (runStart < 0) return;
      const QRect px(runStart, top, end - runStart, h);
      QImage piece = image.copy(px);
      piece.setDevicePixelRatio(scale);
      // Counted before the next line moves the image away.
      kept.bytes += piece.sizeInBytes();
      // The rectangle is converted from pixels to points: at scale 2, a piece starting at pixel 64
      // sits 32 points right of the origin.
      kept.pieces.emplace_back(QRectF(origin + QPointF(px.topLeft()) / scale, QSizeF(px.size()) / scale), std::move(piece));
      runStart = -1;
    };
    for (int left = 0; left < image.width(); left += kTile) {
      const QRect tile(left, top, std::min(kTile, image.width() - left), h);
      if (inkedTile(image, tile)) {
        if (runStart < 0) runStart = left;
      } else {
        endRun(left);
      }
    }
    // A run that reaches the right edge meets no blank tile to close it, so it is closed here,
    // before the next row starts afresh.
    endRun(image.width());
  }
  return kept;
}

// Main thread only, like every drawing; the oldest go first past 48 MB.
const KeptPieces &keptPieces(std::uint64_t key, const std::function<KeptPieces()> &make) {
  // The most recently used entry stands at the front. List nodes don't move in memory, so the
  // returned reference holds until its entry is dropped; a later call with another key may do
  // that, so finish with the pieces first.
  static std::list<std::pair<std::uint64_t, KeptPieces>> entries;
  static qint64 bytes = 0;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first != key) continue;
    // Splicing relinks the node without copying its images.
    if (it != entries.begin()) entries.splice(entries.begin(), entries, it);
    return entries.front().second;
  }
  entries.emplace_front(key, make());
  bytes += entries.front().second.bytes;
  // The newest entry stays even if it exceeds the limit by itself, since the reference returned
  // below points to it. The running total is lowered before the entry, and its byte count, is
  // gone.
  while (bytes > 48LL * 1024 * 1024 && entries.size() > 1) {
    bytes -= entries.back().second.bytes;
    entries.pop_back();
  }
  return entries.front().second;
}

}  // namespace

void drawKept(ui::GraphicsContext &g, std::uint64_t key, const QRectF &area, double opacity,
              const std::function<void(ui::GraphicsContext &)> &draw) {
  // Written as a negated comparison so that a NaN opacity returns here too.
  if (!(opacity > 0) || area.isEmpty()) return;
  const double scale = art::canvasScale(g);
  // Whole pixels round the area, with room for smoothing: the drawing keeps
  // its place between pixels inside the image.
  const QPoint from(int(std::floor((area.left() - 2) * scale)), int(std::floor((area.top() - 2) * scale)));
  // Rounding outward gives a whole number of pixels. At scale 2, an area from 10.3 to 50.3 points
  // across becomes pixels 16 to 105, so the image is 89 pixels wide and its box starts at 8
  // points.
  const QPoint to(int(std::ceil((area.right() + 2) * scale)), int(std::ceil((area.bottom() + 2) * scale)));
  const QRectF box(QPointF(from) / scale, QSizeF(to.x() - from.x(), to.y() - from.y()) / scale);
  // Place, size and scale join the key, to 1/4096 of a pixel; the 1.0 contributes the scale
  // itself. Opacity is left out on purpose of the key's use: it is applied at the copy, so a
  // fading drawing reuses one image. Whatever else changes the look, such as colour or line style,
  // must already be in the caller's key.
  for (const double v : {area.left(), area.top(), area.width(), area.height(), 1.0})
    key = ui::mixHash(key, std::uint64_t(std::llround(v * scale * 4096)));
  // Runs when the key isn't kept yet, and finishes before keptPieces returns, so capturing locals
  // by reference is fine.
  const KeptPieces &kept = keptPieces(key, [&] {
    QImage image(to.x() - from.x(), to.y() - from.y(), QImage::Format_ARGB32_Premultiplied);
    // An image that can't be allocated gives an empty set of pieces, and the copy loop below then
    // draws nothing.
    if (image.isNull()) return KeptPieces{};
    // A new QImage has undefined contents; without this fill, stray values would show and would
    // also count as ink when the tiles are tested.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ui::DisplayList list;
    ui::GraphicsContext c(list, g.environment(), box.size());
    // Shifts the drawing so that the box's corner falls on the image's first pixel; draw can keep
    // using the scene's own coordinates.
    c.translateBy(-box.left(), -box.top());
    draw(c);
    // The drawing calls were recorded in the list; this is where they reach the image. The painter
    // is then ended before the pixels are read.
    list.replay(p);
    p.end();
    return cutIntoPieces(image, box.topLeft(), scale);
  });
  // Opacity is set on a copy of the context, so the caller's own stays as it was. It multiplies
  // the opacity already in force, and values above 1 count as 1.
  ui::GraphicsContext layer = g;
  layer.opacity = g.opacity * std::min(opacity, 1.0);
  for (const auto &[rect, piece] : kept.pieces) art::drawStill(layer, piece, scale, rect);
}

// Components are rounded to steps of 1/4096, so colours closer than that can share a kept image.
std::uint64_t colourKey(std::uint64_t key, const ui::Color &colour) {
  const ui::Color::Rgba rgba = colour.components();
  for (const double v : {rgba.r, rgba.g, rgba.b, rgba.a}) key = ui::mixHash(key, std::uint64_t(std::llround(v * 4096)));
  return key;
}

void strokeKeptCircle(ui::GraphicsContext &g, QPointF centre, double r, const ui::Color &colour, double opacity,
                      const ui::StrokeStyle &style) {
  if (!(r > 0)) return;
  // Width, cap, join and dashes all change the pixels, so they go into the key along with the
  // colour; radius and centre get there through the area that drawKept mixes in.
  std::vector<double> traits{style.lineWidth, double(int(style.cap)), double(int(style.join)), style.dashPhase};
  traits.insert(traits.end(), style.dash.begin(), style.dash.end());
  std::uint64_t key = colourKey(0xC12C1E00ULL, colour);
  for (const double v : traits) key = ui::mixHash(key, std::uint64_t(std::llround(v * 4096)));
  // Half the line lies outside the radius: with r = 100 and a width of 3 the reach is 101.5 and
  // the square is 203 on a side.
  const double reach = r + style.lineWidth / 2;
  drawKept(g, key, QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)), opacity,
           [&](ui::GraphicsContext &c) { c.stroke(circle(centre, r), colour, style); });
}

}  // namespace parchment

QPointF paperNamePoint(int i, const NatureFrame &f, double radiusFactor) {
  // The half step centres the name in its habit's sector, on the same angle as PaperFrame::theta.
  // With eight habits the first name stands at 22.5 degrees clockwise from the top.
  const double a = 2 * parchment::pi * (i + 0.5) / f.count();
  return clampLabelPoint(polarPoint(f.c, f.R * radiusFactor, a), f.size, LabelBounds{34, 30, 26});
}

ui::View PaperSceneView::body() const {
  const PaperSceneSpec &spec = paperSceneSpec(scene);
  NatureScene host;
  host.habits = habits;
  host.initialAnim = anim;
  host.geometry = paperGeometry;
  host.background = PaperBackground{};
  if (spec.still) {
    // Adding the scene's number gives each scene a still key of its own.
    host.stillKey = 0x9A9E0000ULL + std::uint64_t(scene);
    host.drawStill = [still = spec.still](ui::GraphicsContext &g, const NatureFrame &f) { still(g, f); };
  }
  // The routine's pointer is copied into the closure, so nothing here depends on the view's
  // lifetime.
  host.draw = [draw = spec.draw](ui::GraphicsContext &g, const NatureFrame &f) { draw(g, f); };
  // Three scenes bring their own hit test, as their shapes aren't told apart by angle alone; the
  // others go by the sector the tap falls in.
  if (spec.resolve) host.pick = [resolve = spec.resolve](QPointF p, const NatureFrame &f) { return resolve(p, f); };
  else host.pick = [](QPointF p, const NatureFrame &f) { return NatureScene::sectorPick(p, f, false); };
  if (spec.ownLabel || spec.namesInRing) {
    // Capturing spec by reference is sound because it refers to the constant table rather than to
    // this view. A label routine takes precedence over the ring, and both ways end inside the same
    // margins.
    host.label = [&spec](const DuskHabit &h, const NatureFrame &f) -> std::optional<NatureLabel> {
      // The host hands over a habit, while the label places are worked out from its position in
      // the list.
      const int i = duskIndexOf(f.habits, h);
      const QPointF at = spec.ownLabel ? clampLabelPoint(spec.ownLabel(i, f), f.size, LabelBounds{34, 30, 26})
                                       : paperNamePoint(i, f, spec.nameRadiusFactor);
      // The name's strength follows the done flag directly, not the eased level that the drawing
      // uses.
      return NatureLabel{h.name, 9, h.tint.opacity(h.done ? 0.85 : 0.4), at};
    };
  }
  host.furniture = [word = paperTr(spec.countWord)](const std::vector<DuskHabit> &list) {
    return ui::View(PaperFurniture{{}, list, word});
  };
  // The id follows the scene's number, so no two scenes share one.
  return ui::View(host).id(ui::AnyHashable(int(scene)));
}

}  // namespace vantry
