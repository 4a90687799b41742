#include "platform/ui/ShapeSprites.h"

#include "platform/ui/Hashable.h"
#include "platform/ui/KeptPictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace ui::shape_sprites {

namespace {

thread_local int pathClips = 0;

// Larger shapes fill about as fast as their picture is laid down.
constexpr double kMaxPixels = 128.0 * 1024;
constexpr size_t kBudgetBytes = 32u << 20;

struct Sprite {
  QImage image;    // device pixels
  QPoint offset;   // of its top-left from the shape's anchor pixel
  size_t bytes() const { return size_t(image.sizeInBytes()); }
};

// A key becomes a picture the second time it is met, so shapes drawn once cost
// no picture; and only when it came back within the budget's worth of shapes
// met again: shapes that return only after more than the budget holds (an
// animation's loop longer than the budget) would lose their picture before it
// is used, so they are painted as shapes drawn once. Shapes met once do not
// count: they take no room.
class Sprites {
 public:
  enum class Found { sprite, first, again };
  Found find(std::uint64_t key, size_t bytes, Sprite &out) {
    std::optional<Sprite> kept = kept_.find(key);
    std::lock_guard lock(mutex_);
    if (kept) {
      clock_ += bytes;
      out = std::move(*kept);
      return Found::sprite;
    }
    if (seen_.size() > 16384) seen_.clear();
    const auto [it, fresh] = seen_.try_emplace(key, clock_);
    if (fresh) return Found::first;
    clock_ += bytes;
    const std::uint64_t last = std::exchange(it->second, clock_);
    return clock_ - last <= kBudgetBytes ? Found::again : Found::first;
  }
  void put(std::uint64_t key, const Sprite &s) { kept_.put(key, s); }
  int count() { return kept_.count(); }

 private:
  render_detail::KeptPictures<Sprite> kept_{kBudgetBytes};
  std::mutex mutex_;
  // Where on the clock of the bytes of shapes met again each key was last met.
  std::unordered_map<std::uint64_t, std::uint64_t> seen_;
  std::uint64_t clock_ = 0;
};

Sprites &sprites() {
  static Sprites s;
  return s;
}

std::uint64_t hashDouble(double v) { return std::hash<double>()(v); }

bool draw(QPainter &p, const QPainterPath &path, const QBrush &brush, const QPen *pen) {
  if (pathClips > 0 || path.isEmpty() || brush.style() != Qt::SolidPattern) return false;
  if (p.compositionMode() != QPainter::CompositionMode_SourceOver || !p.testRenderHint(QPainter::Antialiasing)) return false;
  QPaintDevice *device = p.device();
  if (!device || device->devType() != QInternal::Image ||
      static_cast<QImage *>(device)->format() != QImage::Format_ARGB32_Premultiplied)
    return false;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxShear) return false;
  // Its curves' extent, not their control points': pictures as small as the shape.
  const QRectF control = path.boundingRect();
  double margin = 0;
  if (pen) {
    // Qt draws a pen a pixel wide or less with its cosmetic stroker, whose
    // pixels depend on where the line starts on the device, and lines under
    // two pixels wide come out a level apart in places: not kept.
    const double shortest = std::min(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    if (pen->isCosmetic() || pen->style() == Qt::NoPen || pen->widthF() * shortest < 2) return false;
    // A miter reaches its limit (in widths) beyond the join; caps and other joins a width.
    const bool miter = pen->joinStyle() == Qt::MiterJoin || pen->joinStyle() == Qt::SvgMiterJoin;
    margin = pen->widthF() * ((miter ? std::max(pen->miterLimit(), 1.0) : 0.0) + 1);
  }
  const QRectF area = t.mapRect(control.adjusted(-margin, -margin, margin, margin)).adjusted(-2, -2, 2, 2);
  if (!(area.width() * area.height() <= kMaxPixels)) return false;

  // The outline in its own place, how it is drawn, and where its corner falls between pixels.
  const QPointF anchor = t.map(control.topLeft());
  const QPoint whole(int(std::floor(anchor.x())), int(std::floor(anchor.y())));
  const QPointF between = anchor - QPointF(whole);
  std::uint64_t key = mixHash(0x5971eULL, std::uint64_t(path.fillRule()) ^ std::uint64_t(path.elementCount()) << 1);
  for (int i = 0, n = path.elementCount(); i < n; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    key = mixHash(key, hashDouble(e.x - control.left()) ^ (hashDouble(e.y - control.top()) << 1) ^ std::uint64_t(e.type));
  }
  key = mixHash(key, brush.color().rgba64());
  const double dpr = device->devicePixelRatioF();
  key = mixHash(key, hashDouble(dpr));
  key = mixHash(key, hashDouble(p.opacity()) ^ hashDouble(t.m11()) << 1 ^ hashDouble(t.m12()) << 2 ^ hashDouble(t.m21()) << 3 ^
                         hashDouble(t.m22()) << 4);
  key = mixHash(key, hashDouble(between.x()) ^ hashDouble(between.y()) << 1);
  if (pen) {
    key = mixHash(key, hashDouble(pen->widthF()) ^ hashDouble(pen->miterLimit()) << 1 ^ hashDouble(pen->dashOffset()) << 2 ^
                           std::uint64_t(pen->capStyle()) << 8 ^ std::uint64_t(pen->joinStyle()) << 16 ^ std::uint64_t(pen->style()) << 24);
    if (pen->style() != Qt::SolidLine) {
      for (double d : pen->dashPattern()) key = mixHash(key, hashDouble(d));
    }
  }

  Sprite sprite;
  const QRect pixels = area.toAlignedRect();
  switch (sprites().find(key, size_t(pixels.width()) * size_t(pixels.height()) * 4, sprite)) {
    case Sprites::Found::first: return false;
    case Sprites::Found::sprite: break;
    case Sprites::Found::again: {
      sprite.offset = pixels.topLeft() - whole;
      sprite.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
      sprite.image.fill(Qt::transparent);
      QPainter sp(&sprite.image);
      sp.setRenderHint(QPainter::Antialiasing);
      sp.setOpacity(p.opacity());
      // The same device transform moved by whole pixels: the same coverage.
      sp.setWorldTransform(t * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
      if (pen) {
        sp.setPen(*pen);
        sp.setBrush(Qt::NoBrush);
        sp.drawPath(path);
      } else {
        sp.fillPath(path, brush);
      }
      sp.end();
      sprites().put(key, sprite);
      break;
    }
  }
  // Over the same pixels the fill would cover, one device pixel a pixel:
  // source over, the opacity already in the picture.
  const QTransform world = p.worldTransform();
  const double opacity = p.opacity();
  p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
  p.setOpacity(1);
  p.drawImage(QPointF(whole + sprite.offset), sprite.image);
  p.setOpacity(opacity);
  p.setWorldTransform(world);
  return true;
}

}  // namespace

bool fill(QPainter &painter, const QPainterPath &path, const QBrush &brush) { return draw(painter, path, brush, nullptr); }
bool stroke(QPainter &painter, const QPainterPath &path, const QPen &pen) { return draw(painter, path, pen.brush(), &pen); }

PathClip::PathClip() { ++pathClips; }
PathClip::~PathClip() { --pathClips; }

int keptCount() { return sprites().count(); }

}  // namespace ui::shape_sprites
