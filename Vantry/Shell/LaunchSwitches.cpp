/*
 * Turns the argument list into a plain set of flags and keeps one such set for the whole process.
 * Parsing stores nothing, so readers of the shared set see every flag false until the parsed
 * result is handed to setCurrent.
 */
#include "LaunchSwitches.h"

namespace vantry {
namespace {
// Assignment happens in place, so a reference taken from current() earlier shows the new values
// too.
LaunchSwitches &currentSwitches() {
  static LaunchSwitches switches;
  return switches;
}
}  // namespace

LaunchSwitches LaunchSwitches::parse(const QStringList &arguments) {
  LaunchSwitches s;
  s.browserGuardHost = arguments.contains(QStringLiteral("--browser-guard-host"));
  s.resetAllData = arguments.contains(QStringLiteral("-resetAllData"));
  s.qaAuthTest = arguments.contains(QStringLiteral("-qaAuthTest"));
  s.qaTour = arguments.contains(QStringLiteral("-qaTour"));
  s.background = arguments.contains(QStringLiteral("--background"));
  s.help = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
  s.version = arguments.contains(QStringLiteral("--version"));
  return s;
}

const LaunchSwitches &LaunchSwitches::current() { return currentSwitches(); }
void LaunchSwitches::setCurrent(const LaunchSwitches &switches) { currentSwitches() = switches; }

}  // namespace vantry
