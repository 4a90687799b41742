// The new-item composer's screens: the recorder HUD's controls and looks,
// the card collapsed and expanded, its photo chip, its routing sheet, closing
// and sending from it. No sound server here: the microphone stays closed, so
// the card shows the HUD with no running take.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/core/Shingle.h"
#include "ShinglesKit/src/NewShingleChatView.h"
#include "ShinglesKit/src/NewShingleComposer.h"
#include "ShinglesKit/src/RecorderHUD.h"
#include "ShinglesKit/src/ShinglesRuntime.h"
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/ShinglesViewModel.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/system/FilePanel.h"
#include "platform/ui/Color.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/TextField.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace shingles {
namespace {

const RecorderHUD::Metrics kComposerMetrics{16, 32, 14};

struct HUDCalls {
  int typing = 0, settings = 0, send = 0;
  bool screenshot = false;
};

RecorderHUD fullHUD(const std::shared_ptr<HUDCalls> &calls, bool sendDisabled, std::optional<QString> warning) {
  return RecorderHUD{{},
                     QStringLiteral("1:07"),
                     [calls] { ++calls->typing; },
                     [calls] { ++calls->settings; },
                     ui::Binding<bool>([calls] { return calls->screenshot; },
                                       [calls](const bool &on) { calls->screenshot = on; }),
                     [calls] { ++calls->send; },
                     sendDisabled,
                     std::move(warning),
                     kComposerMetrics};
}

ui::View onSurface(ui::View hud) {
  return ui::View(std::move(hud)).padding(24).background(ShinglesTheme::current().surface);
}

TEST(RecorderHUDTest, TheControlsRunTheirActionsAndTheScreenshotSwitchFlipsItsBinding) {
  auto calls = std::make_shared<HUDCalls>();
  ui::testing::Harness h(onSurface(fullHUD(calls, false, std::nullopt)), {420, 240});
  h.update();
  EXPECT_FALSE(h.find("recorder-hud-warning"));
  h.tap(h.find("recorder-hud-typing"));
  h.tap(h.find("recorder-hud-settings"));
  h.tap(h.find("recorder-hud-send"));
  EXPECT_EQ(calls->typing, 1);
  EXPECT_EQ(calls->settings, 1);
  EXPECT_EQ(calls->send, 1);

  // The owner re-creates the HUD with the new value; the accessibility value follows.
  const ui::testing::Element shot = h.find("recorder-hud-screenshot");
  EXPECT_EQ(shot.label(), "Include a screenshot of the current screen");
  EXPECT_EQ(shot.value(), "Off");
  for (const char *expected : {"On", "Off"}) {
    h.tap(h.find("recorder-hud-screenshot"));
    h.setRoot(onSurface(fullHUD(calls, false, std::nullopt)));
    h.update();
    EXPECT_EQ(h.find("recorder-hud-screenshot").value(), expected);
  }
  EXPECT_FALSE(calls->screenshot);
  // The typing button sits at the leading edge, the other two at the trailing one.
  EXPECT_LT(h.find("recorder-hud-typing").center().x(), h.find("recorder-hud-duration").frame().left());
  EXPECT_GT(h.find("recorder-hud-screenshot").center().x(), h.find("recorder-hud-duration").frame().right());
  EXPECT_LT(h.find("recorder-hud-screenshot").center().x(), h.find("recorder-hud-settings").center().x());
}

TEST(RecorderHUDTest, WithoutOptionalControlsTheDurationStaysCentredAndADisabledSendDoesNothing) {
  int sends = 0;
  ui::testing::Harness h(onSurface(RecorderHUD{{}, QStringLiteral("0:03"), {}, {}, std::nullopt, [&sends] { ++sends; },
                                               true, std::nullopt, kComposerMetrics}),
                         {420, 200});
  h.update();
  for (const char *absent : {"recorder-hud-typing", "recorder-hud-settings", "recorder-hud-screenshot"})
    EXPECT_FALSE(h.find(absent)) << absent;
  EXPECT_NEAR(h.find("recorder-hud-duration").center().x() - 6 - 5, 210, 1.0);  // the dot and gap lead it
  EXPECT_FALSE(h.find("recorder-hud-send").isEnabled());
  h.tap(h.find("recorder-hud-send"));
  EXPECT_EQ(sends, 0);
}

TEST(RecorderHUDTest, ALongWarningWrapsAndTheBoxGrowsWithIt) {
  auto calls = std::make_shared<HUDCalls>();
  ui::testing::Harness h(onSurface(fullHUD(calls, false, QStringLiteral("Short."))), {420, 400});
  h.update();
  const double shortHeight = h.find("recorder-hud-warning").frame().height();
  const QString long_ = QStringLiteral(
      "We didn't hear anything on that take \u2014 the mic picked up silence. Check that nothing is covering it "
      "(and that no other app has the mic), then record again.");
  h.setRoot(onSurface(fullHUD(calls, false, long_)));
  h.update();
  EXPECT_GT(h.find("recorder-hud-warning").frame().height(), shortHeight * 2);
  EXPECT_LT(h.find("recorder-hud-warning").frame().bottom(), h.find("recorder-hud-duration").frame().top());
  EXPECT_TRUE(matchesReference(h, "recorder-hud-warning", {.scale = 2}));

  // Disabled: grey, and no shadow under the button.
  h.setRoot(onSurface(fullHUD(calls, true, std::nullopt)));
  h.update();
  EXPECT_TRUE(matchesReference(h, "recorder-hud-send-disabled", {.scale = 2}));
}

class NewShingleCard : public engine_test::EngineTest {
 protected:
  std::shared_ptr<ShinglesViewModel> vm;
  QTemporaryDir files;
  std::unique_ptr<platform::AudioRecorder> recorder;
  std::vector<ShingleFolder> submitted;
  int closed = 0;
  std::vector<double> heights;
  std::optional<QString> pickAnswer;  // the photo panel's choice; none cancels
  QByteArray soundServerBefore;

