/*
 * A request takes one path: the listener's callback passes it to answer, which checks the apikey
 * header and routes by path to user or rest, and both get the caller's claims from userClaims.
 * User tokens are judged by the local backend once takeUsersOf has set it, and by this object's
 * own signer until then. The REST part builds one SQL statement from path, query and body, with
 * values sent as parameters. It runs in a transaction that also bounds the role and the claims,
 * because all requests share one connection.
 */
#include "HostFront.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <libpq-fe.h>

#include <cmath>

namespace backend_testing {
namespace {

// Each front gets its own 32 random bytes, so a token signed by one instance does not verify in
// another.
QByteArray randomSecret() {
  QByteArray s(32, Qt::Uninitialized);
  QRandomGenerator::system()->generate(s.begin(), s.end());
  return s;
}

qint64 nowSeconds() { return qint64(std::floor(QDateTime::currentMSecsSinceEpoch() / 1000.0)); }

// The quoted form includes the double quotes and doubles inner ones: a"b becomes "a""b". libpq
// allocates it, so it is copied before PQfreemem releases it.
QString identifier(PgConnection &db, const QString &name) {
  const QByteArray utf8 = name.toUtf8();
  char *quoted = PQescapeIdentifier(db.raw(), utf8.constData(), size_t(utf8.size()));
  const QString out = QString::fromUtf8(quoted);
  PQfreemem(quoted);
  return out;
}

}  // namespace

// The callback captures this, so the object must stay where it was built. Listening starts only
// with listen(), after the body below has minted both keys.
HostFront::HostFront(PgConnection &db)
    : db_(db), tokens_(randomSecret()), listener_([this](QPointer<QTcpSocket> socket, fake::WireRequest request) {
        // The pointer is null when the socket was destroyed before its request came to be
        // answered.
        if (!socket) return;
        const fake::HttpReply reply = answer(request);
        socket->write(fake::responseHead(reply.status, reply.headers, reply.body.size(), request.keepAlive) +
                      reply.body);
        // Qt closes the connection only after the pending bytes are written, so the reply still
        // goes out whole.
        if (!request.keepAlive) socket->disconnectFromHost();
      }) {
  // The host's keys are long-lived tokens of the roles anon and service_role.
  const qint64 year = nowSeconds() + 365 * 86400;
  anonKey_ = tokens_.mint(QJsonObject{{"role", "anon"}, {"exp", double(year)}});
  serviceKey_ = tokens_.mint(QJsonObject{{"role", "service_role"}, {"exp", double(year)}});
}

// Expiry is tested with <=, so a lifetime of 0 is already expired, as -60 is. Once takeUsersOf is
// called, user tokens are looked up in the local backend instead of being verified by this signer.
QString HostFront::tokenFor(const QString &userId, qint64 lifetimeSeconds) const {
  return tokens_.mint(QJsonObject{
      {"sub", userId}, {"role", "authenticated"}, {"exp", double(nowSeconds() + lifetimeSeconds)}});
}

// The key is checked before the path, so an unknown path with a bad key gets 401, not 404.
fake::HttpReply HostFront::answer(const fake::WireRequest &request) {
  const QByteArray apikey = request.header("apikey");
  if (apikey != anonKey_.toUtf8() && apikey != serviceKey_.toUtf8() && !(auth_ && apikey == auth_->anonKey().toUtf8()))
    return fake::HttpReply::json(401, QJsonObject{{"message", "Invalid API key"}});
  if (request.path == QLatin1String("/auth/v1/user") && request.method == "GET") return user(request);
  if (request.path.startsWith(QLatin1String("/rest/v1/"))) return rest(request);
  return fake::HttpReply::text(404, "not found");
}

// The reason is written before the check it belongs to, so an early return leaves the right text
// in *why. After success the text is a leftover and means nothing.
std::optional<QJsonObject> HostFront::userClaims(const QByteArray &authorization, QString *why) const {
  // Seven is the length of "Bearer "; the prefix itself is tested just below, before the token is
  // used.
  const QString token = QString::fromUtf8(authorization.mid(7));
  *why = QStringLiteral("invalid JWT: unable to parse or verify signature");
  if (!authorization.startsWith("Bearer ")) return std::nullopt;
  if (auth_) {
    bool expired = false;
    const fake::FakeUser *u = auth_->userForToken(token, &expired);
    if (expired) *why = QStringLiteral("invalid JWT: token is expired");
    if (!u || expired) return std::nullopt;
    return QJsonObject{{"sub", u->id}, {"role", "authenticated"}};
  }
  const std::optional<QJsonObject> claims = tokens_.verify(token);
  if (!claims) return std::nullopt;
  *why = QStringLiteral("invalid JWT: token is expired");
  // A token without exp reads as 0 here and so counts as expired.
  if (claims->value("exp").toDouble() <= double(nowSeconds())) return std::nullopt;
  *why = QStringLiteral("invalid claim: missing sub claim");
  // The anonymous and service keys end here: they verify, but carry another role and no sub. A
  // malformed sub parses to the null UUID and is refused too.
  if (claims->value("role").toString() != QLatin1String("authenticated") ||
      QUuid::fromString(claims->value("sub").toString()).isNull())
    return std::nullopt;
  return claims;
}

fake::HttpReply HostFront::user(const fake::WireRequest &request) {
  QString why;
  const std::optional<QJsonObject> claims = userClaims(request.header("authorization"), &why);
  if (!claims) return fake::HttpReply::authError(403, "bad_jwt", why);
  const QString sub = claims->value("sub").toString();
  // The id is part of the SQL text, so it is parsed and printed again as a UUID: only hex digits
  // and hyphens can reach the literal.
  const auto rows = db_.query(QStringLiteral("select coalesce(email, '') from auth.users where id = '%1'")
                                  .arg(QUuid::fromString(sub).toString(QUuid::WithoutBraces)));
  if (rows.empty()) return fake::HttpReply::authError(404, "user_not_found", "User from sub claim in JWT does not exist");
  const QString email = rows[0][0].value_or(QString());
  return fake::HttpReply::json(200, QJsonObject{{"id", sub}, {"email", email}, {"role", "authenticated"}});
}

fake::HttpReply HostFront::rest(const fake::WireRequest &request) {
  // The backend's own key runs as service_role; a user's token as that user,
  // with the claims row security reads.
  const QByteArray authorization = request.header("authorization");
  const std::optional<QJsonObject> service = tokens_.verify(QString::fromUtf8(authorization.mid(7)));
  QString role = QStringLiteral("service_role"), why;
  std::optional<QJsonObject> claims;
  // A user's token may verify with the same signer, so the role decides. For the service key
  // claims stays empty, which later skips setting them in the transaction.
  if (!service || service->value("role").toString() != role) {
    claims = userClaims(authorization, &why);
    if (!claims) return fake::HttpReply::postgrestError(401, "PGRST301", why);
    role = QStringLiteral("authenticated");
  }
  static const QRegularExpression name(QStringLiteral("^[a-z_]+$"));
  const QString table = request.path.mid(QStringLiteral("/rest/v1/").size());
  if (!name.match(table).hasMatch()) return fake::HttpReply::postgrestError(404, "PGRST205", "no such table");
  const QString target = QStringLiteral("public.") + identifier(db_, table);
  const QJsonObject body = request.jsonObject();
  // This precedes the method check, so a DELETE without a body gets 400, and one with a body gets
  // 405.
  if (body.isEmpty() && request.method != "GET")
    return fake::HttpReply::postgrestError(400, "PGRST102", "empty or invalid body");

  QStringList columns;
  for (const QString &c : body.keys()) columns << identifier(db_, c);
  // json_populate_record converts the JSON values to the table's column types. Only the body's own
  // keys are selected, so an insert leaves the other columns to their defaults rather than setting
  // them to null.
  const QString picked = QStringLiteral("select %1 from json_populate_record(null::%2, $1::json)")
                             .arg(columns.join(u','), target);
  QString sql;
  std::vector<QByteArray> params{QJsonDocument(body).toJson(QJsonDocument::Compact)};
  if (request.method == "GET") {
    // select=a,b and eq. or in.(…) filters, as the functions read rows.
    params.clear();
    // A read has no body parameter, so its filters count from $1. The initial "true" keeps the
    // where clause valid when there are none.
    QStringList picked{QStringLiteral("*")}, where{QStringLiteral("true")};
    for (const auto &[column, filter] : request.query) {
      if (column == QLatin1String("select")) {
        picked.clear();
        for (const QString &c : filter.split(u',')) picked << identifier(db_, c);
      } else if (filter.startsWith(QLatin1String("eq."))) {
        params.push_back(filter.mid(3).toUtf8());
        where << QStringLiteral("%1::text = $%2").arg(identifier(db_, column)).arg(params.size());
      } else if (filter.startsWith(QLatin1String("in.(")) && filter.endsWith(u')')) {
        // For in.(a,b) the prefix and the bracket are cut and ["a","b"] travels as one parameter,
        // however many values there are.
        params.push_back(QJsonDocument(QJsonArray::fromStringList(filter.mid(4).chopped(1).split(u','))).toJson());
        where << QStringLiteral("%1::text in (select json_array_elements_text($%2::json))")
                     .arg(identifier(db_, column))
                     .arg(params.size());
      } else {
        return fake::HttpReply::postgrestError(400, "PGRST100", "this front reads only eq. and in. filters");
      }
    }
    sql = QStringLiteral("select to_json(r) from (select %1 from %2 where %3) r")
              .arg(picked.join(u','), target, where.join(QStringLiteral(" and ")));
  } else if (request.method == "POST") {
    sql = QStringLiteral("insert into %1 (%2) %3 returning to_json(%1.*)").arg(target, columns.join(u','), picked);
  } else if (request.method == "PATCH") {
    // This list starts empty, unlike the one for reads, so an update without filters can be told
    // apart and refused below.
    QStringList where;
    for (const auto &[column, filter] : request.query) {
      if (column == QLatin1String("select")) continue;
      if (filter == QLatin1String("is.null")) {
        where << identifier(db_, column) + QStringLiteral(" is null");
      } else if (filter.startsWith(QLatin1String("eq."))) {
        // The body holds $1, so the first filter value becomes $2; the size is read after the
        // push.
        params.push_back(filter.mid(3).toUtf8());
        where << QStringLiteral("%1::text = $%2").arg(identifier(db_, column)).arg(params.size());
      } else {
        return fake::HttpReply::postgrestError(400, "PGRST100", "this front reads only eq. and is.null filters");
      }
    }
    if (where.isEmpty()) return fake::HttpReply::postgrestError(400, "21000", "UPDATE requires a WHERE clause");
    sql = QStringLiteral("update %1 set (%2) = (%3) where %4 returning to_json(%1.*)")
              .arg(target, columns.join(u','), picked, where.join(QStringLiteral(" and ")));
  } else {
    return fake::HttpReply::postgrestError(405, "PGRST117", "unsupported method");
  }

  // The role is one of two fixed words, never request text. "set local" lasts until commit or
  // rollback, so the next request starts with the connection's own role.
  db_.exec(QStringLiteral("begin; set local role ") + role);
  if (claims) {
    const QByteArray text = QJsonDocument(*claims).toJson(QJsonDocument::Compact);
    const char *value = text.constData();
    // The last argument, true, limits the setting to this transaction.
    PQclear(PQexecParams(db_.raw(), "select set_config('request.jwt.claims', $1, true)", 1, nullptr, &value, nullptr,
                         nullptr, 0));
  }
  // These pointers lead into params, which must stay unchanged until the query returns.
  std::vector<const char *> values;
  for (const QByteArray &p : params) values.push_back(p.constData());
  PGresult *r = PQexecParams(db_.raw(), sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                             nullptr, nullptr, 0);
  // All three statements return rows, by select or returning, so even zero matches give
  // PGRES_TUPLES_OK.
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    const QString code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    // The primary message alone, as the REST layer sends it.
    const QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    PQclear(r);
    // A failed statement leaves the transaction aborted; without the rollback PostgreSQL would
    // refuse the commands that follow on this connection.
    db_.exec(QStringLiteral("rollback"));
    // SQLSTATE 42501 (insufficient privilege) gives 403, as does the rest of class 42; 23505
    // (unique violation) gives 400.
    return fake::HttpReply::postgrestError(code.startsWith(QLatin1String("42")) ? 403 : 400, code, message);
  }
  QJsonArray rows;
  for (int i = 0; i < PQntuples(r); ++i)
    rows.append(QJsonDocument::fromJson(QByteArray(PQgetvalue(r, i, 0))).object());
  PQclear(r);
  db_.exec(QStringLiteral("commit"));
  if (request.header("prefer").contains("return=minimal")) return fake::HttpReply::empty(request.method == "POST" ? 201 : 204);
  return fake::HttpReply::json(request.method == "POST" ? 201 : 200, rows);
}

}  // namespace backend_testing
