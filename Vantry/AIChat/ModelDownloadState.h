// The observable progress of one model download. Changed only by its
// manager; each change assigns a field only when the value differs.
#pragma once

#include "platform/core/Observable.h"

#include <QString>

#include <map>
#include <optional>

namespace vantry {

class ModelDownloadState : public platform::ObservableObject {
 public:
  struct Phase {
    enum class Kind { idle, downloading, verifying, ready, failed };
    Kind kind = Kind::idle;
    QString message;  // failed only

    static Phase idle() { return {}; }
    static Phase downloading() { return {Kind::downloading, {}}; }
    static Phase verifying() { return {Kind::verifying, {}}; }
    static Phase ready() { return {Kind::ready, {}}; }
    static Phase failed(QString message) { return {Kind::failed, std::move(message)}; }
    bool isTransferring() const { return kind == Kind::downloading || kind == Kind::verifying; }
    bool operator==(const Phase &) const = default;
  };

  platform::Published<Phase> phase{this};
  platform::Published<std::optional<QString>> modelVersion{this};
  platform::Published<qint64> totalBytes{this, 0};
  platform::Published<qint64> downloadedBytes{this, 0};
  platform::Published<std::map<QString, double>> fileProgress{this};

  // downloaded / total capped at 1; with no total, 1 when ready, else 0.
  double fraction() const;

  void begin(const QString &version, qint64 total);
  void markFileComplete(const QString &name) { setFileProgress(name, 1.0); }
  void markReady();
  void markFailed(const QString &message) { phase.setIfChanged(Phase::failed(message)); }
  void reset();
  void setFileProgress(const QString &name, double fraction);
};

}  // namespace vantry
