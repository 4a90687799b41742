/*
 * Converts video verification sessions and their timed readings to and from JSON. The date form
 * given for a session is handed on to each of its readings, so one document uses a single form
 * throughout. Reading a session builds its readings through `TimedReading::fromJson` and returns
 * the session only if its reader is still ok at the end.
 */
#include "VideoVerificationSession.h"

#include "HabitHash.h"

#include "platform/core/Json.h"

namespace vantry {

QJsonObject TimedReading::toJson(platform::json::DateForm dates) const {
  return {{QStringLiteral("id"), platform::json::uuidText(id)},
          {QStringLiteral("at"), platform::json::dateValue(at, dates)},
          {QStringLiteral("text"), text}};
}

std::optional<TimedReading> TimedReading::fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                                   QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  TimedReading t;
  // The stored id is required and restored, so a reading keeps its identity when it is saved and
  // loaded.
  t.id = r.uuid(QLatin1StringView("id"));
  t.at = r.date(QLatin1StringView("at"));
  t.text = r.string(QLatin1StringView("text"));
  // Checked once after all three reads; `t` may hold placeholder values until then and must not be
  // returned earlier.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return t;
}

size_t qHash(const TimedReading &t, size_t seed) { return habit_hash::all(seed, t.id, t.at, t.text); }

QJsonObject VideoVerificationSession::toJson(platform::json::DateForm dates) const {
  QJsonArray list;
  // Readings are written in list order without sorting by time, and a session without readings
  // stores an empty array.
  for (const TimedReading &t : readings) list.append(t.toJson(dates));
  QJsonObject o{{QStringLiteral("id"), platform::json::uuidText(id)},
                {QStringLiteral("startedAt"), platform::json::dateValue(startedAt, dates)},
                {QStringLiteral("endedAt"), platform::json::dateValue(endedAt, dates)},
                {QStringLiteral("readings"), list}};
  // Tests whether a summary is set, not whether it has text: an empty summary is stored, an unset
  // one is left out.
  if (summary) o.insert(QStringLiteral("summary"), *summary);
  return o;
}

std::optional<VideoVerificationSession> VideoVerificationSession::fromJson(const QJsonValue &value,
                                                                           platform::json::DateForm dates,
                                                                           QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  VideoVerificationSession s;
  s.id = r.uuid(QLatin1StringView("id"));
  s.startedAt = r.date(QLatin1StringView("startedAt"));
  s.endedAt = r.date(QLatin1StringView("endedAt"));
  // The list reader passes only a value and an error slot, so the lambda captures `dates` to
  // supply the form `TimedReading::fromJson` also needs.
  const auto readReading = [dates](const QJsonValue &v, QString *err) {
    return TimedReading::fromJson(v, dates, err);
  };
  // The empty fallback keeps the assignment valid when no list comes back; the check below still
  // decides whether the session is returned.
  s.readings = r.list<TimedReading>(QLatin1StringView("readings"), readReading, true)
                   .value_or(std::vector<TimedReading>{});
  s.summary = r.optString(QLatin1StringView("summary"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return s;
}

// Includes the readings, so adding or changing one changes the session's hash; a session must not
// change while it serves as a key.
size_t qHash(const VideoVerificationSession &s, size_t seed) {
  return habit_hash::all(seed, s.id, s.startedAt, s.endedAt, s.readings, s.summary);
}

}  // namespace vantry
