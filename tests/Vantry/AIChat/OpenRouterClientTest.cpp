// The chat-completions client against the fake service: what it sends and how
// it reads every kind of answer.
#include "AIChatTestSupport.h"

#include "AIChat/OpenRouterClient.h"

#include <QJsonArray>

namespace vantry::testing {
namespace {

// Runs the client against a fake chat service and checks both directions: the recorded request on
// one side, the reply or error handed back on the other. Tests queue an answer where the default
// one will not do, call `complete`, and then compare the result or look at what the fake recorded.
// The last two tests leave the service aside and check the settings: which model is selected, and
// how the API key gets from the defaults into the keychain.
class OpenRouterClientTest : public AIChatTest {
 protected:
  // Waits for one whole call with a fixed key and model, so a test names only the arguments it is
  // about. The default timeout of 60000 ms is long enough that only the timeout test, which passes
  // 100, should run into it.
  platform::Result<QString> complete(std::vector<AIChatMessage> history = {}, QString prompt = QStringLiteral("Hi"),
                                     std::optional<QByteArray> image = std::nullopt, int timeoutMs = 60000) {
    return await(OpenRouterClient::complete(QStringLiteral("sk-test"), std::move(history), std::move(prompt),
                                            std::move(image), QStringLiteral("openai/gpt-4o"), timeoutMs));
  }
};

TEST_F(OpenRouterClientTest, SendsHeadersInOrderAndTheExactBody) {
  // Of these four turns the empty one must be left out of the request, while the one holding two
  // spaces must be sent as it is: the filter tests for empty text, not for blank text. With the
  // new prompt, four messages are expected.
  const std::vector<AIChatMessage> history{{QUuid::createUuid(), AIChatMessage::Role::user, QStringLiteral("first")},
                                           {QUuid::createUuid(), AIChatMessage::Role::assistant, QString()},
                                           {QUuid::createUuid(), AIChatMessage::Role::assistant, QStringLiteral("  ")},
                                           {QUuid::createUuid(), AIChatMessage::Role::assistant, QStringLiteral("answer")}};
  const auto reply = complete(history, QStringLiteral("next"));
  ASSERT_TRUE(reply.ok()) << reply.error().description.toStdString();
  EXPECT_EQ(*reply, QStringLiteral("OK"));

  const std::vector<fake::RecordedRequest> requests = chat.completions();
  ASSERT_EQ(requests.size(), 1u);
  const fake::RecordedRequest &sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  // Collects just the four headers under test, in the order they arrived, so headers added by the
  // network layer do not matter. The comparison is case-sensitive, so the spelling of the names is
  // checked too.
  QList<QByteArray> ours;
  for (const auto &[name, value] : sent.headers)
    if (QList<QByteArray>{"Content-Type", "Authorization", "HTTP-Referer", "X-Title"}.contains(name)) ours << name;
  EXPECT_EQ(ours, (QList<QByteArray>{"Content-Type", "Authorization", "HTTP-Referer", "X-Title"}));
  EXPECT_EQ(sent.header("content-type"), "application/json");
  EXPECT_EQ(sent.header("authorization"), "Bearer sk-test");
  EXPECT_EQ(sent.header("http-referer"), "https://vantry.test/app");
  EXPECT_EQ(sent.header("x-title"), "Vantry");

  const QJsonObject body = sent.jsonObject();
  // `keys` returns the names sorted, so this compares the full set: an extra field in the body
  // would fail here whatever its place.
  EXPECT_EQ(body.keys(), (QStringList{"messages", "model"}));
  EXPECT_EQ(body.value("model").toString(), QStringLiteral("openai/gpt-4o"));
  const QJsonArray expected{QJsonObject{{"role", "user"}, {"content", "first"}},
                            QJsonObject{{"role", "assistant"}, {"content", "  "}},
                            QJsonObject{{"role", "assistant"}, {"content", "answer"}},
                            QJsonObject{{"role", "user"}, {"content", "next"}}};
  EXPECT_EQ(body.value("messages").toArray(), expected);
}

TEST_F(OpenRouterClientTest, NewTurnWithAndWithoutImage) {
  const QByteArray jpeg("\xFF\xD8\xFF\xE0 fake jpeg bytes \xFF\xD9", 24);
  // The expected data URL is built from the same bytes the client is given, so the image must come
  // through base64 unchanged and with the JPEG media type.
  const QJsonObject imagePart{{"type", "image_url"},
                              {"image_url", QJsonObject{{"url", QStringLiteral("data:image/jpeg;base64,") +
                                                                    QString::fromLatin1(jpeg.toBase64())}}}};
  struct Case {
    const char *name;
    QString prompt;
    std::optional<QByteArray> image;
    QJsonValue content;
  };
  // With an image the content is an array of parts, text before image, and an empty prompt adds no
  // text part. Without an image the content is a plain string, even when it is empty.
  const std::vector<Case> cases{
      {"image and text", QStringLiteral("what is this"), jpeg,
       QJsonArray{QJsonObject{{"type", "text"}, {"text", "what is this"}}, imagePart}},
      {"image only", QString(), jpeg, QJsonArray{imagePart}},
      {"empty prompt without image", QString(), std::nullopt, QString()},
  };
  for (const Case &c : cases) {
    // Empties the record so that `at(0)` below is this case's request and not the one from the
    // case before.
    chat.clearRequests();
    ASSERT_TRUE(complete({}, c.prompt, c.image).ok()) << c.name;
    const QJsonArray messages = chat.completions().at(0).jsonObject().value("messages").toArray();
    ASSERT_EQ(messages.size(), 1) << c.name;
    EXPECT_EQ(messages[0].toObject(), (QJsonObject{{"role", "user"}, {"content", c.content}})) << c.name;
  }
}

TEST_F(OpenRouterClientTest, AnswersByStatusAndBody) {
  using Kind = OpenRouterClientError::Kind;
  struct Case {
    const char *name;
    fake::Answer answer;
    std::optional<QString> reply;  // else a failure with this kind and text
    // Rows that expect a reply leave this and the description out; the loop does not read them for
    // those rows.
    Kind kind;
    QString description;
  };
  const QString payload = QStringLiteral("Could not parse OpenRouter response payload.");
  // The status is judged first: 200 to 299 go on to the payload, so 199 and 300 fail with the
  // status text although their body holds valid content. Within the range, "  Hi \n" becomes "Hi",
  // and the parts A, image, B become "A\nB" with the image skipped. The 204 row ends as an invalid
  // payload, not as an API error, which shows that its status was accepted. An error message in
  // the body is used even when empty; the status text stands in only where the body has no such
  // message, as with HTML or a plain string.
  const std::vector<Case> cases{
      {"string trimmed", fake::FakeChatCompletions::content(QStringLiteral("  Hi \n")), QStringLiteral("Hi")},
      {"parts joined", fake::FakeChatCompletions::contentParts(QJsonArray{
                           QJsonObject{{"type", "text"}, {"text", "A"}},
                           QJsonObject{{"type", "image_url"}, {"image_url", QJsonObject{{"url", "x"}}}},
                           QJsonObject{{"type", "text"}, {"text", "B"}}}),
       QStringLiteral("A\nB")},
      {"204 is success", fake::FakeChatCompletions::content(QStringLiteral("x"), 204), std::nullopt, Kind::invalidPayload, payload},
      {"299 is success", fake::FakeChatCompletions::content(QStringLiteral("late"), 299), QStringLiteral("late")},
      {"empty choices", fake::FakeChatCompletions::emptyChoices(), std::nullopt, Kind::invalidPayload, payload},
      {"whitespace content", fake::FakeChatCompletions::content(QStringLiteral(" \n\t ")), std::nullopt, Kind::invalidPayload, payload},
      {"parts without text", fake::FakeChatCompletions::contentParts(QJsonArray{QJsonObject{{"type", "image_url"}}}), std::nullopt,
       Kind::invalidPayload, payload},
      {"401 message", fake::FakeChatCompletions::error(401, QStringLiteral("No auth credentials found")), std::nullopt,
       Kind::apiError, QStringLiteral("No auth credentials found")},
      {"empty message kept", fake::FakeChatCompletions::error(400, QString()), std::nullopt, Kind::apiError, QString()},
      {"502 html", fake::FakeChatCompletions::html(502), std::nullopt, Kind::apiError,
       QStringLiteral("OpenRouter request failed with status code 502.")},
      {"plain string error", fake::Answer::json(500, QJsonObject{{"error", "boom"}}), std::nullopt, Kind::apiError,
       QStringLiteral("OpenRouter request failed with status code 500.")},
      {"199 fails", fake::FakeChatCompletions::content(QStringLiteral("x"), 199), std::nullopt, Kind::apiError,
       QStringLiteral("OpenRouter request failed with status code 199.")},
      {"300 fails", fake::FakeChatCompletions::content(QStringLiteral("x"), 300), std::nullopt, Kind::apiError,
       QStringLiteral("OpenRouter request failed with status code 300.")},
  };
  for (const Case &c : cases) {
    // Queued just before the call, so each case meets its own answer.
    chat.queueReply(c.answer);
    const auto result = complete();
    if (c.reply) {
      ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().description.toStdString();
      EXPECT_EQ(*result, *c.reply) << c.name;
      // A failed result holds no reply and a good one no error, so the two kinds of row must not
      // share the checks below.
      continue;
    }
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().domain, QString::fromLatin1(OpenRouterClientError::kDomain)) << c.name;
    EXPECT_EQ(result.error().code, int(c.kind)) << c.name;
    EXPECT_EQ(result.error().description, c.description) << c.name;
  }
}

TEST_F(OpenRouterClientTest, TransportFailuresComeBackAsTheirOwnErrors) {
  // The answer is held back for 2000 ms against a timeout of 100 ms, so the timeout comes first by
  // a wide margin.
  fake::Answer slow = fake::FakeChatCompletions::content(QStringLiteral("too late"));
  slow.delayMs = 2000;
  chat.queueReply(slow);
  const auto timedOut = complete({}, QStringLiteral("Hi"), std::nullopt, 100);
  ASSERT_FALSE(timedOut.ok());
  EXPECT_EQ(timedOut.error().domain, QStringLiteral("NSURLErrorDomain"));
  // -1001 is the timed-out code of Apple's URL error domain; the client reports transport failures
  // with that domain's numbering and not under its own.
  EXPECT_EQ(timedOut.error().code, -1001);

  fake::Answer dropped;
  dropped.drop = true;
  // The network layer sends once more when a connection closes unanswered.
  for (int i = 0; i < 3; ++i) chat.queueReply(dropped);
  const auto lost = complete();
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(lost.error().domain, QStringLiteral("NSURLErrorDomain"));

  // Counted here because the steps above, resends included, have already left requests in the
  // record.
  const size_t sent = chat.completions().size();
  // The key never goes to a plain-http address off this machine.
  qputenv("VANTRY_OPENROUTER_URL", "http://example.com");
  const auto insecure = complete();
  ASSERT_FALSE(insecure.ok());
  EXPECT_EQ(insecure.error().description, QStringLiteral("OpenRouter returned an invalid response."));
  EXPECT_EQ(chat.completions().size(), sent);
}

TEST_F(OpenRouterClientTest, SelectedModelSetting) {
  const QString fallback = QStringLiteral("google/gemini-3.5-flash");
  // Nothing is stored yet, so this is the fallback for an absent setting; the rows below cover
  // stored values.
  EXPECT_EQ(OpenRouterClient::selectedModel(), fallback);
  ASSERT_EQ(OpenRouterClient::availableModels().size(), 10);
  // A stored name counts only if it matches a listed model exactly: "openai/GPT-4o" differs in
  // case and "gpt-4o" lacks the prefix, so both give the fallback, as does an empty string.
  const std::vector<std::pair<QString, QString>> cases{{"openai/gpt-4o", "openai/gpt-4o"},
                                                       {"deepseek/deepseek-v3", "deepseek/deepseek-v3"},
                                                       {"openai/GPT-4o", fallback},
                                                       {"gpt-4o", fallback},
                                                       {"", fallback}};
  for (const auto &[stored, expected] : cases) {
    defaults().set(QString::fromLatin1(OpenRouterClient::kSelectedModelKey), stored);
    EXPECT_EQ(OpenRouterClient::selectedModel(), expected) << stored.toStdString();
  }
}

TEST_F(OpenRouterClientTest, KeyMovesFromDefaultsIntoTheKeychainOnce) {
  const QString name = QString::fromLatin1(OpenRouterClient::kAPIKeyName);
  // With no key in either place the result is an empty string.
  EXPECT_EQ(await(OpenRouterClient::loadAPIKey()), QString());
  defaults().set(name, QStringLiteral(" sk-old \n"));
  // The first load does the move. It returns the key trimmed, while the keychain receives the
  // bytes as they were stored, " sk-old \n", and the defaults entry is removed.
  EXPECT_EQ(await(OpenRouterClient::loadAPIKey()), QStringLiteral("sk-old"));
  EXPECT_FALSE(defaults().contains(name));
  EXPECT_EQ(platform::Keychain::read(QString::fromLatin1(OpenRouterClient::kKeychainService), name),
            std::optional<QByteArray>(" sk-old \n"));
  // A key already in the keychain wins over one written to defaults later.
  defaults().set(name, QStringLiteral("sk-stray"));
  // Still "sk-old" here: had the stray entry been moved like the first one, it would have replaced
  // the key.
  EXPECT_EQ(OpenRouterClient::storedAPIKey(), QStringLiteral("sk-old"));
}

}  // namespace
}  // namespace vantry::testing
