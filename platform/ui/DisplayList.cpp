/*
 * Records drawing commands, each with the index of the painter state it was added under, and
 * replays them onto a QPainter. Adding a command also widens the list's bounds and folds the
 * command into a running hash, so two lists can be compared without drawing them. setState affects
 * the commands added after it; index -1 stands for the default state. On replay the commands run
 * in the order they were added, since a backdrop blurs the pixels already on the target and a
 * layer gathers what lies between its begin and end. Blurred backdrops sit in a static cache that
 * all lists share.
 */
#include "platform/ui/DisplayList.h"

#include "platform/ui/Blur.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/ShapeSprites.h"
#include "platform/ui/TurnedImages.h"

#include <QPaintEngine>
#include <QRawFont>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>

namespace ui {

namespace display_detail {

std::uint64_t hashRect(const QRectF &r) {
  std::uint64_t h = 0;
  for (double v : {r.x(), r.y(), r.width(), r.height()}) h = mixHash(h, std::hash<double>()(v));
  return h;
}

// All nine elements go in, so turns, shears and perspective change the hash as much as a move or a
// scale does.
std::uint64_t hashTransform(const QTransform &t) {
  std::uint64_t h = 0x7a11ULL;
  for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
    h = mixHash(h, std::hash<double>()(v));
  return h;
}

std::uint64_t hashBrush(const QBrush &b) {
  std::uint64_t h = mixHash(std::uint64_t(b.style()), b.color().rgba64());
  // Where a gradient runs, and a pattern's picture, are as much the drawing
  // as its colours: a gradient that moves over a still shape is a change.
  const auto point = [&h](QPointF p) { h = mixHash(h, std::hash<double>()(p.x()) ^ (std::hash<double>()(p.y()) << 1)); };
  if (const QGradient *g = b.gradient()) {
    // The four small enum values are packed four bits apart, so a change in one does not overlap
    // the others.
    h = mixHash(h, std::uint64_t(g->type()) | std::uint64_t(g->spread()) << 4 | std::uint64_t(g->coordinateMode()) << 8 |
                       std::uint64_t(g->interpolationMode()) << 12);
    for (auto &s : g->stops()) h = mixHash(mixHash(h, std::hash<double>()(s.first)), s.second.rgba64());
    switch (g->type()) {
      case QGradient::LinearGradient: {
        const auto *l = static_cast<const QLinearGradient *>(g);
        point(l->start());
        point(l->finalStop());
        break;
      }
      case QGradient::RadialGradient: {
        const auto *r = static_cast<const QRadialGradient *>(g);
        point(r->center());
        point(r->focalPoint());
        h = mixHash(h, std::hash<double>()(r->centerRadius()) ^ (std::hash<double>()(r->focalRadius()) << 1));
        break;
      }
      case QGradient::ConicalGradient: {
        const auto *c = static_cast<const QConicalGradient *>(g);
        point(c->center());
        h = mixHash(h, std::hash<double>()(c->angle()));
        break;
      }
      default: break;
    }
  }
  // The cache key names the image's data and not its look: painting into the image gives a new
  // key, and two images loaded separately from the same picture hash differently.
  if (b.style() == Qt::TexturePattern) h = mixHash(h, std::uint64_t(b.textureImage().cacheKey()));
  // A brush transform moves a gradient or a pattern but does nothing to a solid colour, so solid
  // brushes that differ in it alone hash the same.
  if (b.style() != Qt::SolidPattern && b.style() != Qt::NoBrush) h = mixHash(h, hashTransform(b.transform()));
  return h;
}

// Hashes the elements as stored, curve control points included, without flattening. The fill rule
// is not part of it, so fillPath and setState mix it in themselves.
std::uint64_t hashPath(const QPainterPath &p) {
  std::uint64_t h = mixHash(0x9a7ULL, std::uint64_t(p.elementCount()));
  const int n = p.elementCount();
  for (int i = 0; i < n; ++i) {
    const auto e = p.elementAt(i);
    h = mixHash(h, std::hash<double>()(e.x) ^ (std::hash<double>()(e.y) << 1) ^ std::uint64_t(e.type));
  }
  return h;
}

// Blurred backdrops by device area, sigma and the pixels beneath, so an
// unchanged screen reuses its blur instead of computing it every frame.
struct BackdropEntry {
  // In device pixels of the target image, with the blur's margin included and cut to the image.
  QRect area;
  // In sixteenths of a device pixel. A sigma of 8 at a pixel ratio of 2 is 16 pixels and is kept
  // as 256.
  int sigma;
  std::uint64_t content;
  QImage blurred;
};
// Ordered by use, the latest at the front, so the entry dropped from the back is the one unused
// for longest.
std::list<BackdropEntry> &backdropCache() {
  static std::list<BackdropEntry> cache;
  return cache;
}
// Counts the blurs computed; a backdrop found in the cache does not raise it.
std::atomic<std::uint64_t> backdropBlurs{0};

// Four interleaved FNV lanes: one lane's chain of multiplies bounded the hash
// of a bar's backdrop, read on every frame that repaints it.
std::uint64_t hashPixels(const QImage &image, const QRect &area) {
  // Each lane starts from a different value, so the same words in another lane give another
  // result. The area must lie within the image, as rows and columns are read unchecked.
  std::uint64_t h[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9ce484222325cbf2ULL, 0x2325cbf29ce48422ULL};
  constexpr std::uint64_t prime = 0x100000001b3ULL;
  const int bpp = image.depth() / 8;
  const size_t bytes = size_t(area.width()) * size_t(bpp);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // constScanLine reads the shared pixels in place, where the non-const call could detach and
    // copy the image.
    const unsigned char *row = image.constScanLine(y) + area.left() * bpp;
    size_t i = 0;
    // Takes eight bytes per lane at a time. A row of 10 four-byte pixels is 40 bytes: one block of
    // 32, then 8 single bytes that go into lane 0.
    for (; i + 32 <= bytes; i += 32) {
      std::uint64_t w[4];
      std::memcpy(w, row + i, 32);
      for (int l = 0; l < 4; ++l) h[l] = (h[l] ^ w[l]) * prime;
    }
    for (; i < bytes; ++i) h[0] = (h[0] ^ row[i]) * prime;
  }
  return mixHash(mixHash(h[0], h[1]), mixHash(h[2], h[3]));
}

// Blurs what the target already holds under the path and draws the result back through the path as
// a clip. The pixels must be readable, so on a device that is not a QImage it draws nothing.
void drawBackdrop(QPainter &painter, const QPainterPath &path, double sigma) {
  QPaintEngine *engine = painter.paintEngine();
  QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return;
  const QImage &target = *static_cast<QImage *>(device);
  const double dpr = painter.device()->devicePixelRatioF();
  const double sigmaPx = sigma * dpr;
  // The blur near the shape's edge needs the pixels outside it, so the area grows by two sigmas. A
  // sigma of 8 at a pixel ratio of 2 is 16 pixels, a margin of 32.
  const int margin = int(std::ceil(sigmaPx * 2));
  const QRectF shape = painter.worldTransform().mapRect(path.boundingRect());
  // Clipped away (a repainted region beside the backdrop): no blur to make.
  if (painter.hasClipping() && !painter.worldTransform().mapRect(painter.clipBoundingRect()).intersects(shape)) return;
  const QRect area = QRectF(shape.topLeft() * dpr, shape.size() * dpr)
                         .toAlignedRect()
                         .adjusted(-margin, -margin, margin, margin)
                         .intersected(target.rect());
  if (area.isEmpty()) return;
  // Read at replay, after the commands before this one have drawn, so a change in anything beneath
  // misses the cache and blurs again.
  const std::uint64_t content = hashPixels(target, area);
  // Rounding lets sigmas that differ by a sliver share a blur: 4.02 pixels gives 64.32, which
  // rounds to 64, the key of 4.0.
  const int sigmaKey = int(std::lround(sigmaPx * 16));
  auto &cache = backdropCache();
  auto hit = std::find_if(cache.begin(), cache.end(), [&](const BackdropEntry &e) {
    return e.area == area && e.sigma == sigmaKey && e.content == content;
  });
  if (hit == cache.end()) {
    QImage copy = target.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blur::gaussian(copy, sigmaPx);
    ++backdropBlurs;
    cache.push_front({area, sigmaKey, content, std::move(copy)});
    if (cache.size() > 24) cache.pop_back();
    hit = cache.begin();
  } else if (hit != cache.begin()) {
    // splice moves the node without copying its image.
    cache.splice(cache.begin(), cache, hit);
    hit = cache.begin();
  }
  // A shared copy: setting the pixel ratio on it detaches if the ratio differs, and the cached
  // image stays as it was.
  QImage blurred = hit->blurred;
  blurred.setDevicePixelRatio(dpr);
  painter.save();
  // The clip goes in while the painter's transform still applies, as the path is in the command's
  // coordinates. The transform is reset after that, because the blurred area is already placed in
  // device pixels; x = 20 at a ratio of 2 is drawn at 10.
  painter.setClipPath(path, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  painter.resetTransform();
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.drawImage(QPointF(area.x() / dpr, area.y() / dpr), blurred);
  painter.restore();
}

// An image turned by the painter whose edge pixels are faint (a blurred
// sprite, a kept petal with its clear margin) goes round Qt's generic
// transformed fetch: it is laid down some 2.5 times as fast. Only plain source-over, onto a raster image,
// within no clip but a rectangle. An upright scaled one too, unsmoothed (the
// blit fetches its rows without gathers) or at part opacity (where Qt takes
// some 2.5 times as long as the blit).
bool drawTurned(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &source, bool smooth) {
  // deviceTransform includes the pixel ratio, so the sizes and positions below are in the canvas's
  // own pixels. A false result means nothing was drawn here, and replayRange falls back to
  // QPainter::drawImage.
  const QTransform device = painter.deviceTransform();
  if (device.type() < QTransform::TxScale || device.type() == QTransform::TxProject) return false;
  // Qt keeps the upright, smoothed, fully opaque case; the other upright scaled ones go on.
  if (device.type() == QTransform::TxScale && smooth && painter.opacity() >= 1) return false;
  if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
  if (!source.isNull() && source != QRectF(image.rect())) return false;
  // A small image costs Qt little: the clip's reading would cost more.
  const QRectF lands = device.mapRect(target);
  // In device pixels: 60 by 68 is 4080 and goes to Qt, 64 by 64 is 4096 and goes on.
  if (lands.width() * lands.height() < 64 * 64) return false;
  QPaintEngine *engine = painter.paintEngine();
  QPaintDevice *paintDevice = engine ? engine->paintDevice() : nullptr;
  if (!paintDevice || paintDevice->devType() != QInternal::Image || image.width() < 2 || image.height() < 2) return false;
  QImage &canvas = *static_cast<QImage *>(paintDevice);
  if (canvas.format() != QImage::Format_ARGB32_Premultiplied) return false;
  // Kept with the footprint: the edges of a large sprite are not read again each frame.
  const turned_images::Footprint &footprint = turned_images::keptFootprint(image);
  if (!footprint.faint) return false;
  QRect clip = canvas.rect();
  if (painter.hasClipping()) {
    // The clip as device pixels, read upright (turned, Qt gives it as a region's
    // steps). Taken only when it is one upright rectangle: its outline has no
    // more corners than the bounds of all the clips, which Qt keeps unrounded.
    const QTransform world = painter.worldTransform();
    // Under the identity transform the clip is read in upright coordinates. The world transform is
    // put back before the first return below, so the fallback draws where it should.
    painter.setWorldTransform(QTransform());
    const QPainterPath outline = painter.clipPath();
    const QRectF bounds = painter.clipBoundingRect();
    const QTransform scale = painter.deviceTransform();
    painter.setWorldTransform(world);
    if (outline.elementCount() > 5) return false;
    constexpr double near = 1e-6;
    for (int i = 0; i < outline.elementCount(); ++i) {
      const QPainterPath::Element at = outline.elementAt(i);
      const bool side = std::abs(at.x - bounds.left()) < near || std::abs(at.x - bounds.right()) < near;
      const bool end = std::abs(at.y - bounds.top()) < near || std::abs(at.y - bounds.bottom()) < near;
      if (!side || !end) return false;
    }
    // A pixel counts when its centre is at or past the left edge and short of the right one. From
    // 10.4 to 20.5 that is pixels 10 to 19: centre 10.5 is in, and centre 20.5 lies on the right
    // edge and is out.
    const QRectF box = scale.mapRect(bounds);
    // Pixels whose centres lie inside.
    clip = QRect(QPoint(int(std::ceil(box.left() - 0.5)), int(std::ceil(box.top() - 0.5))),
                 QPoint(int(std::ceil(box.right() - 0.5)) - 1, int(std::ceil(box.bottom() - 0.5)) - 1))
               .intersected(clip);
  }
  // Reads left to right: image pixels are scaled to the target's size, moved to its corner, then
  // taken to device pixels. An image 100 wide in a target 50 wide is scaled by 0.5 first.
  const QTransform toTarget = QTransform::fromScale(target.width() / image.width(), target.height() / image.height()) *
                              QTransform::fromTranslate(target.x(), target.y()) * device;
  return turned_images::draw(canvas, image, toTarget, painter.opacity(), clip, smooth, footprint);
}

// Qt maps a run's decoration lines through the painter's transform twice, so
// the run is drawn plain and its lines are drawn here.
void drawDecoratedRun(QPainter &painter, QPointF origin, const QGlyphRun &run, const QBrush &brush) {
  QGlyphRun plain = run;
  plain.setStrikeOut(false);
  plain.setUnderline(false);
  plain.setOverline(false);
  painter.drawGlyphRun(origin, plain);
  const QVector<QPointF> positions = run.positions();
  if (positions.isEmpty()) return;
  const QRawFont font = run.rawFont();
  const QRectF box = run.boundingRect();
  const double left = origin.x() + positions.front().x();
  // Takes whichever reaches further, the run's box or the start of its last glyph, so the lines do
  // not stop short of that glyph.
  const double right = origin.x() + std::max(box.right(), positions.back().x());
  const double baseline = origin.y() + positions.front().y();
  const double thickness = std::max(1.0, font.lineThickness());
  // The line is centred on y and filled as a rectangle with the text's brush, so it passes through
  // the painter's transform once.
  auto line = [&](double y) { painter.fillRect(QRectF(left, y - thickness / 2, right - left, thickness), brush); };
  // y grows downwards, so the strike-out sits above the baseline: with an ascent of 12 it is 4
  // above. The underline is kept at least 1 below.
  if (run.strikeOut()) line(baseline - font.ascent() / 3);
  if (run.underline()) line(baseline + std::max(1.0, font.underlinePosition()));
  if (run.overline()) line(baseline - font.ascent());
}

}  // namespace display_detail

std::uint64_t DisplayList::backdropBlurCount() { return display_detail::backdropBlurs.load(); }

const DisplayList::State &DisplayList::defaultState() {
  static const State s;
  return s;
}

void DisplayList::setState(const State &state) {
  // A state equal to the current one adds no entry, so commands in a row can share an index and
  // replay sets the painter up once for them. Earlier entries are not searched: going back to an
  // older state stores it again.
  if (state == this->state()) return;
  states_.push_back(state);
  // The whole state: kept pictures (shadows, unchanged regions) are found by this hash.
  hash_ = mixHash(hash_, std::uint64_t(states_.size()) ^ display_detail::hashTransform(state.transform));
  hash_ = mixHash(hash_, std::hash<double>()(state.opacity) ^ std::uint64_t(state.mode));
  if (state.clip) hash_ = mixHash(hash_, display_detail::hashPath(*state.clip) ^ std::uint64_t(state.clip->fillRule()));
}

void DisplayList::add(Command c, const QRectF &area, std::uint64_t h) {
  // A command takes the latest state, or -1 when none has been set.
  const int si = states_.empty() ? -1 : int(states_.size()) - 1;
  QRectF a = area;
  if (si >= 0) {
    // bounds_ is in the list's coordinates while the entry keeps its area untransformed. A 10 by
    // 10 rectangle at the origin under a shift of 5 to the right widens the bounds from 5 to 15,
    // but its stored area still runs from 0 to 10. The clip is in list coordinates too, so it cuts
    // the area after the mapping.
    a = states_[size_t(si)].transform.mapRect(a);
    if (states_[size_t(si)].clip) a = a.intersected(states_[size_t(si)].clip->boundingRect());
  }
  bounds_ = bounds_.isNull() ? a : bounds_.united(a);
  commands_.push_back({std::move(c), si, area});
  hash_ = mixHash(hash_, h);
}

void DisplayList::fillPath(const QPainterPath &path, const QBrush &brush, bool antialias) {
  add(FillPath{path, brush, antialias}, path.boundingRect(),
      mixHash(display_detail::hashPath(path) ^ std::uint64_t(path.fillRule()), display_detail::hashBrush(brush)) ^ std::uint64_t(antialias));
}

void DisplayList::fillRect(const QRectF &rect, const QBrush &brush) {
  add(FillRect{rect, brush}, rect, mixHash(display_detail::hashRect(rect), display_detail::hashBrush(brush)));
}

namespace {
std::uint64_t dashHash(const QPen &pen) {
  std::uint64_t h = mixHash(std::uint64_t(pen.style()), std::hash<double>()(pen.dashOffset()));
  // The dash pattern matters for dashed styles alone; solid lines and no pen skip it.
  if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen) {
    for (double d : pen.dashPattern()) h = mixHash(h, std::hash<double>()(d));
  }
  return h;
}
}  // namespace

