// Pictures of the item screens: a memory-cached, downscaled thumbnail of a
// local image file, and photos made JPEG before they are stored.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace shingles {

constexpr int kThumbnailLongestSide = 660;
constexpr int kThumbnailCacheCapacity = 48;

// The thumbnail of a local image: from the cache when the file is unchanged
// (its path and modification time are the key), else decoded scaled on a
// worker thread and kept. Nothing for a missing file or one that is no
// picture Qt can read; nothing is cached then. The cache keeps the 48 newest
// insertions (first in, first out). Main thread.
QCoro::Task<std::optional<QImage>> cachedThumbnail(QString path);
// The cached thumbnail only, never decoding; main thread.
std::optional<QImage> cachedThumbnailIfPresent(const QString &path);
// The uncached decoding: at most 660 pixels on the long side, turned upright.
// Any thread.
std::optional<QImage> makeThumbnail(const QString &path);
// A file's path and modification time as text: its path, "|" and the time in
// seconds (shortest exact form). Nothing when the file is missing.
std::optional<QString> thumbnailKey(const QString &path);
void clearThumbnailCacheForTesting();

// A picked photo as JPEG bytes: JPEG data unchanged, any other picture Qt
// reads re-encoded at quality 90, anything else (HEIC Qt cannot read) nothing.
std::optional<QByteArray> normalizedJPEGData(const QByteArray &data);

}  // namespace shingles
