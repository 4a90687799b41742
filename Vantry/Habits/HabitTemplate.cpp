/*
 * Works out the goal text and proof method a new habit starts with, and writes, reads and hashes
 * templates. The starting values are optional fields: defaultConfigValue falls back to fixed texts
 * where they are absent, and defaultVerificationMethod skips a step proof that has no step goal.
 * Reading goes through one reader that gathers problems, so fromJson gives either a complete
 * template or none.
 */
#include "HabitTemplate.h"

#include "HabitAmounts.h"
#include "HabitHash.h"

#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

namespace vantry {

// An explicit startingValue wins over everything derived from the type. Otherwise a step template
// with startingStepGoal 5000 gives "5000 steps in 30 min", and one without a goal gives "3000
// steps in 30 min".
QString HabitTemplate::defaultConfigValue() const {
  if (startingValue) return *startingValue;
  switch (configType) {
    case ConfigType::timePicker:
      return QStringLiteral("6:00 AM");
    case ConfigType::numberEntry:
      return QStringLiteral("1 day/week");
    case ConfigType::textEntry:
      return QStringLiteral("Social media");
    case ConfigType::dailyDuration:
      return QStringLiteral("10 min");
    case ConfigType::stepGoal:
      return QString::number(startingStepGoal.value_or(3000)) + QStringLiteral(" steps in 30 min");
    case ConfigType::waterGoal:
      return startingWaterMilliliters ? litersText(*startingWaterMilliliters) : QStringLiteral("2 L");
    case ConfigType::proteinGoal:
      return QString::number(startingProteinGrams.value_or(150)) + QStringLiteral(" g");
    case ConfigType::sleepSchedule:
      return QStringLiteral("22:30-07:00");
  }
  // Reached only when configType matches no case above; the text is then a null string.
  return {};
}

// The order of verificationOptions is the order of preference. With a step count first, a video
// second and no startingStepGoal, the video is chosen.
VerificationMethod HabitTemplate::defaultVerificationMethod() const {
  for (const VerificationMethod &m : verificationOptions) {
    // A step proof needs a goal to measure against; a place must be chosen first.
    if (m.type == VerificationType::stepCount && !startingStepGoal) continue;
    if (m.type == VerificationType::location) continue;
    return m;
  }
  // Options exist but all were passed over, so the first one is used after all: a template
  // offering only a location still starts with it.
  if (!verificationOptions.empty()) return verificationOptions.front();
  VerificationMethod manual;
  manual.name = QStringLiteral("Manual");
  manual.icon = QStringLiteral("checkmark.circle");
  manual.type = VerificationType::manual;
  return manual;
}

QJsonObject HabitTemplate::toJson() const {
  QJsonObject o{{QStringLiteral("id"), platform::json::uuidText(id)},
                {QStringLiteral("name"), name},
                {QStringLiteral("icon"), icon},
                {QStringLiteral("color"), color},
                {QStringLiteral("configPrompt"), configPrompt},
                {QStringLiteral("configType"), toText(configType)},
                {QStringLiteral("verificationOptions"),
                 platform::json::encodeList(verificationOptions,
                                            [](const VerificationMethod &m) { return m.toJson(); })},
                {QStringLiteral("isCustom"), isCustom}};
  platform::json::put(o, QLatin1StringView("startingValue"), startingValue);
  platform::json::put(o, QLatin1StringView("startingStepGoal"), startingStepGoal);
  platform::json::put(o, QLatin1StringView("startingWaterMilliliters"), startingWaterMilliliters);
  platform::json::put(o, QLatin1StringView("startingProteinGrams"), startingProteinGrams);
  platform::json::put(o, QLatin1StringView("fixedDailyMinutes"), fixedDailyMinutes);
  return o;
}

// Reads on past a bad field and asks the reader once at the end, so a half-filled template never
// gets out. The error text is written only on failure, and only if the caller passed a pointer.
std::optional<HabitTemplate> HabitTemplate::fromJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value);
  HabitTemplate t;
  t.name = r.string(QLatin1StringView("name"));
  t.icon = r.string(QLatin1StringView("icon"));
  t.color = r.string(QLatin1StringView("color"));
  t.configPrompt = r.string(QLatin1StringView("configPrompt"));
  // Without a usable value the member keeps its textEntry default; whether that fails the whole
  // read is settled by the ok check below.
  if (const auto c = r.nested<ConfigType>(QLatin1StringView("configType"), configTypeFromJson, true))
    t.configType = *c;
  t.verificationOptions =
      r.list<VerificationMethod>(QLatin1StringView("verificationOptions"), VerificationMethod::fromJson, true)
          .value_or(std::vector<VerificationMethod>{});
  t.isCustom = r.boolean(QLatin1StringView("isCustom"));
  t.startingValue = r.optString(QLatin1StringView("startingValue"));
  t.startingStepGoal = r.optInteger(QLatin1StringView("startingStepGoal"));
  t.startingWaterMilliliters = r.optInteger(QLatin1StringView("startingWaterMilliliters"));
  t.startingProteinGrams = r.optInteger(QLatin1StringView("startingProteinGrams"));
  t.fixedDailyMinutes = r.optInteger(QLatin1StringView("fixedDailyMinutes"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return t;
}

// Covers the same fields as the defaulted operator==, so equal templates hash alike. A new field
// should be added here as well, or templates differing only in it will collide.
size_t qHash(const HabitTemplate &t, size_t seed) {
  return habit_hash::all(seed, t.id, t.name, t.icon, t.color, t.configPrompt, t.configType,
                         t.verificationOptions, t.isCustom, t.startingValue, t.startingStepGoal,
                         t.startingWaterMilliliters, t.startingProteinGrams, t.fixedDailyMinutes);
}

}  // namespace vantry
