// Turns a recorded movie into a few small JPEG stills for the grading
// function, shrinks stills before upload and describes frame sets in the
// one-line texts of the job log. A frame is the bytes of one JPEG file.
#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <vector>

class QImage;

namespace vantry {

using Frames = std::vector<QByteArray>;

struct FrameSampler {
  enum class SamplingError { noFrames };
  static constexpr const char *kErrorDomain = "FrameSampler.SamplingError";
  // "Couldn't read any frames from the recording."
  static platform::Error error(SamplingError e);

  // Stills at the centres of `count` equal slices of the movie, in time order.
  // Fails with the movie's loading error, or noFrames when none could be read.
  static QCoro::Task<platform::Result<Frames>> sampleFrames(QUrl movie, int count, double maxDimension,
                                                           double quality);
  // 48 stills at 640 px, shrunk when they pass 2,000,000 bytes in all.
  static QCoro::Task<platform::Result<Frames>> sampleFramesForReanalysis(QUrl movie);

  // The image upright, its longer side at most maxDimension, at the quality
  // (0–1); empty when the bytes are no readable image.
  static QByteArray reencodeJPEG(const QByteArray &jpeg, double maxDimension, double quality);
  // At most maxCount frames picked evenly, oversized ones re-encoded.
  static Frames compressForUpload(const Frames &frames, int maxCount);

  static QString summaryText(const Frames &frames);
  static QString sizesText(const Frames &frames);

  static QImage scaledImage(const QImage &image, double maxDimension);
  static QByteArray jpegData(const QImage &image, double maxDimension, double quality);
};

}  // namespace vantry
