#include "DayReportRow.h"

namespace vantry {

QJsonObject DayReportRow::toJson() const {
  DayReport report{userId, day, recordings, sleepStart, wakeAt, naps, waterMilliliters};
  QJsonObject o = report.toJson(platform::json::DateForm::Iso8601);
  o.insert(QLatin1String("id"), id);
  return o;
}

}  // namespace vantry
