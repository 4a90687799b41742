/*
 * Converts ConfigType to and from its stored text through one table indexed by the enumerator's
 * value.
 */
#include "ConfigType.h"

#include <array>

namespace vantry {
namespace config_type_detail {
// Must keep the enumerators' order, since both directions cast between index and type: index 3 is
// dailyDuration.
constexpr std::array<const char *, 8> kTexts = {"timePicker", "numberEntry", "textEntry",   "dailyDuration",
                                                "stepGoal",   "waterGoal",   "proteinGoal", "sleepSchedule"};
}  // namespace config_type_detail

QString toText(ConfigType type) { return QString::fromLatin1(config_type_detail::kTexts.at(size_t(type))); }

std::optional<ConfigType> configTypeFromText(const QString &text) {
  const auto &texts = config_type_detail::kTexts;
  for (size_t i = 0; i < texts.size(); ++i)
    if (text == QLatin1String(texts[i])) return ConfigType(i);
  return std::nullopt;
}

// A value that is not a string fails like an unknown text; on success error stays untouched.
std::optional<ConfigType> configTypeFromJson(const QJsonValue &value, QString *error) {
  const auto type = value.isString() ? configTypeFromText(value.toString()) : std::nullopt;
  if (!type && error) *error = QStringLiteral("unknown configuration type");
  return type;
}

}  // namespace vantry
