// The sign-in form kit and provider buttons on their own: what each control
// names itself, when it takes a press, Return in each field, the error line's
// steady height, the scrolling column over the fixed backdrop.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Account/Screens/AuthCanvas.h"
#include "Account/Screens/AuthCodeField.h"
#include "Account/Screens/AuthCredentialsFields.h"
#include "Account/Screens/AuthEmailField.h"
#include "Account/Screens/AuthErrorText.h"
#include "Account/Screens/AuthPrimaryButton.h"
#include "Account/Screens/AuthProviderButton.h"
#include "Account/Screens/AuthVideoBackground.h"
#include "platform/core/Paths.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Node.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

namespace vantry {
namespace auth_form_kit_test {

using ui::testing::Harness;

// A control in the gate's column width on the dark backdrop.
ui::View inColumn(ui::View view) {
  return ui::VStack({view}).frame(364, std::nullopt).environment<ui::ColorSchemeKey>(ui::ColorScheme::dark);
}

bool takesPresses(const ui::testing::Element &e) {
  return e.exists() && !e.hasTrait(ui::AccessibilityTrait::notEnabled);
}

TEST(AuthFormKit, PrimaryButtonPressesOnlyWhenEnabled) {
  struct Row {
    const char *name;
    bool isLoading, isEnabled;
    bool pressed;
  };
  for (const Row &row : std::vector<Row>{{"ready", false, true, true},
                                         {"loading but enabled", true, true, true},
                                         {"off", false, false, false},
                                         {"loading and off", true, false, false}}) {
    SCOPED_TRACE(row.name);
    auto presses = std::make_shared<int>(0);
    Harness h(inColumn(AuthPrimaryButton(QStringLiteral("Sign in"), row.isLoading, row.isEnabled,
                                         [presses] { ++*presses; })
                           .accessibilityIdentifier(QStringLiteral("primary"))),
              {400, 200});
    h.update();
    const auto button = h.find(QStringLiteral("primary"));
    EXPECT_EQ(button.text(),
              row.isLoading ? QString() : QStringLiteral("Sign in"));  // a spinner in place of the title
    EXPECT_NEAR(button.frame().width(), 364, 0.5);
    EXPECT_GE(button.frame().height(), 52);
    EXPECT_EQ(takesPresses(button), row.pressed);
    h.tap(button);
    EXPECT_EQ(*presses, row.pressed ? 1 : 0);
  }
}

TEST(AuthFormKit, ProviderButtonsTakeTapsOnlyWhenEnabledAndIdle) {
  struct Row {
    const char *name;
    AuthOAuthProvider provider;
    bool isLoading, isEnabled;
    bool tapped;
  };
  for (const Row &row : std::vector<Row>{{"apple ready", AuthOAuthProvider::apple, false, true, true},
                                         {"google ready", AuthOAuthProvider::google, false, true, true},
                                         {"google off", AuthOAuthProvider::google, false, false, false},
                                         {"apple loading", AuthOAuthProvider::apple, true, true, false},
                                         {"google loading", AuthOAuthProvider::google, true, true, false}}) {
    SCOPED_TRACE(row.name);
    auto taps = std::make_shared<int>(0);
    Harness h(inColumn(AuthProviderButton(row.provider, row.isLoading, row.isEnabled, [taps] { ++*taps; })),
              {400, 200});
    h.update();
    const QString id = row.provider == AuthOAuthProvider::apple ? QStringLiteral("btn-continue-apple")
                                                                : QStringLiteral("btn-continue-google");
    const auto button = h.find(id);
    ASSERT_TRUE(button.exists());
    EXPECT_EQ(button.label(), title(row.provider));
    EXPECT_NEAR(button.frame().height(), 52, 0.5);
    EXPECT_NEAR(button.frame().width(), 364, 0.5);
    EXPECT_EQ(takesPresses(button), row.tapped);
    h.tap(button);
    EXPECT_EQ(*taps, row.tapped ? 1 : 0);
    // The marks are decoration: no image element reaches assistive technologies.
    std::function<bool(const ui::AccessibilityTreeNode &)> hasImage =
        [&](const ui::AccessibilityTreeNode &n) {
          if (n.element.traits & std::uint32_t(ui::AccessibilityTrait::image)) return true;
          for (const auto &c : n.children)
            if (hasImage(c)) return true;
          return false;
        };
    EXPECT_FALSE(hasImage(ui::accessibilityTree(h.host())));
  }
}

TEST(AuthFormKit, AWaitingProviderButtonShowsItsSpinnerInPlaceOfItsLabel) {
  const FixedClock clock;  // the spinner turns with the clock
  Harness h(inColumn(ui::VStack(ui::HorizontalAlignment::center(), 12.0,
                                {AuthProviderButton(AuthOAuthProvider::apple, true, true, [] {}),
                                 AuthProviderButton(AuthOAuthProvider::google, true, false, [] {})})
                         .padding(16)
                         .background(ui::Color::black())),
            {400, 160});
  h.advance(0.05);
  EXPECT_FALSE(h.findText(title(AuthOAuthProvider::apple)).exists());
  EXPECT_FALSE(h.findText(title(AuthOAuthProvider::google)).exists());
  EXPECT_TRUE(matchesReference(h, "provider-buttons-waiting"));
}

TEST(AuthFormKit, FieldsNameThemselvesAndSubmitOnReturnWhereTheyShould) {
  struct Row {
    const char *name;
    std::function<ui::View(ui::Binding<QString>, std::function<void()>)> make;
    QString identifier, label;
    bool returnSubmits;
  };
  const auto credentials = [](ui::Binding<QString> text, std::function<void()> submit) {
    return ui::View(AuthCredentialsFields(text, text, false, std::move(submit)));
  };
  const std::vector<Row> rows{
      {"magic-link e-mail",
       [](ui::Binding<QString> text, std::function<void()> submit) {
         return ui::View(AuthEmailField(text, std::move(submit)));
       },
       QStringLiteral("field-email-magic-link"), QStringLiteral("Email"), true},
      {"password form e-mail", credentials, QStringLiteral("field-email-login"), QStringLiteral("Email"),
       false},
      {"password", credentials, QStringLiteral("field-password-login"), QStringLiteral("Password"), true},
      {"code",
       [](ui::Binding<QString> text, std::function<void()> submit) {
         return ui::View(AuthCodeField(text, std::move(submit)));
       },
       QStringLiteral("field-code-email"), QStringLiteral("Code from the email"), true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    auto text = std::make_shared<QString>();
    auto submits = std::make_shared<int>(0);
    const ui::Binding<QString> binding([text] { return *text; }, [text](const QString &v) { *text = v; });
    Harness h(inColumn(row.make(binding, [submits] { ++*submits; })), {400, 300});
    h.update();
    ASSERT_TRUE(h.find(row.identifier).exists());
    EXPECT_EQ(h.find(row.identifier).label(), row.label);
    EXPECT_TRUE(h.findText(row.label).exists());  // the prompt over the empty field
    h.tap(h.find(row.identifier));
    // Typed text is kept exactly: no filtering, no reformatting.
    h.type(QStringLiteral(" 12ab "));
    h.update();
    EXPECT_EQ(*text, QStringLiteral(" 12ab "));
    EXPECT_FALSE(h.findText(row.label).exists());  // the prompt leaves once there is text
    h.key(Qt::Key_Return);
    EXPECT_EQ(*submits, row.returnSubmits ? 1 : 0);
  }
}

TEST(AuthFormKit, ErrorLineKeepsItsHeightAndIsSilentWhenBlank) {
  Harness h(inColumn(AuthErrorText(std::nullopt)), {400, 200});
  h.update();
  const auto blank = h.findText(QStringLiteral(" "));
  ASSERT_TRUE(blank.exists());
  EXPECT_TRUE(blank.isHidden());
  const double blankHeight = blank.frame().height();

  h.setRoot(inColumn(AuthErrorText(QStringLiteral("That code has expired."))));
  h.update();
  const auto message = h.findText(QStringLiteral("That code has expired."));
  ASSERT_TRUE(message.exists());
  EXPECT_FALSE(message.isHidden());
  EXPECT_DOUBLE_EQ(message.frame().height(), blankHeight);
}

TEST(AuthFormKit, TallContentScrollsOverAFixedBackdrop) {
  const ui::View tall =
      ui::VStack({ui::Rectangle().fill(ui::Color::clear()).frame(std::nullopt, 2000),
                  ui::Text(QStringLiteral("end")).accessibilityIdentifier(QStringLiteral("end"))});
  Harness h(AuthCanvas(tall), {860, 900});
  h.update();
  const auto backdrop = h.findAll([](const ui::testing::Element &e) {
    return e.node() && e.node()->prim &&
           e.node()->prim->debugName() == QStringLiteral("vantry::AuthVideoBackground");
  });
  ASSERT_EQ(backdrop.size(), 1u);
  const double endBefore = h.find(QStringLiteral("end")).frame().top();
  EXPECT_GT(endBefore, 900);
  h.scroll({430, 450}, {0, -600});
  h.advance(0.5);
  EXPECT_LT(h.find(QStringLiteral("end")).frame().top(), endBefore);
  EXPECT_EQ(backdrop[0].frame(), QRectF(0, 0, 860, 900));
}

// The share of a frame's pixels that are the sprout's green: small for the
// seed, large once the plant has grown.
double leafShare(const QImage &frame) {
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  qint64 leaf = 0;
  for (int y = 0; y < rgb.height(); y += 2) {
    const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); x += 2)
      if (qGreen(line[x]) > 110 && qGreen(line[x]) > qRed(line[x]) + 30) ++leaf;
  }
  return double(leaf) / double((rgb.height() / 2) * (rgb.width() / 2));
}

// The bundled time-lapse (made from the sprout art by tools/plant-timelapse):
// it plays with no sound, its frames grow the plant, it starts again after
// its end, and a pause and a resume go on from where it stood.
TEST(AuthVideoBackdrop, TheBundledTimeLapseGrowsLoopsAndResumesWhereItStood) {
  const std::optional<QUrl> url = AuthVideoBackground::videoURL();
  ASSERT_EQ(url, AuthVideoBackground::kBundledVideo) << "the video ships and this machine decodes it";
  QImage latest;
  int frames = 0;
  platform::LoopingVideoPlayer player([&](const QImage &frame) {
    latest = frame;
    ++frames;
  });
  player.prepare(*url);
  player.play();
  ASSERT_TRUE(vantry_test::runUntil([&] { return frames > 0; }, 30000)) << "no frame came";
  EXPECT_TRUE(player.isPlaying());
  const double seed = leafShare(latest);
  EXPECT_LT(seed, 0.01) << "it begins at the seed";
  ASSERT_TRUE(vantry_test::runUntil([&] { return leafShare(latest) > 0.05; }, 30000)) << "the plant never grew";

  // Paused grown, it resumes grown: not from the seed.
  player.pause();
  EXPECT_FALSE(player.isPlaying());
  const QImage atPause = latest;
  player.play();
  const int before = frames;
  ASSERT_TRUE(vantry_test::runUntil([&] { return frames > before; }, 30000));
  EXPECT_GT(leafShare(latest), 0.03) << "the resumed video started over";

  // Past its end it shows the seed again, and grows again.
  ASSERT_TRUE(vantry_test::runUntil([&] { return leafShare(latest) < 0.01; }, 30000)) << "it did not loop";
  ASSERT_TRUE(vantry_test::runUntil([&] { return leafShare(latest) > 0.05; }, 30000)) << "the second loop did not play";
  EXPECT_GT(frames, 40);
  player.pause();
}

// While the window is active the backdrop shows the video's frames under the
// darkening: the sprout's mound appears where the still gradient has none.
TEST(AuthVideoBackdrop, TheActiveBackdropShowsTheVideo) {
  ASSERT_TRUE(AuthVideoBackground::videoURL());
  const QByteArray still = qgetenv("VANTRY_STILL_BACKDROP");
  qunsetenv("VANTRY_STILL_BACKDROP");
  const auto restore = qScopeGuard([still] { qputenv("VANTRY_STILL_BACKDROP", still); });
  Harness h(ui::View(AuthVideoBackground{}).environment<ui::ScenePhaseKey>(ui::ScenePhase::active), {400, 400});
  // The still gradient until the check made off the main thread says the video plays.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.findAll([](const ui::testing::Element &e) {
             return e.node() && e.node()->prim && e.node()->prim->debugName() == QStringLiteral("vantry::LoopingVideoLayer");
           }).size() == 1;
  }));
  // The mound is a warm sand colour low in the middle of the frame.
  const auto moundShown = [&] {
    h.update();
    const QColor mound = h.render(1.0).pixelColor(200, 345);
    return mound.red() > mound.green() && mound.red() > 40;
  };
  ASSERT_TRUE(vantry_test::runUntil(moundShown, 30000)) << "the backdrop never showed a frame";
  h.writeArtifact(QStringLiteral("backdrop-playing"), 1.0);  // to look at
}

