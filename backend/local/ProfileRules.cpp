// The hosted backend's rules on profiles and the names copied from them: a
// profile is read by its user and by those who share something with them (a
// friendship, a request, a contract, a poke or a waiver); a name may not be
// another account's address or the house account's; and every name a row
// carries of its parties is taken from their profiles, whatever was sent.
#include "LocalBackend.h"
#include "NameKeys.h"

namespace localbackend {
namespace local_profile_detail {

const QString kHouseAccountId = QStringLiteral("00000000-0000-4000-8000-000000000001");

bool same(const QJsonValue &v, const QString &id) {
  return !id.isEmpty() && v.toString().compare(id, Qt::CaseInsensitive) == 0;
}

// Whether a row of `table` joins the two users through the pair of columns.
bool joins(LocalBackend &b, const char *table, const char *first, const char *second, const QString &me,
           const QString &other) {
  for (const QJsonObject &row : b.tables().rows(QLatin1String(table))) {
    const QJsonValue x = row.value(QLatin1String(first)), y = row.value(QLatin1String(second));
    if ((same(x, me) && same(y, other)) || (same(y, me) && same(x, other))) return true;
  }
  return false;
}

bool sharesWith(LocalBackend &b, const QString &me, const QString &other) {
  if (me.isEmpty()) return false;
  return same(QJsonValue(other), me) || joins(b, "friends", "user_id", "friend_id", me, other) ||
         joins(b, "friend_requests", "from_user", "to_user", me, other) ||
         joins(b, "friend_contracts", "proposer_id", "signer_id", me, other) ||
         joins(b, "pokes", "from_user_id", "to_user_id", me, other) ||
         joins(b, "delay_waivers", "from_user_id", "to_user_id", me, other);
}

QJsonValue profileName(LocalBackend &b, const QJsonValue &who) {
  for (const QJsonObject &p : b.tables().rows(QStringLiteral("profiles")))
    if (same(p.value(QLatin1String("id")), who.toString())) {
      const QJsonValue name = p.value(QLatin1String("username"));
      return name.isUndefined() ? QJsonValue(QJsonValue::Null) : name;
    }
  return QJsonValue::Null;
}

// Another account's address, any address not the owner's own (one not yet
// signed up is not taken ahead of it), the house account's name, or a name
// that holds what no name may (NameKeys.h); each compared by its key, as the
// database's private.is_reserved_username does.
bool isReserved(LocalBackend &b, const QString &candidate, const QString &owner) {
  const names::NameVerdict name = names::judgeName(candidate);
  if (name.refused || name.key == names::nameKey(QStringLiteral("Vantry"))) return true;
  for (const QJsonObject &p : b.tables().rows(QStringLiteral("profiles")))
    if (same(p.value(QLatin1String("id")), kHouseAccountId) && !same(QJsonValue(owner), kHouseAccountId) &&
        names::nameKey(p.value(QLatin1String("username")).toString()) == name.key)
      return true;
  const LocalUser *self = b.userById(owner);
  const bool own = self && names::nameKey(self->email) == name.key;
  if (name.hasAt && !own) return true;
  for (const LocalUser &u : b.users())
    if (u.id != owner && names::nameKey(u.email) == name.key) return true;
  return false;
}

// A new row's copied names, from its parties' profiles; then what the table did already.
void copyNames(LocalBackend &b, const char *table, std::vector<std::pair<const char *, const char *>> nameOf) {
  LocalTable *t = b.tables().find(QLatin1String(table));
  LocalBackend *backend = &b;
  t->onInsert = [backend, nameOf = std::move(nameOf), before = t->onInsert](QJsonObject &row) {
    for (const auto &[name, party] : nameOf) row.insert(QLatin1String(name), profileName(*backend, row.value(QLatin1String(party))));
    if (before) before(row);
  };
}

}  // namespace local_profile_detail

void stateProfileRules(LocalBackend &backend) {
  namespace d = local_profile_detail;
  LocalBackend *b = &backend;
  const RowRules::Check ownProfile = RowRules::owner(QStringLiteral("id"));
  // A name is checked only when it changes, as the database's trigger does.
  const auto nameAllowed = [b](const QJsonObject &row) {
    const QJsonValue name = row.value(QLatin1String("username"));
    if (!name.isString()) return true;
    const QString id = row.value(QLatin1String("id")).toString();
    for (const QJsonObject &stored : b->tables().rows(QStringLiteral("profiles")))
      if (d::same(stored.value(QLatin1String("id")), id) && stored.value(QLatin1String("username")) == name) return true;
    return !d::isReserved(*b, name.toString(), id);
  };
  // A user names only themselves, and never makes themselves a developer.
  backend.tables().find(QStringLiteral("profiles"))->rules = {
      [b](const QJsonObject &row, const QString &userId) {
        return d::sharesWith(*b, userId, row.value(QLatin1String("id")).toString());
      },
      [ownProfile, nameAllowed](const QJsonObject &row, const QString &userId) {
        return ownProfile(row, userId) && !row.value(QStringLiteral("is_dev")).toBool() && nameAllowed(row);
      },
      [ownProfile, nameAllowed](const QJsonObject &row, const QString &userId) {
        return ownProfile(row, userId) && nameAllowed(row);
      },
      RowRules::nobody(),
      {QStringLiteral("username")}};

  d::copyNames(backend, "friend_requests", {{"from_username", "from_user"}, {"to_username", "to_user"}});
  d::copyNames(backend, "friends", {{"user_username", "user_id"}, {"friend_username", "friend_id"}});
  d::copyNames(backend, "pokes", {{"from_username", "from_user_id"}});
  d::copyNames(backend, "delay_waivers", {{"from_username", "from_user_id"}});
  d::copyNames(backend, "friend_contracts", {{"proposer_username", "proposer_id"}});
  d::copyNames(backend, "friend_contract_exceptions", {{"asker_username", "asker_id"}});
  LocalTable *feedback = backend.tables().find(QStringLiteral("feedback_messages"));
  feedback->onInsert = [b, before = feedback->onInsert](QJsonObject &row) {
    const LocalUser *u = b->userById(row.value(QLatin1String("user_id")).toString());
    row.insert(QStringLiteral("user_email"), u ? QJsonValue(u->email) : QJsonValue(QJsonValue::Null));
    if (before) before(row);
  };
}

}  // namespace localbackend
