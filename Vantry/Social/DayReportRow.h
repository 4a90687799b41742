// The upload form of one day report; a fixed id per user and day makes a
// republished day update its row.
#pragma once

#include "Habits/DayReport.h"

#include <QJsonObject>

namespace vantry {

struct DayReportRow {
  QString id;
  QString userId;
  QString day;
  std::vector<DayRecording> recordings;
  std::optional<platform::Date> sleepStart;
  std::optional<platform::Date> wakeAt;
  std::vector<DayNap> naps;
  std::optional<qint64> waterMilliliters;  // sent as "water_oz", in millilitres

  // Absent times and water are left out; the lists are always written.
  QJsonObject toJson() const;
};

}  // namespace vantry
