// The traffic inspector's "Copy full report": the screen's state at that
// moment as plain text, in the screen's order.
#pragma once

#include "NetworkFilterController.h"

#include "filter-model/src/FilterDiagSnapshot.h"
#include "filter-model/src/FilterRunState.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct FilterFullReportState {
  FilterRunState runState = FilterRunState::notInstalled;
  std::vector<std::pair<QString, QString>> statusRows;
  std::optional<QString> lastError;
  std::vector<NetworkFilterController::NetCheck> checks;
  std::optional<FilterDiagSnapshot> snapshot;
  std::optional<QString> ipcError;
  platform::Date now;
  QString buildStamp;
};
QString fullReportText(const FilterFullReportState &state);

}  // namespace vantry
