#include "LaunchSplashView.h"

#include "Kit/VTPalette.h"

#include "platform/core/Async.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"

#include <QCoroTask>

#include <cmath>
#include <cstdint>
#include <mutex>

static void initShellAssetsResource() { Q_INIT_RESOURCE(ShellAssets); }

namespace vantry {
namespace launch_splash_detail {

void ensureAssets() {
  static std::once_flag once;
  std::call_once(once, [] { initShellAssetsResource(); });
}

// Whether the hold ran out or the view went away, the fade starts now.
QCoro::Task<> holdThenFade(platform::CancellationToken token, double hold, double fade, ui::State<bool> isVisible) {
  const double nanoseconds = std::trunc(std::max(hold, 0.0) * 1e9);
  co_await ui::sleepFor(nanoseconds / 1e9, token);
  ui::withAnimation(ui::Animation::easeOut(fade), [&] { isVisible.set(false); });
}

}  // namespace launch_splash_detail

ui::View LaunchSplashView::body(ui::Context &ctx) const {
  launch_splash_detail::ensureAssets();
  const ui::State<bool> isVisible = ctx.state(true);
  const bool visible = *isVisible;
  return ui::ZStack({palette::parchment(),
                     ui::Image(QStringLiteral("LaunchSprout"))
                         .resizable()
                         .interpolation(ui::ImageInterpolation::high)
                         .aspectRatio(std::nullopt, ui::ContentMode::fit)
                         .frame(94, 94)})
      .ignoresSafeArea()
      .opacity(visible ? 1 : 0)
      .allowsHitTesting(visible)
      .accessibilityHidden(true)
      .task(launch_splash_detail::holdThenFade, hold, fade, isVisible);
}

}  // namespace vantry
