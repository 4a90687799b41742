// The month calendar's load: the evidence of the signed-in user from the first
// shown month on, turned into segments and month models.
#pragma once

#include "Habits/FriendVerificationRecord.h"
#include "Health/DeviceDaySleep.h"
#include "Planning/MonthModel.h"

#include "platform/core/Async.h"
#include "platform/core/Date.h"

#include <QCoroTask>

#include <map>
#include <optional>
#include <utility>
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

// Steps the month calendar and the Time tab share. After each await they
// check the token: nothing once it is cancelled.

bool hasFilterSegment(const std::vector<MonthSegment> &segments);

// The filter history, then the device statuses, both fetched afresh.
struct FilterEvidence {
  std::vector<FilterStatusEvent> history;
  std::vector<FilterDeviceShareStatus> devices;
};
QCoro::Task<std::optional<FilterEvidence>> fetchFilterEvidence(platform::CancellationToken token, QString userId);

// The bed and wake texts of the first sleep segment; none when it has no window
// (a later sleep segment is not tried).
std::optional<std::pair<QString, QString>> firstSleepWindow(const std::vector<MonthSegment> &segments);

// All devices' rows from the day before `start` through today, cached on
// success under "device_days_calendar"; the cached rows when the fetch gives
// nothing. Outer none: cancelled; inner none: no rows at all.
QCoro::Task<std::optional<std::optional<std::vector<DeviceDayRow>>>> fetchSleepDeviceDays(
    platform::CancellationToken token, QString userId, platform::Date start);
std::optional<std::vector<DeviceDayRow>> cachedSleepDeviceDays(const QString &userId);

struct SleepEvidence {
  std::map<platform::Date, double> credits;  // merged
  std::map<platform::Date, SleepDayRead> reads;
};
SleepEvidence sleepEvidence(const std::vector<DeviceDayRow> &rows, const std::pair<QString, QString> &window,
                            platform::Date start, platform::Date now);

}  // namespace vantry
