/*
 * Moves the contents of an SQLite store into PostgreSQL once, then renames the file so that later
 * starts pass it by. The store is first read whole into memory; carry() then inserts accounts,
 * tokens, codes and table rows and compares what the database holds with what was stored. The data
 * and a marker row are committed in one transaction, so neither exists without the other, and the
 * renaming follows only after that. Functions return nullopt for success or the text of the first
 * error, which stops the work.
 */
#include "Carryover.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace localbackend {
namespace {

// Table and column names cannot be sent as query parameters, so those built into SQL text go
// through here: a"b becomes "a""b".
QString quoted(QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

struct OldStore {
  struct User {
    QString id, email, passwordHash, phone, pendingEmail;
    bool confirmed = false, hasPending = false;
  };
  std::vector<User> users;
  std::vector<std::pair<QString, QString>> refreshTokens;
  std::vector<QStringList> codes;  // kind, key, first, second
  std::vector<std::pair<QString, QByteArray>> rows;  // table, JSON object
};

// On an error `out` may be partly filled and must not be used.
std::optional<QString> readOldStore(const QString &path, OldStore &out) {
  sqlite3 *db = nullptr;
  // Without the create flag a missing file is an error, not a new empty store.
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // The message belongs to the handle, so it is copied before closing; a handle from a failed
    // open must be closed too.
    const QString why = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return QStringLiteral("cannot open it: ") + why;
  }
  std::optional<QString> error;
  // The first error sticks and turns the later queries into no-ops, so one check at the end covers
  // them all.
  const auto each = [&](const char *sql, const std::function<void(sqlite3_stmt *)> &row) {
    if (error) return;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
      error = QStringLiteral("cannot read it (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
      return;
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
    // Only SQLITE_DONE means that all rows were seen; any other code is an error, so a table read
    // halfway is not taken for a complete one.
    if (rc != SQLITE_DONE) error = QStringLiteral("cannot read it (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(s);
  };
  const auto text = [](sqlite3_stmt *s, int i) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
  };
  each("SELECT id, email, password_hash, phone, confirmed, pending_email FROM users ORDER BY rowid", [&](sqlite3_stmt *s) {
    // Column 5 comes before column 4 because the struct declares its strings ahead of its flags.
    OldStore::User u{text(s, 0), text(s, 1), text(s, 2), text(s, 3), text(s, 5), sqlite3_column_int(s, 4) != 0,
                     sqlite3_column_type(s, 5) != SQLITE_NULL};
    out.users.push_back(u);
  });
  each("SELECT token, user_id FROM refresh_tokens", [&](sqlite3_stmt *s) { out.refreshTokens.push_back({text(s, 0), text(s, 1)}); });
  each("SELECT kind, key, first, second FROM one_time_codes",
       [&](sqlite3_stmt *s) { out.codes.push_back({text(s, 0), text(s, 1), text(s, 2), text(s, 3)}); });
  each("SELECT t.name, r.body FROM rows r JOIN table_names t ON t.id = r.tbl ORDER BY r.seq", [&](sqlite3_stmt *s) {
    out.rows.push_back({text(s, 0), QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(s, 1)),
                                               sqlite3_column_bytes(s, 1))});
  });
  sqlite3_close(db);
  return error;
}

// Owns the PGresult and frees it once, so it must not be copied; exec() returns it in place,
// without a copy.
struct Result {
  PGresult *r;
  explicit Result(PGresult *result) : r(result) {}
  ~Result() { PQclear(r); }
  bool ok() const { return PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK; }
  // The first column of the first row, or empty when there is no row; an SQL NULL reads as empty
  // too.
  QString value() const { return PQntuples(r) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString(); }
  QString error() const { return QString::fromUtf8(PQresultErrorMessage(r)).trimmed(); }
};

