// The command-line switches the app honours. A switch counts only when one
// argument equals it exactly (whole and case-sensitive), anywhere in the list.
#pragma once

#include <QStringList>

namespace vantry {

struct LaunchSwitches {
  bool browserGuardHost = false;  // "--browser-guard-host"
  bool resetAllData = false;      // "-resetAllData"
  bool qaAuthTest = false;        // "-qaAuthTest"
  bool qaTour = false;            // "-qaTour"
  // "--background": started by the notification timer; no window, nothing if Vantry runs.
  bool background = false;
  // "--help" or "-h", "--version": print and leave, before anything starts.
  bool help = false;
  bool version = false;

  static LaunchSwitches parse(const QStringList &arguments);
  // The switches of this process (set once at start-up).
  static const LaunchSwitches &current();
  static void setCurrent(const LaunchSwitches &switches);
};

}  // namespace vantry
