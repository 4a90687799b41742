// Device days as the sleep tests need them: every quarter of one UTC day
// reported, with two minutes unlocked in the busy quarters [fromQuarter, toQuarter).
#pragma once

#include "filter-model/src/DeviceDayRow.h"

namespace testing_support {

inline vantry::DeviceDayRow busyDeviceDay(const QString &day, int fromQuarter, int toQuarter,
                                          qint64 quietSeconds = 0) {
  vantry::DeviceDayRow row;
  row.deviceId = QStringLiteral("mac");
  row.day = day;
  row.unlockedSeconds = vantry::DeviceDayRow::Slots(96, quietSeconds);
  for (int q = fromQuarter; q < toQuarter; ++q) (*row.unlockedSeconds)[q] = 120;
  return row;
}

}  // namespace testing_support
