#include "RootContentView.h"

#include "Account/Screens/AuthGateView.h"
#include "Account/AuthManager.h"
#include "Developer/SharedShinglesViewModel.h"
#include "Developer/TapRippleOverlay.h"
#include "Habits/Screens/DelayWaiverArrivalOverlay.h"
#include "Habits/Screens/HabitCelebrationOverlay.h"
#include "Health/Screens/AlarmWakeOverlay.h"
#include "Planning/Screens/TutorialOverlay.h"
#include "Shell/DevScreenRegistrations.h"
#include "Shell/ErrorBannerView.h"
#include "Shell/GlobalErrorStore.h"
#include "Shell/LaunchSplashView.h"
#include "Shell/MainTabView.h"
#include "Shell/MicrophoneQuestion.h"
#include "Shell/SessionHooks.h"
#include "Shell/StartupTiming.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPalette.h"

#include "ShinglesKit/src/ShinglesBannerView.h"

#include "platform/system/OpenUrl.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Stack.h"

namespace vantry {
namespace root_content_detail {

VTHapticButtonStyle rootButtonStyle() { return {VTHapticButtonStyle::Base::automatic, VTHaptics::Feel::tap}; }

// The tab container with the app-wide overlays, back to front: pages and tab
// bar, error banner, tap ripples, tutorial spotlight, celebration card,
// waiver arrival card. It hands the user to the services when it appears and
// whenever the app becomes active.
struct SignedInTabs : ui::Component<SignedInTabs> {
  ui::View body(ui::Context &ctx) const {
    const ui::ScenePhase phase = ctx.environment<ui::ScenePhaseKey>();
    return MainTabView{}
        .environment<GlobalErrorStoreKey>(&GlobalErrorStore::shared())
        .overlay(ErrorBannerView{}.environment<GlobalErrorStoreKey>(&GlobalErrorStore::shared()),
                 ui::Alignment::bottom())
        .overlay(TapRippleOverlay{})
        .overlay(TutorialOverlay{})
        .overlay(HabitCelebrationOverlay{})
        .overlay(DelayWaiverArrivalOverlay{})
        .onAppear([] { SessionHooks::firstAppearance(); })
        .onChange(phase, [](const ui::ScenePhase &, const ui::ScenePhase &now) {
          SessionHooks::activation(now == ui::ScenePhase::active);
        })
        .environment<ui::ColorSchemeKey>(ui::ColorScheme::light)
        .buttonStyle(rootButtonStyle());
  }
};

// Only a developer account gets the QA banner above the tabs.
struct SignedInContent : ui::Component<SignedInContent> {
  ui::View body(ui::Context &) const {
    const bool isDev = AuthManager::shared().isDevAccount.get();
    return ui::ZStack({SignedInTabs{}, ui::when(isDev, [] {
                         registerDevScreenDestinations();
                         return ui::View(
                             shingles::ShinglesBannerView{{}, sharedShinglesViewModel().config, shingles::DevScreen::all()}
                                 .environment<ui::ColorSchemeKey>(ui::ColorScheme::dark));
                       })});
  }
};

}  // namespace root_content_detail

ui::View RootContentView::body(ui::Context &) const {
  AuthManager &auth = AuthManager::shared();
  // At start the splash's first frame comes alone; the page under it follows.
  const ui::View main = ui::when(StartupTiming::pageMayBuild(), [&auth] {
    return showsSignedInContent(auth.isLoggedIn(), auth.sessionLapsed())
               ? ui::View(root_content_detail::SignedInContent{})
               : ui::View(AuthGateView{}
                              .environment<ui::ColorSchemeKey>(ui::ColorScheme::light)
                              .buttonStyle(root_content_detail::rootButtonStyle())
                              // What a start found wrong with the stored files shows before sign-in too.
                              .overlay(ErrorBannerView{}.environment<GlobalErrorStoreKey>(&GlobalErrorStore::shared()),
                                       ui::Alignment::bottom()));
  });
  // Links open through the watched xdg-open, so one that nothing opens is said on screen.
  return withMicrophoneQuestion(
             ui::ZStack({palette::parchment().ignoresSafeArea(), main, LaunchSplashView(0.6, 0.35), AlarmWakeOverlay{}}))
      .environment<ui::OpenURLKey>(ui::OpenURLAction([](const QUrl &url) { return platform::openUrl(url); }));
}

}  // namespace vantry
