// The meal estimate against the fake chat-completions service: what is sent,
// and how each kind of answer comes back.
#include "NutritionTestSupport.h"

#include "Health/MealEstimate.h"

#include <QCoroTask>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::testing;

namespace {

// Lets a test queue one canned answer on the inherited chat member and then make the call in a
// single blocking step. The base SetUp starts that service and puts its address in the
// environment, so a test needs no network of its own.
class MealEstimateServiceTest : public NutritionTest {
 protected:
  // Blocks in QCoro::waitFor until the coroutine has finished, so a test can read the Result as a
  // plain value. The key and model are fixed here because the header and body checks below compare
  // against them.
  platform::Result<MealEstimate> estimate(const QString &text = QStringLiteral("two eggs"), int timeoutMs = 60000) {
    return QCoro::waitFor(
        estimateMealNutrition(text, QStringLiteral("sk-meal"), QStringLiteral("openai/gpt-4o"), timeoutMs));
  }
};

TEST_F(MealEstimateServiceTest, SendsThePromptAsTheOnlyUserMessage) {
  // Queued before the call, because estimate() does not return until the request has been answered
  // or has failed.
  chat.queueReply(fake::FakeChatCompletions::content(
      QStringLiteral(R"({"calories": 180, "protein_g": 12, "carbs_g": 1, "fat_g": 13})")));
  // The inner quotes show that the meal text goes into the prompt as typed. The prompt's last line
  // therefore holds quotes within quotes, and the JSON escaping of the body disappears when it is
  // parsed back.
  const QString meal = QStringLiteral("2 \"large\" eggs, fried in butter");
  const auto result = estimate(meal);
  ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
  EXPECT_EQ(*result, (MealEstimate{180, 12, 1, 13}));

  const auto sent = chat.completions();
  // Fatal on a wrong count, since the checks below index sent[0].
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer sk-meal");
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  const QJsonObject body = sent[0].jsonObject();
  // QJsonObject returns its keys sorted, so the order does not depend on how the body was built.
  // Comparing the whole list also rejects any extra parameter.
  EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("messages"), QStringLiteral("model")}));
  EXPECT_EQ(body.value(QStringLiteral("model")).toString(), QStringLiteral("openai/gpt-4o"));
  const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("user"));
  // Compared as UTF-8 bytes. The three hex escapes are one long dash, and the space after them
  // ends the last escape.
  const QByteArray expected =
      "You are a nutrition estimator. The user describes what they ate in one meal.\n"
      "Reply with ONLY a single JSON object and nothing else \xE2\x80\x94 no explanation, no markdown:\n"
      "{\"calories\": <kilocalories as a whole number>, \"protein_g\": <grams>, \"carbs_g\": <grams>, \"fat_g\": "
      "<grams>}\n"
      "Give your best rough estimate for this meal: \"2 \"large\" eggs, fried in butter\"";
  EXPECT_EQ(messages[0].toObject().value(QStringLiteral("content")).toString().toUtf8(), expected);
}

// A set estimate means success and leaves error unread; nullopt means the call must fail with
// exactly that error text.
struct AnswerCase {
  const char *name;
  fake::Answer answer;
  std::optional<MealEstimate> estimate;
  QString error;
};

TEST_F(MealEstimateServiceTest, EachKindOfAnswerGivesAnEstimateOrTheErrorToShow) {
  using fake::FakeChatCompletions;
  const QString unreadable = QStringLiteral("Could not parse OpenRouter response payload.");
  // 512.6 kcal must come back as 513, so the value is rounded, not cut to 512. A single negative
  // figure rejects the whole answer, even with the other three valid.
  const std::vector<AnswerCase> cases{
      {"JSON in prose",
       FakeChatCompletions::content(QStringLiteral(
           "Roughly: {\"calories\": 650, \"protein_g\": 35, \"carbs_g\": 70, \"fat_g\": 22}. Enjoy!")),
       MealEstimate{650, 35, 70, 22}, {}},
      {"code fence",
       FakeChatCompletions::content(QStringLiteral(
           "```json\n{\"calories\": 512.6, \"protein_g\": 30, \"carbs_g\": 50, \"fat_g\": 18}\n```")),
       MealEstimate{513, 30, 50, 18}, {}},
      {"other key names",
       FakeChatCompletions::content(
           QStringLiteral(R"({"kcal": 300, "protein": 10, "carbohydrates_g": 45, "fat": 9})")),
       MealEstimate{300, 10, 45, 9}, {}},
      {"negative number",
       FakeChatCompletions::content(QStringLiteral(R"({"calories": 300, "protein_g": 10, "carbs_g": 45, "fat_g": -3})")),
       std::nullopt, unreadable},
      {"401 with the service's message", FakeChatCompletions::error(401, QStringLiteral("No auth credentials found")),
       std::nullopt, QStringLiteral("No auth credentials found")},
      {"502 HTML page", FakeChatCompletions::html(502), std::nullopt,
       QStringLiteral("OpenRouter request failed with status code 502.")},
      {"empty choices", FakeChatCompletions::emptyChoices(), std::nullopt, unreadable},
  };
  for (const AnswerCase &c : cases) {
    SCOPED_TRACE(c.name);
    // One reply in and one call out per round keeps the queue in step with the table.
    chat.queueReply(c.answer);
    const auto result = estimate();
    if (c.estimate) {
      ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
      EXPECT_EQ(*result, *c.estimate);
    } else {
      ASSERT_FALSE(result.ok());
      // Compares the text meant for display, so the service's own 401 message has to pass through
      // unchanged.
      EXPECT_EQ(result.error().localizedDescription(), c.error);
    }
  }
}

TEST_F(MealEstimateServiceTest, ASlowReplyEndsAtTheTimeOut) {
  fake::Answer slow = fake::FakeChatCompletions::content(
      QStringLiteral(R"({"calories": 1, "protein_g": 1, "carbs_g": 1, "fat_g": 1})"));
  // The reply itself is valid and would succeed if waited for. With 5000 ms of delay against a
  // limit of 150 ms, the failure has to come from the time-out.
  slow.delayMs = 5000;
  chat.queueReply(slow);
  const auto result = estimate(QStringLiteral("soup"), 150);
  EXPECT_FALSE(result.ok());
}

}  // namespace
