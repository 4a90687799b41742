// The table "pokes" with its row rules and the edge function "chat-push":
// a user reads the pokes sent to or by them, sends only in their own name to a friend,
// and marks seen only the pokes sent to them; a new poke is announced on its
// recipient's "friends:<id>" channel; chat-push records the poke id and stamps
// pushed_at once, on a poke the caller sent.
#include "LocalBackend.h"

#include <QJsonDocument>
#include <QUuid>

namespace localbackend {

void installPokeTables(LocalBackend &backend) {
  LocalTable &t = backend.tables().define(
      QStringLiteral("pokes"),
      QString::fromLatin1("id,from_user_id,to_user_id,from_username,habit_id,habit_name,message,created_at,seen_at,"
                          "pushed_at")
          .split(u','));
  const auto same = [](const QJsonObject &row, const char *column, const QString &userId) {
    return !userId.isEmpty() && row.value(QLatin1String(column)).toString().compare(userId, Qt::CaseInsensitive) == 0;
  };
  t.rules.read = [same](const QJsonObject &row, const QString &userId) {
    return same(row, "from_user_id", userId) || same(row, "to_user_id", userId);
  };
  LocalBackend *b = &backend;
  t.rules.insert = [same, b](const QJsonObject &row, const QString &userId) {
    const auto absent = [&](const char *c) { return row.value(QLatin1String(c)).isNull() || row.value(QLatin1String(c)).isUndefined(); };
    return same(row, "from_user_id", userId) &&
           RowRules::areFriends(*b, userId, row.value(QLatin1String("to_user_id")).toString()) &&
           absent("seen_at") && absent("pushed_at");
  };
  t.rules.update = [same](const QJsonObject &row, const QString &userId) { return same(row, "to_user_id", userId); };
  t.rules.updatableColumns = {QStringLiteral("seen_at")};
  t.rules.remove = RowRules::nobody();

  t.afterInsert = [b](const QJsonObject &row) {
    b->broadcast(QStringLiteral("friends:") + row.value(QLatin1String("to_user_id")).toString(),
                 QStringLiteral("changed"), QJsonObject{{QStringLiteral("table"), QStringLiteral("pokes")}});
  };
  backend.setFunction(QStringLiteral("chat-push"), [b, same](const LoggedRequest &logged) {
    if (logged.userId.isEmpty())
      return HttpReply::json(401, QJsonObject{{QStringLiteral("error"), QStringLiteral("Invalid or expired user token")}});
    const QJsonValue id = QJsonDocument::fromJson(logged.request.body).object().value(QLatin1String("poke_id"));
    if (QUuid::fromString(id.toString()).isNull() || id.toString().size() != 36)
      return HttpReply::json(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("No poke id.")},
                                              {QStringLiteral("stage"), QStringLiteral("input")},
                                              {QStringLiteral("retryable"), false}});
    const QString pokeId = id.toString();
    b->chatPushes.push_back(pokeId);
    // Only the caller's own poke, and once: "sent" counts what was stamped.
    int sent = 0;
    for (QJsonObject &row : b->tables().rows(QStringLiteral("pokes")))
      if (row.value(QLatin1String("id")).toString().compare(pokeId, Qt::CaseInsensitive) == 0 &&
          same(row, "from_user_id", logged.userId) && row.value(QLatin1String("pushed_at")).toString().isEmpty()) {
        row.insert(QStringLiteral("pushed_at"), postgrest::timestampNow());
        ++sent;
      }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("sent"), sent}});
  });
}

}  // namespace localbackend
