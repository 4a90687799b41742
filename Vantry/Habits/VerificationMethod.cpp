/*
 * Converts verification methods to and from JSON and keeps lists of them at one per type. Both
 * list functions build a new vector and leave their input untouched; the one that puts a method
 * first finishes by calling the one that removes duplicates.
 */
#include "VerificationMethod.h"

#include "HabitHash.h"

#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

#include <set>

namespace vantry {

QJsonObject VerificationMethod::toJson() const {
  // The `vantry::` prefix is needed: inside this member an unqualified `toJson` finds the member
  // itself and hides the free function for types.
  return {{QStringLiteral("id"), platform::json::uuidText(id)},
          {QStringLiteral("name"), name},
          {QStringLiteral("icon"), icon},
          {QStringLiteral("type"), vantry::toJson(type)}};
}

std::optional<VerificationMethod> VerificationMethod::fromJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value);
  // Keeps the id generated here, so reading the same JSON twice gives two methods that don't
  // compare equal.
  VerificationMethod m;
  m.name = r.string(QLatin1StringView("name"));
  m.icon = r.string(QLatin1StringView("icon"));
  // Without a readable type `m.type` stays `manual`, so the check below must come before `m` is
  // returned.
  if (const auto t = r.nested<VerificationType>(QLatin1StringView("type"), verificationTypeFromJson, true))
    m.type = *t;
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return m;
}

QString VerificationMethod::shownName() const {
  return type == VerificationType::water ? QStringLiteral("Read from your other devices") : name;
}

size_t qHash(const VerificationMethod &m, size_t seed) {
  return habit_hash::all(seed, m.id, m.name, m.icon, m.type);
}

std::vector<VerificationMethod> uniqueVerificationMethodsByType(
    const std::vector<VerificationMethod> &methods) {
  std::vector<VerificationMethod> out;
  std::set<VerificationType> seen;
  for (const VerificationMethod &m : methods)
    if (seen.insert(m.type).second) out.push_back(m);
  return out;
}

std::vector<VerificationMethod> placingVerificationMethodFirst(
    const VerificationMethod &first, const std::optional<std::vector<VerificationMethod>> &methods) {
  if (!methods || methods->empty()) return {first};
  std::vector<VerificationMethod> combined{first};
  // With `first` of type water and a list of manual, water, manual, video, this loop drops the old
  // water and the last step drops the second manual, leaving water, manual, video.
  for (const VerificationMethod &m : *methods)
    if (m.type != first.type) combined.push_back(m);
  return uniqueVerificationMethodsByType(combined);
}

}  // namespace vantry
