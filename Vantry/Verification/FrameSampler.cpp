/*
 * Reads stills from a movie as JPEG bytes, shrinks sets of them and describes their sizes in short
 * texts. sampleFrames seeks, scales and encodes one still at a time; the reanalysis variant and
 * compressForUpload may then pass stills through reencodeJPEG, which decodes them and hands the
 * image to jpegData. The set limits trigger one extra pass and are not checked again, so a set may
 * still exceed them afterwards.
 */
#include "FrameSampler.h"

#include "Verification/SizeTexts.h"
#include "platform/media/MovieFrameReader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace vantry {
namespace frame_sampler_detail {

// All in bytes: the first limit is for a single frame, the other two are for the sum of a set. A
// size equal to its limit still passes.
constexpr qint64 kFrameLimit = 16000;
constexpr qint64 kSetLimit = 300000;
constexpr qint64 kReanalysisLimit = 2000000;

qint64 frameSetBytes(const Frames &frames) {
  qint64 sum = 0;
  for (const QByteArray &f : frames) sum += f.size();
  return sum;
}

// Rounds to the nearest KB of 1024 bytes, halves up: 1535 gives 1, 1536 gives 2, and anything
// under 512 gives 0.
qint64 roundedKB(qint64 bytes) { return qMax<qint64>(0, (bytes + 512) / 1024); }

// Every frame re-encoded, keeping the old bytes wherever that fails.
void reencodeAll(Frames &frames, double maxDimension, double quality) {
  for (QByteArray &f : frames) {
    QByteArray smaller = FrameSampler::reencodeJPEG(f, maxDimension, quality);
    if (!smaller.isEmpty()) f = std::move(smaller);
  }
}

}  // namespace frame_sampler_detail

using frame_sampler_detail::frameSetBytes;
using frame_sampler_detail::reencodeAll;
using frame_sampler_detail::roundedKB;
using frame_sampler_detail::kFrameLimit;
using frame_sampler_detail::kSetLimit;
using frame_sampler_detail::kReanalysisLimit;

platform::Error FrameSampler::error(SamplingError) {
  return platform::Error(QString::fromLatin1(kErrorDomain), 0,
                         QStringLiteral("Couldn't read any frames from the recording."));
}

QCoro::Task<platform::Result<Frames>> FrameSampler::sampleFrames(QUrl movie, int count, double maxDimension,
                                                                double quality) {
  platform::MovieFrameReader reader;
  if (std::optional<QString> failure = co_await reader.open(movie)) {
    // A file that is there but cannot be decoded simply has no frames to give.
    if (QFileInfo(movie.toLocalFile()).isReadable()) co_return error(SamplingError::noFrames);
    // For a missing or unreadable file the reader's own message is passed on.
    co_return platform::Error(QStringLiteral("MovieLoading"), 1, *failure);
  }
  const double span = reader.durationSeconds().value_or(0.0);
  const int n = qMax(1, count);
  Frames frames;
  for (int i = 0; i < n; ++i) {
    // Four stills from a 10-second movie are taken at 1.25, 3.75, 6.25 and 8.75 seconds. With no
    // known length the start is the only moment asked for.
    const double at = span > 0 ? (i + 0.5) / n * span : 0.0;
    // Twice the target at most, as a generator with a maximum size would give.
    const QImage image = scaledImage(co_await reader.frameAt(at), maxDimension * 2);
    // A moment that gives no picture is skipped, so the result can hold fewer than count stills.
    if (image.isNull()) continue;
    QByteArray jpeg = jpegData(image, maxDimension, quality);
    if (!jpeg.isEmpty()) frames.push_back(std::move(jpeg));
    // Without a length each further round would ask for moment 0 again.
    if (span <= 0) break;
  }
  if (frames.empty()) co_return error(SamplingError::noFrames);
  co_return frames;
}

QCoro::Task<platform::Result<Frames>> FrameSampler::sampleFramesForReanalysis(QUrl movie) {
  platform::Result<Frames> result = co_await sampleFrames(movie, 48, 640, 0.5);
  if (result.ok() && frameSetBytes(*result) > kReanalysisLimit) reencodeAll(*result, 512, 0.4);
  co_return result;
}

