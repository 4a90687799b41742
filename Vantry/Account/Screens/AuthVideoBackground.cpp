#include "AuthVideoBackground.h"

#include "Account/Screens/AccountAssets.h"
#include "Account/Screens/LoopingVideoLayer.h"
#include "platform/media/LoopingVideoPlayer.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"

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

ui::View AuthVideoBackground::body(ui::Context &ctx) const {
  const bool active = ctx.environment<ui::ScenePhaseKey>() == ui::ScenePhase::active;
  // VANTRY_STILL_BACKDROP=1 keeps the still gradient (the tests' pictures of these screens).
  const bool still = qEnvironmentVariableIntValue("VANTRY_STILL_BACKDROP") == 1;
  const std::optional<QUrl> url =
      still ? std::nullopt
            : video == kBundledVideo
                  ? videoURL()
                  : (platform::LoopingVideoPlayer::canPlay(video) ? std::optional<QUrl>(video) : std::nullopt);
  const ui::View scene =
      url ? ui::View(LoopingVideoLayer(*url, active))
          : ui::View(ui::LinearGradient({ui::Color::rgb(0.05, 0.16, 0.10), ui::Color::rgb(0.02, 0.07, 0.05)},
                                        ui::UnitPoint::top(), ui::UnitPoint::bottom()));
  const ui::Gradient darkening(std::vector<ui::Gradient::Stop>{{ui::Color::black().opacity(0.62), 0.0},
                                                               {ui::Color::black().opacity(0.34), 0.42},
                                                               {ui::Color::black().opacity(0.74), 1.0}});
  return ui::ZStack({ui::Color::black(), scene,
                     ui::LinearGradient(darkening, ui::UnitPoint::top(), ui::UnitPoint::bottom())})
      .ignoresSafeArea()
      .accessibilityHidden(true);
}

}  // namespace vantry
