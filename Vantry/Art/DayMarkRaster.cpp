#include "DayMarkRaster.h"

#include "platform/ui/DisplayList.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Image.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {
namespace {

// A band of the raster's rows that holds drawn pixels, cut to its columns that do.
struct RasterPiece {
  ui::Image image;
  QRectF area;  // in the canvas's points
};

struct Raster {
  std::vector<RasterPiece> pieces;  // none: the drawing drew nothing
  qint64 bytes = 0;
  quint64 lastUse = 0;
};

// Kept for the process within a budget (two months of large marks on a dense
// screen fit): past it, the least recently drawn go until a quarter is free.
constexpr qint64 kBudgetBytes = 48 * 1024 * 1024;

QHash<QByteArray, Raster> &rasters() {
  static QHash<QByteArray, Raster> cache;
  return cache;
}
qint64 &cachedBytes() {
  static qint64 bytes = 0;
  return bytes;
}
quint64 &drawnCount() {
  static quint64 count = 0;
  return count;
}
quint64 &useClock() {
  static quint64 tick = 0;
  return tick;
}

void evictLeastRecent(QHash<QByteArray, Raster> &cache) {
  std::vector<std::pair<quint64, QByteArray>> byUse;
  byUse.reserve(size_t(cache.size()));
  for (auto it = cache.cbegin(); it != cache.cend(); ++it) byUse.emplace_back(it->lastUse, it.key());
  std::sort(byUse.begin(), byUse.end());
  for (const auto &[use, key] : byUse) {
    if (cachedBytes() <= kBudgetBytes * 3 / 4) break;
    cachedBytes() -= cache.value(key).bytes;
    cache.remove(key);
  }
}

// The parts of a raster that hold drawn pixels: runs of rows with any (a tall
// day's flower and its number lie far apart), each cut to its drawn columns.
// Laying the raster down then blends no empty pixels between them.
std::vector<QRect> drawnBands(const QImage &image) {
  constexpr int kJoinedGap = 8;  // rows: closer runs are laid down as one
  std::vector<QRect> bands;
  const int w = image.width();
  int top = -1, bottom = -1, left = w, right = -1;
  const auto close = [&] {
    if (top >= 0 && right >= left) bands.emplace_back(QPoint(left, top), QPoint(right, bottom));
    top = -1;
    left = w;
    right = -1;
  };
  for (int y = 0; y < image.height(); ++y) {
    const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
    int first = 0;
    while (first < w && row[first] == 0) ++first;
    if (first == w) continue;
    int last = w - 1;
    while (row[last] == 0) --last;
    if (top >= 0 && y - bottom > kJoinedGap) close();
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  close();
  return bands;
}

Raster drawRaster(const DayMarkDrawing &drawing, const ui::EnvironmentValues &env, QSizeF size, double scale) {
  ui::DisplayList list;
  ui::GraphicsContext g(list, env, size);
  drawing(g, size);
  Raster r;
  const QRectF bounds = list.bounds();
  if (list.empty() || bounds.isEmpty()) return r;
  // Whole pixels at this scale, so the raster lands on the pixel grid.
  const QRect pixels = QRectF(bounds.topLeft() * scale, bounds.size() * scale).toAlignedRect();
  QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(-pixels.x() / scale, -pixels.y() / scale);
    list.replay(p);
  }
  for (const QRect &band : drawnBands(image)) {
    QImage piece = image.copy(band);
    piece.setDevicePixelRatio(scale);
    r.bytes += piece.sizeInBytes();
    r.pieces.push_back({ui::Image::fromQImage(piece, scale),
                        QRectF(QPointF(pixels.x() + band.x(), pixels.y() + band.y()) / scale, QSizeF(band.size()) / scale)});
  }
  ++drawnCount();
  return r;
}

}  // namespace

double dayMarkRasterScale(const ui::EnvironmentValues &env) {
  const double scale = env.get<ui::DisplayScaleKey>();
  return scale > 0 ? scale : 1;
}

void appendColorKey(QDataStream &out, const ui::Color &color) {
  for (const ui::Color::Rgba &c : {color.resolve(ui::ColorScheme::light), color.resolve(ui::ColorScheme::dark)})
    out << c.r << c.g << c.b << c.a;
}

quint64 dayMarkRasterCount() { return drawnCount(); }

ui::View cachedDayMark(QByteArray key, DayMarkDrawing drawing) {
  return ui::Canvas([key = std::move(key), drawing = std::move(drawing)](ui::GraphicsContext &g, QSizeF size) {
    const double scale = dayMarkRasterScale(g.environment());
    QByteArray full = key;
    {
      QDataStream out(&full, QIODevice::Append);
      out << size.width() << size.height() << scale << qint8(g.environment().get<ui::ColorSchemeKey>());
    }
    auto &cache = rasters();
    auto it = cache.find(full);
    if (it == cache.end()) {
      Raster r = drawRaster(drawing, g.environment(), size, scale);
      cachedBytes() += r.bytes;
      if (cachedBytes() > kBudgetBytes) evictLeastRecent(cache);
      it = cache.insert(full, std::move(r));
    }
    it->lastUse = ++useClock();
    for (const RasterPiece &piece : it->pieces) g.draw(piece.image, piece.area);
  });
}

}  // namespace vantry
