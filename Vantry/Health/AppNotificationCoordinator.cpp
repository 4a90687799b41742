/*
 * Routes each notification by testing its identifier against one family after another, in an order
 * that matters because the first match wins. Alarms go to AlarmManager and pokes to registered
 * handlers; a few families are answered on the spot, and whatever remains goes to the stay-awake
 * handlers. Handler sets live in function-local statics, apart from the coordinator object, so
 * they can be set before or after install. On every path the completion is either called once here
 * or moved to the service that takes over, which then has to call it.
 */
#include "AppNotificationCoordinator.h"

#include "Health/AlarmManager.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"

#include "platform/core/Log.h"

namespace vantry {
namespace app_notification_coordinator_detail {

using platform::NotificationPresentation;

// Built on first use, so a service may register at any point during start without depending on the
// order of static initialisation. Until then both functions are empty and test as false.
AppNotificationCoordinator::PokeHandlers &pokeHandlers() {
  static AppNotificationCoordinator::PokeHandlers handlers;
  return handlers;
}
AppNotificationCoordinator::StayAwakeHandlers &stayAwakeHandlers() {
  static AppNotificationCoordinator::StayAwakeHandlers handlers;
  return handlers;
}

constexpr int kHabitsTab = 0;
constexpr int kFriendsTab = 1;

// Families that need no action when opened. willPresent tests "habit-complete-" before calling
// this, so that family gets its own presentation there, while in didReceive it is handled here.
bool isPlainFamily(const QString &id) {
  return id.startsWith(QLatin1String("friendrequest.")) || id.startsWith(QLatin1String("habit-complete-")) ||
         id.startsWith(QLatin1String("habit-broken-")) || id == QLatin1String("filter-off") ||
         id == QLatin1String("sleep-activity");
}

}  // namespace app_notification_coordinator_detail

using namespace app_notification_coordinator_detail;

AppNotificationCoordinator &AppNotificationCoordinator::shared() {
  static AppNotificationCoordinator coordinator;
  return coordinator;
}

// The coordinator is a static that lives until the program exits, so the pointer given to the
// centre stays valid while the app runs.
void AppNotificationCoordinator::install() { platform::NotificationCenter::current().setDelegate(&shared()); }

// Replaces the whole set: a handler left empty in the new one is gone, even if it was set before.
void AppNotificationCoordinator::setPokeHandlers(PokeHandlers handlers) { pokeHandlers() = std::move(handlers); }
void AppNotificationCoordinator::setStayAwakeHandlers(StayAwakeHandlers handlers) {
  stayAwakeHandlers() = std::move(handlers);
}

// Either sign is enough: an identifier starting with "poke.", or a poke_id in the user info under
// some other identifier. Both callers ask this after the alarm test, so an "alarm-" identifier is
// never treated as a poke.
bool AppNotificationCoordinator::isPoke(const platform::DeliveredNotification &notification) {
  const auto &request = notification.request;
  if (request.identifier.startsWith(QLatin1String("poke."))) return true;
  return !request.content.userInfo.isEmpty() && request.content.userInfo.contains(QLatin1String("poke_id"));
}

void AppNotificationCoordinator::willPresent(const platform::DeliveredNotification &notification,
                                             std::function<void(NotificationPresentation)> completion) {
  const QString &id = notification.request.identifier;
  if (id.startsWith(QLatin1String("alarm-"))) {
    AlarmManager::shared().willPresentAlarm(notification, std::move(completion));
  } else if (isPoke(notification)) {
    if (const auto &decide = pokeHandlers().presentationOptions) {
      completion(decide(notification));
    } else {
      // The poke service registers its handlers at start; a host that did not shows pokes plainly.
      platform::logOnce(QStringLiteral("poke-handlers"), QStringLiteral("no poke handlers installed"));
      completion(NotificationPresentation::bannerListSound());
    }
  } else if (id.startsWith(QLatin1String("habit-complete-"))) {
    completion({true, true, false});
  } else if (isPlainFamily(id)) {
    completion(NotificationPresentation::bannerListSound());
  } else if (id.startsWith(QLatin1String("watch-record-"))) {
    // Must stay ahead of the last two branches, which take every identifier still unmatched.
    completion({true, false, true});
  } else if (const auto &record = stayAwakeHandlers().recordPresented) {
    record(notification, std::move(completion));
  } else {
    // The nudge manager registers its hooks at start; a host that did not shows the rest plainly.
    platform::logOnce(QStringLiteral("stay-awake-handlers"), QStringLiteral("no stay-awake handlers installed"));
    completion(NotificationPresentation::bannerListSound());
  }
}

void AppNotificationCoordinator::didReceive(const platform::NotificationResponse &response,
                                            std::function<void()> completion) {
  const platform::DeliveredNotification &notification = response.notification;
  const QString &id = notification.request.identifier;
  if (id.startsWith(QLatin1String("alarm-"))) {
    AlarmManager::shared().didReceiveAlarm(response, std::move(completion));
  } else if (isPoke(notification)) {
    // The desktop also reports a popup the user closed: only an opened one leads to the chat.
    if (response.actionIdentifier != platform::NotificationResponse::dismissActionIdentifier()) {
      // The tab is selected even when no poke handler is installed, so opening a poke at least
      // leads to the friends tab.
      TabSelectionRequest::shared().select(kFriendsTab);
      if (const auto &open = pokeHandlers().openThreadFromNotification) open(notification);
      else platform::logOnce(QStringLiteral("poke-handlers"), QStringLiteral("no poke handlers installed"));
    }
    // Also reached for a popup the user closed, as the response has to be completed either way.
    completion();
  } else if (isPlainFamily(id)) {
    completion();
  } else if (id.startsWith(QLatin1String("watch-record-"))) {
    TabSelectionRequest::shared().select(kHabitsTab);
    // Opening this notification asks for the recorder as well as the habits tab.
    RecorderLaunchRequest::shared().request(std::nullopt);
    completion();
  } else if (const auto &record = stayAwakeHandlers().recordOpened) {
    record(response, std::move(completion));
  } else {
    platform::logOnce(QStringLiteral("stay-awake-handlers"), QStringLiteral("no stay-awake handlers installed"));
    completion();
  }
}

}  // namespace vantry