void DisplayList::strokePath(const QPainterPath &path, const QPen &pen, bool antialias) {
  // A generous reach, since culling must not drop a visible stroke: the full width and not half,
  // at least 1, and times the miter limit where sharp corners can spike. A width of 2 with a miter
  // limit of 2 widens the path's box by 4 on each side.
  const double w = std::max(1.0, pen.widthF()) * (pen.joinStyle() == Qt::MiterJoin ? pen.miterLimit() : 1.0);
  const QRectF area = path.boundingRect().adjusted(-w, -w, w, w);
  add(StrokePath{path, pen, antialias}, area,
      mixHash(mixHash(display_detail::hashPath(path), display_detail::hashBrush(pen.brush())),
              std::hash<double>()(pen.widthF()) ^ (std::uint64_t(pen.capStyle()) << 8) ^
                  (std::uint64_t(pen.joinStyle()) << 16) ^ std::uint64_t(antialias)) ^
          dashHash(pen));
}

void DisplayList::drawGlyphs(QPointF origin, const QGlyphRun &run, const QBrush &brush) {
  QRectF area = run.boundingRect().translated(origin);
  // A run whose box is empty still gets a place, one unit wide and one line high at its origin,
  // for the bounds and for culling.
  if (area.isEmpty()) {
    const QRawFont f = run.rawFont();
    area = QRectF(origin.x(), origin.y() - f.ascent(), 1, f.ascent() + f.descent());
  }
  std::uint64_t h = mixHash(display_detail::hashBrush(brush), std::hash<double>()(origin.x()) ^ std::hash<double>()(origin.y()));
  for (quint32 g : run.glyphIndexes()) h = mixHash(h, g);
  for (const QPointF &at : run.positions()) h = mixHash(h, std::hash<double>()(at.x()) ^ (std::hash<double>()(at.y()) << 1));
  // A variable font's weights share glyph indexes.
  const QRawFont font = run.rawFont();
  h = mixHash(h, std::hash<double>()(font.pixelSize()) ^ (std::uint64_t(font.weight()) << 20) ^ (std::uint64_t(font.style()) << 32));
  h = mixHash(h, qHash(font.familyName()) ^ (std::uint64_t(run.flags()) << 40));
  add(Glyphs{origin, run, brush}, area.adjusted(-2, -2, 2, 2), h);
}