  void SetUp() override {
    EngineTest::SetUp();
    // No sound server, whatever the machine runs: the recorder's words and the
    // pictures never depend on a desktop's server (a test names its own).
    soundServerBefore = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + files.filePath(QStringLiteral("no-sound-server"))).toUtf8());
    config.githubRepo = QStringLiteral("composer/") +
                        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    host.addRepository(config.githubRepo);
    forgetComposerSettings();
    ShinglesRuntime::currentSessionProvider = {};
    SyncEngine::shared(config).isOnline = [] { return false; };
    vm = std::make_shared<ShinglesViewModel>(config);
    vm->engine().isOnline = [] { return false; };
    recorder = std::make_unique<platform::AudioRecorder>(files.filePath(QStringLiteral("takes")));
    platform::FilePanel::setPresenterForTesting([this](const platform::FilePanelRequest &, platform::FilePanel::Handler done) {
      done(pickAnswer ? std::vector<QString>{*pickAnswer} : std::vector<QString>{});
    });
  }
  void TearDown() override {
    platform::FilePanel::setPresenterForTesting({});
    ShinglesRuntime::currentSessionProvider = {};
    recorder.reset();
    vm.reset();
    EXPECT_TRUE(settle(SyncEngine::shared(config)));
    // A session choice kept for later cards would greet the next case in the
    // process too (the audio-only screen shows the same switch).
    forgetComposerSettings();
    if (soundServerBefore.isNull()) qunsetenv("PULSE_SERVER");
    else qputenv("PULSE_SERVER", soundServerBefore);
    EngineTest::TearDown();
  }
  static void forgetComposerSettings() {
    platform::UserDefaults &d = platform::UserDefaults::standard();
    d.remove(QString::fromLatin1(platform::MicrophoneConsent::kDefaultsKey));
    d.remove(QStringLiteral("shingles.attachSession"));
  }
  NewShingleChatView card() {
    NewShingleChatView v;
    v.viewModel = vm;
    v.onSubmitted = [this](ShingleFolder f) { submitted.push_back(f); };
    v.onClose = [this] { ++closed; };
    v.onCollapsedHeightChange = [this](double h) { heights.push_back(h); };
    v.recorder = recorder.get();
    return v;
  }
  // The card as the banner shows it: docked at the bottom of the window.
  ui::View docked(NewShingleChatView v) {
    return ui::View(ui::VStack({ui::Spacer(), ui::View(std::move(v))}))
        .frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
        .background(ui::Color(0.35, 0.45, 0.55));
  }
  QString writePicture(const QString &name) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    const QString path = files.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  static bool photoChipShows(ui::testing::Harness &h) {
    return vantry_test::runUntil([&] {
      h.update();
      return h.find("composer-photo-chip").exists();
    });
  }
  void expand(ui::testing::Harness &h) {
    h.tap(h.find("recorder-hud-typing"));
    h.advance(1.0);
  }
};

