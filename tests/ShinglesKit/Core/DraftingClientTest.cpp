// The drafting client against the fake chat-completions service on 127.0.0.1.
#include "ShinglesKit/core/OpenRouterClient.h"

#include "fakes/models/FakeChatCompletions.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace shingles {
namespace {

// Each test gets a fresh fixture, so replies queued and requests recorded by one test are not seen
// by the next. The client is pointed at the fake through an environment variable, which belongs to
// the whole process, so TearDown must remove it or later tests would inherit the address of a
// server that is gone.
class Drafting : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on without a
    // listening server.
    ASSERT_TRUE(server.listen());
    qputenv(OpenRouterClient::kBaseURLSetting, server.url().toUtf8());
  }
  void TearDown() override { qunsetenv(OpenRouterClient::kBaseURLSetting); }

  // Builds a new client for each call and blocks until its coroutine finishes, with the event loop
  // running meanwhile. The temporary client lives to the end of the full expression, so it
  // outlasts the coroutine. Because no client is reused, a changed base URL applies to the next
  // call.
  platform::Result<std::vector<DraftShingle>> generate(const QString &key, const QString &request) {
    return QCoro::waitFor(OpenRouterClient{key, QStringLiteral("test/model")}.generate(request));
  }
  static DraftShingle draft(const char *d, QStringList steps) { return {QString::fromUtf8(d), std::move(steps)}; }

  fake::FakeChatCompletions server;
};

TEST_F(Drafting, SendsTheRequestAndReadsTheDrafts) {
  // The two raw strings join into one JSON array. The second object's "extra" field must be
  // ignored, not refused: the drafts expected below hold a description and steps alone.
  server.queueReply(fake::FakeChatCompletions::content(QStringLiteral(
      R"([{"description":"Make the button red","test_instructions":["Open settings","Look at Save"]},)"
      R"({"description":"Add a settings page","test_instructions":["Tap Settings"],"extra":1}])")));
  const auto drafts = generate(QStringLiteral(" "), QStringLiteral("make button red AND add settings\n"));
  ASSERT_TRUE(drafts.ok()) << drafts.error().description.toStdString();
  EXPECT_EQ(*drafts, (std::vector<DraftShingle>{draft("Make the button red", {"Open settings", "Look at Save"}),
                                                draft("Add a settings page", {"Tap Settings"})}));

  // Fatal on a mismatch, because the next line indexes the first request.
  ASSERT_EQ(server.completions().size(), 1u);
  const fake::RecordedRequest r = server.completions()[0];
  EXPECT_EQ(r.method, "POST");
  // A key of one space is a key: the request goes out with it.
  EXPECT_TRUE(r.header("Authorization").startsWith("Bearer"));
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.header("HTTP-Referer"), "https://vantry.app");
  EXPECT_EQ(r.header("X-Title"), "Shingles");
  const QJsonObject body = r.jsonObject();
  // The four fields are the ones checked below, so any added field fails here.
  EXPECT_EQ(body.size(), 4);
  EXPECT_EQ(body.value(QLatin1String("model")).toString(), "test/model");
  EXPECT_EQ(body.value(QLatin1String("temperature")).toDouble(), 0.2);
  EXPECT_EQ(body.value(QLatin1String("response_format")).toObject(), (QJsonObject{{"type", "json_object"}}));
  const QJsonArray messages = body.value(QLatin1String("messages")).toArray();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0].toObject().value(QLatin1String("role")).toString(), "system");
  EXPECT_EQ(messages[0].toObject().value(QLatin1String("content")).toString(), OpenRouterClient::systemPrompt());
  EXPECT_TRUE(OpenRouterClient::systemPrompt().contains(QStringLiteral("1\u20133 short bullet steps")));
  EXPECT_TRUE(OpenRouterClient::systemPrompt().endsWith(QLatin1String("under 100 chars.")));
  // Comparing the whole object also rules out extra fields, and the trailing newline shows that
  // the request text is sent untrimmed.
  EXPECT_EQ(messages[1].toObject(), (QJsonObject{{"role", "user"}, {"content", "make button red AND add settings\n"}}));
}

