#include "VantryApp.h"

#include "Shell/DeepLinkRouter.h"

#include "Account/AuthManager.h"
#include "Account/Screens/QASignInHooks.h"
#include "Art/ClayStillStore.h"
#include "Developer/QAUITour.h"
#include "Habits/HabitController.h"
#include "Health/AppNotificationCoordinator.h"
#include "Health/StayAwakeNudgeManager.h"
#include "Health/ScreenTimeMarkerImporter.h"
#include "Shell/MicrophoneQuestion.h"
#include "Shell/QABackendChecks.h"
#include "Shell/QASmokeChecks.h"
#include "Shell/HabitRefusalNotice.h"
#include "Shell/OpenUrlNotice.h"
#include "Shell/StoreNotices.h"
#include "Shell/QAUIChecks.h"
#include "Shell/ScreenSeams.h"
#include "Shell/SessionSubscribers.h"
#include "Social/PokeService.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

namespace vantry {

std::vector<HabitObjectKind> VantryApp::currentHabitKinds() {
  std::vector<HabitObjectKind> kinds;
  for (const UserHabit &habit : HabitController::shared().habits())
    kinds.push_back(HabitObjectKinds::make(habit.templateName, habit.bedWakeWindow().has_value(),
                                           habit.stepGoal.has_value()));
  return kinds;
}

QCoro::Task<> VantryApp::runScriptedQA(bool authTest, bool tour, platform::CancellationToken token) {
  // Kept as a statement of its own: GCC 12 mishandles co_await inside a condition.
  const bool slept = co_await platform::sleepFor(std::chrono::seconds(2), token);
  if (!slept) co_return;
  if (authTest) co_await QAUITour::shared().runAuthTest();
  if (tour) co_await QAUITour::shared().run();
}

bool VantryApp::resetAllData() {
  AuthManager::shared().signOut();
  HabitController::shared().resetForSignOut(std::nullopt);
  auto &defaults = platform::UserDefaults::standard();
  bool removed = true;
  for (const char *key : {"is_logged_in", "user_id", "user_email"})
    removed = defaults.remove(QString::fromLatin1(key)) && removed;
  if (!removed) platform::logWarning(QStringLiteral("the reset could not remove the login keys from the settings file"));
  return removed;
}

void VantryApp::handleInstanceMessage(const QString &message, const std::function<void()> &bringForward) {
  // Any message, a link included, brings the window back (from the tray too).
  if (bringForward) bringForward();
  if (message == QLatin1String("activate")) return;
  if (message == QLatin1String(kResetMessage)) resetAllData();
  else DeepLinkRouter::handleURL(message);
}

void VantryApp::init(const LaunchSwitches &switches) {
  // Before anything can sign in or out (the reset switch below signs out).
  installSessionSubscribers();
  installScreenSeams();
  // This is the one running instance: what a killed save left is removed, and
  // files an older version wrote readable by all become the person's alone.
  platform::DocumentStore::tidyFolders(platform::Paths::appFolders());
  StoreNotices::install();
  OpenUrlNotice::install();
  HabitRefusalNotice::install();
  // Before the centre delivers what came due while the app was closed: alarm
  // snooze and stop, pokes and the other families are routed from the start.
  AppNotificationCoordinator::install();
  installQASignInHooks();
  installQASmokeChecks();
  installQABackendChecks();
  installQAUIChecks();
  installMicrophoneQuestion();
  PokeService::connectNotificationDelegate();
  StayAwakeNudgeManager::installHandlers();
  if (switches.resetAllData) resetAllData();
  ScreenTimeMarkerImporter::shared().importPendingMarkers();
  ClayStillStore::shared().prewarm(currentHabitKinds());
  if (switches.qaAuthTest || switches.qaTour) platform::detach(runScriptedQA(switches.qaAuthTest, switches.qaTour));
}

}  // namespace vantry
