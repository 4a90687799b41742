// The app-wide delegate of the notification centre: tells each notification
// family apart by its identifier (pokes also by their user info) and hands
// presentation and responses to the service that posted it.
#pragma once

#include "platform/system/NotificationCenter.h"

#include <functional>

namespace vantry {

class AppNotificationCoordinator : public platform::NotificationCenterDelegate {
 public:
  static AppNotificationCoordinator &shared();
  // Makes the shared coordinator the centre's delegate (the shell, at start).
  static void install();

  void willPresent(const platform::DeliveredNotification &notification,
                   std::function<void(platform::NotificationPresentation)> completion) override;
  void didReceive(const platform::NotificationResponse &response, std::function<void()> completion) override;

  // The services of other features hand in their part here when they start.
  struct PokeHandlers {
    std::function<platform::NotificationPresentation(const platform::DeliveredNotification &)> presentationOptions;
    std::function<void(const platform::DeliveredNotification &)> openThreadFromNotification;
  };
  struct StayAwakeHandlers {
    std::function<void(const platform::DeliveredNotification &, std::function<void(platform::NotificationPresentation)>)>
        recordPresented;
    std::function<void(const platform::NotificationResponse &, std::function<void()>)> recordOpened;
  };
  static void setPokeHandlers(PokeHandlers handlers);
  static void setStayAwakeHandlers(StayAwakeHandlers handlers);

  static bool isPoke(const platform::DeliveredNotification &notification);
};

}  // namespace vantry
