// Remote procedures under "/rest/v1/rpc/<name>", and the built-in ones the app
// calls: user look-up, accepting a friend request and nicknames (the two
// filter-status procedures are FilterRoutes').
#include "LocalBackend.h"

#include "platform/core/Date.h"

#include <QUuid>

namespace localbackend {
namespace local_rpc_detail {

QJsonObject profileOf(const LocalUser &u) {
  QJsonObject o;
  o.insert(QStringLiteral("id"), u.id);
  o.insert(QStringLiteral("username"), u.email);
  return o;
}

// The procedures for signed-in users (all but the look-up of one address) refuse the anonymous key.
std::optional<HttpReply> notSignedIn(const LoggedRequest &req) {
  if (!req.userId.isEmpty()) return std::nullopt;
  return HttpReply::postgrestError(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
}

}  // namespace local_rpc_detail

HttpReply handleRpc(LocalBackend &backend, const LoggedRequest &logged) {
  const HttpRequest &r = logged.request;
  if (auto refused = checkApiAccess(backend, logged)) return *refused;
  if (r.method != "POST" && r.method != "GET")
    return HttpReply::postgrestError(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
  const QString name = r.path.mid(QStringLiteral("/rest/v1/rpc/").size());
  const auto doc = r.json();
  if (r.method == "POST" && (!doc || !doc->isObject()))
    return HttpReply::postgrestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
  return backend.callProcedure(name, doc ? doc->object() : QJsonObject(), logged);
}

void installStandardProcedures(LocalBackend &backend) {
  namespace d = local_rpc_detail;
  LocalBackend *b = &backend;

  // The sign-in form asks this one with the anonymous key (a missing account or a wrong password).
  backend.setProcedure(QStringLiteral("find_user_by_email"), [b](const QJsonObject &args, const LoggedRequest &) {
    QJsonArray out;
    if (const LocalUser *u = b->userByEmail(args.value(QStringLiteral("lookup_email")).toString()))
      out.append(d::profileOf(*u));
    return HttpReply::json(200, out);
  });

  backend.setProcedure(QStringLiteral("find_users_by_emails"), [b](const QJsonObject &args, const LoggedRequest &req) {
    if (auto refused = d::notSignedIn(req)) return *refused;
    // Only the addresses asked, and at most a thousand at once: no list of everyone.
    const QJsonValue asked = args.value(QStringLiteral("lookup_emails"));
    if (!asked.isArray() || asked.toArray().size() > 1000)
      return HttpReply::postgrestError(400, QStringLiteral("22023"),
                                       QStringLiteral("lookup_emails must be at most 1000 e-mail addresses"));
    QJsonArray out;
    for (const QJsonValue &email : asked.toArray())
      if (const LocalUser *u = b->userByEmail(email.toString())) out.append(d::profileOf(*u));
    return HttpReply::json(200, out);
  });

  // Both procedures act only for a signed-in party of the row, as their security checks do.
  backend.setProcedure(QStringLiteral("accept_friend_request"), [b](const QJsonObject &args,
                                                                    const LoggedRequest &req) {
    if (auto refused = d::notSignedIn(req)) return *refused;
    const QString requestId = args.value(QStringLiteral("request_id")).toString();
    auto &requests = b->tables().rows(QStringLiteral("friend_requests"));
    for (auto it = requests.begin(); it != requests.end(); ++it) {
      if (it->value(QStringLiteral("id")).toString() != requestId) continue;
      if (!RowRules::allows(RowRules::owner(QStringLiteral("to_user")), *it, req.userId)) break;
      // A request between two who are friends already (one sent before the
      // one-per-pair rule) goes, and the one friendship stays.
      const bool friendsAlready = RowRules::areFriends(*b, it->value(QStringLiteral("from_user")).toString(),
                                                       it->value(QStringLiteral("to_user")).toString());
      QJsonObject friendship;
      friendship.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
      friendship.insert(QStringLiteral("user_id"), it->value(QStringLiteral("from_user")));
      friendship.insert(QStringLiteral("friend_id"), it->value(QStringLiteral("to_user")));
      friendship.insert(QStringLiteral("user_username"), it->value(QStringLiteral("from_username")));
      friendship.insert(QStringLiteral("friend_username"), it->value(QStringLiteral("to_username")));
      friendship.insert(QStringLiteral("created_at"), postgrest::timestampNow());
      if (!friendsAlready) {
        // The backend's own values on a new friendship (its names, from the profiles).
        if (const auto &values = b->tables().find(QStringLiteral("friends"))->onInsert) values(friendship);
        b->tables().insert(QStringLiteral("friends"), friendship);
      }
      const QJsonObject accepted = *it;
      requests.erase(it);
      LocalTables &t = b->tables();
      if (const auto &changed = t.find(QStringLiteral("friend_requests"))->afterChange) changed(accepted);
      if (const auto &changed = t.find(QStringLiteral("friends"))->afterChange; changed && !friendsAlready)
        changed(friendship);
      return HttpReply::empty(204);
    }
    return HttpReply::postgrestError(400, QStringLiteral("P0001"), QStringLiteral("request not found"));
  });

  backend.setProcedure(QStringLiteral("set_friend_nickname"), [b](const QJsonObject &args,
                                                                  const LoggedRequest &req) {
    if (auto refused = d::notSignedIn(req)) return *refused;
    const QString id = args.value(QStringLiteral("friendship_id")).toString();
    for (QJsonObject &row : b->tables().rows(QStringLiteral("friends"))) {
      if (row.value(QStringLiteral("id")).toString() != id) continue;
      if (!RowRules::allows(RowRules::eitherOwner(QStringLiteral("user_id"), QStringLiteral("friend_id")), row,
                            req.userId))
        break;
      const bool onUserSide = row.value(QStringLiteral("user_id")).toString() == req.userId;
      row.insert(onUserSide ? QStringLiteral("friend_nickname") : QStringLiteral("user_nickname"),
                 args.value(QStringLiteral("nickname")));
      if (const auto &changed = b->tables().find(QStringLiteral("friends"))->afterChange) changed(row);
      return HttpReply::empty(204);
    }
    return HttpReply::postgrestError(400, QStringLiteral("P0001"), QStringLiteral("friendship not found"));
  });
}

}  // namespace localbackend
