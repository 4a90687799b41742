// The month calendar's load: the evidence of the signed-in user from the first
// shown month on, turned into segments and month models.
#pragma once

#include "Backend/FriendVerificationRecord.h"
#include "Planning/MonthModel.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vantry {

struct MonthLoadResult {
  std::vector<FriendVerificationRecord> records;
  std::vector<MonthSegment> segments;
  std::vector<MonthModel> monthModels;
};

// Nothing without a signed-in user, or once the token is cancelled: a screen
// that went away applies nothing.
QCoro::Task<std::optional<MonthLoadResult>> loadMonthEvidence(platform::CancellationToken token,
                                                              std::vector<platform::Date> months,
                                                              platform::Date currentMonth);

}  // namespace vantry
