// The new-item card in a process of its own, as a tester who allowed the
// microphone meets it: the card opens recording, then the tester types a
// message, presses the mic once more and sends. Each line it prints is what
// it saw, in order: "recorder <error>" (the take that could not start),
// "hud <text>" (the recorder's warning on screen), "hud-send enabled|disabled",
// "composer <text>" (the
// expanded card's error line), "message <text>" (the field after the second
// try), "filed <item id> <description>", "takes <files left in the takes folder>".
// Usage: shingles-voice-note-child <takes folder>
#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/SyncEngine.h"
#include "ShinglesKit/src/NewShingleChatView.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Testing.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <memory>

using namespace shingles;

namespace {

void report(const QString &line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// Runs the event loop until `done` holds; false after a minute (longer than
// the recorder's wait for a first sample).
bool runUntil(const std::function<bool()> &done) {
  QDeadlineTimer deadline(60000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

QString textIn(ui::testing::Harness &h, const char *id, const QString &wanted) {
  const ui::testing::Element e = h.find(id);
  if (!e) return QStringLiteral("(none)");
  return h.findText(wanted).isInside(e) ? wanted : QStringLiteral("(other)");
}

}  // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  if (app.arguments().size() != 2) return 2;
  platform::Keychain::useMemoryBackend();
  qputenv(GitHubShinglesClient::kApiBaseSetting, "http://127.0.0.1:9");
  // The tester allowed the microphone before.
  platform::UserDefaults::standard().set(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey),
                                         int(platform::MicrophoneAccess::allowed));
  ShinglesConfig config;
  config.githubRepo = QStringLiteral("tester/shingles");
  config.patKey = QStringLiteral("voice_note_child_no_token");
  SyncEngine::shared(config).isOnline = [] { return false; };
  auto vm = std::make_shared<ShinglesViewModel>(config);
  vm->engine().isOnline = [] { return false; };
  const QString takes = app.arguments().at(1);
  platform::AudioRecorder recorder(takes);

  std::vector<ShingleFolder> filed;
  NewShingleChatView card;
  card.viewModel = vm;
  card.recorder = &recorder;
  card.onSubmitted = [&filed](ShingleFolder f) { filed.push_back(f); };
  card.onClose = [] {};
  ui::testing::Harness h(ui::View(card), {600, 500});
  h.advance(0.3);

  // The card opens recording; the take cannot start.
  if (!runUntil([&] { return recorder.errorMessage.get().has_value(); })) return 3;
  const QString error = *recorder.errorMessage.get();
  report(QStringLiteral("recorder ") + error);
  h.update();
  report(QStringLiteral("hud ") + textIn(h, "recorder-hud-warning", error));
  report(QStringLiteral("hud-send ") + (h.find("recorder-hud-send").isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")));

  // Typing instead, then the mic once more.
  h.tap(h.find("recorder-hud-typing"));
  h.advance(1.0);
  const QString message = QStringLiteral("The export button does nothing");
  h.type(message);
  h.update();
  h.tap(h.find("composer-mic"));
  h.advance(0.3);
  if (!runUntil([&] { return recorder.errorMessage.get().has_value() && !recorder.isRecording.get(); })) return 4;
  h.update();
  report(QStringLiteral("composer ") + textIn(h, "composer-send-error", *recorder.errorMessage.get()));
  report(QStringLiteral("message ") + h.find("composer-message").value());

  h.tap(h.find("composer-send"));
  if (!runUntil([&] { return !filed.empty(); })) return 5;
  for (const auto &[id, record] : vm->engine().records())
    report(QStringLiteral("filed ") + id + u' ' + record.shingle.description);
  report(QStringLiteral("takes ") + QString::number(QDir(takes).entryList(QDir::Files).size()));
  return 0;
}