// The backdrop in a window of its own, as the gate shows it: the window's
// activation, as the window system sends it, decides the scene phase.
class BackdropWindow {
 public:
  BackdropWindow() : window_(std::make_unique<ui::WindowHost>(AuthVideoBackground{}, ui::WindowHost::Options{{}, {200, 400}})) {
    setActive(true);
  }
  void setActive(bool active) {
    QEvent e(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(window_.get(), &e);
    window_->host().update();  // the pass the window's next frame runs
  }
  bool showsVideoLayer() {
    window_->host().update();
    return !ui::testing::findAll(window_->host(), [](const ui::testing::Element &e) {
              return e.node() && e.node()->prim && e.node()->prim->debugName() == QStringLiteral("vantry::LoopingVideoLayer");
            }).empty();
  }
  QImage picture() { return window_->renderImage(1.0).convertToFormat(QImage::Format_RGB32); }
  // A frame of the video drawn: the still gradient has no warm mound low in the middle.
  bool showsAFrame() {
    const QColor mound = picture().pixelColor(100, 345);
    return mound.red() > mound.green() && mound.red() > 40;
  }
  void close() { window_.reset(); }

 private:
  std::unique_ptr<ui::WindowHost> window_;
};

// The sprout's leaves under the darkening: green well above red.
double darkenedLeafShare(const QImage &picture) {
  qint64 leaf = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.green() > 45 && c.green() > c.red() + 15) ++leaf;
    }
  return double(leaf) / double(picture.width() * picture.height());
}

