// A meal's calories and macronutrient grams as the hosted language model
// estimates them from the meal's description: the prompt, the call through the
// chat client and the reading of the reply.
#pragma once

#include "platform/core/Result.h"

#include <QString>

#include <optional>

namespace QCoro {
template <typename T>
class Task;
}

namespace vantry {

struct MealEstimate {
  qint64 calories = 0;
  qint64 proteinGrams = 0;
  qint64 carbsGrams = 0;
  qint64 fatGrams = 0;

  bool operator==(const MealEstimate &) const = default;
};

// The text the model is given for a meal description (sent as typed, quotes included).
QString mealEstimatePrompt(const QString &mealText);

// The four numbers from a reply, or nothing unless all four are there as
// numbers of 0 or more (fractions rounded half away from zero).
std::optional<MealEstimate> parseMealEstimate(const QString &reply);

// Asks the hosted model through the chat client. Fails with the client's error,
// or with its unreadable-payload error when the reply holds no estimate.
QCoro::Task<platform::Result<MealEstimate>> estimateMealNutrition(QString mealText, QString apiKey, QString model,
                                                                  int timeoutMs = 60000);

}  // namespace vantry