void DisplayList::drawImage(const QRectF &target, const QImage &image, const QRectF &source, bool smooth) {
  // The image counts by its cache key, so hashing costs the same at any size. A null source stands
  // for the whole image.
  add(Image{target, image, source, smooth}, target,
      mixHash(mixHash(display_detail::hashRect(target), std::uint64_t(image.cacheKey())), display_detail::hashRect(source) ^ std::uint64_t(smooth)));
}

void DisplayList::drawTiled(const QRectF &target, const QImage &image, double scale) {
  add(Tiled{target, image, scale}, target,
      mixHash(mixHash(display_detail::hashRect(target), std::uint64_t(image.cacheKey())), std::hash<double>()(scale)));
}

void DisplayList::fillBackdrop(const QPainterPath &path, double sigma) {
  // The pixels a backdrop gives depend on what is drawn under the list, so an equal hash alone
  // does not promise an equal picture. The flag records that.
  readsBeneath_ = true;
  add(Backdrop{path, sigma}, path.boundingRect(),
      mixHash(mixHash(0xbac4ULL, display_detail::hashPath(path)), std::hash<double>()(sigma)));
}

void DisplayList::beginLayer(double opacity, QPainter::CompositionMode mode) {
  // The null area keeps the marker out of the bounds and exempts it from culling. Were it culled,
  // the layer's commands would draw straight onto the parent and its EndLayer would end the replay
  // early.
  add(BeginLayer{opacity, mode}, QRectF(), mixHash(0xbe61ULL, std::hash<double>()(opacity) ^ std::uint64_t(mode)));
}

