#include "HabitCompletionDay.h"

#include "platform/core/Calendar.h"
#include "platform/core/JsonReader.h"

namespace vantry {

QJsonObject HabitCompletionDay::toJson() const {
  return QJsonObject{{QStringLiteral("habitId"), habitId},
                     {QStringLiteral("day"), day},
                     {QStringLiteral("timestamp"), platform::Iso8601::format(timestamp)}};
}

std::optional<HabitCompletionDay> HabitCompletionDay::fromJson(const QJsonValue &value, QString *error) {
  using L = QLatin1StringView;
  auto r = platform::json::Reader::of(value, platform::json::DateForm::Iso8601Lenient);
  HabitCompletionDay d;
  d.habitId = r.string(L("habitId"));
  d.day = r.string(L("day"));
  d.timestamp = r.date(L("timestamp"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return d;
}

QString dayKeyString(platform::Date date) {
  const platform::DateComponents c = platform::Calendar::components(date);
  return QString::asprintf("%04d-%02d-%02d", c.year, c.month, c.day);
}

}  // namespace vantry
