// The table "delay_waivers" and its access rules, the backend's contract for
// friends' waivers: an ask goes only to a current friend, and the app trusts
// an approved row only because no one but the asked friend can have approved it.
#include "LocalBackend.h"

namespace localbackend {

void defineDelayWaivers(LocalBackend &backend) {
  LocalTable &t = backend.tables().define(
      QStringLiteral("delay_waivers"),
      QString::fromLatin1("id,from_user_id,to_user_id,from_username,target,subject,detail,lands_at,message,"
                          "created_at,seen_at,decided_at,approved")
          .split(u','));
  t.defaults = QJsonObject{{QStringLiteral("approved"), false}};
  const auto same = [](const QJsonObject &row, const char *column, const QString &userId) {
    return !userId.isEmpty() && row.value(QLatin1String(column)).toString().compare(userId, Qt::CaseInsensitive) == 0;
  };
  const auto undecided = [](const QJsonObject &row) {
    const QJsonValue v = row.value(QStringLiteral("decided_at"));
    return v.isNull() || v.isUndefined();
  };
  t.rules.read = [same](const QJsonObject &row, const QString &userId) {
    return same(row, "from_user_id", userId) || same(row, "to_user_id", userId);
  };
  // Asks go out in the caller's own name to a current friend, undecided and not approved.
  LocalBackend *b = &backend;
  t.rules.insert = [same, undecided, b](const QJsonObject &row, const QString &userId) {
    const QJsonValue seen = row.value(QStringLiteral("seen_at"));
    return same(row, "from_user_id", userId) &&
           RowRules::areFriends(*b, userId, row.value(QLatin1String("to_user_id")).toString()) &&
           row.value(QStringLiteral("approved")) == QJsonValue(false) && undecided(row) &&
           (seen.isNull() || seen.isUndefined());
  };
  // Only the asked friend answers, while they are friends and the ask is
  // undecided (an answer stays given), and an answer sets nothing else; an ask
  // someone made of themselves is nobody's to answer.
  t.rules.update = [same, undecided, b](const QJsonObject &row, const QString &userId) {
    return same(row, "to_user_id", userId) && !same(row, "from_user_id", userId) && undecided(row) &&
           RowRules::areFriends(*b, userId, row.value(QLatin1String("from_user_id")).toString());
  };
  t.rules.updateCheck = [same](const QJsonObject &row, const QString &userId) {
    return same(row, "to_user_id", userId) && !same(row, "from_user_id", userId);
  };
  t.rules.updatableColumns = {QStringLiteral("decided_at"), QStringLiteral("approved"), QStringLiteral("seen_at")};
  // The asker withdraws an ask while it is undecided.
  t.rules.remove = [same, undecided](const QJsonObject &row, const QString &userId) {
    return same(row, "from_user_id", userId) && undecided(row);
  };
}

}  // namespace localbackend