TEST_F(Drafting, ContentForms) {
  const char *kExpected = "expected JSON array of {description, test_instructions}";
  struct Case {
    QString content;
    std::vector<DraftShingle> drafts;  // empty: the decode error
  };
  const QString one = QStringLiteral(R"([{"description":"A","test_instructions":["s"]}])");
  const QString two = QStringLiteral(R"([{"description":"B","test_instructions":[]},{"description":"C","test_instructions":["x","y"]}])");
  // An empty "shingles" list gives way to "items", so that case yields B and C. A "shingles" list
  // with a malformed entry does not: it is an error even though "items" is valid. An empty
  // "test_instructions" array is accepted, as in B, while a missing one or a plain string is
  // refused. A bare "[]" is an error too, not a success with no drafts.
  const std::vector<Case> cases = {
      {QStringLiteral("```json\n") + one + QStringLiteral("\n```"), {draft("A", {"s"})}},
      {QStringLiteral("  ```\n") + one + QStringLiteral("```  "), {draft("A", {"s"})}},
      {QStringLiteral(R"({"shingles":[],"items":)") + two + u'}', {draft("B", {}), draft("C", {"x", "y"})}},
      {QStringLiteral(R"({"shingles":)") + one + QStringLiteral(R"(,"items":null})"), {draft("A", {"s"})}},
      {QStringLiteral("[]"), {}},
      {QStringLiteral(R"({"other":[]})"), {}},
      {QStringLiteral(R"([{"description":"A"}])"), {}},
      {QStringLiteral(R"([{"description":"A","test_instructions":"step"}])"), {}},
      {QStringLiteral(R"({"shingles":[{"description":"A"}],"items":)") + two + u'}', {}},
      {QStringLiteral("Sure! Here you go."), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content.toStdString());
    const auto parsed = OpenRouterClient::parseDrafts(c.content);
    if (c.drafts.empty()) {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().description, QStringLiteral("Couldn't parse model output: ") + QLatin1String(kExpected));
    } else {
      ASSERT_TRUE(parsed.ok()) << parsed.error().description.toStdString();
      EXPECT_EQ(*parsed, c.drafts);
    }
  }
  // A high surrogate without its partner has no UTF-8 form, so this fails with its own message
  // before any JSON is considered.
  const auto lone = OpenRouterClient::parseDrafts(QString(QChar(0xD800)));
  ASSERT_FALSE(lone.ok());
  EXPECT_EQ(lone.error().description, "Couldn't parse model output: non-utf8");
}

TEST_F(Drafting, Failures) {
  // No key: nothing is sent.
  const auto noKey = generate(QString(), QStringLiteral("x"));
  ASSERT_FALSE(noKey.ok());
  EXPECT_EQ(noKey.error().description, "No OpenRouter key configured (Settings → Save Key).");
  EXPECT_EQ(noKey.error().domain, GenerateError::kDomain);
  EXPECT_TRUE(server.completions().empty());

  const QByteArray longBody(500, 'e');
  server.queueReply(fake::Answer::text(500, longBody));
  const auto http = generate(QStringLiteral("k"), QStringLiteral("x"));
  ASSERT_FALSE(http.ok());
  // Of the 500-byte body, the message keeps the first 200 characters.
  EXPECT_EQ(http.error().description, QStringLiteral("OpenRouter HTTP 500: ") + QString(200, u'e'));
  EXPECT_EQ(http.error().code, int(GenerateError::Kind::http));

  server.queueReply(fake::FakeChatCompletions::emptyChoices());
  EXPECT_EQ(generate(QStringLiteral("k"), QStringLiteral("x")).error().description,
            "Couldn't parse model output: missing choices[0].message.content");
  // Content given as an array of parts counts as missing. The error differs from the one a plain
  // "[]" text gives, which shows that the part's text was not parsed as drafts.
  server.queueReply(fake::FakeChatCompletions::contentParts(QJsonArray{QJsonObject{{"type", "text"}, {"text", "[]"}}}));
  EXPECT_EQ(generate(QStringLiteral("k"), QStringLiteral("x")).error().description,
            "Couldn't parse model output: missing choices[0].message.content");

  // A 2xx body that is no JSON: the reader's own error, not a decode error.
  server.queueReply(fake::Answer::text(200, "<html>"));
  const auto notJson = generate(QStringLiteral("k"), QStringLiteral("x"));
  ASSERT_FALSE(notJson.ok());
  EXPECT_NE(notJson.error().domain, GenerateError::kDomain);

  // No answer at all: the transport's error.
  quint16 closedPort = 0;
  {
    // Listening without a port number lets the system pick a free one. The probe closes at the end
    // of this block, leaving a port number on which it no longer listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  // Replaces the fixture's address, so calls after this point no longer reach the fake server;
  // checks that need it belong above.
  qputenv(OpenRouterClient::kBaseURLSetting, QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
  const auto dropped = generate(QStringLiteral("k"), QStringLiteral("x"));
  ASSERT_FALSE(dropped.ok());
  EXPECT_NE(dropped.error().domain, GenerateError::kDomain);
}

}  // namespace
}  // namespace shingles
