/*
 * Turns event kinds into their text names and back, and sorts them into those that leave the
 * filter on and those that do not. The text is spelled only in rawValue, and fromRaw finds a kind
 * by comparing against it, so both directions use the same names. A new kind needs a case in both
 * switches and an entry in kAllFilterEventKinds.
 */
#include "FilterEventKind.h"

namespace vantry {

QString rawValue(FilterEventKind kind) {
  using K = FilterEventKind;
  switch (kind) {
    case K::tunnelStarted: return QStringLiteral("tunnelStarted");
    case K::heartbeat: return QStringLiteral("heartbeat");
    case K::tunnelStopped: return QStringLiteral("tunnelStopped");
    case K::configEnabledAttestation: return QStringLiteral("configEnabledAttestation");
    case K::enrolled: return QStringLiteral("enrolled");
    case K::unenrolled: return QStringLiteral("unenrolled");
    case K::learnModeStarted: return QStringLiteral("learnModeStarted");
    case K::learnModeEnded: return QStringLiteral("learnModeEnded");
  }
  return {};
}

bool isOnKind(FilterEventKind kind) {
  switch (kind) {
    case FilterEventKind::tunnelStarted:
    case FilterEventKind::heartbeat:
    case FilterEventKind::configEnabledAttestation:
    case FilterEventKind::learnModeStarted:
    case FilterEventKind::learnModeEnded:
      return true;
    case FilterEventKind::tunnelStopped:
    case FilterEventKind::enrolled:
    case FilterEventKind::unenrolled:
      return false;
  }
  // Reached only by a value outside the enumerators, which counts as off.
  return false;
}

template <>
std::optional<FilterEventKind> fromRaw<FilterEventKind>(const QString &raw) {
  for (FilterEventKind k : kAllFilterEventKinds)
    if (rawValue(k) == raw) return k;
  return std::nullopt;
}

}  // namespace vantry
