// The table "feedback_messages": the user's conversation with the developers.
// A user reads and writes only their own rows; the app writes only the user's
// messages (a developer's reply is written outside it) and may change only
// "seen_at" afterwards. Nobody deletes through the table API.
#include "LocalBackend.h"

namespace localbackend {

void installFeedbackTables(LocalBackend &backend) {
  LocalTable &t = backend.tables().define(
      QStringLiteral("feedback_messages"),
      QString::fromLatin1("id,user_id,user_email,from_developer,body,created_at,seen_at").split(u','));
  t.defaults = QJsonObject{{QStringLiteral("from_developer"), false}, {QStringLiteral("seen_at"), QJsonValue::Null}};
  const RowRules::Check mine = RowRules::owner(QStringLiteral("user_id"));
  t.rules.read = mine;
  t.rules.insert = [mine](const QJsonObject &row, const QString &userId) {
    return mine(row, userId) && row.value(QStringLiteral("from_developer")) == QJsonValue(false);
  };
  t.rules.update = mine;
  t.rules.updatableColumns = {QStringLiteral("seen_at")};
  t.rules.remove = RowRules::nobody();
}

}  // namespace localbackend
