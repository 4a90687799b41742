/*
 * Maps a device's latest event kind to a short status text, consulting the stop reason only for a
 * stopped tunnel.
 */
#include "FilterDeviceStatus.h"

namespace vantry {

QString FilterDeviceStatus::label() const {
  switch (latestKind) {
    case FilterEventKind::tunnelStarted:
    case FilterEventKind::heartbeat:
    case FilterEventKind::configEnabledAttestation:
    case FilterEventKind::learnModeEnded: return QStringLiteral("Filter on");
    case FilterEventKind::enrolled: return QStringLiteral("Set up \u2014 not turned on");
    case FilterEventKind::unenrolled: return QStringLiteral("Signed out");
    case FilterEventKind::learnModeStarted: return QStringLiteral("Learning your sites\u2026");
    case FilterEventKind::tunnelStopped: return stopReason ? statusLabel(*stopReason) : QStringLiteral("Off");
  }
  // Reached only by a value outside the listed kinds, since each case above returns.
  return QStringLiteral("Off");
}

}  // namespace vantry
