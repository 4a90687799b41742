// The app type: the start-up steps that run once before any window exists, and
// (with the shell's window) the two scenes: the main window and the tray extra.
#pragma once

#include "LaunchSwitches.h"

#include "Art/HabitObjectKind.h"

#include "platform/core/Async.h"

#include <QCoroTask>

#include <functional>

#include <vector>

namespace vantry {

class VantryApp {
 public:
  // Start-up steps after the browser-guard check (which main makes before any
  // GUI exists): tidying the app's folders, store notices to the banner, the reset switch, the screen-time marker import, the clay-still
  // pre-render and the scripted QA start.
  static void init(const LaunchSwitches &switches);
  // The reset switch: sign out, forget the habits, remove the login keys. A
  // second start with the switch sends kResetMessage to the running instance,
  // which runs it there. False (and logged) when a login key stayed on disk.
  static bool resetAllData();
  static constexpr const char *kResetMessage = "reset-all-data";
  // What a second start hands the running one: any message brings the window
  // back (`bringForward`); "activate" only that, kResetMessage the reset, any
  // other a link to route.
  static void handleInstanceMessage(const QString &message, const std::function<void()> &bringForward);
  // The kinds whose clay stills are pre-rendered: one per current habit, in order.
  static std::vector<HabitObjectKind> currentHabitKinds();
  // Two seconds after launch: the sign-in test, then the tour, as the switches ask.
  static QCoro::Task<> runScriptedQA(bool authTest, bool tour, platform::CancellationToken token = {});
};

}  // namespace vantry