// The pipelines of Qt's GStreamer players, held from their first element on.
// The player connects its decoder's pad signals to itself, and a teardown
// that leaves the decoder in the pipeline has the decoder's pads go with the
// pipeline's last reference, after the player is destroyed, into its
// handler. Holding the pipelines makes that moment wait for the check: once
// the player is gone, any element still in its pipeline with a pad handler
// is one that would call into it.
class PlayerPipelines {
 public:
  PlayerPipelines() {
    gst_init(nullptr, nullptr);  // the media plugin's own, when it comes, is then a no-op
    binClass_ = g_type_class_ref(GST_TYPE_BIN);
    elementClass_ = g_type_class_ref(GST_TYPE_ELEMENT);
    hook_ = g_signal_add_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), 0, &added, this, nullptr);
  }
  ~PlayerPipelines() {
    g_signal_remove_emission_hook(g_signal_lookup("element-added", GST_TYPE_BIN), hook_);
    release();
    g_type_class_unref(elementClass_);
    g_type_class_unref(binClass_);
  }
  int held() {
    const std::lock_guard lock(mutex_);
    return int(pipelines_.size());
  }
  // Each held pipeline stands paused, its state change over. Not waited for
  // here: Qt's video sink waits for this thread to take each frame.
  bool allPaused() {
    for (GstElement *pipeline : snapshot()) {
      GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
      gst_element_get_state(pipeline, &state, &pending, 0);
      if (state != GST_STATE_PAUSED || pending != GST_STATE_VOID_PENDING) return false;
    }
    return true;
  }
  // The names of the element factories in the pipelines, nested bins included,
  // and where their file sources read.
  QStringList factories(QStringList *locations = nullptr) {
    QStringList names;
    for (GstElement *pipeline : snapshot()) {
      GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
      GValue item = G_VALUE_INIT;
      while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        if (GstElementFactory *f = gst_element_get_factory(element)) {
          names << QString::fromUtf8(GST_OBJECT_NAME(f));
          if (locations && names.back() == u"filesrc") {
            gchar *location = nullptr;
            g_object_get(element, "location", &location, nullptr);
            *locations << QString::fromUtf8(location ? location : "");
            g_free(location);
          }
        }
        g_value_reset(&item);
      }
      g_value_unset(&item);
      gst_iterator_free(it);
    }
    return names;
  }
  // The elements left in the pipelines with a handler of their pads, whose
  // handlers then go, and the pipelines are let go.
  QStringList releaseAndListLeftListening() {
    QStringList left;
    const guint signals[] = {g_signal_lookup("pad-added", GST_TYPE_ELEMENT),
                             g_signal_lookup("pad-removed", GST_TYPE_ELEMENT)};
    for (GstElement *pipeline : snapshot()) {
      GstIterator *it = gst_bin_iterate_elements(GST_BIN(pipeline));
      GValue item = G_VALUE_INIT;
      while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        for (const guint id : signals) {
          // (disconnect_matched needs a function or data to match, which only Qt knows)
          while (const gulong handler = g_signal_handler_find(element, G_SIGNAL_MATCH_ID, id, 0, nullptr, nullptr, nullptr)) {
            left << QString::fromUtf8(GST_OBJECT_NAME(element));
            g_signal_handler_disconnect(element, handler);
          }
        }
        g_value_reset(&item);
      }
      g_value_unset(&item);
      gst_iterator_free(it);
    }
    release();
    left.removeDuplicates();
    return left;
  }

 private:
  static gboolean added(GSignalInvocationHint *, guint, const GValue *values, gpointer self) {
    auto *bin = static_cast<GstElement *>(g_value_get_object(&values[0]));
    if (GST_IS_PIPELINE(bin)) static_cast<PlayerPipelines *>(self)->hold(bin);
    return TRUE;  // stays installed
  }
  void hold(GstElement *pipeline) {
    const std::lock_guard lock(mutex_);
    if (std::find(pipelines_.begin(), pipelines_.end(), pipeline) != pipelines_.end()) return;
    pipelines_.push_back(GST_ELEMENT(gst_object_ref(pipeline)));
  }
  std::vector<GstElement *> snapshot() {
    const std::lock_guard lock(mutex_);
    return pipelines_;
  }
  void release() {
    std::vector<GstElement *> pipelines;
    {
      const std::lock_guard lock(mutex_);
      pipelines.swap(pipelines_);
    }
    for (GstElement *pipeline : pipelines) gst_object_unref(pipeline);
  }

  gpointer binClass_ = nullptr, elementClass_ = nullptr;
  gulong hook_ = 0;
  std::mutex mutex_;
  std::vector<GstElement *> pipelines_;
};

