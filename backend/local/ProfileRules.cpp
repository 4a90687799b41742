// The hosted backend's rules on profiles and the names copied from them: a
// profile is read by its user and by those who share something with them (a
// friendship, a request, a contract, a poke or a waiver); a name may not be
// another account's address or the house account's; and every name a row
// carries of its parties is taken from their profiles, whatever was sent.
#include "LocalBackend.h"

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

// A name as a reader compares it: compatibility forms folded (a full-width or
// small at sign is "@"), format characters and every kind of space gone, case
// folded. The same list of characters as the database's private.name_key.
bool invisibleInName(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x09, 0x0d}, {0x20, 0x20}, {0x85, 0x85}, {0xa0, 0xa0}, {0x1680, 0x1680}, {0x2000, 0x200a},
      {0x2028, 0x2029}, {0x202f, 0x202f}, {0x205f, 0x205f}, {0x3000, 0x3000}, {0xad, 0xad}, {0x600, 0x605},
      {0x61c, 0x61c}, {0x6dd, 0x6dd}, {0x70f, 0x70f}, {0x890, 0x891}, {0x8e2, 0x8e2}, {0x180e, 0x180e},
      {0x200b, 0x200f}, {0x202a, 0x202e}, {0x2060, 0x2064}, {0x2066, 0x206f}, {0xfeff, 0xfeff},
      {0xfff9, 0xfffb}, {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
      {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f}};
  for (const auto &[low, high] : kRanges)
    if (c >= low && c <= high) return true;
  return false;
}

QString nameKey(const QString &name) {
  QString kept;
  for (char32_t c : name.normalized(QString::NormalizationForm_KC).toUcs4())
    if (!invisibleInName(c)) kept.append(QString::fromUcs4(&c, 1));
  return kept.toCaseFolded();
}

// Latin letters with Cyrillic or Greek ones among them: a look-alike of a Latin name.
bool mixesScripts(const QString &name) {
  bool latin = false, other = false;
  for (char32_t c : name.normalized(QString::NormalizationForm_KC).toUcs4()) {
    latin = latin || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xc0 && c <= 0x24f && c != 0xd7 && c != 0xf7) ||
            (c >= 0x1e00 && c <= 0x1eff);
    other = other || (c >= 0x370 && c <= 0x3ff) || (c >= 0x1f00 && c <= 0x1fff) || (c >= 0x400 && c <= 0x52f) ||
            (c >= 0x1c80 && c <= 0x1c8f) || (c >= 0x2de0 && c <= 0x2dff) || (c >= 0xa640 && c <= 0xa69f);
  }
  return latin && other;
}

// Another account's address, any address not the owner's own (one not yet
// signed up is not taken ahead of it), the house account's name, or a Latin
// name with Cyrillic or Greek letters in it; each compared by its key.
bool isReserved(LocalBackend &b, const QString &candidate, const QString &owner) {
  const QString name = nameKey(candidate);
  if (name == u"vantry" || mixesScripts(candidate)) return true;
  for (const QJsonObject &p : b.tables().rows(QStringLiteral("profiles")))
    if (same(p.value(QLatin1String("id")), kHouseAccountId) && !same(QJsonValue(owner), kHouseAccountId) &&
        nameKey(p.value(QLatin1String("username")).toString()) == name)
      return true;
  const LocalUser *self = b.userById(owner);
  const bool own = self && nameKey(self->email) == name;
  if (name.contains(u'@') && !own) return true;
  for (const LocalUser &u : b.users())
    if (u.id != owner && nameKey(u.email) == name) return true;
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
