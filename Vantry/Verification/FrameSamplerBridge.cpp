#include "FrameSamplerBridge.h"

#include "platform/core/Log.h"

namespace vantry::frame_bridge {

// The frame sampler arrives with the camera work; until then frames go out as
// recorded (at most the cap) and a kept movie cannot be resampled.
std::vector<QByteArray> compressForUpload(const std::vector<QByteArray> &frames, int maxCount) {
  platform::notBuiltYet("FrameSampler::compressForUpload");
  if (maxCount <= 0 || size_t(maxCount) >= frames.size()) return frames;
  return {frames.begin(), frames.begin() + maxCount};
}

QString summaryText(const std::vector<QByteArray> &frames) {
  platform::notBuiltYet("FrameSampler::summaryText");
  return QStringLiteral("%1 frame(s)").arg(frames.size());
}

QString sizesText(const std::vector<QByteArray> &) {
  platform::notBuiltYet("FrameSampler::sizesText");
  return QStringLiteral("none");
}

QCoro::Task<platform::Result<std::vector<QByteArray>>> sampleFramesForReanalysis(QString) {
  platform::notBuiltYet("FrameSampler::sampleFramesForReanalysis");
  co_return platform::Error(QStringLiteral("FrameSampler"), 0, QStringLiteral("Couldn't read any frames from the recording."));
}

}  // namespace vantry::frame_bridge