// Must pair with a beginLayer: replay stops at an EndLayer that has no open layer.
void DisplayList::endLayer() { add(EndLayer{}, QRectF(), 0xe4dULL); }

// Copies the other list's commands, moved by the offset. The other list must not be this one, as
// the loop adds to the vector it would be walking. The state of the last entry copied stays
// current for later commands until the next setState.
void DisplayList::append(const DisplayList &other, QPointF offset) {
  const QTransform shift = QTransform::fromTranslate(offset.x(), offset.y());
  for (const Entry &e : other.commands_) {
    State s = e.state >= 0 ? other.states_[size_t(e.state)] : defaultState();
    // The offset comes after the state's own transform, so a scaled command moves by the offset
    // itself and not by a scaled one.
    s.transform = s.transform * shift;
    // The clip does not pass through the state's transform on replay, so it is shifted separately.
    // Paths are shared and const, hence a new one.
    if (s.clip) s.clip = std::make_shared<const QPainterPath>(shift.map(*s.clip));
    setState(s);
    const int si = states_.empty() ? -1 : int(states_.size()) - 1;
    // Pushed directly and not through add: the area is in the command's own coordinates and needs
    // no shift, and the bounds and hash are joined once for the whole list below.
    commands_.push_back({e.command, si, e.area});
  }
  if (!other.bounds_.isNull()) {
    const QRectF b = other.bounds_.translated(offset);
    bounds_ = bounds_.isNull() ? b : bounds_.united(b);
  }
  hash_ = mixHash(hash_, mixHash(other.hash_, std::hash<double>()(offset.x()) ^ std::hash<double>()(offset.y())));
  readsBeneath_ = readsBeneath_ || other.readsBeneath_;
}

