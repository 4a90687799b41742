/*
 * Publishes a model download's phase, version, byte counts and per-file progress, and derives one
 * overall fraction from them.
 */
#include "ModelDownloadState.h"

#include <algorithm>

namespace vantry {

double ModelDownloadState::fraction() const {
  // Dividing as doubles keeps the partial value: 50 of 200 bytes gives 0.25, where integer
  // division would give 0.
  if (totalBytes() > 0) return std::min(1.0, double(downloadedBytes()) / double(totalBytes()));
  return phase().kind == Phase::Kind::ready ? 1.0 : 0.0;
}

void ModelDownloadState::begin(const QString &version, qint64 total) {
  phase.setIfChanged(Phase::downloading());
  modelVersion.setIfChanged(version);
  totalBytes.setIfChanged(total);
  downloadedBytes.setIfChanged(0);
  fileProgress.setIfChanged({});
}

void ModelDownloadState::markReady() {
  phase.setIfChanged(Phase::ready());
  // Lifts the count to the total, so fraction() gives 1.0 even if the last byte report fell short.
  downloadedBytes.setIfChanged(totalBytes());
}

void ModelDownloadState::reset() {
  phase.setIfChanged(Phase::idle());
  modelVersion.setIfChanged(std::nullopt);
  totalBytes.setIfChanged(0);
  downloadedBytes.setIfChanged(0);
  fileProgress.setIfChanged({});
}

void ModelDownloadState::setFileProgress(const QString &name, double fraction) {
  const auto it = fileProgress().find(name);
  if (it != fileProgress().end() && it->second == fraction) return;
  fileProgress.mutate([&](std::map<QString, double> &m) { m[name] = fraction; });
}

}  // namespace vantry