TEST_F(NewShingleCard, OpensCollapsedWithTheHUDAndReportsItsMeasuredHeight) {
  ui::testing::Harness h(docked(card()), {600, 500});
  h.advance(0.3);
  // Nobody to ask here, and no sound server: the microphone stays closed and
  // the recorder says what is missing, not where a permission would be.
  ASSERT_TRUE(vantry_test::runUntil([&] { return recorder->errorMessage.get().has_value(); }));
  const QString said = QString::fromUtf8(platform::AudioRecorder::kStartFailedPrefix) +
                       QString::fromUtf8(platform::AudioRecorder::kNoSoundServerDescription);
  EXPECT_EQ(*recorder->errorMessage.get(), said);
  h.update();
  // Said on screen, not a readout standing at 0:00 as if it recorded.
  EXPECT_TRUE(h.findText(said).isInside(h.find("recorder-hud-warning")));
  EXPECT_TRUE(h.find("recorder-hud-send"));
  EXPECT_TRUE(h.find("composer-close"));
  EXPECT_FALSE(h.find("composer-cancel"));
  EXPECT_FALSE(h.find("composer-settings"));
  EXPECT_FALSE(h.find("recorder-hud-settings"));
  EXPECT_EQ(h.find("recorder-hud-duration").text(), "0:00");
  ASSERT_FALSE(heights.empty());
  EXPECT_GT(heights.back(), 100);
  // The card is as high as its measured content, no higher.
  EXPECT_NEAR(h.find("new-shingle-card").frame().height(), heights.back() + 40, 1.0);
  EXPECT_LE(h.find("new-shingle-card").frame().width(), 560 + 40);
  EXPECT_TRUE(matchesReference(h, "composer-collapsed", {.scale = 2}));
}

