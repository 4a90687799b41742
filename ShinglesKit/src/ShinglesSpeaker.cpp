/*
 * Reads one text at a time and publishes the id of the message being read. Each reading is known
 * by the utterance value the synthesizer returns, and an end notice counts only if it matches the
 * current one. The synthesizer is made on first need, by speaking or by choosing a voice, while
 * stopping never creates it.
 */
#include "ShinglesKit/src/ShinglesSpeaker.h"

#include "platform/core/UserDefaults.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace shingles {

ShinglesSpeaker &ShinglesSpeaker::shared() {
  // Made on the first call and never deleted, so no destructor runs for it at exit.
  static ShinglesSpeaker *instance = new ShinglesSpeaker();
  return *instance;
}

void ShinglesSpeaker::toggle(const QString &id, const QString &text) {
  if (speakingID.get() == id) {
    stop();
    return;
  }
  speak(id, text);
}

void ShinglesSpeaker::stop() {
  // The state is cleared before the engine is stopped, so an end notice caused by the stop finds
  // no current utterance and changes nothing.
  speakingID = std::nullopt;
  currentUtterance_.reset();
  if (synthesizer_ && synthesizer_->isSpeaking()) synthesizer_->stopImmediately();
}

void ShinglesSpeaker::speak(const QString &id, const QString &text) {
  const QString prepared = preparedText(text);
  // Text that is only white space has nothing to read, yet it still silences the message being
  // read.
  if (prepared.isEmpty()) {
    stop();
    return;
  }
  platform::SpeechSynthesizer &s = synthesizer();
  const auto voice = chooseVoice();
  currentUtterance_ = s.speak(prepared, voice);
  speakingID = id;
}

platform::SpeechSynthesizer &ShinglesSpeaker::synthesizer() {
  if (!synthesizer_) {
    std::weak_ptr<ShinglesSpeaker *> weak = self_;
    synthesizer_ = std::make_unique<platform::SpeechSynthesizer>(
        [weak](platform::SpeechSynthesizer::Utterance u, bool) {
          if (auto self = weak.lock()) (*self)->ended(u);
        });
  }
  return *synthesizer_;
}

void ShinglesSpeaker::ended(platform::SpeechSynthesizer::Utterance utterance) {
  // When B replaces A, A's end may arrive after B has started; without this check it would clear
  // B's id while B is being read.
  if (!currentUtterance_ || *currentUtterance_ != utterance) return;
  currentUtterance_.reset();
  speakingID = std::nullopt;
}

QString ShinglesSpeaker::preparedText(const QString &text) {
  const QString trimmed = text.trimmed();
  // Counted in user-perceived characters: find where the 4,001st would begin.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  qsizetype end = 0;
  for (int n = 0; n < kMaxCharacters; ++n) {
    end = finder.toNextBoundary();
    // Reaching the end within the limit means the text fits, so exactly 4,000 characters come back
    // whole.
    if (end < 0 || end >= trimmed.size()) return trimmed;
  }
  const QStringView head = QStringView(trimmed).left(end);
  // Searches backwards so that no word is split. With a limit of 9, "one two three" has the head
  // "one two t" and gives "one two". A head without white space is cut at the limit.
  for (qsizetype i = head.size() - 1; i >= 0; --i) {
    if (head[i].isSpace()) return head.left(i).toString();
  }
  return head.toString();
}

std::optional<platform::SpeechVoice> ShinglesSpeaker::chooseVoice() {
  const std::vector<platform::SpeechVoice> voices = synthesizer().voices();
  QString name = platform::UserDefaults::standard().string(kVoiceNameKey).value_or(QString());
  qsizetype from = 0, to = name.size();
  while (from < to && (name[from] == u' ' || name[from] == u'\t')) ++from;
  while (to > from && (name[to - 1] == u' ' || name[to - 1] == u'\t')) --to;
  name = name.mid(from, to - from);
  if (!name.isEmpty()) {
    // Voices here have a name and no separate identifier, so the key matches the name.
    for (const auto &v : voices) {
      if (v.name == name) return v;
    }
  }
  const QString lang = QLocale().name();
  for (const auto &v : voices) {
    // Language and territory must both match: en_US does not accept an en_GB voice.
    if (v.locale.name() == lang) return v;
  }
  return std::nullopt;
}

}  // namespace shingles
