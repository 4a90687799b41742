// Reads one message of the thread aloud and says which one, so exactly one
// read-aloud button shows as playing. Pressing the playing message's button
// stops it; any other replaces what is being read. Main thread only.
#pragma once

#include "platform/core/Observable.h"
#include "platform/media/SpeechSynthesizer.h"

#include <QString>

#include <memory>
#include <optional>

namespace shingles {

class ShinglesSpeaker : public platform::ObservableObject {
 public:
  static constexpr const char *kVoiceNameKey = "shingles.dictation.voiceName";
  static constexpr int kMaxCharacters = 4000;

  static ShinglesSpeaker &shared();
  ShinglesSpeaker() = default;

  platform::Published<std::optional<QString>> speakingID{this};

  void toggle(const QString &id, const QString &text);
  void speak(const QString &id, const QString &text);
  // Trimmed, and cut at the last white space within the first 4,000 characters when longer.
  static QString preparedText(const QString &text);
  // The stored voice name (trimmed of spaces and tabs) when a voice has it, else
  // the first voice of the current language; none leaves the engine's default.
  std::optional<platform::SpeechVoice> chooseVoice();
  // Silent at once: the thread stops reading when it closes.
  void stop();
  // Tests: whether the synthesizer was made, and the utterance being read.
  bool hasSynthesizer() const { return synthesizer_ != nullptr; }
  bool isSynthesizerSpeaking() const { return synthesizer_ && synthesizer_->isSpeaking(); }

 private:
  platform::SpeechSynthesizer &synthesizer();
  void ended(platform::SpeechSynthesizer::Utterance utterance);

  std::unique_ptr<platform::SpeechSynthesizer> synthesizer_;
  std::optional<platform::SpeechSynthesizer::Utterance> currentUtterance_;
  // Ends arrive queued; they check this so a released speaker is not touched.
  std::shared_ptr<ShinglesSpeaker *> self_ = std::make_shared<ShinglesSpeaker *>(this);
};

}  // namespace shingles
