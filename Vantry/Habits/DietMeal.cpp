/*
 * Turns a meal into a JSON object and back, and hashes it. Writing and reading use the same eight
 * keys, so a key renamed on one side makes `fromJson` refuse what `toJson` wrote. Reading gives a
 * whole meal or none, never a half-filled one.
 */
#include "DietMeal.h"

#include "Habits/HabitHash.h"

#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"

namespace vantry {

QJsonObject DietMeal::toJson() const {
  return QJsonObject{{QStringLiteral("id"), platform::json::uuidText(id)},
                     {QStringLiteral("at"), platform::Iso8601::format(at)},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("calories"), calories},
                     {QStringLiteral("proteinGrams"), proteinGrams},
                     {QStringLiteral("carbsGrams"), carbsGrams},
                     {QStringLiteral("fatGrams"), fatGrams},
                     {QStringLiteral("estimated"), estimated}};
}

std::optional<DietMeal> DietMeal::fromJson(const QJsonValue &value, QString *error) {
  auto r = platform::json::Reader::of(value, platform::json::DateForm::Iso8601);
  // The member default gives `m` a fresh random id, which the stored id then replaces.
  DietMeal m;
  m.id = r.uuid(QLatin1StringView("id"));
  m.at = r.date(QLatin1StringView("at"));
  m.text = r.string(QLatin1StringView("text"));
  m.calories = r.integer(QLatin1StringView("calories"));
  m.proteinGrams = r.integer(QLatin1StringView("proteinGrams"));
  m.carbsGrams = r.integer(QLatin1StringView("carbsGrams"));
  m.fatGrams = r.integer(QLatin1StringView("fatGrams"));
  m.estimated = r.boolean(QLatin1StringView("estimated"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return m;
}

size_t qHash(const DietMeal &m, size_t seed) {
  // Takes the same fields as the defaulted `==`, so equal meals hash alike. A field that `==`
  // ignores must stay out of here too.
  return habit_hash::all(seed, m.id, m.at, m.text, m.calories, m.proteinGrams, m.carbsGrams, m.fatGrams,
                         m.estimated);
}

}  // namespace vantry