std::optional<QRectF> DisplayList::singleFill(const QBrush **brush) const {
  // State -1 means no transform, clip, opacity or mode was set, so the command's coordinates are
  // the list's. On success the brush pointer points into commands_ and holds until the list
  // changes; on failure it is left as it was.
  if (commands_.size() != 1 || commands_[0].state != -1) return std::nullopt;
  if (const auto *fill = std::get_if<FillRect>(&commands_[0].command)) {
    *brush = &fill->brush;
    return fill->rect;
  }
  if (const auto *path = std::get_if<FillPath>(&commands_[0].command)) {
    // A shape that is a plain rectangle: its corners and nothing else. A
    // longer path (a curve's control points) is none: no need to flatten it.
    if (path->path.elementCount() > 5) return std::nullopt;
    const QRectF r = path->path.boundingRect();
    const QPolygonF outline = path->path.toFillPolygon();
    if (outline.size() > 5 || outline.size() < 4) return std::nullopt;
    for (const QPointF &at : outline) {
      if ((at.x() != r.left() && at.x() != r.right()) || (at.y() != r.top() && at.y() != r.bottom())) return std::nullopt;
    }
    *brush = &path->brush;
    return r;
  }
  return std::nullopt;
}

std::optional<QRectF> DisplayList::opaqueFill(QColor *colour) const {
  const QBrush *brush = nullptr;
  const std::optional<QRectF> r = singleFill(&brush);
  // r is tested first because brush is still null when there was no single fill. The caller may
  // pass a null colour to ask for the rectangle alone.
  if (!r || brush->style() != Qt::SolidPattern || brush->color().alpha() != 255) return std::nullopt;
  if (colour) *colour = brush->color();
  return r;
}

