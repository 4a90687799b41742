/*
 * Turns an asset name, a symbol name or a QImage into a shared source, and records that source
 * into a DisplayList at the rectangle it is given. Copies of an Image share the source; the
 * setters change only the copy's own settings. Sizing goes from sizeThatFits to naturalSize,
 * painting from draw to drawInto, where the source's kind picks the path. resolved has to run
 * before drawing for a symbol to follow its font's weight, because drawInto reads the stored
 * weight and not the environment's. Loaded assets and tinted symbols stay in static caches.
 */
#include "platform/ui/Image.h"

#include "platform/core/Log.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Node.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SymbolGlyphs.h"
#include "platform/ui/TextEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <mutex>

namespace ui {

// The kind tells which fields count: image and scale for a raster, svg and svgSize for an SVG, the
// name alone for a symbol. Images hold it through a pointer to const, so it must be complete
// before it is handed over.
struct ImageSource {
  enum class Kind { raster, svg, symbol, missing };
  Kind kind = Kind::missing;
  QString name;
  QImage image;
  double scale = 1;  // raster pixels per point
  std::shared_ptr<QSvgRenderer> svg;
  QSizeF svgSize;
};

namespace image_detail {

// Asset files are looked up under these resource folders, most specific first.
QStringList assetCandidates(const QString &name) {
  QStringList out;
  for (const QString &dir : {QStringLiteral(":/assets/"), QStringLiteral(":/")}) {
    for (const QString &suffix : {QStringLiteral("@2x.png"), QStringLiteral(".png"), QStringLiteral("@2x.jpg"),
                                  QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".svg")}) {
      out << dir + name + suffix;
    }
  }
  return out;
}

}  // namespace image_detail