// A null QString is sent as SQL NULL, while an empty one stays an empty string. `values` points
// into `bytes`, which therefore has to live until the call returns.
Result exec(pg_conn *c, const QString &sql, const QStringList &params = {}) {
  std::vector<QByteArray> bytes;
  std::vector<const char *> values;
  for (const QString &p : params) bytes.push_back(p.toUtf8());
  for (qsizetype i = 0; i < params.size(); ++i) values.push_back(params[i].isNull() ? nullptr : bytes[size_t(i)].constData());
  return Result(PQexecParams(c, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

// Runs inside the transaction its caller has opened and leaves commit or rollback to it. On an
// error `carried` may hold partial counts, which the caller drops.
std::optional<QString> carry(pg_conn *c, const OldStore &old, CarriedOver &carried) {
  // Rows go in as they were stored: the triggers that would rewrite them
  // (names copied, rules of later releases) stay off for this transaction.
  if (const Result r = exec(c, "set local session_replication_role = replica"); !r.ok()) return r.error();
  for (const OldStore::User &u : old.users) {
    // An empty hash or phone becomes NULL. The old store has only a flag for a confirmed address,
    // so the time of the carry stands in as the time of confirmation.
    const Result r = exec(c,
                          "insert into auth.users (id, email, encrypted_password, phone, email_confirmed_at, pending_email) "
                          "values ($1, $2, nullif($3, ''), nullif($4, ''), case when $5 = 'true' then now() end, $6)",
                          {u.id, u.email, u.passwordHash, u.phone, u.confirmed ? "true" : "false",
                           u.hasPending ? u.pendingEmail : QString()});
    if (!r.ok()) return QStringLiteral("the account %1: %2").arg(u.email, r.error());
    ++carried.users;
  }
  for (const auto &[token, user] : old.refreshTokens)
    if (const Result r = exec(c, "insert into auth.refresh_tokens (token, user_id) values ($1, $2)", {token, user}); !r.ok())
      return QStringLiteral("a refresh token: ") + r.error();
  for (const QStringList &code : old.codes)
    if (const Result r = exec(c, "insert into auth.one_time_tokens (kind, key, first, second) values ($1, $2, $3, $4)", code);
        !r.ok())
      return QStringLiteral("a one-use code: ") + r.error();

  std::map<QString, std::vector<QString>> columnsOf;
  std::map<QString, int> counted;
  for (const auto &[table, body] : old.rows) {
    auto known = columnsOf.find(table);
    if (known == columnsOf.end()) {
      // Asks the catalog once per table, leaving out system and dropped columns. The coalesce
      // turns "no such table" into an empty string, which is reported below.
      const Result cols = exec(c,
                               "select coalesce(string_agg(a.attname, ',' order by a.attnum), '') from pg_attribute a "
                               "join pg_class t on t.oid = a.attrelid where t.relnamespace = 'public'::regnamespace "
                               "and t.relname = $1 and t.relkind = 'r' and a.attnum > 0 and not a.attisdropped",
                               {table});
      if (!cols.ok()) return cols.error();
      if (cols.value().isEmpty()) return QStringLiteral("the table %1 has no place in the database").arg(table);
      const QStringList list = cols.value().split(u',');
      known = columnsOf.emplace(table, std::vector<QString>(list.begin(), list.end())).first;
    }
    const QJsonObject row = QJsonDocument::fromJson(body).object();
    QStringList columns;
    for (const QString &key : row.keys()) {
      // json_populate_record silently ignores keys that match no column, so without this check
      // their values would be lost unnoticed.
      if (std::find(known->second.begin(), known->second.end(), key) == known->second.end())
        return QStringLiteral("a row of %1 has the column %2, which the database does not hold").arg(table, key);
      columns << quoted(key);
    }
    // A row without keys has no column list to insert; it is not counted either, so the totals
    // compared below still agree.
    if (columns.isEmpty()) continue;
    // The row as the database holds it after the insert, compared with the row as stored.
    const QString cols = columns.join(u',');
    // Only the keys present in the row are named, so columns it lacks get their database defaults.
    // For {"id": "7", "note": null} both sides compare (id, note), and "is not distinct from"
    // treats two NULLs as equal where "=" would give NULL. The two-argument arg() fills both
    // places in one pass, so a "%" inside a name is not expanded again.
    const Result r = exec(c,
                          QStringLiteral("with w as (insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json) "
                                         "returning %2) select (select row(%2) from w) is not distinct from "
                                         "(select row(%2) from json_populate_record(null::public.%1, $1::json))")
                              .arg(quoted(table), cols),
                          {QString::fromUtf8(body)});
    if (!r.ok()) return QStringLiteral("a row of %1 (%2): %3").arg(table, QString::fromUtf8(body.left(200)), r.error());
    // "t" is how PostgreSQL writes true in text results.
    if (r.value() != u"t") return QStringLiteral("a row of %1 did not read back as stored: %2").arg(table, QString::fromUtf8(body.left(200)));
    ++counted[table];
    ++carried.rows;
  }
  for (const auto &[table, n] : counted) {
    // Counts the whole table, so the target has to be empty beforehand: 5 carried rows beside 2
    // existing ones give 7 and stop the carry.
    const Result r = exec(c, QStringLiteral("select count(*) from public.%1").arg(quoted(table)));
    if (!r.ok() || r.value().toInt() != n)
      return QStringLiteral("%1 holds %2 rows after the carry-over, not the %3 of the old store").arg(table, r.value()).arg(n);
  }
  // What triggers keep beside the rows, made once for the rows carried.
  const Result sets = exec(c,
                           "insert into private.friend_sets (user_id, friends) select who, array_agg(distinct other) "
                           "from (select f.user_id as who, f.friend_id as other from public.friends f union all "
                           "select f.friend_id, f.user_id from public.friends f) pairs group by who "
                           "on conflict (user_id) do update set friends = excluded.friends");
  // Each friendship counts both ways: a row (A, B) puts B in A's set and A in B's.
  if (!sets.ok()) return sets.error();
  return std::nullopt;
}

}  // namespace

// Also returns nullopt when there is no file to carry, leaving `carried` untouched. If the marker
// shows an earlier carry, the counts stay at their defaults and only `keptAs` is set.
std::optional<QString> carryOverEarlierStore(const QString &folder, const QString &connectionInfo,
                                             CarriedOver *carried) {
  const QString path = folder + QStringLiteral("/backend.sqlite3");
  if (!QFile::exists(path)) return std::nullopt;
  const QString kept = path + QStringLiteral(".carried-over");
  const auto fail = [&](const QString &why) {
    return QStringLiteral("the data of %1 could not be carried into the database, so nothing was changed: %2")
        .arg(path, why);
  };
  pg_conn *c = PQconnectdb(connectionInfo.toUtf8().constData());
  // libpq hands back a connection object for a failed attempt as well; it holds the message and
  // still has to be finished.
  if (PQstatus(c) != CONNECTION_OK) {
    const QString why = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    PQfinish(c);
    return fail(why);
  }
  // Without this, libpq prints the server's notices to stderr.
  PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
  // Carried once: a start that stopped between the carry and the renaming only renames.
  const Result done = exec(c, "select count(*) from vantry_local.carried_over where file = 'backend.sqlite3'");
  std::optional<QString> error;
  CarriedOver counts;
  if (!done.ok()) {
    error = done.error();
  } else if (done.value() == u"0") {
    OldStore old;
    error = readOldStore(path, old);
    if (!error && !exec(c, "begin").ok()) error = QString::fromUtf8(PQerrorMessage(c));
    if (!error) error = carry(c, old, counts);
    if (!error) {
      // Written in the same transaction as the data: a crash before the commit leaves neither, and
      // the next start carries everything again.
      const Result marked = exec(c, "insert into vantry_local.carried_over (file) values ('backend.sqlite3')");
      if (!marked.ok()) error = marked.error();
    }
    if (!error) {
      const Result committed = exec(c, "commit");
      if (!committed.ok()) error = committed.error();
    } else {
      exec(c, "rollback");
    }
  }
  // `done` is cleared only later, which libpq allows, since a result does not depend on its
  // connection.
  PQfinish(c);
  if (error) return fail(*error);
  // SQLite finds the -wal and -shm files by the main file's name, so all three get the same new
  // stem and still belong together.
  for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
    if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, kept + suffix))
      return QStringLiteral("the data of %1 was carried into the database, but the file could not be renamed to %2")
          .arg(path, kept);
  counts.keptAs = kept;
  if (carried) *carried = counts;
  return std::nullopt;
}

}  // namespace localbackend
