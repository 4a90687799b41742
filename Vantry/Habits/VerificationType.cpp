/*
 * Maps verification types to their stored texts and back through one table indexed by the enum's
 * numeric value. The JSON reader adds a check for strings and an error message on top of the text
 * lookup.
 */
#include "VerificationType.h"

#include <array>

namespace vantry {
namespace verification_type_detail {
// Must follow the order of the enumerators: `health` has the value 4 and so takes the fifth entry.
// These texts are stored, so changing one stops older data from being recognised.
constexpr std::array<const char *, 10> kTexts = {"stepCount",  "water",  "protein", "location", "health",
                                                 "screenTime", "manual", "video",   "activity", "journal"};
}  // namespace verification_type_detail

QString toText(VerificationType type) {
  // `at` checks the index, so a value cast from outside the enum throws instead of reading past
  // the table.
  return QString::fromLatin1(verification_type_detail::kTexts.at(size_t(type)));
}

std::optional<VerificationType> verificationTypeFromText(const QString &text) {
  // Recordings were once called photos; such habits still carry the old value.
  if (text == QLatin1String("photo")) return VerificationType::video;
  const auto &texts = verification_type_detail::kTexts;
  // The position found is the enum value: "video" matches at index 7, which is
  // `VerificationType::video`.
  for (size_t i = 0; i < texts.size(); ++i)
    if (text == QLatin1String(texts[i])) return VerificationType(i);
  return std::nullopt;
}

std::optional<VerificationType> verificationTypeFromJson(const QJsonValue &value, QString *error) {
  if (!value.isString()) {
    if (error) *error = QStringLiteral("expected text for a verification type");
    return std::nullopt;
  }
  const auto type = verificationTypeFromText(value.toString());
  // The message is written only when the lookup failed and the caller passed a place for it.
  if (!type && error) *error = QStringLiteral("Unknown verification type \"%1\".").arg(value.toString());
  return type;
}

}  // namespace vantry
