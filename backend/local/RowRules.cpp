/*
 * Builds the checks that decide which rows a user may touch, and assigns them to the shared
 * tables. Small checks such as owner are combined by anyOf and stored in each table's rules, to be
 * run later with a row and a user id. The checks that look up friendships read the "friends" table
 * at that moment, so a new or ended friendship counts at once.
 */
#include "RowRules.h"

#include "LocalBackend.h"
#include "GradingVerdicts.h"

namespace localbackend {

RowRules::Check RowRules::owner(const QString &column) {
  // Column names are the code's own, plain ASCII: the Latin-1 look-up is the faster one.
  return [key = column.toLatin1()](const QJsonObject &row, const QString &userId) {
    // Without the first test an anonymous caller, whose id is empty, would match a row whose
    // column is missing or null, since both read as "".
    return !userId.isEmpty() && row.value(QLatin1String(key)).toString().compare(userId, Qt::CaseInsensitive) == 0;
  };
}

RowRules::Check RowRules::eitherOwner(const QString &first, const QString &second) {
  return anyOf(owner(first), owner(second));
}

RowRules::Check RowRules::signedIn() {
  return [](const QJsonObject &, const QString &userId) { return !userId.isEmpty(); };
}

RowRules::Check RowRules::nobody() {
  return [](const QJsonObject &, const QString &) { return false; };
}

bool RowRules::areFriends(LocalBackend &backend, const QString &a, const QString &b) {
  // Two empty ids would otherwise match a row lacking both columns.
  if (a.isEmpty() || b.isEmpty() || a.compare(b, Qt::CaseInsensitive) == 0) return false;
  const auto same = [](const QJsonValue &v, const QString &id) {
    return v.toString().compare(id, Qt::CaseInsensitive) == 0;
  };
  for (const QJsonObject &f : backend.tables().rows(QStringLiteral("friends"))) {
    const QJsonValue u = f.value(QStringLiteral("user_id")), g = f.value(QStringLiteral("friend_id"));
    if ((same(u, a) && same(g, b)) || (same(g, a) && same(u, b))) return true;
  }
  return false;
}

RowRules::Check RowRules::ownerOrFriend(LocalBackend &backend, const QString &column) {
  // The check keeps this pointer, so the backend must outlive the rules.
  LocalBackend *b = &backend;
  return [b, column](const QJsonObject &row, const QString &userId) {
    if (userId.isEmpty()) return false;
    const QString ownerId = row.value(column).toString();
    // Ownership is tested first, which spares the caller's own rows the scan of "friends". A row
    // without an owner is refused, as areFriends rejects an empty id.
    return ownerId.compare(userId, Qt::CaseInsensitive) == 0 || areFriends(*b, userId, ownerId);
  };
}

RowRules::Check RowRules::anyOf(Check a, Check b) {
  return [a = std::move(a), b = std::move(b)](const QJsonObject &row, const QString &userId) {
    // Going through allows keeps the meaning of an empty check: if either one is empty, the result
    // allows every row.
    return allows(a, row, userId) || allows(b, row, userId);
  };
}

RowRules RowRules::ownedBy(const QString &column) {
  const Check mine = owner(column);
  return RowRules{mine, mine, mine, mine};
}

void stateSharedRowRules(LocalBackend &backend) {
  // The tables named below must be defined by now, as what find returns is dereferenced untested.
  LocalTables &t = backend.tables();
  const RowRules::Check mine = RowRules::owner(QStringLiteral("user_id"));
  const RowRules::Check eitherFriend = RowRules::eitherOwner(QStringLiteral("user_id"), QStringLiteral("friend_id"));
  const RowRules::Check eitherParty = RowRules::eitherOwner(QStringLiteral("from_user"), QStringLiteral("to_user"));
  stateProfileRules(backend);
  // Friendships come only from an accepted request; nicknames through their procedure.
  t.find(QStringLiteral("friends"))->rules = {eitherFriend, RowRules::nobody(), RowRules::nobody(), eitherFriend};
  // A request keeps its two parties: only when it was seen changes.
  t.find(QStringLiteral("friend_requests"))->rules = {eitherParty, RowRules::owner(QStringLiteral("from_user")),
                                                      eitherParty, eitherParty, {QStringLiteral("seen_at")}};
  for (const char *shared : {"habits", "verification_records", "day_reports"})
    t.find(QLatin1String(shared))->rules = {RowRules::ownerOrFriend(backend, QStringLiteral("user_id")), mine, mine,
                                            mine};
  // Each row names a habit of its writer; a recorded habit's day is verified
  // only on the backend's own verdict, one day per verdict.
  const RowRules::Check ownHabit = namesOwnHabit(backend);
  const RowRules::Check mineOnOwnHabit = [mine, ownHabit](const QJsonObject &row, const QString &userId) {
    return mine(row, userId) && ownHabit(row, userId);
  };
  LocalTable *records = t.find(QStringLiteral("verification_records"));
  records->rules.insert = mineOnOwnHabit;
  // The rule `update` still judges the stored row by its owner alone; this one judges the row as
  // changed, so a patch cannot leave a record on a habit that ownHabit refuses. Both are set after
  // the loop above, which replaces the whole rules object.
  records->rules.updateCheck = mineOnOwnHabit;
  stateVerifiedDayRules(backend);
  t.find(QStringLiteral("habit_entries"))->rules = RowRules::ownedBy(QStringLiteral("user_id"));
}

}  // namespace localbackend
