// The table "app_presence" and the procedure "touch_app_presence" that stamps
// the caller's row: nobody writes the table directly, and a user reads only
// their own row and their friends'.
#include "FakeBackend.h"

namespace fake {

void installSocialTables(FakeBackend &backend) {
  FakeTable &presence = backend.tables().define(QStringLiteral("app_presence"),
                                                {QStringLiteral("user_id"), QStringLiteral("last_seen_at")},
                                                {QStringLiteral("user_id")});
  presence.rules = {RowRules::ownerOrFriend(backend, QStringLiteral("user_id")), RowRules::nobody(),
                    RowRules::nobody(), RowRules::nobody(), {}};

  FakeBackend *b = &backend;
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

}  // namespace fake
