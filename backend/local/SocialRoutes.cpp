// The table "app_presence" and the procedure "touch_app_presence" that stamps
// the caller's row: nobody writes the table directly, and a user reads only
// their own row and their friends'. One open friend request per pair, and
// none between friends.
#include "LocalBackend.h"

#include <algorithm>

namespace localbackend {

void installSocialTables(LocalBackend &backend) {
  LocalTable &presence = backend.tables().define(QStringLiteral("app_presence"),
                                                {QStringLiteral("user_id"), QStringLiteral("last_seen_at")},
                                                {QStringLiteral("user_id")});
  presence.rules = {RowRules::ownerOrFriend(backend, QStringLiteral("user_id")), RowRules::nobody(),
                    RowRules::nobody(), RowRules::nobody(), {}};

  LocalBackend *b = &backend;
  // A request waits alone: none while another between the two is open or they are friends.
  backend.tables().find(QStringLiteral("friend_requests"))->checkAdded =
      [b](const std::vector<QJsonObject> &added, const QString &) -> std::optional<QueryError> {
    std::vector<QJsonObject> all = b->tables().rows(QStringLiteral("friend_requests"));
    for (const QJsonObject &r : added) {
      const QString from = r.value(QLatin1String("from_user")).toString(),
                    to = r.value(QLatin1String("to_user")).toString();
      const bool open = std::any_of(all.begin(), all.end(), [&](const QJsonObject &o) {
        const QString f = o.value(QLatin1String("from_user")).toString(),
                      t = o.value(QLatin1String("to_user")).toString();
        return (f == from && t == to) || (f == to && t == from);
      });
      if (open || RowRules::areFriends(*b, from, to))
        return QueryError{409, QStringLiteral("23505"),
                          QStringLiteral("a request or a friendship between these two exists")};
      all.push_back(r);
    }
    return std::nullopt;
  };

  backend.setProcedure(QStringLiteral("touch_app_presence"), [b](const QJsonObject &, const LoggedRequest &req) {
    if (req.userId.isEmpty())
      return HttpReply::postgrestError(401, QStringLiteral("42501"), QStringLiteral("not signed in"));
    const QString now = postgrest::timestampNow();
    for (QJsonObject &row : b->tables().rows(QStringLiteral("app_presence"))) {
      if (row.value(QStringLiteral("user_id")).toString() != req.userId) continue;
      row.insert(QStringLiteral("last_seen_at"), now);
      return HttpReply::empty(204);
    }
    b->tables().insert(QStringLiteral("app_presence"), QJsonObject{{"user_id", req.userId}, {"last_seen_at", now}});
    return HttpReply::empty(204);
  });
}

}  // namespace localbackend
