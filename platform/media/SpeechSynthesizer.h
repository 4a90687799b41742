// Text read aloud by flite (the program; no speech server), played as a clip.
// Each utterance gets a number of our own; the owner hears once, on the main
// thread, when that utterance finished or was cancelled. Stopping cuts the
// speech at once, not at a word boundary. Main thread only.
#pragma once

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

struct SpeechVoice {
  QString name;
  QLocale locale;
  bool operator==(const SpeechVoice &) const = default;
};

class SpeechSynthesizer {
 public:
  using Utterance = quint64;
  // `ended(utterance, cancelled)`, queued to the main thread.
  explicit SpeechSynthesizer(std::function<void(Utterance, bool cancelled)> ended);
  ~SpeechSynthesizer();
  SpeechSynthesizer(const SpeechSynthesizer &) = delete;
  SpeechSynthesizer &operator=(const SpeechSynthesizer &) = delete;

  // The installed voices in the engine's order.
  std::vector<SpeechVoice> voices() const;
  bool isSpeaking() const;
  // Starts reading at the default rate, in `voice` or the engine's own default.
  // Anything being read is cancelled first.
  Utterance speak(const QString &text, const std::optional<SpeechVoice> &voice);
  // Cancels the current utterance at once; nothing when silent.
  void stopImmediately();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
