// What the queue needs of the frame sampler, in one place: frame preparation
// before a send, the size texts of a frame set and the resampling of a kept movie.
#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <vector>

namespace vantry::frame_bridge {

std::vector<QByteArray> compressForUpload(const std::vector<QByteArray> &frames, int maxCount);
QString summaryText(const std::vector<QByteArray> &frames);
QString sizesText(const std::vector<QByteArray> &frames);
QCoro::Task<platform::Result<std::vector<QByteArray>>> sampleFramesForReanalysis(QString moviePath);

}  // namespace vantry::frame_bridge
