/*
 * Wraps a meal description in a prompt, sends it through the chat client and reads four whole
 * numbers out of the text that comes back. estimateMealNutrition() runs these steps in order. The
 * reading tolerates code fences, words around the object and alternative key names, but a single
 * missing number rejects the whole reply.
 */
#include "MealEstimate.h"

#include "AIChat/OpenRouterClient.h"
#include "Habits/HabitAmounts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QCoroTask>

#include <cmath>
#include <initializer_list>

namespace vantry {
namespace {

// A whole number of 0 or more; anything else (negative, text, null, too large) is passed over.
std::optional<qint64> usableNumber(const QJsonValue &value) {
  // Text is not converted: 350 counts, "350" does not.
  if (!value.isDouble()) return std::nullopt;
  const double v = value.toDouble();
  if (!std::isfinite(v) || v < 0) return std::nullopt;
  const double whole = std::round(v);
  // 2^63 itself does not fit.
  if (whole >= 9223372036854775808.0) return std::nullopt;
  // The cast comes after the finite and range checks because converting a double that qint64
  // cannot hold is undefined behaviour.
  return qint64(whole);
}

// Keys are tried in the order given, and an unusable value counts as missing: {"calories": "many",
// "kcal": 420} yields 420.
std::optional<qint64> firstUsable(const QJsonObject &object, std::initializer_list<const char *> keys) {
  for (const char *key : keys)
    if (const auto v = usableNumber(object.value(QLatin1String(key)))) return v;
  return std::nullopt;
}

}  // namespace

QString mealEstimatePrompt(const QString &mealText) {
  // The keys named here are the ones parseMealEstimate() tries first, so change both together. The
  // text ends inside an open quote that the return line closes after the meal.
  static const QString head = QStringLiteral(
      "You are a nutrition estimator. The user describes what they ate in one meal.\n"
      "Reply with ONLY a single JSON object and nothing else \u2014 no explanation, no markdown:\n"
      "{\"calories\": <kilocalories as a whole number>, \"protein_g\": <grams>, \"carbs_g\": <grams>, "
      "\"fat_g\": <grams>}\n"
      "Give your best rough estimate for this meal: \"");
  return head + mealText + u'"';
}

std::optional<MealEstimate> parseMealEstimate(const QString &reply) {
  QString text = trimmedWhitespaceAndNewlines(reply);
  const QString fence = QStringLiteral("```");
  if (text.startsWith(fence)) {
    // The longer marker goes first; removing the bare fence before it would leave the word json
    // behind.
    text.remove(fence + QStringLiteral("json"));
    text.remove(fence);
    text = trimmedWhitespaceAndNewlines(text);
  }
  // Cutting from the first { to the last } drops any words before and after the object. Two
  // separate objects end up in one slice, which does not parse and so gives no estimate.
  const qsizetype open = text.indexOf(u'{');
  const qsizetype close = text.lastIndexOf(u'}');
  if (open < 0 || close < 0 || close < open) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const auto calories = firstUsable(o, {"calories", "kcal"});
  const auto protein = firstUsable(o, {"protein_g", "protein"});
  const auto carbs = firstUsable(o, {"carbs_g", "carbs", "carbohydrates_g"});
  const auto fat = firstUsable(o, {"fat_g", "fat"});
  if (!calories || !protein || !carbs || !fat) return std::nullopt;
  return MealEstimate{*calories, *protein, *carbs, *fat};
}

// The strings are taken by value so that the coroutine owns them while it is suspended, even if
// the caller's own are gone by then.
QCoro::Task<platform::Result<MealEstimate>> estimateMealNutrition(QString mealText, QString apiKey, QString model,
                                                                  int timeoutMs) {
  const QString prompt = mealEstimatePrompt(mealText);
  // An empty history makes each estimate a request of its own, with no earlier meals in it.
  const std::vector<AIChatMessage> history;
  const std::optional<QByteArray> noImage;
  const platform::Result<QString> reply =
      co_await OpenRouterClient::complete(apiKey, history, prompt, noImage, model, timeoutMs);
  if (!reply.ok()) co_return reply.error();
  const std::optional<MealEstimate> estimate = parseMealEstimate(reply.value());
  if (!estimate) co_return OpenRouterClientError{OpenRouterClientError::Kind::invalidPayload, {}}.toError();
  co_return *estimate;
}

}  // namespace vantry
