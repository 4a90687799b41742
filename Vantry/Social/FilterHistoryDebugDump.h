// The filter history page's "copy for debugging" text: the rules history
// follows, every raw input the page used, and the last days re-derived with
// the same timeline operations the screens use, one line per stretch, so a
// reader can check every number by hand. Pure; any thread.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"

#include "filter-model/src/FilterDeviceStatus.h"
#include "filter-model/src/FilterUptimeEvent.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry::FilterHistoryDebugDump {

// What only this computer knows; given for the user's own history only.
struct LocalExtras {
  QString thisDeviceId;
  QString thisPlatform;
  std::optional<bool> liveTunnelProtecting;
  std::optional<QString> liveTunnelState;
  std::vector<FilterUptimeEvent> bufferedEvents;     // not uploaded yet
  std::vector<FilterUptimeEvent> pendingFileEvents;  // the daemon's file, not uploaded yet
  std::vector<FilterDeviceStatus> liveDeviceStatuses;
  std::vector<QString> amazonGuardLines;  // the browser guard's lines, printed as they are
};

// Days are the process calendar's (local time zone); `history` newest first as
// returned. Lines joined with "\n", none after the last.
QString filterHistoryDebugDump(const QString &ownerId, bool isSelf, const QString &displayName,
                               const std::vector<FilterDeviceShareStatus> &devices,
                               const std::vector<FilterStatusEvent> &history, std::optional<bool> liveSelfOn,
                               platform::Date now, int days, const std::optional<LocalExtras> &localExtras);

}  // namespace vantry::FilterHistoryDebugDump