// Don't allow (Escape on the question) where nothing could record anyway: the
// card says the refusal itself, which the tester chose, not what else is
// missing (a sound server or a microphone source on it).
TEST_F(NewShingleCard, AfterDontAllowTheCardSaysWhatIsMissing) {
  QTemporaryDir run;
  // A socket a sound server would listen on, which lists no source.
  const QString socketPath = run.filePath(QStringLiteral("native"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray native = QFile::encodeName(socketPath);
  ASSERT_LT(size_t(native.size()), sizeof(address.sun_path));
  std::memcpy(address.sun_path, native.constData(), native.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
  const struct {
    const char *name;
    QString server;
    const char *description;
  } cases[] = {
      {"no sound server", QStringLiteral("unix:") + run.filePath(QStringLiteral("none")),
       platform::AudioRecorder::kNoSoundServerDescription},
      {"a sound server without a source", QStringLiteral("unix:") + socketPath, platform::AudioRecorder::kNoSourceDescription},
  };
  const QByteArray before = qgetenv("PULSE_SERVER");
  platform::MicrophoneConsent::setAsker([](std::function<void(bool)> answer) { answer(false); });
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    forgetComposerSettings();
    qputenv("PULSE_SERVER", c.server.toUtf8());
    recorder->errorMessage = std::nullopt;
    ui::testing::Harness h(docked(card()), {600, 500});
    h.advance(0.3);
    ASSERT_TRUE(vantry_test::runUntil([&] { return recorder->errorMessage.get().has_value(); }));
    const QString missing = QString::fromUtf8(platform::AudioRecorder::kStartFailedPrefix) + QString::fromUtf8(c.description);
    const QString said = QString::fromUtf8(platform::AudioRecorder::kDeniedMessage);
    EXPECT_EQ(*recorder->errorMessage.get(), said);
    h.update();
    EXPECT_TRUE(h.findText(said).isInside(h.find("recorder-hud-warning")));
    EXPECT_FALSE(h.findText(missing));
    EXPECT_EQ(platform::MicrophoneConsent::stored(), platform::MicrophoneAccess::denied);
  }
  platform::MicrophoneConsent::setAsker({});
  if (before.isNull()) qunsetenv("PULSE_SERVER");
  else qputenv("PULSE_SERVER", before);
  ::close(fd);
}

TEST_F(NewShingleCard, TypingExpandsItWithTheCursorInTheMessageAndNoWayBack) {
  ui::testing::Harness h(docked(card()), {900, 700});
  h.advance(0.3);
  expand(h);
  EXPECT_FALSE(h.find("recorder-hud-send"));
  EXPECT_TRUE(h.find("composer-cancel"));
  EXPECT_TRUE(h.find("composer-settings"));
  EXPECT_TRUE(h.find("composer-close"));
  EXPECT_TRUE(h.findText("New Shingle"));
  EXPECT_LE(h.find("new-shingle-card").frame().width(), 720 + 40);
  EXPECT_FALSE(h.find("composer-send").isEnabled());
  h.type(QStringLiteral("Crash on Save?"));
  h.update();
  EXPECT_EQ(h.find("composer-message").value(), "Crash on Save?");
  EXPECT_TRUE(h.find("composer-send").isEnabled());

  pickAnswer = writePicture(QStringLiteral("shot.png"));
  h.tap(h.find("composer-photo"));
  ASSERT_TRUE(photoChipShows(h));
  EXPECT_TRUE(matchesReference(h, "composer-expanded", {.scale = 2}));
}

// A pasted log past the cap shows in the field with the cap's sentence under it
// from the first pass on: the field shapes the long text a few times, not once
// for every measure and drawing.
TEST_F(NewShingleCard, AMillionCharacterPasteShowsWithTheCapsSentence) {
  ui::testing::Harness h(docked(card()), {900, 700});
  h.advance(0.3);
  expand(h);
  h.tap(h.find("composer-message"));
  const QString log = QStringLiteral("step ").repeated(Shingle::kMaxDescriptionCharacters / 5) + u'.';
  QGuiApplication::clipboard()->setText(log);
  const std::uint64_t before = ui::textFieldShapings();
  h.key(Qt::Key_V, Qt::ControlModifier);
  h.update();
  EXPECT_LE(ui::textFieldShapings() - before, 6u);
  EXPECT_EQ(h.find("composer-message").value(), log);
  const QString sentence =
      QStringLiteral("The description is longer than 1,000,000 characters, the most an item keeps: shorten it to send.");
  EXPECT_TRUE(h.findText(sentence).isInside(h.find("composer-send-error")));
  EXPECT_FALSE(h.find("composer-send").isEnabled());
  // The field keeps to its five lines: the sentence and the send button stay in the card.
  EXPECT_TRUE(h.find("composer-send-error").frame().intersects(h.find("new-shingle-card").frame()));
}

// The message field keeps Return for its lines: Control+Return sends from the keyboard.
TEST_F(NewShingleCard, ControlReturnSendsTheTypedMessage) {
  ui::testing::Harness h(docked(card()), {900, 700});
  h.advance(0.3);
  expand(h);
  h.type(QStringLiteral("Sent from the keyboard"));
  h.update();
  h.key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(vantry_test::runUntil([&] { return vm->engine().records().count(QStringLiteral("sent-from-the-keyboard")); }));
  EXPECT_EQ(submitted, std::vector<ShingleFolder>{ShingleFolder::agent});
}

TEST_F(NewShingleCard, APhotoChipComesOnlyForAPictureAndItsRemoveClearsThePick) {
  ui::testing::Harness h(docked(card()), {900, 700});
  h.advance(0.3);
  expand(h);
  const auto settle = [&] {
    EXPECT_TRUE(vantry_test::deliverPostedEvents());
    h.advance(0.1);
  };
  const QString notAPicture = files.filePath(QStringLiteral("notes.png"));
  {
    QFile f(notAPicture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain words, no picture");
  }
  pickAnswer = notAPicture;
  h.tap(h.find("composer-photo"));
  settle();
  EXPECT_FALSE(h.find("composer-photo-chip"));
  EXPECT_FALSE(h.find("composer-send").isEnabled());

  pickAnswer = writePicture(QStringLiteral("one.png"));
  h.tap(h.find("composer-photo"));
  ASSERT_TRUE(photoChipShows(h));
  EXPECT_TRUE(h.find("composer-send").isEnabled());
  // A cancelled panel keeps the photo.
  pickAnswer.reset();
  h.tap(h.find("composer-photo"));
  settle();
  EXPECT_TRUE(h.find("composer-photo-chip"));
  h.tap(h.find("composer-photo-chip-remove"));
  h.update();
  EXPECT_FALSE(h.find("composer-photo-chip"));
  EXPECT_FALSE(h.find("composer-send").isEnabled());
  // The pick was cleared with the chip: the same picture again is a new pick.
  pickAnswer = files.filePath(QStringLiteral("one.png"));
  h.tap(h.find("composer-photo"));
  ASSERT_TRUE(photoChipShows(h));
}

TEST_F(NewShingleCard, TheRoutingSheetShowsTheSessionToggleOnlyWithAProviderAndQueueOnlyFilesIntoTheQueue) {
  for (bool provider : {false, true}) {
    SCOPED_TRACE(provider ? "with a session provider" : "without one");
    if (provider)
      ShinglesRuntime::currentSessionProvider = []() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("session-42");
      };
    submitted.clear();
    ui::testing::Harness h(docked(card()), {900, 760});
    h.advance(0.3);
    expand(h);
    h.tap(h.find("composer-settings"));
    h.advance(0.6);
    EXPECT_TRUE(h.findText("Shingle Settings"));
    EXPECT_EQ(bool(h.find("shingle-settings-attach-session")), provider);
    EXPECT_EQ(h.find("shingle-settings-queue-only").value(), "0");
    h.tap(h.find("shingle-settings-queue-only"));
    if (provider) h.tap(h.find("shingle-settings-attach-session"));
    h.update();
    h.tap(h.find("shingle-settings-done"));
    h.advance(0.6);
    EXPECT_FALSE(h.findText("Shingle Settings"));

    const QString text = provider ? QStringLiteral("With the session") : QStringLiteral("Later please");
    h.tap(h.find("composer-message"));
    h.type(text);
    h.update();
    h.tap(h.find("composer-send"));
    h.tap(h.find("composer-send"));  // a double click
    h.update();
    EXPECT_EQ(submitted, std::vector<ShingleFolder>{ShingleFolder::queue});
    const QString id = provider ? QStringLiteral("with-the-session") : QStringLiteral("later-please");
    ASSERT_TRUE(vantry_test::runUntil([&] { return vm->engine().records().count(id) == 1; }));
    const ShingleRecord &r = vm->engine().records().at(id);
    EXPECT_EQ(r.folder, ShingleFolder::queue);
    EXPECT_EQ(r.shingle.sessionId, provider ? std::optional<QString>(QStringLiteral("session-42")) : std::nullopt);
  }
  // The session choice is kept for later cards; the queue choice is not.
  EXPECT_TRUE(platform::UserDefaults::standard().boolValue(QStringLiteral("shingles.attachSession"), false));
  ui::testing::Harness again(docked(card()), {900, 760});
  again.advance(0.3);
  expand(again);
  again.tap(again.find("composer-settings"));
  again.advance(0.6);
  EXPECT_EQ(again.find("shingle-settings-queue-only").value(), "0");
  EXPECT_EQ(again.find("shingle-settings-attach-session").value(), "1");
}

TEST_F(NewShingleCard, CloseButtonAndEscapeCloseTheCardAndSendNothing) {
  const struct {
    const char *name;
    bool expanded;
    std::function<void(ui::testing::Harness &)> act;
  } cases[] = {
      {"close button, collapsed", false, [](ui::testing::Harness &h) { h.tap(h.find("composer-close")); }},
      {"escape, collapsed", false, [](ui::testing::Harness &h) { h.key(Qt::Key_Escape); }},
      {"cancel, expanded", true, [](ui::testing::Harness &h) { h.tap(h.find("composer-cancel")); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    closed = 0;
    ui::testing::Harness h(docked(card()), {900, 700});
    h.advance(0.3);
    if (c.expanded) expand(h);
    c.act(h);
    h.update();
    EXPECT_EQ(closed, 1);
  }
  EXPECT_TRUE(submitted.empty());
  EXPECT_TRUE(vm->engine().records().empty());
}

// A take whose file cannot be read: the HUD's send files nothing and says
// where the take is, the card stays, and closing it keeps the file.
TEST_F(NewShingleCard, AnUnreadableTakeIsSaidInTheHUDAndKeptWhenTheCardCloses) {
  const QString take = files.filePath(QStringLiteral("EMPTY.m4a"));
  ASSERT_TRUE(QFile(take).open(QIODevice::WriteOnly));
  recorder->recordingPath = take;
  recorder->recordingDuration = 3.0;
  ui::testing::Harness h(docked(card()), {600, 600});
  h.advance(0.3);
  h.tap(h.find("recorder-hud-send"));
  // The recorder's own refusal shows first; the send's message replaces it.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.findText(QString::fromUtf8(NewShingleComposer::kUnreadableTakeMessage).arg(take))
        .isInside(h.find("recorder-hud-warning"));
  }));
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(submitted.empty());
  h.tap(h.find("composer-close"));
  h.update();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(QFileInfo::exists(take));
  EXPECT_TRUE(vm->engine().records().empty());
}

// Two seconds of digital silence as 16-bit mono WAV at 44.1 kHz.
QByteArray silentWave() {
  const quint32 samples = 2 * 44100, data = samples * 2;
  QByteArray wav;
  QDataStream out(&wav, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  out << quint32(36 + data);
  out.writeRawData("WAVEfmt ", 8);
  out << quint32(16) << quint16(1) << quint16(1) << quint32(44100) << quint32(44100 * 2) << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << data;
  wav.append(QByteArray(int(data), '\0'));
  return wav;
}

// A silent take: nothing filed, the take thrown away, the warning in the HUD,
// and the card asks for the microphone again (closed here, so no new take).
TEST_F(NewShingleCard, ASilentTakeIsWarnedAboutInTheHUDAndNothingIsSent) {
  const QString take = files.filePath(QStringLiteral("SILENT.wav"));
  {
    QFile f(take);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(silentWave());
  }
  recorder->recordingPath = take;
  recorder->recordingDuration = 2.0;
  ui::testing::Harness h(docked(card()), {600, 600});
  h.advance(0.3);
  recorder->errorMessage = std::nullopt;
  h.tap(h.find("recorder-hud-send"));
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find("recorder-hud-warning").exists();
  }));
  EXPECT_TRUE(h.findText(QString::fromUtf8(NewShingleComposer::kSilentTakeWarning)).isInside(h.find("recorder-hud-warning")));
  EXPECT_FALSE(QFileInfo::exists(take));
  ASSERT_TRUE(vantry_test::runUntil([&] { return recorder->errorMessage.get().has_value(); })) << "not asked again";
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(submitted.empty());
  // The take asked for again could not start either: nothing to send, so no Send that looks ready.
  h.update();
  EXPECT_FALSE(h.find("recorder-hud-send").isEnabled());
}

// The form for hosts without a view model: the card makes its own, which
// lives on until the item sent through it is filed, after the card is gone.
TEST_F(NewShingleCard, ACardWithItsOwnViewModelFilesAfterItHasGone) {
  NewShingleChatView v = NewShingleChatView::forConfig(
      config, [this](ShingleFolder f) { submitted.push_back(f); }, [this](double h) { heights.push_back(h); });
  v.recorder = recorder.get();
  {
    ui::testing::Harness h(docked(v), {900, 700});
    h.advance(0.3);
    EXPECT_FALSE(heights.empty());
    expand(h);
    h.type(QStringLiteral("Filed after the card"));
    h.update();
    h.tap(h.find("composer-send"));
    EXPECT_EQ(submitted, std::vector<ShingleFolder>{ShingleFolder::agent});
  }
  ASSERT_TRUE(vantry_test::runUntil([&] { return vm->engine().records().count(QStringLiteral("filed-after-the-card")); }));
}

}  // namespace
}  // namespace shingles
