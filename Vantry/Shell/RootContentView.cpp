#include "RootContentView.h"

#include "Account/AuthGateView.h"
#include "Account/AuthManager.h"
#include "Shell/ErrorBannerView.h"
#include "Shell/LaunchSplashView.h"
#include "Shell/MainTabView.h"
#include "Shell/SessionHooks.h"
#include "Shell/VTObservation.h"
#include "Shell/VTPalette.h"

#include "platform/ui/Environment.h"
#include "platform/ui/Stack.h"

namespace vantry {
namespace root_content_detail {

// The signed-in content: the tab container, the error banner at the bottom,
// and the session hooks. The other overlays come with their subsystems.
struct SignedInContent : ui::Component<SignedInContent> {
  ui::View body(ui::Context &ctx) const {
    const ui::ScenePhase phase = ctx.environment<ui::ScenePhaseKey>();
    return MainTabView{}
        .overlay(ErrorBannerView{}, ui::Alignment::bottom())
        .onAppear([] { SessionHooks::firstAppearance(); })
        .onChange(phase, [](const ui::ScenePhase &, const ui::ScenePhase &now) {
          SessionHooks::activation(now == ui::ScenePhase::active);
        })
        .environment<ui::ColorSchemeKey>(ui::ColorScheme::light);
  }
};

}  // namespace root_content_detail

ui::View RootContentView::body(ui::Context &ctx) const {
  AuthManager &auth = observe(ctx, AuthManager::shared());
  const ui::View main = showsSignedInContent(auth.isLoggedIn(), auth.sessionLapsed())
                            ? ui::View(root_content_detail::SignedInContent{})
                            : ui::View(AuthGateView{}.environment<ui::ColorSchemeKey>(ui::ColorScheme::light));
  return ui::ZStack({palette::parchment().ignoresSafeArea(), main, LaunchSplashView(0.6, 0.35)});
}

}  // namespace vantry
