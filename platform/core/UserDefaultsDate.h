// Dates in user defaults. The original stores a property-list date object; in
// our JSON suites a date is the tagged object {"$date": seconds since 2001-01-01
// UTC}, so a reader can tell a date from a plain number.
#pragma once

#include "Date.h"
#include "UserDefaults.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace platform::defaults {

QJsonValue dateValue(Date date);
std::optional<Date> dateFrom(const QJsonValue &value);

void setDate(UserDefaults &defaults, const QString &key, Date date);
// Nothing when the key is missing or holds anything but a date.
std::optional<Date> date(const UserDefaults &defaults, const QString &key);

}  // namespace platform::defaults
