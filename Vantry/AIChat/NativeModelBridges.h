// The bridges between the app and native inference engines. This build links
// no engine: every bridge says no back end is available, and every load,
// generation and transcription fails with its class's fixed error. An engine
// can be put behind the same interface without touching the callers.
#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace vantry {

class LlamaVLMBridge {
 public:
  static constexpr const char *kErrorDomain = "LlamaVLMErrorDomain";
  ~LlamaVLMBridge() { unload(); }
  static bool isBackendAvailable() { return false; }
  bool isLoaded() const { return loaded_; }
  void unload() { loaded_ = false; }
  bool loadModelAtPath(const QString &modelPath, const QString &mmprojPath, platform::Error *error);
  std::optional<QString> generateWithImageJPEG(const QByteArray &jpeg, const QString &prompt, qint64 maxTokens,
                                               platform::Error *error);
  std::optional<QString> generateWithPrompt(const QString &prompt, qint64 maxTokens, platform::Error *error);

 private:
  bool loaded_ = false;
};

class WhisperBridge {
 public:
  static constexpr const char *kErrorDomain = "WhisperSTTErrorDomain";
  ~WhisperBridge() { unload(); }
  static bool isBackendAvailable() { return false; }
  bool isLoaded() const { return loaded_; }
  void unload() { loaded_ = false; }
  bool loadModelAtPath(const QString &path, platform::Error *error);
  std::optional<QVariant> transcribePCM(const float *samples, qint64 count, platform::Error *error);

 private:
  bool loaded_ = false;
};

class KokoroTTSBridge {
 public:
  static constexpr const char *kErrorDomain = "KokoroTTSErrorDomain";
  ~KokoroTTSBridge() { unload(); }
  static bool isBackendAvailable() { return false; }
  bool isLoaded() const { return loaded_; }
  void unload() { loaded_ = false; }
  bool loadWithModelPath(const QString &modelPath, const QString &voicesPath, const QString &tokensPath,
                         const QString &dataDir, platform::Error *error);
  std::optional<QVariant> generateForText(const QString &text, qint32 speakerId, float speed, qint32 *sampleRate,
                                          platform::Error *error);

 private:
  bool loaded_ = false;
};

}  // namespace vantry
