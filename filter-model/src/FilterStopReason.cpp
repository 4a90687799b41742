/*
 * Turns a stop reason into three texts: a raw one that fromRaw reads back, and a title and a
 * status label meant for display. FilterUptimeEvent stores the raw text, so changing one makes
 * lines already written fail to decode. A new reason needs a case in all three switches and an
 * entry in kAllFilterStopReasons.
 */
#include "FilterStopReason.h"

namespace vantry {

QString rawValue(FilterStopReason reason) {
  using R = FilterStopReason;
  switch (reason) {
    case R::userDisabled: return QStringLiteral("userDisabled");
    case R::configurationRemoved: return QStringLiteral("configurationRemoved");
    case R::systemReboot: return QStringLiteral("systemReboot");
    case R::systemLogout: return QStringLiteral("systemLogout");
    case R::systemUpdate: return QStringLiteral("systemUpdate");
    case R::providerFailed: return QStringLiteral("providerFailed");
    case R::failOpen: return QStringLiteral("failOpen");
    case R::failedToStart: return QStringLiteral("failedToStart");
    case R::browserUnguarded: return QStringLiteral("browserUnguarded");
    case R::unknown: return QStringLiteral("unknown");
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler that warns about unhandled enumerators can point at a reason without a case.
  return {};
}

template <>
std::optional<FilterStopReason> fromRaw<FilterStopReason>(const QString &raw) {
  // Searches the header's array, not the enum itself. The reason "unknown" is no fallback: it
  // matches only its own text, and an unrecognised text gives nullopt.
  for (FilterStopReason r : kAllFilterStopReasons)
    if (rawValue(r) == raw) return r;
  return std::nullopt;
}

QString title(FilterStopReason reason) {
  using R = FilterStopReason;
  switch (reason) {
    case R::userDisabled: return QStringLiteral("Disabled from Settings");
    case R::configurationRemoved: return QStringLiteral("VPN configuration removed");
    case R::systemReboot: return QStringLiteral("The device shut down or restarted");
    case R::systemLogout: return QStringLiteral("Signed out of the device");
    case R::systemUpdate: return QStringLiteral("After an OS update");
    case R::providerFailed: return QStringLiteral("Sleep, Wi-Fi, or a recycle took the filter down");
    case R::failOpen: return QStringLiteral("The filter stopped answering DNS");
    case R::failedToStart: return QStringLiteral("The filter couldn't start");
    case R::browserUnguarded: return QStringLiteral("Chrome was running without the guard");
    case R::unknown: return QStringLiteral("The filter was killed and stayed off");
  }
  return {};
}

QString statusLabel(FilterStopReason reason) {
  using R = FilterStopReason;
  switch (reason) {
    case R::userDisabled: return QStringLiteral("Off \u2014 disabled from Settings");
    case R::configurationRemoved: return QStringLiteral("Off \u2014 VPN config removed");
    case R::systemReboot: return QStringLiteral("Off \u2014 after a reboot");
    case R::systemLogout: return QStringLiteral("Off \u2014 after logout");
    case R::systemUpdate: return QStringLiteral("Off \u2014 after an OS update");
    // The one label that does not begin with "Off", since it covers sleep and lost Wi-Fi as well.
    case R::providerFailed: return QStringLiteral("Asleep or offline \u2014 not reporting");
    case R::failOpen: return QStringLiteral("Off \u2014 the filter stopped answering DNS");
    case R::failedToStart: return QStringLiteral("Off \u2014 the filter couldn't start");
    case R::browserUnguarded: return QStringLiteral("Off \u2014 Chrome was running without the guard");
    case R::unknown: return QStringLiteral("Off");
  }
  return {};
}

}  // namespace vantry
