/*
 * Stores a waiting edit as JSON, reads it back and hashes it. The field text tells which setting
 * the edit changes, while goal, minutes and methods carry the new value and may each be absent.
 * Dates are written and read in the form the caller passes, which must be the same both ways.
 */
#include "HabitPendingEdit.h"

#include "HabitHash.h"

#include "platform/core/Json.h"

namespace vantry {

QString HabitPendingEdit::fieldText(Field f) {
  return f == Field::goal ? QStringLiteral("goal") : QStringLiteral("verificationMethods");
}

// The exact inverse of fieldText; the match is case-sensitive, and unknown text gives nullopt,
// which the decoder turns into an error.
std::optional<HabitPendingEdit::Field> HabitPendingEdit::fieldFromText(const QString &text) {
  if (text == QLatin1String("goal")) return Field::goal;
  if (text == QLatin1String("verificationMethods")) return Field::verificationMethods;
  return std::nullopt;
}

QJsonObject HabitPendingEdit::toJson(platform::json::DateForm dates) const {
  QJsonObject o{{QStringLiteral("field"), fieldText(field)},
                {QStringLiteral("fromLabel"), fromLabel},
                {QStringLiteral("toLabel"), toLabel},
                {QStringLiteral("requestedAt"), platform::json::dateValue(requestedAt, dates)},
                {QStringLiteral("landsAt"), platform::json::dateValue(landsAt, dates)}};
  if (goal) o.insert(QStringLiteral("goal"), goal->toJson());
  platform::json::put(o, QLatin1StringView("minutes"), minutes);
  // An empty list is still written; only an absent one leaves the key out.
  if (methods)
    o.insert(QStringLiteral("methods"),
             platform::json::encodeList(*methods, [](const VerificationMethod &m) { return m.toJson(); }));
  return o;
}

std::optional<HabitPendingEdit> HabitPendingEdit::fromJson(const QJsonValue &value,
                                                           platform::json::DateForm dates, QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  HabitPendingEdit e;
  const QString field = r.string(QLatin1StringView("field"));
  // Looked at only when the text itself was read, so a missing field is not reported as an unknown
  // one.
  if (r.ok()) {
    // Older edits were keyed by the minutes they changed.
    if (field == QLatin1String("goalMinutes"))
      e.field = Field::goal;
    else if (const auto f = fieldFromText(field))
      e.field = *f;
    else
      r.fail(QStringLiteral("Unknown pending-edit field \"%1\"").arg(field));
  }
  e.fromLabel = r.string(QLatin1StringView("fromLabel"));
  e.toLabel = r.string(QLatin1StringView("toLabel"));
  e.requestedAt = r.date(QLatin1StringView("requestedAt"));
  e.landsAt = r.date(QLatin1StringView("landsAt"));
  e.goal = r.nested<HabitGoal>(QLatin1StringView("goal"), HabitGoal::fromJson, false);
  e.minutes = r.optInteger(QLatin1StringView("minutes"));
  e.methods = r.list<VerificationMethod>(QLatin1StringView("methods"), VerificationMethod::fromJson, false);
  // One check covers every read above; on failure the partly filled edit is dropped.
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return e;
}

// Covers every member that operator== compares, labels and dates included.
size_t qHash(const HabitPendingEdit &e, size_t seed) {
  return habit_hash::all(seed, e.field, e.fromLabel, e.toLabel, e.requestedAt, e.landsAt, e.goal, e.minutes,
                         e.methods);
}

}  // namespace vantry
