/*
 * Answers every load, generation and transcription call without looking at its inputs: a shared
 * helper fills in the caller's error, then the method returns false or nullopt. No method here
 * changes loaded_, so isLoaded() stays false after a load attempt.
 */
#include "NativeModelBridges.h"

namespace vantry {
namespace native_bridges_detail {

// A null error pointer is allowed; the caller then learns of the failure from the return value
// alone. The code is 1 for every bridge, so the domain and the text are what tell them apart.
void fail(platform::Error *error, const char *domain, const char *text) {
  if (error) *error = platform::Error(QString::fromLatin1(domain), 1, QString::fromUtf8(text));
}

constexpr const char *kLlamaText = "LlamaVLM was built without the mtmd/llama backend (offline-vision #5).";
constexpr const char *kWhisperText = "WhisperBridge was built without the whisper.cpp backend linked.";
constexpr const char *kKokoroText = "KokoroTTSBridge was built without the sherpa-onnx backend linked.";

}  // namespace native_bridges_detail

bool LlamaVLMBridge::loadModelAtPath(const QString &, const QString &, platform::Error *error) {
  native_bridges_detail::fail(error, kErrorDomain, native_bridges_detail::kLlamaText);
  return false;
}

// Failure is nullopt rather than an empty string, so a caller can tell it from a reply with no
// text.
std::optional<QString> LlamaVLMBridge::generateWithImageJPEG(const QByteArray &, const QString &, qint64,
                                                             platform::Error *error) {
  native_bridges_detail::fail(error, kErrorDomain, native_bridges_detail::kLlamaText);
  return std::nullopt;
}

std::optional<QString> LlamaVLMBridge::generateWithPrompt(const QString &, qint64, platform::Error *error) {
  native_bridges_detail::fail(error, kErrorDomain, native_bridges_detail::kLlamaText);
  return std::nullopt;
}

bool WhisperBridge::loadModelAtPath(const QString &, platform::Error *error) {
  native_bridges_detail::fail(error, kErrorDomain, native_bridges_detail::kWhisperText);
  return false;
}

// The samples are never read, so neither the pointer nor the count affects the outcome.
std::optional<QVariant> WhisperBridge::transcribePCM(const float *, qint64, platform::Error *error) {
  native_bridges_detail::fail(error, kErrorDomain, native_bridges_detail::kWhisperText);
  return std::nullopt;
}

bool KokoroTTSBridge::loadWithModelPath(const QString &, const QString &, const QString &, const QString &,
                                        platform::Error *error) {
  native_bridges_detail::fail(error, kErrorDomain, native_bridges_detail::kKokoroText);
  return false;
}

// The sample-rate pointer is not written, so a caller must not take a rate from it after nullopt.
std::optional<QVariant> KokoroTTSBridge::generateForText(const QString &, qint32, float, qint32 *,
                                                         platform::Error *error) {
  native_bridges_detail::fail(error, kErrorDomain, native_bridges_detail::kKokoroText);
  return std::nullopt;
}

}  // namespace vantry
