// The hosted chat-completions service: POST /api/v1/chat/completions answers
// the scripted replies in order, then a plain "OK" reply. No streaming: the
// client reads one answer.
#pragma once

#include "FakeHttpServer.h"

#include <QJsonArray>

#include <deque>

namespace fake {

class FakeChatCompletions : public FakeHttpServer {
 public:
  FakeChatCompletions();

  void queueReply(Answer answer) { replies_.push_back(std::move(answer)); }
  std::vector<RecordedRequest> completions() const { return requestsTo(QStringLiteral("/api/v1/chat/completions")); }

  // A 200 whose first choice's content is the string.
  static Answer content(const QString &text, int status = 200);
  // A 200 whose first choice's content is an array of parts.
  static Answer contentParts(const QJsonArray &parts, int status = 200);
  // {"error": {"message": …}} with the status.
  static Answer error(int status, const QString &message);
  static Answer html(int status);
  static Answer emptyChoices(int status = 200);

 private:
  Answer next(const RecordedRequest &request);
  std::deque<Answer> replies_;
};

}  // namespace fake