std::optional<QRectF> DisplayList::opaqueCover() const {
  const QBrush *brush = nullptr;
  const std::optional<QRectF> r = singleFill(&brush);
  if (!r) return std::nullopt;
  if (brush->style() == Qt::SolidPattern) return brush->color().alpha() == 255 ? r : std::nullopt;
  const QGradient *gradient = brush->gradient();
  if (!gradient || gradient->stops().isEmpty()) return std::nullopt;
  // Colours between opaque stops are opaque too, so checking the stops is enough. One stop with an
  // alpha of 254 rules the gradient out.
  for (const QGradientStop &stop : gradient->stops()) {
    if (stop.second.alpha() != 255) return std::nullopt;
  }
  return r;
}

std::optional<QRectF> DisplayList::opaqueImage() const {
  if (commands_.size() != 1 || commands_[0].state != -1) return std::nullopt;
  const auto *c = std::get_if<Image>(&commands_[0].command);
  // Goes by the image's format and not its pixels: a format with an alpha channel is refused even
  // if each pixel is opaque.
  if (!c || c->image.isNull() || c->image.hasAlphaChannel()) return std::nullopt;
  // A source reaching past the image would leave part of the target undrawn.
  if (!c->source.isNull() && !QRectF(c->image.rect()).contains(c->source)) return std::nullopt;
  return c->target;
}

