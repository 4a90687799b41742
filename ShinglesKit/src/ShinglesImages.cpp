#include "ShinglesImages.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QPainter>

#include <deque>
#include <functional>
#include <unordered_map>

#include <sys/stat.h>

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"

namespace shingles {

namespace {
struct ThumbnailCache {
  std::unordered_map<QString, QImage> images;
  std::deque<QString> order;  // insertion order, oldest first
};
ThumbnailCache &thumbnailCache() {
  static ThumbnailCache cache;
  return cache;
}
platform::SerialQueue &thumbnailQueue() {
  static platform::SerialQueue queue(QStringLiteral("shingles-thumbnails"));
  return queue;
}
}  // namespace

std::optional<QString> thumbnailKey(const QString &path) {
  // One stat call: a cache hit is mostly this lookup.
  struct stat info;
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  const double seconds = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec / 1000000) / 1000.0;
  return path + u'|' + QString::number(seconds, 'g', QLocale::FloatingPointShortest);
}

std::optional<QImage> cachedThumbnailIfPresent(const QString &path) {
  const std::optional<QString> key = thumbnailKey(path);
  if (!key) return std::nullopt;
  const auto &images = thumbnailCache().images;
  const auto it = images.find(*key);
  if (it == images.end()) return std::nullopt;
  return it->second;
}

QCoro::Task<std::optional<QImage>> cachedThumbnail(QString path) {
  const std::optional<QString> key = thumbnailKey(path);
  if (!key) co_return std::nullopt;
  ThumbnailCache &cache = thumbnailCache();
  if (const auto it = cache.images.find(*key); it != cache.images.end()) co_return it->second;
  std::function<std::optional<QImage>()> work = std::bind(&makeThumbnail, path);
  const std::optional<QImage> image = co_await platform::runOn(thumbnailQueue(), std::move(work));
  if (!image) co_return std::nullopt;
  // Another call may have decoded the same file meanwhile.
  if (cache.images.emplace(*key, *image).second) {
    cache.order.push_back(*key);
    while (int(cache.order.size()) > kThumbnailCacheCapacity) {
      cache.images.erase(cache.order.front());
      cache.order.pop_front();
    }
  }
  co_return image;
}

std::optional<QImage> makeThumbnail(const QString &path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  const int longest = std::max(size.width(), size.height());
  if (longest > kThumbnailLongestSide) {
    // Scaled while decoding (a JPEG decodes at a fraction of its size).
    const double scale = double(kThumbnailLongestSide) / longest;
    reader.setScaledSize(QSize(std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale))));
  }
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

void clearThumbnailCacheForTesting() {
  thumbnailCache().images.clear();
  thumbnailCache().order.clear();
}

std::optional<QByteArray> normalizedJPEGData(const QByteArray &data) {
  if (data.startsWith(QByteArray("\xFF\xD8\xFF", 3))) return data;
  QImage image = QImage::fromData(data);
  if (image.isNull()) return std::nullopt;
  if (image.hasAlphaChannel()) {
    // JPEG has no transparency: see-through parts become white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    image = flat;
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", 90)) return std::nullopt;
  return jpeg;
}

}  // namespace shingles
