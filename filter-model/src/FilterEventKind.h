// The kind of a filter lifecycle event. The daemon writes only tunnelStarted
// and tunnelStopped.
#pragma once

#include "FilterRawEnum.h"

#include <QString>

#include <array>
#include <optional>

namespace vantry {

enum class FilterEventKind {
  tunnelStarted,
  heartbeat,
  tunnelStopped,
  configEnabledAttestation,
  enrolled,
  unenrolled,
  learnModeStarted,
  learnModeEnded,
};

inline constexpr std::array<FilterEventKind, 8> kAllFilterEventKinds = {
    FilterEventKind::tunnelStarted, FilterEventKind::heartbeat,        FilterEventKind::tunnelStopped,
    FilterEventKind::configEnabledAttestation, FilterEventKind::enrolled, FilterEventKind::unenrolled,
    FilterEventKind::learnModeStarted, FilterEventKind::learnModeEnded,
};

QString rawValue(FilterEventKind kind);
// The kinds after which the filter runs: started, heartbeat, attested, learn mode.
bool isOnKind(FilterEventKind kind);
template <>
std::optional<FilterEventKind> fromRaw<FilterEventKind>(const QString &raw);

}  // namespace vantry