QImage FrameSampler::scaledImage(const QImage &image, double maxDimension) {
  const int w = image.width(), h = image.height();
  const int m = qMax(w, h);
  // Images are never enlarged. An empty image also leaves here, before m is used as a divisor.
  if (m <= 0 || !(maxDimension < m)) return image;
  // 1920 by 1080 at 640 becomes 640 by 360. The floor of 1 matters for very thin images: 2000 by 1
  // would otherwise round to a height of 0.
  const int w2 = qMax(1, int(std::round(w * maxDimension / m)));
  const int h2 = qMax(1, int(std::round(h * maxDimension / m)));
  QImage scaled = image.scaled(w2, h2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return scaled.isNull() ? image : scaled;
}

QByteArray FrameSampler::jpegData(const QImage &image, double maxDimension, double quality) {
  if (image.isNull()) return {};
  const QImage scaled = scaledImage(image, maxDimension);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // The 0–1 quality becomes Qt's 0–100 scale, so 0.4 is written as 40; values outside the range
  // are clamped.
  writer.setQuality(qBound(0, int(std::round(quality * 100)), 100));
  // JPEG has no alpha: flatten onto black as an opaque bitmap would.
  if (!writer.write(scaled.hasAlphaChannel() ? scaled.convertToFormat(QImage::Format_RGB32) : scaled)) return {};
  return bytes;
}

QByteArray FrameSampler::reencodeJPEG(const QByteArray &jpeg, double maxDimension, double quality) {
  QBuffer buffer;
  buffer.setData(jpeg);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);  // the stored orientation is applied
  if (!reader.size().isValid()) return {};
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return jpegData(image, maxDimension, quality);
}

Frames FrameSampler::compressForUpload(const Frames &frames, int maxCount) {
  const int c = int(frames.size());
  Frames picked;
  // A maxCount of zero or less sets no cap, and all frames are kept.
  if (maxCount > 0 && maxCount < c) {
    // Takes the frame at the centre of each equal slice: 10 frames cut to 4 keep indexes 1, 3, 6
    // and 8.
    for (int i = 0; i < maxCount; ++i)
      picked.push_back(frames[size_t(qMin(c - 1, int(std::floor((i + 0.5) * c / maxCount))))]);
  } else {
    picked = frames;
  }
  for (QByteArray &f : picked) {
    if (f.size() <= kFrameLimit) continue;
    QByteArray smaller = reencodeJPEG(f, 384, 0.4);
    if (!smaller.isEmpty()) f = std::move(smaller);
  }
  // This pass takes in small frames as well, and works on the bytes the loop above may already
  // have re-encoded.
  if (frameSetBytes(picked) > kSetLimit) reencodeAll(picked, 320, 0.3);
  return picked;
}

QString FrameSampler::summaryText(const Frames &frames) {
  const qsizetype n = qsizetype(frames.size());
  QString text = QString::number(n) + QStringLiteral(" frame") + (n == 1 ? QString() : QStringLiteral("s")) +
                 QStringLiteral(" · ") + byteCountText(frameSetBytes(frames));
  // For a single frame the total already says its size.
  if (n >= 2) {
    auto [lo, hi] = std::minmax_element(frames.begin(), frames.end(),
                                        [](const QByteArray &a, const QByteArray &b) { return a.size() < b.size(); });
    const QString range = lo->size() == hi->size()
                              ? byteCountText(hi->size())
                              : QString::number((lo->size() + 512) / 1024) + QStringLiteral("–") + byteCountText(hi->size());
    text += QStringLiteral(" · ") + range + QStringLiteral(" each");
  }
  return text;
}

QString FrameSampler::sizesText(const Frames &frames) {
  if (frames.empty()) return QStringLiteral("none");
  QStringList parts;
  for (const QByteArray &f : frames) parts << QString::number(roundedKB(f.size()));
  return parts.join(QStringLiteral(", ")) + QStringLiteral(" KB");
}

}  // namespace vantry
