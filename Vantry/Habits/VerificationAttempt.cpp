/*
 * Converts one entry of a habit's verification log to JSON and back, and maps its source to a
 * stored text through one table used in both directions. Reading is strict: an unknown source or a
 * metadata value that is not text rejects the whole attempt.
 */
#include "VerificationAttempt.h"

#include "HabitHash.h"

#include "platform/core/Json.h"

#include <array>

namespace vantry {
namespace verification_attempt_detail {
// Indexed by the numeric value of the enum, so the order here has to follow the enumerators. A
// changed text makes attempts stored under the old one unreadable.
constexpr std::array<const char *, 13> kSourceTexts = {
    "photoCapture", "photoAI",   "location", "stepCount",    "screenTime",     "water",  "protein",
    "unsupported",  "cancelled", "videoAI",  "journalEntry", "manualCheckOff", "dietLog"};
}  // namespace verification_attempt_detail

QString toText(VerificationAttemptSource source) {
  // at() throws for a value beyond the 13 texts instead of reading past the table.
  return QString::fromLatin1(verification_attempt_detail::kSourceTexts.at(size_t(source)));
}

std::optional<VerificationAttemptSource> verificationAttemptSourceFromText(const QString &text) {
  const auto &texts = verification_attempt_detail::kSourceTexts;
  // The position found is the enum value: "location" is at index 2 and gives the source with value
  // 2. The comparison is case-sensitive.
  for (size_t i = 0; i < texts.size(); ++i)
    if (text == QLatin1String(texts[i])) return VerificationAttemptSource(i);
  return std::nullopt;
}

QJsonObject VerificationAttempt::toJson(platform::json::DateForm dates) const {
  QJsonObject meta;
  for (const auto &[k, v] : metadata) meta.insert(k, v);
  return {{QStringLiteral("id"), platform::json::uuidText(id)},
          {QStringLiteral("date"), platform::json::dateValue(date, dates)},
          {QStringLiteral("methodType"), vantry::toJson(methodType)},
          {QStringLiteral("source"), toText(source)},
          {QStringLiteral("success"), success},
          {QStringLiteral("reason"), reason},
          {QStringLiteral("metadata"), meta}};
}

std::optional<VerificationAttempt> VerificationAttempt::fromJson(const QJsonValue &value,
                                                                 platform::json::DateForm dates,
                                                                 QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  VerificationAttempt a;
  a.id = r.uuid(QLatin1StringView("id"));
  a.date = r.date(QLatin1StringView("date"));
  if (const auto t =
          r.nested<VerificationType>(QLatin1StringView("methodType"), verificationTypeFromJson, true))
    a.methodType = *t;
  const QString source = r.string(QLatin1StringView("source"));
  // Looked up only while nothing has failed, so a missing field is reported as such and not as an
  // unknown source.
  if (r.ok()) {
    if (const auto s = verificationAttemptSourceFromText(source))
      a.source = *s;
    else
      r.fail(QStringLiteral("\"source\": unknown attempt source \"%1\"").arg(source));
  }
  a.success = r.boolean(QLatin1StringView("success"));
  a.reason = r.string(QLatin1StringView("reason"));
  const QJsonObject meta = r.object(QLatin1StringView("metadata"));
  // Testing the reader in the condition ends the loop at the first bad value and skips it if an
  // earlier field failed.
  for (auto it = meta.begin(); r.ok() && it != meta.end(); ++it) {
    if (!it.value().isString())
      r.fail(QStringLiteral("\"metadata\": expected text values"));
    else
      a.metadata[it.key()] = it.value().toString();
  }
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return a;
}

size_t qHash(const VerificationAttempt &a, size_t seed) {
  return habit_hash::all(seed, a.id, a.date, a.methodType, a.source, a.success, a.reason, a.metadata);
}

}  // namespace vantry
