// Reading a meal estimate out of the model's reply, and the prompt it is asked with.
#include "Health/MealEstimate.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// Feeds parseMealEstimate a table of model replies and compares each result with the expected
// estimate, then checks the text that mealEstimatePrompt builds around a meal. Both are plain
// functions with no page, store or network behind them. A reply gives either all four numbers or
// nothing.
struct ParseCase {
  const char *name;
  const char *reply;
  // No value means the whole reply is refused, even if three of its numbers are fine.
  std::optional<MealEstimate> expected;
};

TEST(MealEstimateParse, RepliesAreReadOnlyWhenAllFourNumbersAreUsable) {
  // In the order calories, protein, carbs, fat.
  const MealEstimate plain{450, 30, 40, 12};
  // The results fit a cut from the first opening brace to the last closing one: prose, fences and
  // an outer array fall away, while two objects in a row stay together as invalid JSON. A key with
  // an unusable value gives way to its shorter name, so calories of -5 yield to kcal 450, but
  // fat_g of -3 with no fat beside it refuses the reply. Numbers in quotes don't count as numbers.
  // Halves round up here, 12.5 to 13, and 0.4 becomes 0.
  const std::vector<ParseCase> cases{
      {"bare object", R"({"calories": 450, "protein_g": 30, "carbs_g": 40, "fat_g": 12})", plain},
      {"fenced with json", "```json\n{\"calories\": 450, \"protein_g\": 30, \"carbs_g\": 40, \"fat_g\": 12}\n```", plain},
      {"fenced without json", "```\n{\"calories\": 450, \"protein_g\": 30, \"carbs_g\": 40, \"fat_g\": 12}\n```", plain},
      {"prose around", "Sure! Here it is: {\"calories\": 450, \"protein_g\": 30, \"carbs_g\": 40, \"fat_g\": 12} Enjoy.",
       plain},
      {"short keys", R"({"kcal": 450, "protein": 30, "carbs": 40, "fat": 12})", plain},
      {"carbohydrates_g", R"({"calories": 450, "protein_g": 30, "carbohydrates_g": 40, "fat_g": 12})", plain},
      {"calories wins over kcal", R"({"calories": 450, "kcal": 999, "protein_g": 30, "carbs_g": 40, "fat_g": 12})",
       plain},
      {"negative calories falls to kcal",
       R"({"calories": -5, "kcal": 450, "protein_g": 30, "carbs_g": 40, "fat_g": 12})", plain},
      {"text calories falls to kcal",
       R"({"calories": "450", "kcal": 450, "protein_g": 30, "carbs_g": 40, "fat_g": 12})", plain},
      {"fractions round half away from zero",
       R"({"calories": 512.6, "protein_g": 12.5, "carbs_g": 0.4, "fat_g": 0})", MealEstimate{513, 13, 0, 0}},
      {"nested details", R"({"calories": 450, "protein_g": 30, "carbs_g": 40, "fat_g": 12, "details": {"x": 1}})",
       plain},
      {"negative fat without fallback", R"({"calories": 450, "protein_g": 30, "carbs_g": 40, "fat_g": -3})",
       std::nullopt},
      {"missing key", R"({"calories": 450, "protein_g": 30, "carbs_g": 40})", std::nullopt},
      {"null value", R"({"calories": null, "protein_g": 30, "carbs_g": 40, "fat_g": 12})", std::nullopt},
      {"too large", R"({"calories": 1e30, "protein_g": 30, "carbs_g": 40, "fat_g": 12})", std::nullopt},
      {"two objects", R"({"calories": 450, "protein_g": 30} {"carbs_g": 40, "fat_g": 12})", std::nullopt},
      {"no braces", "I can't tell from that description.", std::nullopt},
      {"braces reversed", "} nothing {", std::nullopt},
      {"array at top", R"([{"calories": 450, "protein_g": 30, "carbs_g": 40, "fat_g": 12}])", plain},
  };
  for (const ParseCase &c : cases) {
    // The cases share one check, so a failure is told apart only by this name.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseMealEstimate(QString::fromUtf8(c.reply)), c.expected);
  }
}

TEST(MealEstimateParse, ThePromptQuotesTheMealAsTyped) {
  const QString prompt = mealEstimatePrompt(QStringLiteral("2 \"big\" eggs"));
  const QString fixed = mealEstimatePrompt(QString());
  EXPECT_EQ(fixed.size(), 316);  // the fixed 315 characters and the closing quote
  // The dash is one UTF-16 unit but three bytes in UTF-8, which accounts for the 2 bytes above
  // 316.
  EXPECT_EQ(fixed.toUtf8().size(), 318);
  EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are a nutrition estimator. The user describes what they ate in one "
                                               "meal.\nReply with ONLY a single JSON object and nothing else \u2014 no "
                                               "explanation, no markdown:\n{\"calories\": <kilocalories")));
  // The quotes inside the meal are not escaped, so the text ends in two quotes: the user's is
  // before eggs, and the last one closes the prompt.
  EXPECT_TRUE(prompt.endsWith(QStringLiteral("Give your best rough estimate for this meal: \"2 \"big\" eggs\"")));
  EXPECT_EQ(prompt.count(u'\n'), 3);
}

}  // namespace
