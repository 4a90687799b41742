#include "ShinglesImages.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QPainter>

#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

#include <errno.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Async.h"
#include "platform/core/SerialQueue.h"

namespace shingles {

namespace {
// A file as the cache knows it: its path and modification time. A hit is a
// read of the watch's queue and one lookup (a stat while the file is not
// confirmed): no text is formatted and nothing allocated.
struct FileStamp {
  QString path;
  qint64 mtimeNs = 0;
  bool operator==(const FileStamp &) const = default;
};
struct FileStampHash {
  size_t operator()(const FileStamp &k) const noexcept { return qHash(k.path, size_t(k.mtimeNs)); }
};

// What the kernel reports of the cached files and of the folders on their
// way (inotify): a change is queued before the call that made it returns, so
// while nothing relevant came since a file was stat'ed, a stat would read the
// same. Only clean absolute paths without links are watched. Main thread.
class PathWatch {
 public:
  PathWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~PathWatch() { reset(); }
  PathWatch(const PathWatch &) = delete;
  PathWatch &operator=(const PathWatch &) = delete;

  bool isWatched(const QString &path) const { return watched_.contains(path); }
  // Watches the file and each folder on its way for the entry that leads on;
  // false when it cannot (no inotify, a link or a relative path, no such file).
  bool add(const QString &path) {
    if (fd_ < 0 || !path.startsWith(u'/') || QDir::cleanPath(path) != path) return false;
    if (QFileInfo(path).canonicalFilePath() != path) return false;
    if (watched_.size() >= kMaxPaths) reset();
    const QByteArray local = QFile::encodeName(path);
    const int file = ::inotify_add_watch(fd_, local.constData(),
                                         IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF | IN_DONT_FOLLOW);
    if (file < 0) return false;
    relevant_[file].insert(QByteArray());
    for (qsizetype slash = local.lastIndexOf('/'); slash >= 0; slash = slash > 0 ? local.lastIndexOf('/', slash - 1) : -1) {
      const qsizetype next = local.indexOf('/', slash + 1);
      const QByteArray name = local.mid(slash + 1, next < 0 ? -1 : next - slash - 1);
      const QByteArray folder = slash == 0 ? QByteArray("/") : local.left(slash);
      const int wd = ::inotify_add_watch(fd_, folder.constData(),
                                         IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF |
                                             IN_ATTRIB | IN_ONLYDIR | IN_DONT_FOLLOW);
      if (wd < 0) return false;
      relevant_[wd].insert(name);
      relevant_[wd].insert(QByteArray());
    }
    watched_.insert(path);
    return true;
  }
  // Whether anything relevant happened since the last call: a watched file
  // changed, an entry on a watched way came or went, events were lost, or
  // the watches were dropped (files confirmed under them are no longer seen).
  bool changed() {
    if (fd_ < 0) return true;
    bool changed = std::exchange(dropped_, false), lostWatch = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN) changed = true;
        break;
      }
      for (ssize_t at = 0; at < n;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          changed = true;
          continue;
        }
        const auto names = relevant_.constFind(event->wd);
        if (names == relevant_.cend()) continue;
        // The kernel dropped the watch (its file or folder is gone).
        if (event->mask & IN_IGNORED) lostWatch = true;
        if (lostWatch || names->contains(event->len ? QByteArray(event->name) : QByteArray())) changed = true;
      }
    }
    if (lostWatch) {
      reset();
      dropped_ = false;  // reported by this call already
    }
    return changed;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    relevant_.clear();
    watched_.clear();
    dropped_ = true;
  }

 private:
  // Past this many files every watch is dropped; files looked up again are watched anew.
  static constexpr qsizetype kMaxPaths = 4 * kThumbnailCacheCapacity;
  int fd_ = -1;
  bool dropped_ = false;
  QHash<int, QSet<QByteArray>> relevant_;  // entry names that matter per watch; empty: the watched one itself
  QSet<QString> watched_;
};

struct ThumbnailCache {
  std::unordered_map<FileStamp, QImage, FileStampHash> images;
  std::deque<FileStamp> order;  // insertion order, oldest first
  PathWatch watch;
  // Entries a stat confirmed after their file was watched, while nothing was
  // reported since: they are current without a stat.
  QHash<QString, std::pair<qint64, QImage>> confirmed;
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

namespace {
// The entry of the file as it is now, if any; `mtime` gets the file's time
// when it was read (none for a missing file or a confirmed entry).
const QImage *currentEntry(const QString &path, std::optional<qint64> &mtime) {
  ThumbnailCache &cache = thumbnailCache();
  if (cache.watch.changed()) cache.confirmed.clear();
  if (const auto it = cache.confirmed.constFind(path); it != cache.confirmed.cend()) return &it->second;
  mtime = modificationTime(path);
  if (!mtime) return nullptr;
  const auto it = cache.images.find(FileStamp{path, *mtime});
  if (it == cache.images.end()) return nullptr;
  // Confirmed by a stat made while the file was watched: a newly watched
  // file is read once more, as it may have changed before the watch began.
  const bool watched = cache.watch.isWatched(path) || (cache.watch.add(path) && modificationTime(path) == mtime);
  if (watched) cache.confirmed.insert(path, {*mtime, it->second});
  return &it->second;
}
}  // namespace

std::optional<QImage> cachedThumbnailIfPresent(const QString &path) {
  std::optional<qint64> mtime;
  if (const QImage *image = currentEntry(path, mtime)) return *image;
  return std::nullopt;
}

QCoro::Task<std::optional<QImage>> cachedThumbnail(QString path) {
  std::optional<qint64> ns;
  if (const QImage *image = currentEntry(path, ns)) co_return *image;
  if (!ns) co_return std::nullopt;
  ThumbnailCache &cache = thumbnailCache();
  FileStamp key{path, *ns};
  std::function<std::optional<QImage>()> work = std::bind(&makeThumbnail, path);
  const std::optional<QImage> image = co_await platform::runOn(thumbnailQueue(), std::move(work));
  if (!image) co_return std::nullopt;
  // Another call may have decoded the same file meanwhile.
  if (cache.images.emplace(key, *image).second) {
    cache.order.push_back(std::move(key));
    while (int(cache.order.size()) > kThumbnailCacheCapacity) {
      const FileStamp &oldest = cache.order.front();
      if (const auto it = cache.confirmed.constFind(oldest.path); it != cache.confirmed.cend() && it->first == oldest.mtimeNs)
        cache.confirmed.erase(it);
      cache.images.erase(oldest);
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
  thumbnailCache().confirmed.clear();
  thumbnailCache().watch.reset();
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
