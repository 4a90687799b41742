// The carrot wallet's tables: "wallets" (the backend bumps sync_version and
// stamps updated_at on every change, so a PATCH filtered on a stale version
// matches no row and returns []), "carrots_transactions" (the id is the key: a
// second insert of one booking is a 409), "daily_habit_logs" and
// "habit_stakes". Each user reads and writes only their own rows; bookings and
// stakes are never changed by the app, and a wallet is never deleted by its
// owner (only with the account); a new wallet is version 1.
#include "LocalBackend.h"

namespace localbackend {

void installWalletTables(LocalBackend &backend) {
  const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u','); };
  const QString owner = QStringLiteral("user_id");

  LocalTable &wallets =
      backend.tables().define(QStringLiteral("wallets"), cols("id,user_id,balance_cents,created_at,updated_at,sync_version"));
  wallets.rules = RowRules::ownedBy(owner);
  wallets.rules.remove = RowRules::nobody();  // it goes only with the account
  wallets.uniqueColumns = {owner};  // one wallet per user
  wallets.rules.updatableColumns = {QStringLiteral("balance_cents")};
  // The app's new wallet is version 1, whatever the insert says.
  wallets.onInsert = [](QJsonObject &row) {
    row.insert(QStringLiteral("sync_version"), 1);
    row.insert(QStringLiteral("updated_at"), postgrest::timestampNow());
  };
  wallets.onUpdate = [](QJsonObject &row) {
    row.insert(QStringLiteral("sync_version"), row.value(QStringLiteral("sync_version")).toInteger() + 1);
    row.insert(QStringLiteral("updated_at"), postgrest::timestampNow());
  };

  LocalTable &bookings = backend.tables().define(QStringLiteral("carrots_transactions"),
                                                cols("id,user_id,amount_cents,type,description,created_at"));
  bookings.rules = {RowRules::owner(owner), RowRules::owner(owner), RowRules::nobody(), RowRules::nobody()};

  LocalTable &logs = backend.tables().define(QStringLiteral("daily_habit_logs"),
                                            cols("id,commitment_id,user_id,date,hit,verified_via,created_at"));
  logs.rules = RowRules::ownedBy(owner);

  LocalTable &stakes = backend.tables().define(QStringLiteral("habit_stakes"),
                                              cols("id,user_id,habit_id,status,carrots_amount_cents,created_at"));
  stakes.rules = {RowRules::owner(owner), RowRules::nobody(), RowRules::nobody(), RowRules::nobody()};
}

}  // namespace localbackend
