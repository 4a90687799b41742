// The table "user_habits" that the QA runner's backend checks read and write
// directly: one row per habit, its verification method a nested object. The
// backend echoes timestamps as Postgres prints them for values written in whole
// seconds ("2026-03-05T09:00:00+00:00", no fraction). A user reads and writes
// only their own rows.
#include "LocalBackend.h"

#include <QDateTime>

namespace localbackend {

void installUserHabitTables(LocalBackend &backend) {
  LocalTable &t = backend.tables().define(
      QStringLiteral("user_habits"),
      QString::fromLatin1("id,user_id,template_name,icon,color,config_value,verification_method,step_goal,"
                          "location_lat,location_lng,screen_time_minutes,streak,last_completed_date,created_at")
          .split(u','));
  t.rules = RowRules::ownedBy(QStringLiteral("user_id"));
  t.onInsert = [](QJsonObject &row) {
    for (const char *column : {"created_at", "last_completed_date"}) {
      const QString key = QLatin1String(column);
      const QDateTime at = QDateTime::fromString(row.value(key).toString(), Qt::ISODate);
      if (at.isValid()) row.insert(key, at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00"));
    }
  };
}

}  // namespace localbackend