void DisplayList::clear() {
  commands_.clear();
  states_.clear();
  bounds_ = QRectF();
  // Taken from a fresh list, so a cleared list hashes like a new one and the same commands give
  // the same hash again.
  hash_ = DisplayList().hash_;
  readsBeneath_ = false;
}

// Draws the list under the painter's current transform, opacity and clip, and leaves the painter
// as it found it. The cull region is in the coordinates that the painter's world transform maps
// to; null draws everything.
void DisplayList::replay(QPainter &painter, const QRectF *cull) const {
  if (commands_.empty()) return;
  const QTransform base = painter.worldTransform();
  size_t i = 0;
  // Commands change only these; setting them back costs no saved painter state.
  const double opacity = painter.opacity();
  const QPainter::CompositionMode mode = painter.compositionMode();
  const QPainter::RenderHints hints = painter.renderHints();
  const QPen pen = painter.pen();
  const QBrush brush = painter.brush();
  // A list wholly inside the region draws every command: nothing to test.
  if (cull && cull->contains(base.mapRect(bounds_).adjusted(-1, -1, 1, 1))) cull = nullptr;
  replayRange(painter, i, base, cull);
  painter.setWorldTransform(base);
  painter.setOpacity(opacity);
  painter.setCompositionMode(mode);
  // setRenderHints with true can only turn hints on, so a second call turns off those that were
  // not set before.
  painter.setRenderHints(hints, true);
  painter.setRenderHints(~hints, false);
  painter.setPen(pen);
  painter.setBrush(brush);
}