QImage imageFile(const QString &path) {
  QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

namespace image_detail {

// A name is looked up once: the outcome is cached even when nothing was found, so a file that
// appears later is not noticed. Entries are not evicted.
std::shared_ptr<const ImageSource> loadAsset(const QString &name) {
  static std::map<QString, std::shared_ptr<const ImageSource>> cache;
  static std::mutex mutex;
  // Held through the whole load, so two threads asking for one name read the file once.
  std::lock_guard lock(mutex);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  auto src = std::make_shared<ImageSource>();
  src->name = name;
  for (const QString &path : assetCandidates(name)) {
    if (!QFile::exists(path)) continue;
    if (path.endsWith(QLatin1String(".svg"))) {
      auto svg = std::make_shared<QSvgRenderer>(path);
      // A file that exists but cannot be read gives way to the next candidate, here and for
      // rasters below.
      if (!svg->isValid()) continue;
      src->kind = ImageSource::Kind::svg;
      src->svg = svg;
      src->svgSize = svg->defaultSize();
    } else {
      QImage img = imageFile(path);
      if (img.isNull()) continue;
      src->kind = ImageSource::Kind::raster;
      src->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // Scale 2 makes a picture 120 pixels wide 60 points wide in naturalSize.
      src->scale = path.contains(QLatin1String("@2x.")) ? 2.0 : 1.0;
    }
    // The first readable candidate wins.
    break;
  }
  if (src->kind == ImageSource::Kind::missing) {
    platform::logOnce(QStringLiteral("ui.asset.") + name, QStringLiteral("[ui] no image asset named \"%1\"").arg(name));
  }
  cache[name] = src;
  return src;
}

double imageScaleFactor(std::optional<ImageScale> s) {
  if (!s) return 1;
  return *s == ImageScale::small ? 0.8 : *s == ImageScale::large ? 1.3 : 1.0;
}

// A symbol's tinted picture, cached per name, size, weight and colour.
QImage tintedSymbol(const QString &name, int px, Font::Weight weight, QColor color) {
  // Every input that changes the pixels has to be part of the key, or one symbol would show with
  // another's look. The colour counts as rgba() gives it, 8 bits a channel.
  struct Key {
    QString name;
    int px, weight;
    QRgb rgba;
    bool operator<(const Key &o) const {
      return std::tie(name, px, weight, rgba) < std::tie(o.name, o.px, o.weight, o.rgba);
    }
  };
  static std::map<Key, QImage> cache;
  const Key key{name, px, int(weight), color.rgba()};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // The whole cache goes at once when it outgrows the limit. Pictures already handed out stay
  // valid, since QImage shares its pixels by reference count.
  if (cache.size() > 1500) cache.clear();
  const QImage mask = symbols::mask(name, px, weight);
  QImage out;
  if (!mask.isNull()) {
    out = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(color);
    QPainter p(&out);
    // DestinationIn keeps the fill and multiplies it by the mask's alpha, so soft edges survive: a
    // colour at alpha 0.5 under a mask pixel of 0.5 ends at 0.25.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
  }
  // An empty result is stored too, so a symbol without a mask is not asked for again while the
  // entry lasts.
  cache.emplace(key, out);
  return out;
}

// What a missing picture shows: a neutral rounded box with a question mark.
void drawPlaceholder(DisplayList &list, const QRectF &r, const QColor &color) {
  QPainterPath box;
  // In a 100 by 100 rectangle the inset is 12, the box 76 on a side, its corner radius 15.2 and
  // the pen about 6 wide.
  const double inset = std::min(r.width(), r.height()) * 0.12;
  const QRectF b = r.adjusted(inset, inset, -inset, -inset);
  box.addRoundedRect(b, b.width() * 0.2, b.height() * 0.2);
  QColor c = color;
  // Fades the colour's own opacity instead of replacing it: 0.5 becomes 0.175.
  c.setAlphaF(c.alphaF() * 0.35f);
  QPen pen(c, std::max(1.0, b.width() * 0.08));
  list.strokePath(box, pen);
  // The question mark is a stroked path, a hook of two curves and a stem, so it needs no font.
  QPainterPath q;
  q.moveTo(b.center() + QPointF(-b.width() * 0.12, -b.height() * 0.12));
  q.quadTo(b.center() + QPointF(0, -b.height() * 0.3), b.center() + QPointF(b.width() * 0.12, -b.height() * 0.12));
  q.quadTo(b.center() + QPointF(b.width() * 0.12, 0), b.center() + QPointF(0, b.height() * 0.05));
  q.lineTo(b.center() + QPointF(0, b.height() * 0.12));
  list.strokePath(q, pen);
}

}  // namespace image_detail

Image::Image(const QString &assetName) : source_(image_detail::loadAsset(assetName)) {}

// A source is made even for a name without a drawing; isMissing and drawInto ask symbols::has
// again.
Image Image::system(const QString &symbolName) {
  Image img;
  auto src = std::make_shared<ImageSource>();
  src->kind = ImageSource::Kind::symbol;
  src->name = symbolName;
  if (!symbols::has(symbolName)) {
    platform::logOnce(QStringLiteral("ui.symbol.") + symbolName,
                      QStringLiteral("[ui] no drawing for the symbol \"%1\"; a placeholder shows").arg(symbolName));
  }
  img.source_ = src;
  return img;
}

Image Image::fromQImage(const QImage &image, double scale) {
  Image img;
  auto src = std::make_shared<ImageSource>();
  src->kind = image.isNull() ? ImageSource::Kind::missing : ImageSource::Kind::raster;
  // Opaque pixels stay as they are: Qt copies them without blending.
  src->image = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // naturalSize divides by the scale, so zero, negative and NaN values fall back to 1.
  src->scale = scale > 0 ? scale : 1;
  img.source_ = src;
  return img;
}

// Like the other setters, works on a copy that shares the source, so no pixels are copied and the
// original is unchanged.
Image Image::resizable(EdgeInsets capInsets, ImageResizingMode mode) const {
  Image i = *this;
  i.resizable_ = true;
  i.caps_ = capInsets;
  i.mode_ = mode;
  return i;
}
Image Image::renderingMode(ImageRenderingMode mode) const {
  Image i = *this;
  i.rendering_ = mode;
  return i;
}
Image Image::interpolation(ImageInterpolation quality) const {
  Image i = *this;
  i.interpolation_ = quality;
  return i;
}
Image Image::antialiased(bool on) const {
  Image i = *this;
  // Only false has an effect; true leaves the interpolation chosen earlier, even none.
  if (!on) i.interpolation_ = ImageInterpolation::none;
  return i;
}
Image Image::imageScale(ImageScale scale) const {
  Image i = *this;
  i.scale_ = scale;
  return i;
}
Image Image::symbolWeight(Font::Weight weight) const {
  Image i = *this;
  i.weight_ = weight;
  return i;
}

bool Image::isSymbol() const { return source_ && source_->kind == ImageSource::Kind::symbol; }
QString Image::name() const { return source_ ? source_->name : QString(); }
bool Image::isMissing() const {
  if (!source_) return true;
  if (source_->kind == ImageSource::Kind::symbol) return !symbols::has(source_->name);
  return source_->kind == ImageSource::Kind::missing;
}

QString Image::debugName() const { return QStringLiteral("Image(%1)").arg(name()); }

QSizeF Image::naturalSize(const EnvironmentValues &env) const {
  if (!source_) return {0, 0};
  switch (source_->kind) {
    case ImageSource::Kind::raster: return QSizeF(source_->image.size()) / source_->scale;
    case ImageSource::Kind::svg: return source_->svgSize;
    case ImageSource::Kind::symbol: {
      // The box follows the font: at 13 points it is 15.6 on a side, or 20.28 with the large
      // scale.
      const Font f = environmentFont(env);
      const double s = f.pointSize() * 1.2 * image_detail::imageScaleFactor(scale_);
      return {s, s};
    }
    // A missing picture that is not resizable asks for no room, and drawInto records nothing in an
    // empty rectangle. Its placeholder shows only where it is given a size.
    case ImageSource::Kind::missing: return {0, 0};
  }
  return {0, 0};
}

std::shared_ptr<const Primitive> Image::resolved(const Node &node) const {
  auto out = std::make_shared<Image>(*this);
  const Font f = environmentFont(node.env);
  out->symbolPoints_ = f.pointSize();
  // A weight set in the environment goes before the font's own. drawInto still prefers the one
  // from symbolWeight.
  out->symbolFontWeight_ = node.env.get<FontWeightKey>().value_or(f.weightValue());
  return out;
}

QSizeF Image::sizeThatFits(Node &node, const ProposedSize &p) const {
  const QSizeF natural = naturalSize(node.env);
  // Each axis is decided alone: a width of 200 with no height proposed gives 200 by the natural
  // height, so the proportions may change. An infinite proposal counts as none.
  if (!resizable_) return natural;
  return {p.width && std::isfinite(*p.width) ? *p.width : natural.width(),
          p.height && std::isfinite(*p.height) ? *p.height : natural.height()};
}

// The whole bounds count, transparent pixels included.
bool Image::containsPoint(const Node &node, QPointF p) const { return node.bounds().contains(p); }

std::optional<double> Image::guide(const Node &, QSizeF size, VerticalAlignment a) const {
  // A symbol sits on the text baseline like a capital letter of its font.
  if (!a.isBaseline() || !isSymbol()) return std::nullopt;
  // Measured from the top: a symbol 15.6 high has its baseline at 12.48.
  return size.height() * 0.8;
}

void Image::draw(const Node &node, DisplayList &list) const {
  drawInto(list, QRectF(QPointF(0, 0), node.frame.size()), node.env);
}

void Image::drawInto(DisplayList &list, const QRectF &rect, const EnvironmentValues &env) const {
  // The empty check also keeps the divisions by the symbol box's size below away from zero.
  if (!source_ || rect.isEmpty()) return;
  // low, medium and high draw alike; only none turns smoothing off.
  const bool smooth = interpolation_ != ImageInterpolation::none;
  const QBrush fg = resolveBrush(ShapeStyle::foreground(), env, rect);
  switch (source_->kind) {
    case ImageSource::Kind::symbol: {
      if (!symbols::has(source_->name)) {
        image_detail::drawPlaceholder(list, rect, fg.color());
        return;
      }
      // Drawn at three pixels per point, enough for any screen we meet.
      const int px = std::max(8, int(std::ceil(std::max(rect.width(), rect.height()) * 3)));
      // The weight set on the image wins over the one resolved stored.
      const Font::Weight w = weight_.value_or(symbolFontWeight_);
      const double side = std::min(rect.width(), rect.height());
      // The largest centred square: a 20 by 10 rectangle gives a box of 10, starting 5 from the
      // left.
      const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
      // Under a gradient only the shape's alpha matters, so opaque black serves and all gradients
      // share one cache entry.
      QImage tinted = image_detail::tintedSymbol(source_->name, px, w, fg.gradient() ? QColor(Qt::black) : fg.color());
      if (!tinted.isNull() && fg.gradient()) {
        // A gradient style shades the symbol's shape, laid out over its box as over any view.
        tinted = tinted.copy();
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Maps the box onto the picture's pixels: a box 10 wide over 30 pixels scales by 3. The
        // translation, set last, applies to coordinates first, so the box's corner lands on pixel
        // 0.
        p.scale(tinted.width() / box.width(), tinted.height() / box.height());
        p.translate(-box.topLeft());
        p.fillRect(box, fg);
      }
      if (!tinted.isNull()) list.drawImage(box, tinted, QRectF(), true);
      return;
    }
    case ImageSource::Kind::svg: {
      // Each axis is rasterised to the rectangle by itself, so an SVG stretches when the
      // proportions differ.
      const int pw = std::max(1, int(std::ceil(rect.width() * 3))), ph = std::max(1, int(std::ceil(rect.height() * 3)));
      QImage img(pw, ph, QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds uninitialised pixels.
      img.fill(Qt::transparent);
      {
        // The inner scope ends this painter before another may open on the same image.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        source_->svg->render(&p, QRectF(0, 0, pw, ph));
      }
      if (rendering_ == ImageRenderingMode::templateMode) {
        QPainter p(&img);
        // SourceIn takes the colour from the foreground and keeps only the picture's alpha.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), fg);
      }
      list.drawImage(rect, img, QRectF(), smooth);
      return;
    }
    case ImageSource::Kind::raster: {
      QImage img = source_->image;
      if (rendering_ == ImageRenderingMode::templateMode) {
        // img shares its pixels with the source until it is painted on; then it detaches, so the
        // shared source keeps its colours.
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), fg);
      }
      // Tiling is tested first, so cap insets have no effect with it.
      if (resizable_ && mode_ == ImageResizingMode::tile) {
        list.drawTiled(rect, img, 1.0 / source_->scale);
        return;
      }
      const EdgeInsets c = caps_;
      if (resizable_ && c != EdgeInsets()) {
        // Nine parts: corners keep their size, edges and middle stretch.
        const double s = source_->scale;
        const QSizeF n = QSizeF(img.size()) / s;
        const double xs[] = {rect.left(), rect.left() + c.leading, rect.right() - c.trailing, rect.right()};
        const double ys[] = {rect.top(), rect.top() + c.top, rect.bottom() - c.bottom, rect.bottom()};
        const double us[] = {0, c.leading * s, (n.width() - c.trailing) * s, n.width() * s};
        const double vs[] = {0, c.top * s, (n.height() - c.bottom) * s, n.height() * s};
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) {
            const QRectF target(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
            const QRectF source(QPointF(us[i], vs[j]), QPointF(us[i + 1], vs[j + 1]));
            // A cap of zero, or caps wider than the target, leave parts with no area or a negative
            // one; isEmpty covers both.
            if (target.isEmpty() || source.isEmpty()) continue;
            list.drawImage(target, img, source, smooth);
          }
        }
        return;
      }
      list.drawImage(rect, img, QRectF(), smooth);
      return;
    }
    case ImageSource::Kind::missing: image_detail::drawPlaceholder(list, rect, fg.color()); return;
  }
}

}  // namespace ui
