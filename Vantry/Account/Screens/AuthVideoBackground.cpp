#include "AuthVideoBackground.h"

#include "Account/Screens/AccountAssets.h"
#include "Account/Screens/LoopingVideoLayer.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"
#include "platform/core/Async.h"
#include "platform/core/Observable.h"

#include <thread>

namespace vantry {

std::optional<QUrl> AuthVideoBackground::videoURL() {
  // Looked up once: the bundle and the decoders do not change while we run.
  static const std::optional<QUrl> url = []() -> std::optional<QUrl> {
    ensureAccountAssets();
    if (!platform::LoopingVideoPlayer::canPlay(kBundledVideo)) return std::nullopt;
    return kBundledVideo;
  }();
  return url;
}

namespace {

// Whether the bundled video plays here, found off the main thread: the answer
// opens the media stack (QtMultimedia and GStreamer), which the sign-in page
// must not wait for. Until it comes the backdrop is the still gradient.
class BundledVideoCheck final : public platform::ObservableObject {
 public:
  static BundledVideoCheck &shared() {
    static BundledVideoCheck *check = [] {
      auto *c = new BundledVideoCheck;
      std::thread([c] {
        const std::optional<QUrl> url = AuthVideoBackground::videoURL();
        platform::onMain([c, url] { c->found.set(url); });
      }).detach();
      return c;
    }();
    return *check;
  }
  // Set once: the video's address, or none when it cannot play.
  platform::Published<std::optional<std::optional<QUrl>>> found{this};
};

}  // namespace

ui::View AuthVideoBackground::body(ui::Context &ctx) const {
  const bool active = ctx.environment<ui::ScenePhaseKey>() == ui::ScenePhase::active;
  // VANTRY_STILL_BACKDROP=1 keeps the still gradient (the tests' pictures of these screens).
  const bool still = qEnvironmentVariableIntValue("VANTRY_STILL_BACKDROP") == 1;
  std::optional<QUrl> url;
  if (still) {
  } else if (video == kBundledVideo) {
    url = ctx.observe(BundledVideoCheck::shared()).found.get().value_or(std::nullopt);
  } else if (platform::LoopingVideoPlayer::canPlay(video)) {
    url = video;
  }
  // The still gradient lies under the video: it shows until the first frame,
  // while the window has never been active (a keyring prompt over it), and
  // when the video fails.
  const ui::View gradient =
      ui::LinearGradient({ui::Color::rgb(0.05, 0.16, 0.10), ui::Color::rgb(0.02, 0.07, 0.05)},
                         ui::UnitPoint::top(), ui::UnitPoint::bottom());
  const ui::Gradient darkening(std::vector<ui::Gradient::Stop>{{ui::Color::black().opacity(0.62), 0.0},
                                                               {ui::Color::black().opacity(0.34), 0.42},
                                                               {ui::Color::black().opacity(0.74), 1.0}});
  return ui::ZStack({ui::Color::black(), gradient,
                     ui::when(url.has_value(), [&] { return ui::View(LoopingVideoLayer(*url, active)); }),
                     ui::LinearGradient(darkening, ui::UnitPoint::top(), ui::UnitPoint::bottom())})
      .ignoresSafeArea()
      .accessibilityHidden(true);
}

}  // namespace vantry
