/*
 * Answers chat-completion POSTs from a queue of replies that the caller fills beforehand. The base
 * server passes each request it has recorded to next(), which takes one reply off the front. The
 * static builders only shape an Answer and touch no state, so their results can be queued, changed
 * first or returned directly.
 */
#include "FakeChatCompletions.h"

namespace fake {

FakeChatCompletions::FakeChatCompletions()
    : FakeHttpServer([this](const RecordedRequest &request) { return next(request); }) {}

Answer FakeChatCompletions::next(const RecordedRequest &request) {
  // Checked before the queue, so a request with the wrong method or path gets its 404 without
  // using up a scripted reply.
  if (request.method != "POST" || request.path != QLatin1String("/api/v1/chat/completions"))
    return Answer::text(404, "not found");
  if (replies_.empty()) return content(QStringLiteral("OK"));
  Answer a = replies_.front();
  replies_.pop_front();
  return a;
}

Answer FakeChatCompletions::content(const QString &text, int status) {
  const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), text}};
  return Answer::json(status, QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}});
}

Answer FakeChatCompletions::contentParts(const QJsonArray &parts, int status) {
  const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), parts}};
  return Answer::json(status, QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}});
}

// The status goes out twice, in the status line and as "code" in the body: error(429, "slow down")
// gives {"error":{"code":429,"message":"slow down"}}.
Answer FakeChatCompletions::error(int status, const QString &message) {
  return Answer::json(status, QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                                                {QStringLiteral("code"), status}}}});
}

Answer FakeChatCompletions::html(int status) {
  return Answer::text(status, "<html><body><h1>Bad gateway</h1></body></html>", "text/html");
}

Answer FakeChatCompletions::emptyChoices(int status) {
  return Answer::json(status, QJsonObject{{QStringLiteral("choices"), QJsonArray{}}});
}

}  // namespace fake
