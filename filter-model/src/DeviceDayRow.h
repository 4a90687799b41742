// One device's UTC day of use as the account keeps it in device_days: per
// 15-minute slot the seconds in use and the distinct names looked up (and
// steps, which other devices report). This machine's rows are built from its
// traffic blocks, and its own rows read back fold into them.
#pragma once

#include "FilterRemoteTrafficBlock.h"
#include "FilterTrafficBlock.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct DeviceDayRow {
  using Slots = std::vector<std::optional<qint64>>;

  QString deviceId;
  std::optional<QString> platform;
  QString day;  // UTC "yyyy-MM-dd"
  std::optional<Slots> unlockedSeconds;  // 96 slots
  std::optional<Slots> distinctDomains;  // 96 slots
  std::optional<Slots> steps;            // 24 hours
  std::optional<Slots> stepsQuarter;     // 96 slots

  bool operator==(const DeviceDayRow &) const = default;

  // Seconds since 1970 of the start of `day`; nothing when it is no "yyyy-MM-dd" date.
  std::optional<double> dayStart() const;
  // The row's 15-minute blocks, ascending; nothing when `day` is no date.
  std::vector<FilterRemoteTrafficBlock> trafficBlocks() const;
  // (hour or quarter start, steps) of the slots with a positive count, ascending.
  std::vector<std::pair<platform::Date, qint64>> hourlySteps() const;
  std::vector<std::pair<platform::Date, qint64>> quarterSteps() const;
  // One row per UTC day the blocks touch, ascending by day.
  static std::vector<DeviceDayRow> fromLocalBlocks(const std::vector<FilterTrafficBlock> &blocks,
                                                   const QString &deviceId, const QString &platform);
  // Rows of (hour or quarter start, steps) samples; samples of one slot keep the largest.
  static std::vector<DeviceDayRow> fromHourlySteps(const std::vector<std::pair<platform::Date, qint64>> &samples,
                                                   const QString &deviceId, const QString &platform);
  static std::vector<DeviceDayRow> fromQuarterSteps(const std::vector<std::pair<platform::Date, qint64>> &samples,
                                                    const QString &deviceId, const QString &platform);

  // The backend's row (also the cached form): column names as keys, slots as
  // arrays with null for none, absent columns left out. Reading also takes the
  // field names ("deviceId", "unlockedSeconds" …) that older caches wrote.
  QJsonObject toJson() const;
  static std::optional<DeviceDayRow> fromJson(const QJsonValue &value);
};

// Local blocks with the rows' blocks folded in (the larger counts win), by start.
std::vector<FilterTrafficBlock> mergeTrafficBlocks(const std::vector<FilterTrafficBlock> &local,
                                                   const std::vector<DeviceDayRow> &rows);

// The UTC day text of a moment.
QString deviceDayText(platform::Date at);

}  // namespace vantry
