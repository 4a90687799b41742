// The HTTP/1.1 messages of the local backend: a parsed request and the reply a
// route gives back (or a scripted failure: a delay, a dropped connection).
#pragma once

#include "backend/local/http/HttpListener.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <map>
#include <optional>

namespace localbackend {

// A request to the backend as it came off the wire.
struct HttpRequest : WireRequest {
  HttpRequest(WireRequest wire = {}) : WireRequest(std::move(wire)) {}
  QString bearer() const;  // the token of "Authorization: Bearer …", or empty
  std::optional<QJsonDocument> json() const;
};

struct HttpReply {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int delayMs = 0;    // answered after this many milliseconds
  bool drop = false;  // the connection is closed without an answer
  bool routeFirst = false;  // with drop: the request is carried out before its answer is lost

  static HttpReply json(int status, const QJsonDocument &doc);
  static HttpReply json(int status, const QJsonObject &o) { return json(status, QJsonDocument(o)); }
  static HttpReply json(int status, const QJsonArray &a) { return json(status, QJsonDocument(a)); }
  static HttpReply text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
  static HttpReply empty(int status = 204);
  // A table-API error body: {"code", "message", "details", "hint"}.
  static HttpReply postgrestError(int status, const QString &code, const QString &message);
  // An auth-API error body: {"code", "error_code", "msg"}.
  static HttpReply authError(int status, const QString &errorCode, const QString &msg);
  static HttpReply dropped();
  // "The write lands, the reply is lost": the request takes effect, then its
  // connection closes with no answer, so a client that sends it again must
  // not apply it twice.
  static HttpReply replyLost();
  HttpReply &withDelay(int ms) {
    delayMs = ms;
    return *this;
  }
};

}  // namespace localbackend
