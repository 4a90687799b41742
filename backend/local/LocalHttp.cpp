/*
 * Reads the bearer token and JSON out of a received request, and builds the replies that routes
 * return. Both error builders assemble an object and end in json(), so they share its compact
 * encoding and content type. The drop builders just set flags, which the sender of the reply has
 * to act on.
 */
#include "LocalHttp.h"

#include <QUrl>

namespace localbackend {

QString HttpRequest::bearer() const {
  const QByteArray h = header("authorization");
  // The scheme is matched with its exact case and one space, so "bearer abc" gives an empty
  // string.
  if (!h.startsWith("Bearer ")) return {};
  return QString::fromUtf8(h.mid(7));
}

std::optional<QJsonDocument> HttpRequest::json() const {
  QJsonParseError error;
  QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  // An empty body is a parse error too, so it gives nullopt and not an empty document.
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return doc;
}

HttpReply HttpReply::json(int status, const QJsonDocument &doc) {
  HttpReply r;
  r.status = status;
  r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
  r.body = doc.toJson(QJsonDocument::Compact);
  return r;
}

HttpReply HttpReply::text(int status, const QByteArray &body, const QByteArray &contentType) {
  HttpReply r;
  r.status = status;
  r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
  r.body = body;
  return r;
}

HttpReply HttpReply::empty(int status) {
  HttpReply r;
  r.status = status;
  return r;
}

HttpReply HttpReply::postgrestError(int status, const QString &code, const QString &message) {
  QJsonObject o;
  o.insert(QStringLiteral("code"), code);
  o.insert(QStringLiteral("message"), message);
  o.insert(QStringLiteral("details"), QJsonValue::Null);
  o.insert(QStringLiteral("hint"), QJsonValue::Null);
  return json(status, o);
}

HttpReply HttpReply::authError(int status, const QString &errorCode, const QString &msg) {
  QJsonObject o;
  o.insert(QStringLiteral("code"), status);
  o.insert(QStringLiteral("error_code"), errorCode);
  o.insert(QStringLiteral("msg"), msg);
  return json(status, o);
}

HttpReply HttpReply::dropped() {
  HttpReply r;
  // The status stays at its default of 200, so drop has to be looked at before status.
  r.drop = true;
  return r;
}

HttpReply HttpReply::replyLost() {
  HttpReply r = dropped();
  r.routeFirst = true;
  return r;
}

}  // namespace localbackend