// The backdrop's player in each state it can be left in, each round in a
// window that then goes: torn down playing, paused, or before its first frame,
// again and again in one process, and a window turned inactive pauses the
// video, which resumes where it stood when the window is active again. Each
// round holds its player's pipeline, so a teardown that leaves the decoder
// listening to a destroyed player is seen every time, not only when its pads'
// handler happens to crash.
TEST(AuthVideoBackdrop, TheBackdropPausesWithItsWindowAndGoesInAnyState) {
  ASSERT_TRUE(AuthVideoBackground::videoURL());
  const QByteArray still = qgetenv("VANTRY_STILL_BACKDROP");
  qunsetenv("VANTRY_STILL_BACKDROP");
  const auto restore = qScopeGuard([still] { qputenv("VANTRY_STILL_BACKDROP", still); });
  struct Row {
    const char *name;
    int rounds;
    std::function<void(BackdropWindow &, PlayerPipelines &)> beforeTeardown;
  };
  const auto playing = [](BackdropWindow &w, PlayerPipelines &) {
    ASSERT_TRUE(vantry_test::runUntil([&] { return w.showsAFrame(); }, 30000)) << "the backdrop never showed a frame";
  };
  const std::vector<Row> rows{
      {"torn down while playing", 8, playing},
      {"torn down before its first frame", 4, [](BackdropWindow &, PlayerPipelines &) {}},
      {"torn down paused", 3,
       [&](BackdropWindow &w, PlayerPipelines &p) {
         playing(w, p);
         w.setActive(false);
       }},
      {"paused while inactive, resumed where it stood", 1,
       [&](BackdropWindow &w, PlayerPipelines &p) {
         playing(w, p);
         ASSERT_TRUE(vantry_test::runUntil([&] { return darkenedLeafShare(w.picture()) > 0.04; }, 30000))
             << "the plant never grew";
         w.setActive(false);
         // Paused is the player's state, not a picture that stayed the same
         // for as long as a busy machine happened to draw none.
         ASSERT_TRUE(vantry_test::runUntil([&] { return p.allPaused(); }, 30000))
             << "the video went on in an inactive window";
         const QImage paused = w.picture();
         w.setActive(true);
         ASSERT_TRUE(vantry_test::runUntil([&] { return w.picture() != paused; }, 30000)) << "it did not resume";
         EXPECT_GT(darkenedLeafShare(w.picture()), 0.02) << "the resumed video started over from the seed";
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    for (int round = 0; round < row.rounds; ++round) {
      PlayerPipelines pipelines;
      BackdropWindow window;
      ASSERT_TRUE(vantry_test::runUntil([&] { return window.showsVideoLayer(); })) << "the video was never found to play";
      ASSERT_TRUE(vantry_test::runUntil([&] { return pipelines.held() > 0; })) << "the backdrop built no player";
      row.beforeTeardown(window, pipelines);
      if (::testing::Test::HasFatalFailure()) return;
      window.close();
      const QStringList left = pipelines.releaseAndListLeftListening();
      EXPECT_TRUE(left.isEmpty()) << "round " << round << ": the player went, and " << left.join(u", ").toStdString()
                                  << " stayed in its pipeline with the player's handler of its pads";
    }
  }
}

// Dark green under the darkening: green leads at the top, and the bottom is darker.
::testing::AssertionResult showsTheStillGradient(const QImage &image) {
  const QColor top = image.pixelColor(image.width() / 2, 2),
               bottom = image.pixelColor(image.width() / 2, image.height() - 3);
  if (top.green() > top.red() && top.green() > top.blue() && bottom.green() < top.green())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not the still gradient: top " << top.name().toStdString()
                                       << ", bottom " << bottom.name().toStdString();
}

// The bundled video reaches the decoder as a file it reads on its own thread,
// not streamed through the main thread (whose queued reads a seek can
// overtake): a copy in the app's cache, kept for the next start, and written
// again when it is not the bundled one.
TEST(AuthVideoBackdrop, TheBundledVideoIsDecodedFromAFileOfItsOwn) {
  ASSERT_TRUE(AuthVideoBackground::videoURL());
  PlayerPipelines pipelines;
  QStringList locations;
  for (const char *round : {"first", "with its copy spoilt"}) {
    SCOPED_TRACE(round);
    locations.clear();
    int frames = 0;
    platform::LoopingVideoPlayer player([&](const QImage &) { ++frames; });
    player.prepare(AuthVideoBackground::kBundledVideo);
    player.play();
    ASSERT_TRUE(vantry_test::runUntil([&] { return frames > 0; }, 30000)) << "no frame came";
    const QStringList names = pipelines.factories(&locations);
    EXPECT_FALSE(names.contains(QStringLiteral("appsrc"))) << names.join(u' ').toStdString();
    ASSERT_EQ(locations.size(), 1) << names.join(u' ').toStdString();
    QFile copy(locations.front());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile bundled(QStringLiteral(":/media/plant-timelapse.mp4"));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bundled.readAll());
    EXPECT_TRUE(locations.front().startsWith(platform::Paths::cacheHome() + QStringLiteral("/vantry/")));
    player.pause();
    copy.close();
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("not a video");
  }
  (void)pipelines.releaseAndListLeftListening();
}

TEST(AuthFormKit, WithoutABundledVideoTheBackdropIsTheStillGradient) {
  QTemporaryDir dir;
  EXPECT_FALSE(platform::LoopingVideoPlayer::canPlay(QUrl::fromLocalFile(dir.filePath("missing.mp4"))));
  EXPECT_FALSE(platform::LoopingVideoPlayer::canPlay(QUrl(QStringLiteral("qrc:/media/missing.mp4"))));
  EXPECT_FALSE(platform::LoopingVideoPlayer::canPlay(QUrl(QStringLiteral("https://example.invalid/v.mp4"))));

  AuthVideoBackground missing;
  missing.video = QUrl(QStringLiteral("qrc:/media/missing.mp4"));
  Harness h(missing, {200, 400});
  h.update();
  EXPECT_TRUE(h.findAll([](const ui::testing::Element &e) {
                 return e.node() && e.node()->prim &&
                        e.node()->prim->debugName() == QStringLiteral("vantry::LoopingVideoLayer");
               }).empty());
  EXPECT_TRUE(showsTheStillGradient(h.render(1.0)));
}

// Where the video cannot play, or has not played yet, the gate is never black:
// the still gradient shows under its words. A file that does not decode (the
// player says so; the walk saw "Internal data stream error"), and the bundled
// video in a window never yet active (a keyring prompt over it at the start).
TEST(AuthVideoBackdrop, WhereTheVideoCannotPlayTheStillGradientShows) {
  ASSERT_TRUE(AuthVideoBackground::videoURL()) << "this machine decodes the bundled video";
  const QByteArray still = qgetenv("VANTRY_STILL_BACKDROP");
  qunsetenv("VANTRY_STILL_BACKDROP");
  const auto restore = qScopeGuard([still] { qputenv("VANTRY_STILL_BACKDROP", still); });
  QTemporaryDir dir;
  QFile broken(dir.filePath(QStringLiteral("broken.mp4")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write(QByteArray("\0\0\0\x18ftypmp42").append(QByteArray(64 * 1024, '\x5a')));
  broken.close();
  const QUrl brokenUrl = QUrl::fromLocalFile(broken.fileName());

  // The player itself says it cannot play the file.
  std::optional<QString> said;
  int frames = 0;
  platform::LoopingVideoPlayer player([&](const QImage &) { ++frames; },
                                      [&](const QString &why) { said = why; });
  player.prepare(brokenUrl);
  player.play();
  ASSERT_TRUE(vantry_test::runUntil([&] { return said.has_value(); }, 30000)) << "no error came";
  EXPECT_FALSE(said->isEmpty());
  EXPECT_EQ(frames, 0);

  struct Row {
    const char *name;
    QUrl video;
    ui::ScenePhase phase;
  };
  const std::vector<Row> rows{
      {"a file that does not decode", brokenUrl, ui::ScenePhase::active},
      {"a window not yet active", AuthVideoBackground::kBundledVideo, ui::ScenePhase::inactive},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AuthVideoBackground backdrop;
    backdrop.video = row.video;
    std::optional<QString> failed;
    Harness h(ui::View(backdrop).environment<ui::ScenePhaseKey>(row.phase), {200, 400});
    ASSERT_TRUE(vantry_test::runUntil([&] {
      h.update();
      return h.findAll([](const ui::testing::Element &e) {
                return e.node() && e.node()->prim &&
                       e.node()->prim->debugName() == QStringLiteral("vantry::LoopingVideoLayer");
              }).size() == 1;
    })) << "the backdrop built no player";
    EXPECT_TRUE(showsTheStillGradient(h.render(1.0)));
    // Once a second player of the same file has failed, the backdrop's has had its chance too.
    platform::LoopingVideoPlayer witness([](const QImage &) {}, [&](const QString &why) { failed = why; });
    if (row.phase == ui::ScenePhase::active) {
      witness.prepare(row.video);
      witness.play();
      ASSERT_TRUE(vantry_test::runUntil([&] { return failed.has_value(); }, 30000));
    }
    h.advance(0.5);
    EXPECT_TRUE(showsTheStillGradient(h.render(1.0)));
  }
}

}  // namespace auth_form_kit_test
}  // namespace vantry
