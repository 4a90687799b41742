// The floating banner over the app: where it rests and how a drop pins it,
// the guard that swallows the tap ending a drag, what a fresh install shows,
// the open-panel notice, hiding the tool, the in-window sheet, and the banner
// drawn at three of its places.
#include "../Engine/EngineFixture.h"

#include "ShinglesKit/src/ShinglesBannerView.h"
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/ShinglesViewModel.h"
#include "ShinglesKit/src/ShinglesViewModifiers.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/Contrast.h"
#include "support/ReferenceImages.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace shingles {
namespace {

using A = BannerAnchor::Case;
const QSizeF kBanner(120, 40);

TEST(BannerAnchorTest, RestingCentresFollowTheMarginsAndNeverCrossInASmallContainer) {
  const QSizeF phone(390, 844);
  const struct {
    A anchor;
    QPointF expected;
  } cases[] = {
      {A::topLeading, {76, 20}},     {A::topCenter, {195, 20}},     {A::topTrailing, {314, 20}},
      {A::centerLeading, {76, 422}}, {A::center, {195, 422}},       {A::centerTrailing, {314, 422}},
      {A::bottomLeading, {76, 764}}, {A::bottomCenter, {195, 764}}, {A::bottomTrailing, {314, 764}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(BannerAnchor(c.anchor).center(phone, kBanner), c.expected) << BannerAnchor(c.anchor).rawValue().toStdString();
  // Too narrow and too low: trailing falls back to leading, bottom to the top margin.
  for (A a : {A::topTrailing, A::centerTrailing, A::bottomTrailing})
    EXPECT_EQ(BannerAnchor(a).center({100, 80}, kBanner).x(), 76);
  EXPECT_EQ(BannerAnchor(A::bottomLeading).center({100, 80}, kBanner).y(), 36);
}

TEST(BannerAnchorTest, RawValuesAreTheCaseNamesExactly) {
  for (const BannerAnchor &a : BannerAnchor::allCases()) EXPECT_EQ(BannerAnchor::fromRawValue(a.rawValue()), a);
  EXPECT_EQ(BannerAnchor::allCases().size(), 9u);
  EXPECT_EQ(BannerAnchor::fromRawValue(QStringLiteral("topLeading")), BannerAnchor(A::topLeading));
  for (const char *bad : {"", "TopLeading", "bottom", "bottomCenter "})
    EXPECT_FALSE(BannerAnchor::fromRawValue(QString::fromLatin1(bad))) << bad;
  EXPECT_EQ(BannerAnchor::fallback(), BannerAnchor(A::bottomCenter));
}

TEST(OverlayPinningTest, ADropPinsToTheNearestRestAndKeepsTheOverlayWhereItWasLetGo) {
  const QSizeF phone(390, 844);
  // Between topLeading (76, 20) and topCenter (195, 20), exactly halfway: the first declared wins.
  EXPECT_EQ(nearestRest<BannerAnchor>({135.5, 20}, phone, kBanner), BannerAnchor(A::topLeading));
  EXPECT_EQ(nearestRest<BannerAnchor>({135.6, 20}, phone, kBanner), BannerAnchor(A::topCenter));
  // Far outside the container still settles at a rest.
  EXPECT_EQ(nearestRest<BannerAnchor>({-500, 2000}, phone, kBanner), BannerAnchor(A::bottomLeading));

  const auto drop = ShinglesOverlayDrop<BannerAnchor>::resolve({300, 400}, phone, kBanner);
  EXPECT_EQ(drop.rest, BannerAnchor(A::centerTrailing));
  EXPECT_EQ(drop.frozenOffset, QSizeF(-14, -22));
}

TEST(OverlayPinningTest, OnlyTheNewestCountdownClearsTheMoveFlag) {
  ui::clock::useFake(true);
  auto guard = ShinglesOverlayMoveGuard::make();
  guard->markMoved();
  guard->disarmSoon();
  ui::clock::advance(0.2);
  guard->disarmSoon();  // a second gesture ends: the first countdown no longer counts
  ui::clock::advance(0.2);
  EXPECT_TRUE(guard->moved());
  ui::clock::advance(0.16);
  EXPECT_FALSE(guard->moved());

  guard->markMoved();
  EXPECT_TRUE(guard->consumeMove());
  EXPECT_FALSE(guard->consumeMove());  // one tap is swallowed, the next acts
  guard->disarmSoon();
  guard.reset();  // a countdown outliving its guard does nothing
  ui::clock::advance(1);
  ui::clock::useFake(false);
}

TEST(OverlayPinningTest, AZeroSizeMeasuredBeforeLayoutKeepsTheLastSize) {
  QSizeF size(120, 40);
  BannerSizePreferenceKey::reduce(size, QSizeF(0, 0));
  EXPECT_EQ(size, QSizeF(120, 40));
  BannerSizePreferenceKey::reduce(size, QSizeF(0, 40));
  EXPECT_EQ(size, QSizeF(0, 40));
}

class Banner : public engine_test::EngineTest {
 protected:
  std::vector<DevScreen> screens;

  void SetUp() override {
    EngineTest::SetUp();
    config.githubRepo = QStringLiteral("banner/") +
                        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    host.addRepository(config.githubRepo);
    forgetBannerSettings();
    screens = {DevScreen{QStringLiteral("qa.harness"), QStringLiteral("QA Test Harness"), QStringLiteral("Runs the smoke tour"),
                         QStringLiteral("QA"), QStringLiteral("play.circle.fill"), {}, DevScreen::Presentation::sheet,
                         [] { return ui::View(ui::Text(QStringLiteral("harness"))); }}};
  }
  void TearDown() override {
    SyncEngine &engine = SyncEngine::shared(config);
    EXPECT_TRUE(settle(engine));
    engine.isOnline = [] { return false; };
    // The next case in this process, of this fixture or not, starts as a fresh install.
    forgetBannerSettings();
    EngineTest::TearDown();
  }

  static void forgetBannerSettings() {
    platform::UserDefaults &d = platform::UserDefaults::standard();
    for (const QString &key : {kPanelOpenKey, kBannerAnchorKey, QStringLiteral("testing_banner_enabled")}) d.remove(key);
  }
  ui::View banner() const { return ShinglesBannerView{{}, config, screens}; }
  static void closePanel() { platform::UserDefaults::standard().set(kPanelOpenKey, false); }
  static QString storedAnchor() { return platform::UserDefaults::standard().string(kBannerAnchorKey).value_or(QString()); }
};

TEST_F(Banner, AFreshInstallOpensThePanelAndTheFlaskOrTheNoticeReopensIt) {
  ui::testing::Harness h(banner(), {390, 844});
  h.update();
  EXPECT_TRUE(h.find("shingles-panel"));
  EXPECT_FALSE(h.find("shingles-banner"));

  closePanel();
  h.advance(0.3);
  EXPECT_FALSE(h.find("shingles-panel"));
  ASSERT_TRUE(h.find("shingles-banner"));
  h.tap(h.find("shingles-banner-flask"));
  h.advance(0.3);
  EXPECT_TRUE(h.find("shingles-panel"));
  EXPECT_EQ(platform::UserDefaults::standard().boolValue(kPanelOpenKey), true);

  closePanel();
  h.advance(0.3);
  ShinglesViewModel::postOpenTestingPanel();
  h.advance(0.3);
  EXPECT_TRUE(h.find("shingles-panel"));

  // Gone, the banner no longer hears the notice.
  closePanel();
  h.setRoot(ui::Text(QStringLiteral("app")));
  h.advance(0.1);
  ShinglesViewModel::postOpenTestingPanel();
  EXPECT_EQ(platform::UserDefaults::standard().boolValue(kPanelOpenKey, true), false);
}

TEST_F(Banner, HidingTheToolClosesEverythingAndTheNoticeWaitsUntilItShowsAgain) {
  ui::testing::Harness h(banner(), {390, 844});
  h.update();
  ASSERT_TRUE(h.find("shingles-hot-zone"));
  EXPECT_EQ(h.find("shingles-hot-zone").label(), "Hide shingles");
  // The panel covers the hot zone; the accessibility action still reaches it.
  h.find("shingles-hot-zone").performAction(QStringLiteral("Toggle"));
  h.advance(0.5);
  EXPECT_FALSE(h.find("shingles-panel"));
  EXPECT_FALSE(h.find("shingles-banner"));
  EXPECT_EQ(platform::UserDefaults::standard().boolValue(kPanelOpenKey, true), false);
  EXPECT_EQ(h.find("shingles-hot-zone").label(), "Show shingles");

  ShinglesViewModel::postOpenTestingPanel();
  h.advance(0.3);
  EXPECT_FALSE(h.find("shingles-panel"));
  h.tap(h.find("shingles-hot-zone"), 2);
  h.advance(0.5);
  EXPECT_TRUE(h.find("shingles-panel"));
}

TEST_F(Banner, TheWrenchOpensTheDeveloperScreensAndItsDoubleTapOnlyToggles) {
  closePanel();
  ui::testing::Harness h(banner(), {390, 844});
  h.update();
  h.tap(h.find("shingles-banner-wrench"));
  h.advance(0.6);
  EXPECT_TRUE(h.findText("QA Test Harness"));
  h.key(Qt::Key_Escape);
  h.advance(0.6);
  EXPECT_FALSE(h.findText("QA Test Harness"));

  h.tap(h.find("shingles-banner-wrench"), 2);
  h.advance(0.6);
  EXPECT_FALSE(h.find("shingles-banner"));
  EXPECT_FALSE(h.findText("QA Test Harness"));
}

TEST_F(Banner, TheMicOpensTheComposerSheetAndClosingItUnsentLeavesThePanelClosed) {
  closePanel();
  ui::testing::Harness h(banner(), {390, 844});
  h.update();
  h.tap(h.find("shingles-banner-mic"));
  h.advance(0.3);
  ASSERT_TRUE(h.find("shingles-overlay-backdrop"));
  h.tap(QPointF(195, 100));
  h.advance(0.3);
  EXPECT_FALSE(h.find("shingles-overlay-backdrop"));
  EXPECT_FALSE(h.find("shingles-panel"));
  EXPECT_TRUE(h.find("shingles-banner"));
  platform::AudioRecorder::shared().discard();
}

// What a tester files from the composer over the app is kept whatever its
// text: a first word longer than a file name (a pasted URL or log line) gives
// an id cut between characters to fit, and the item reaches the code host and
// the panel. An item that still cannot be stored here is said on the panel's
// error line, and its text comes back in the next composer to send again.
TEST_F(Banner, ALongFirstWordIsFiledAndAFilingThatFailsIsToldWithItsTextKept) {
  // No sound server and no microphone: the composer opens on its HUD without a take.
  const QByteArray soundServer = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", dir.filePath(QStringLiteral("no-sound-server")).prepend(QStringLiteral("unix:")).toUtf8());
  platform::MicrophoneConsent::setAsker([](std::function<void(bool)> answer) { answer(false); });
  host.repository(config.githubRepo).commit({{QStringLiteral("README.md"), "QA items"}}, QStringLiteral("Start"));
  SyncEngine &engine = SyncEngine::shared(config);
  closePanel();
  ui::testing::Harness h(banner(), {900, 900});
  h.update();
  const auto openComposer = [&] {
    closePanel();
    h.advance(0.3);
    h.tap(h.find("shingles-banner-mic"));
    h.advance(0.3);
    h.tap(h.find("recorder-hud-typing"));
    h.advance(1.0);
  };
  const auto send = [&](const QString &text) {
    openComposer();
    h.tap(h.find("composer-message"));
    QGuiApplication::clipboard()->setText(text);
    h.key(Qt::Key_V, Qt::ControlModifier);
    h.update();
    h.tap(h.find("composer-send"));
    h.advance(0.6);
  };

  // 260 characters, 778 bytes of UTF-8: cut to 199 bytes, never inside a character.
  const QString word = u'x' + QString(259, QChar(0x20AC));
  const QString id = u'x' + QString(66, QChar(0x20AC));
  send(word + QStringLiteral(" broke the upload"));
  ASSERT_TRUE(engine.records().count(id)) << "the item was lost";
  EXPECT_EQ(engine.records().at(id).shingle.description, word + QStringLiteral(" broke the upload"));
  EXPECT_TRUE(h.find("shingles-panel"));
  // The same first word again: the cut id with its suffix.
  send(word + QStringLiteral(" again"));
  ASSERT_TRUE(engine.records().count(id + QStringLiteral("-2")));
  run(engine.syncNow());
  for (const QString &pushed : {id, id + QStringLiteral("-2")})
    EXPECT_TRUE(host.repository(config.githubRepo).readFile(itemPath(ShingleFolder::agent, pushed))) << "never pushed";

  // The media folder cannot be made (a file stands in its place): told on the panel, the text kept.
  const QString media = platform::Paths::documentPath(QStringLiteral("ShingleMedia"));
  ASSERT_TRUE(QDir(media).removeRecursively());
  {
    QFile blocker(media);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  send(QStringLiteral("Checkout button does nothing"));
  EXPECT_FALSE(engine.records().count(QStringLiteral("checkout-button-does-nothing")));
  ASSERT_TRUE(h.find("shingles-panel"));
  const QString told = QStringLiteral("Couldn't save the recording locally: The folder “%1/checkout-button-does-nothing” couldn't be "
                                      "created. Your text is kept: open a new item to send it again.")
                           .arg(media);
  ASSERT_TRUE(h.findText(told)) << "nothing on the panel says the item was not saved";
  EXPECT_TRUE(h.findText(told).isInside(h.find("shingles-last-synced")));

  ASSERT_TRUE(QFile::remove(media));
  openComposer();
  EXPECT_EQ(h.find("composer-message").value(), "Checkout button does nothing");
  h.tap(h.find("composer-send"));
  h.advance(0.6);
  EXPECT_TRUE(engine.records().count(QStringLiteral("checkout-button-does-nothing")));
  EXPECT_FALSE(h.findText(told));

  platform::MicrophoneConsent::setAsker({});
  platform::AudioRecorder::shared().discard();
  if (soundServer.isNull()) qunsetenv("PULSE_SERVER");
  else qputenv("PULSE_SERVER", soundServer);
}

TEST_F(Banner, TheNoticeFromAScreenOfTheIndexClosesTheIndexOverThePanel) {
  closePanel();
  ui::testing::Harness h(banner(), {390, 844});
  h.update();
  h.tap(h.find("shingles-banner-wrench"));
  h.advance(0.6);
  ASSERT_TRUE(h.findText("QA Test Harness"));
  ShinglesViewModel::postOpenTestingPanel();
  h.advance(0.6);
  EXPECT_FALSE(h.findText("QA Test Harness"));
  EXPECT_TRUE(h.find("shingles-panel"));
}

TEST_F(Banner, ALongPressAndDragPinsTheBannerAndTheTapEndingAMoveIsSwallowed) {
  closePanel();
  ui::testing::Harness h(banner(), {390, 844});
  h.update();
  const QPointF start = h.find("shingles-banner").center();
  EXPECT_EQ(start, QPointF(195, 764));

  // Lift on the flask, carry the banner to the top-left and let go.
  const QPointF flask = h.find("shingles-banner-flask").center();
  h.press(flask);
  h.advance(0.4);
  for (int i = 1; i <= 8; ++i) {
    h.move(flask + QPointF(-100, -700) * (i / 8.0));
    h.advance(1.0 / 60);
  }
  h.release(flask + QPointF(-100, -700));
  h.advance(0.5);
  EXPECT_EQ(storedAnchor(), "topLeading");
  EXPECT_EQ(h.find("shingles-banner").center(), QPointF(76, 20));
  EXPECT_FALSE(h.find("shingles-panel"));  // the release was no tap on the flask

  // A tap right after the move is swallowed once; the next one acts.
  const QPointF flaskNow = h.find("shingles-banner-flask").center();
  h.press(flaskNow);
  h.advance(0.4);
  for (int i = 1; i <= 4; ++i) {
    h.move(flaskNow + QPointF(30 * i / 4.0, 0));
    h.advance(1.0 / 60);
  }
  h.release(flaskNow + QPointF(30, 0));
  h.advance(0.05);
  h.tap(h.find("shingles-banner-flask"));
  h.advance(0.3);
  EXPECT_FALSE(h.find("shingles-panel"));
  h.tap(h.find("shingles-banner-flask"));
  h.advance(0.3);
  EXPECT_TRUE(h.find("shingles-panel"));
}

TEST_F(Banner, ADragOfExactlyTwelvePointsIsNoMoveAndAnUnknownAnchorRestsAtTheFallback) {
  closePanel();
  platform::UserDefaults::standard().set(kBannerAnchorKey, QStringLiteral("nowhere"));
  ui::testing::Harness h(banner(), {390, 844});
  h.update();
  EXPECT_EQ(h.find("shingles-banner").center(), QPointF(195, 764));
  EXPECT_EQ(storedAnchor(), "nowhere");  // not rewritten until a drop

  // Let go right after the lift, without a drag: nothing moves, nothing is written.
  const QPointF flask = h.find("shingles-banner-flask").center();
  h.press(flask);
  h.advance(0.4);
  h.release(flask);
  h.advance(0.3);
  EXPECT_EQ(storedAnchor(), "nowhere");
  EXPECT_EQ(h.find("shingles-banner").center(), QPointF(195, 764));

  const QPointF wrench = h.find("shingles-banner-wrench").center();
  h.press(wrench);
  h.advance(0.4);
  h.move(wrench + QPointF(12, 0));
  h.advance(1.0 / 60);
  h.release(wrench + QPointF(12, 0));
  h.advance(0.05);
  EXPECT_EQ(storedAnchor(), "bottomCenter");
  h.tap(h.find("shingles-banner-wrench"));
  h.advance(0.6);
  EXPECT_TRUE(h.findText("QA Test Harness"));  // the tap was not swallowed
}

TEST_F(Banner, DrawnAtThreeOfItsPlaces) {
  closePanel();
  for (const char *anchor : {"topLeading", "center", "bottomTrailing"}) {
    platform::UserDefaults::standard().set(kBannerAnchorKey, QString::fromLatin1(anchor));
    ui::testing::Harness h(ui::ZStack({ui::Rectangle().fill(ui::Color(0.35, 0.45, 0.55)), banner()}), {390, 600});
    h.advance(0.3);
    EXPECT_TRUE(matchesReference(h, QStringLiteral("banner-") + QString::fromLatin1(anchor), {.scale = 2})) << anchor;
  }
}

// The white glyphs have a backing of their own: over a white page, the app's
// parchment and a dark scene each reads at 3:1 or better against what lies
// right under it.
TEST_F(Banner, TheGlyphsReadOnAnyPage) {
  closePanel();
  for (const double grey : {1.0, 0.78, 0.05}) {
    SCOPED_TRACE(grey);
    const ui::Color page(grey, grey, grey);
    ui::testing::Harness h(ui::ZStack({ui::Rectangle().fill(page), banner()}), {390, 600});
    h.advance(0.3);
    const QImage picture = h.render(2);
    for (const char *glyph : {"shingles-banner-flask", "shingles-banner-wrench", "shingles-banner-mic"}) {
      SCOPED_TRACE(glyph);
      const QPointF centre = h.find(QString::fromLatin1(glyph)).frame().center();
      const QRect box(int((centre.x() - 12) * 2), int((centre.y() - 12) * 2), 48, 48);
      EXPECT_GE(vantry_test::markContrast(picture, box), 3.0);
    }
  }
}

// The in-window sheet, on a bare host.
struct SheetHost : ui::Component<SheetHost> {
  std::shared_ptr<int> dismissals;
  ui::View body(ui::Context &ctx) const {
    const ui::State<bool> shown = ctx.state(false);
    const ui::Binding<bool> binding([shown] { return *shown; }, [shown](const bool &on) { shown.set(on); });
    return shinglesOverlaySheet(
        ui::VStack({ui::Button(QStringLiteral("Open"), [shown] { shown.set(true); })})
            .frame(ui::FrameLimits{.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()}),
        binding, [d = dismissals] { ++*d; },
        [shown] {
          return ui::View(ui::Button(QStringLiteral("Inside"), [] {})
                              .frame(390, 200)
                              .background(ui::Color::white())
                              .accessibilityIdentifier(QStringLiteral("sheet-content")));
        });
  }
};

TEST(OverlaySheetTest, BackdropAndEscapeEachCloseItOnceAndOpeningNeverDismisses) {
  auto dismissals = std::make_shared<int>(0);
  ui::testing::Harness h(SheetHost{{}, dismissals}, {390, 844});
  h.update();
  const auto open = [&] {
    h.tap(h.findText("Open"));
    h.advance(0.3);
    ASSERT_TRUE(h.find("sheet-content"));
  };
  open();
  EXPECT_EQ(*dismissals, 0);
  h.tap(h.find("sheet-content"));  // the content keeps its own taps
  h.advance(0.3);
  EXPECT_TRUE(h.find("sheet-content"));
  h.tap(QPointF(195, 100));  // the backdrop
  h.advance(0.3);
  EXPECT_FALSE(h.find("sheet-content"));
  EXPECT_EQ(*dismissals, 1);

  open();
  h.key(Qt::Key_Escape);
  h.advance(0.3);
  EXPECT_FALSE(h.find("sheet-content"));
  EXPECT_EQ(*dismissals, 2);
}

}  // namespace
}  // namespace shingles
