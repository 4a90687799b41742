/*
 * Gives filter events their text identity, JSON forms and grouping by device. The id joins the
 * device id with the text from shortestSecondsText, so two events of one device at one instant
 * share an id whatever their state. fromJson reads the time as part of the reader's checks, while
 * fromHistoryRow parses it apart, so a row with a bad time is accepted but yields no event. Both
 * grouping functions run through one template and differ in whether they copy events or point at
 * them.
 */
#include "FilterStatusEvent.h"

#include "platform/core/JsonReader.h"

namespace vantry {

QString shortestSecondsText(platform::Date at) {
  const double value = at.timeIntervalSince1970();
  QString seconds = QString::number(value, 'g', 17);
  // Precision rises until the text reads back to the same double: 2.25 fails with one and two
  // digits and matches with three. Seventeen digits are enough for a finite double.
  for (int precision = 1; precision <= 17; ++precision) {
    const QString candidate = QString::number(value, 'g', precision);
    if (candidate.toDouble() == value) {
      seconds = candidate;
      break;
    }
  }
  // A short precision makes 'g' pick an exponent: 1709280000 first matches as "1.70928e+09". Fixed
  // notation turns that into "1709280000.000000", and the loop chops it to "1709280000.0".
  if (seconds.contains(u'e') || seconds.contains(u'E')) {
    seconds = QString::number(value, 'f', 6);
    while (seconds.endsWith(u'0') && !seconds.endsWith(QStringLiteral(".0"))) seconds.chop(1);
  }
  if (!seconds.contains(u'.')) seconds += QStringLiteral(".0");
  return seconds;
}

QString FilterStatusEvent::id() const { return deviceId + u'@' + shortestSecondsText(at); }

namespace {

template <typename Item, typename Make>
std::unordered_map<QString, std::vector<Item>> groupedByDevice(const std::vector<FilterStatusEvent> &events, Make make) {
  std::unordered_map<QString, std::vector<Item>> groups;
  for (const FilterStatusEvent &e : events) groups[e.deviceId].push_back(make(e));
  return groups;
}

}  // namespace

std::unordered_map<QString, std::vector<FilterStatusEvent>> groupFilterEventsByDevice(
    const std::vector<FilterStatusEvent> &events) {
  return groupedByDevice<FilterStatusEvent>(events, [](const FilterStatusEvent &e) { return e; });
}

std::unordered_map<QString, std::vector<const FilterStatusEvent *>> groupFilterEventRefsByDevice(
    const std::vector<FilterStatusEvent> &events) {
  // The address is that of the element in `events`, because references are passed all the way
  // through; the vector must outlive the groups and not reallocate.
  return groupedByDevice<const FilterStatusEvent *>(events, [](const FilterStatusEvent &e) { return &e; });
}

QJsonObject FilterStatusEvent::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("deviceId"), deviceId);
  o.insert(QLatin1String("platform"), platform);
  o.insert(QLatin1String("at"), platform::Iso8601::format(at));
  o.insert(QLatin1String("isOn"), isOn);
  // Optional keys are written only when set, so an unset endsCoverage stays distinct from a stored
  // false.
  if (reason) o.insert(QLatin1String("reason"), *reason);
  if (endsCoverage) o.insert(QLatin1String("endsCoverage"), *endsCoverage);
  return o;
}

std::optional<FilterStatusEvent> FilterStatusEvent::fromJson(const QJsonValue &value, QString *error) {
  platform::json::Reader r = platform::json::Reader::of(value, platform::json::DateForm::Iso8601);
  FilterStatusEvent e;
  e.deviceId = r.string(QLatin1StringView("deviceId"));
  e.platform = r.string(QLatin1StringView("platform"));
  e.at = r.date(QLatin1StringView("at"));
  e.isOn = r.boolean(QLatin1StringView("isOn"));
  e.reason = r.optString(QLatin1StringView("reason"));
  e.endsCoverage = r.optBoolean(QLatin1StringView("endsCoverage"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return e;
}

bool FilterStatusEvent::fromHistoryRow(const QJsonValue &row, std::optional<FilterStatusEvent> &event) {
  event.reset();
  platform::json::Reader r = platform::json::Reader::of(row);
  FilterStatusEvent e;
  e.deviceId = r.string(QLatin1StringView("device_id"));
  e.platform = r.optString(QLatin1StringView("platform")).value_or(QString());
  // Read as text, not as a date, so that an unparsable time skips this one event instead of
  // failing the row.
  const QString atText = r.string(QLatin1StringView("at"));
  e.isOn = r.boolean(QLatin1StringView("is_on"));
  e.reason = r.optString(QLatin1StringView("reason"));
  if (!r.ok()) return false;
  if (atText.isEmpty()) return true;
  const auto at = platform::Iso8601::parseEither(atText);
  if (!at) return true;
  e.at = *at;
  event = e;
  return true;
}

}  // namespace vantry
