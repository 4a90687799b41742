// One person's published day: finished recordings, the night's sleep, naps and
// water. The same JSON form serves the backend rows, the remote row cache and
// the day-report store; only the date form differs between them.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/JsonReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct DayRecording {
  QString id;
  QString habitId;
  QString habitName;
  platform::Date startedAt;
  platform::Date endedAt;

  QJsonObject toJson(platform::json::DateForm dates = platform::json::DateForm::Iso8601) const;
  static std::optional<DayRecording> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                              QString *error = nullptr);
  bool operator==(const DayRecording &) const = default;
};

struct DayNap {
  platform::Date startedAt;
  platform::Date endedAt;

  QJsonObject toJson(platform::json::DateForm dates = platform::json::DateForm::Iso8601) const;
  static std::optional<DayNap> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                        QString *error = nullptr);
  bool operator==(const DayNap &) const = default;
};

struct DayReport {
  QString userId;
  QString day;  // "yyyy-MM-dd"
  std::vector<DayRecording> recordings;
  std::optional<platform::Date> sleepStart;
  std::optional<platform::Date> wakeAt;
  std::vector<DayNap> naps;
  std::optional<qint64> waterMilliliters;  // "water_oz" holds millilitres

  // Absent optional values are left out; the lists are always written.
  QJsonObject toJson(platform::json::DateForm dates = platform::json::DateForm::Iso8601) const;
  static std::optional<DayReport> fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                           QString *error = nullptr);
  bool operator==(const DayReport &) const = default;

  // Nothing to show: no recordings, sleep, naps or water (water 0 counts).
  bool isEmpty() const {
    return recordings.empty() && !sleepStart && !wakeAt && naps.empty() && !waterMilliliters;
  }
};

// The backend row id of one user's day, upper-case UUID text: the same for
// any letter case of the user id, so publishing a day again replaces its row.
QString dayReportRowId(const QString &userId, const QString &day);

// The start of the local day a key names. Lenient: "2024-3-7" and "2024-03-07"
// are the same day; pieces that are not numbers are skipped; anything but
// three numbers, or a date the calendar refuses, gives none.
std::optional<platform::Date> dateFromDayKey(const QString &key);

// The UTC calendar date of the moment as "yyyy-MM-dd": the form of a device day's key.
QString utcDayKey(platform::Date date);

// The water of the report whose day is the date's day key.
std::optional<qint64> dayReportWaterMilliliters(const std::vector<DayReport> &reports, platform::Date date);

}  // namespace vantry
