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
// A file as the cache knows it: its path and modification time. A hit is
// one stat call and one lookup: no text is formatted and nothing allocated.
struct FileStamp {
  QString path;
  qint64 mtimeNs = 0;
  bool operator==(const FileStamp &) const = default;
};
struct FileStampHash {
  size_t operator()(const FileStamp &k) const noexcept { return qHash(k.path, size_t(k.mtimeNs)); }
};
struct ThumbnailCache {
  std::unordered_map<FileStamp, QImage, FileStampHash> images;
  std::deque<FileStamp> order;  // insertion order, oldest first
};
ThumbnailCache &thumbnailCache() {
  static ThumbnailCache cache;
  return cache;
}
platform::SerialQueue &thumbnailQueue() {
  static platform::SerialQueue queue(QStringLiteral("shingles-thumbnails"));
  return queue;
}

// The modification time in nanoseconds; none when the file is missing.
std::optional<qint64> modificationTime(const QString &path) {
  if (path.isEmpty()) return std::nullopt;
  // Most paths are ASCII: encoded on the stack, without the codec.
  char ascii[512];
  const qsizetype n = path.size();
  const QChar *utf16 = path.constData();
  bool plain = n < qsizetype(sizeof ascii);
  for (qsizetype i = 0; plain && i < n; ++i) {
    plain = utf16[i].unicode() < 0x80 && !utf16[i].isNull();
    ascii[i] = char(utf16[i].unicode());
  }
  QByteArray encoded;
  if (plain) ascii[n] = '\0';
  else encoded = QFile::encodeName(path);
  struct stat info;
  if (::stat(plain ? ascii : encoded.constData(), &info) != 0) return std::nullopt;
  return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}
}  // namespace

std::optional<QString> thumbnailKey(const QString &path) {
  const std::optional<qint64> ns = modificationTime(path);
  if (!ns) return std::nullopt;
  const double seconds = double(*ns / 1'000'000'000) + double(*ns % 1'000'000'000 / 1'000'000) / 1000.0;
  return path + u'|' + QString::number(seconds, 'g', QLocale::FloatingPointShortest);
}

std::optional<QImage> cachedThumbnailIfPresent(const QString &path) {
  const std::optional<qint64> ns = modificationTime(path);
  if (!ns) return std::nullopt;
  const auto &images = thumbnailCache().images;
  const auto it = images.find(FileStamp{path, *ns});
  if (it == images.end()) return std::nullopt;
  return it->second;
}

QCoro::Task<std::optional<QImage>> cachedThumbnail(QString path) {
  const std::optional<qint64> ns = modificationTime(path);
  if (!ns) co_return std::nullopt;
  ThumbnailCache &cache = thumbnailCache();
  FileStamp key{path, *ns};
  if (const auto it = cache.images.find(key); it != cache.images.end()) co_return it->second;
  std::function<std::optional<QImage>()> work = std::bind(&makeThumbnail, path);
  const std::optional<QImage> image = co_await platform::runOn(thumbnailQueue(), std::move(work));
  if (!image) co_return std::nullopt;
  // Another call may have decoded the same file meanwhile.
  if (cache.images.emplace(key, *image).second) {
    cache.order.push_back(std::move(key));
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