// Draws from command i until the end or the EndLayer that closes this range. i is a reference so
// that the nested call for a layer leaves the caller just past that EndLayer.
void DisplayList::replayRange(QPainter &painter, size_t &i, const QTransform &base, const QRectF *cull) const {
  // -1 is a real index, the default state, so -2 means that nothing is applied yet and forces the
  // first applyState to run.
  int current = -2;
  // Where the culled commands' state maps them (computed once a state).
  int culledState = -2;
  QTransform culledTransform;
  auto outside = [&](const Entry &e) {
    if (!cull || e.area.isNull()) return false;
    if (e.state != culledState) {
      culledState = e.state;
      culledTransform = (e.state >= 0 ? states_[size_t(e.state)] : defaultState()).transform * base;
    }
    // Antialiased edges reach a pixel beyond.
    return !culledTransform.mapRect(e.area).adjusted(-1, -1, 1, 1).intersects(*cull);
  };
  const double baseOpacity = painter.opacity();
  // A command's own clip narrows the clip the painter came with (an
  // ancestor's); it is pushed with save() and popped before the next state.
  bool clipPushed = false;
  std::optional<shape_sprites::PathClip> pathClip;
  // restore also brings back the transform, opacity and mode from before the save, so applyState
  // calls this before it sets its own.
  auto popClip = [&] {
    if (clipPushed) painter.restore();
    clipPushed = false;
    pathClip.reset();
  };
  auto applyState = [&](int si) {
    if (si == current) return;
    current = si;
    popClip();
    const State &s = si >= 0 ? states_[size_t(si)] : defaultState();
    if (s.clip) {
      painter.save();
      clipPushed = true;
      // The clip is in list coordinates, so it is set under base alone; the state's transform
      // follows and affects the drawing only.
      painter.setWorldTransform(base);
      painter.setClipPath(*s.clip, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
      pathClip.emplace();
    }
    painter.setWorldTransform(s.transform * base);
    // Multiplies the opacity the painter came with: 0.5 from outside and 0.5 in the state draw at
    // 0.25.
    painter.setOpacity(baseOpacity * s.opacity);
    painter.setCompositionMode(s.mode);
  };
  while (i < commands_.size()) {
    const Entry &e = commands_[i];
    ++i;
    if (std::holds_alternative<EndLayer>(e.command)) break;
    // Tested before applyState, so a run of culled commands causes no painter changes.
    if (outside(e)) continue;
    applyState(e.state);
    if (auto *c = std::get_if<FillPath>(&e.command)) {
      painter.setRenderHint(QPainter::Antialiasing, c->antialias);
      if (!shape_sprites::fill(painter, c->path, c->brush)) painter.fillPath(c->path, c->brush);
    } else if (auto *c = std::get_if<FillRect>(&e.command)) {
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.fillRect(c->rect, c->brush);
    } else if (auto *c = std::get_if<StrokePath>(&e.command)) {
      painter.setRenderHint(QPainter::Antialiasing, c->antialias);
      if (shape_sprites::stroke(painter, c->path, c->pen)) continue;
      painter.setPen(c->pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(c->path);
    } else if (auto *c = std::get_if<Glyphs>(&e.command)) {
      // QPainter colours glyphs from the pen, so the brush travels inside one.
      painter.setPen(QPen(c->brush, 1));
      if (c->run.strikeOut() || c->run.underline() || c->run.overline()) display_detail::drawDecoratedRun(painter, c->origin, c->run, c->brush);
      else painter.drawGlyphRun(c->origin, c->run);
    } else if (auto *c = std::get_if<Image>(&e.command)) {
      if (display_detail::drawTurned(painter, c->target, c->image, c->source, c->smooth)) continue;
      painter.setRenderHint(QPainter::SmoothPixmapTransform, c->smooth);
      if (c->source.isNull()) painter.drawImage(c->target, c->image);
      else painter.drawImage(c->target, c->image, c->source);
    } else if (auto *c = std::get_if<Tiled>(&e.command)) {
      // A texture brush starts its tiles at the coordinate origin; the transform moves the first
      // tile to the target's corner, so the pattern travels with the target.
      QBrush brush(c->image);
      brush.setTransform(QTransform::fromScale(c->scale, c->scale) *
                         QTransform::fromTranslate(c->target.x(), c->target.y()));
      painter.fillRect(c->target, brush);
    } else if (auto *c = std::get_if<Backdrop>(&e.command)) {
      display_detail::drawBackdrop(painter, c->path, c->sigma);
    } else if (auto *c = std::get_if<BeginLayer>(&e.command)) {
      // The group renders into its own image, then lands with the layer's opacity.
      const QRectF area = painter.worldTransform().mapRect(bounds_).intersected(
          QRectF(QPointF(0, 0), QSizeF(painter.device()->width(), painter.device()->height()) /
                                    painter.device()->devicePixelRatioF()));
      // Nothing of the layer would show, so its commands are skipped up to the matching EndLayer.
      // depth counts nested layers: for fill, begin, end, end it goes 1, 2, 1, 0, and i stops just
      // after the last end.
      if (area.isEmpty()) {
        size_t depth = 1;
        while (i < commands_.size() && depth > 0) {
          if (std::holds_alternative<BeginLayer>(commands_[i].command)) ++depth;
          if (std::holds_alternative<EndLayer>(commands_[i].command)) --depth;
          ++i;
        }
        continue;
      }
      const double dpr = painter.device()->devicePixelRatioF();
      // Rounded outwards to whole pixels, so the layer lands back on the pixel grid unsmeared: a
      // left edge of 10.25 at a ratio of 2 is 20.5, becomes pixel 20, and is drawn at 10.
      const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
      QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
      layer.setDevicePixelRatio(dpr);
      layer.fill(Qt::transparent);
      {
        // Ends with the inner block, so painting on the layer is finished before the layer itself
        // is drawn.
        QPainter lp(&layer);
        lp.setRenderHints(painter.renderHints());
        const QTransform shift = QTransform::fromTranslate(-pixels.x() / dpr, -pixels.y() / dpr);
        lp.setWorldTransform(painter.worldTransform() * shift);
        // The nested states build on this base, so commands land relative to the layer's corner
        // and not the parent's. No cull region is passed, as that one is in the parent's
        // coordinates.
        const QTransform layerBase = base * shift;
        replayRange(lp, i, layerBase);
      }
      popClip();
      painter.save();
      painter.resetTransform();
      painter.setOpacity(baseOpacity * c->opacity);
      painter.setCompositionMode(c->mode);
      painter.drawImage(QPointF(pixels.x() / dpr, pixels.y() / dpr), layer);
      painter.restore();
      // The clip was popped above, so the painter no longer matches the last state; the next
      // command must apply its state even if the index is the same.
      current = -2;
    }
  }
  // The last command may have left a clip pushed. This balances its save, so the clip does not
  // leak to the caller.
  popClip();
}

}  // namespace ui
