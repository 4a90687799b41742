// The on-device vision-language model the offline chat talks to: finds the
// model and projector files in a model folder and loads them through the
// native bridge. Loads and generations run one at a time on its own queue.
#pragma once

#include "AIChat/NativeModelBridges.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace QCoro {
template <typename T>
class Task;
}
namespace platform {
class SerialQueue;
}

namespace vantry {

class LlamaVLM {
 public:
  struct LoadError {
    enum class Kind { modelFilesMissing, backendUnavailable };
    Kind kind = Kind::modelFilesMissing;
    QString directory;
    static constexpr const char *kDomain = "LlamaVLM.LoadError";
    QString localizedDescription() const;
    platform::Error toError() const { return {QString::fromLatin1(kDomain), int(kind), localizedDescription()}; }
  };

  static LlamaVLM &shared();
  LlamaVLM();
  ~LlamaVLM();

  QCoro::Task<platform::Result<void>> load(QString directory);
  QCoro::Task<platform::Result<QString>> generate(QString prompt, qint64 maxTokens);
  QCoro::Task<platform::Result<QString>> generate(QByteArray imageJPEG, QString prompt, qint64 maxTokens);

  // On the model's queue (or a caller that owns the model alone).
  platform::Result<void> loadPair(const QString &modelPath, const QString &mmprojPath);
  platform::Result<void> loadDirectory(const QString &directory);
  platform::Result<QString> generateNow(const std::optional<QByteArray> &imageJPEG, const QString &prompt,
                                        qint64 maxTokens);
  std::optional<QString> loadedKey() const { return loadedKey_; }
  // Tests: the bridge the model calls.
  LlamaVLMBridge &bridge() { return *bridge_; }

 private:
  std::unique_ptr<LlamaVLMBridge> bridge_;
  std::optional<QString> loadedKey_;
  std::unique_ptr<platform::SerialQueue> queue_;
};

// The speech-to-text wrapper: no operations in this build.
class WhisperSTT {
 public:
  WhisperBridge bridge;
  std::optional<QString> loadedPath;
};

}  // namespace vantry
