#include "DurableStore.h"

#include "LocalBackend.h"
#include "LocalTables.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace localbackend {
namespace local_store_detail {

// One prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3 *db, const char *sql) {
    ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK;
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  bool ok() const { return ok_; }
  Statement &bind(int i, const QString &text) {
    if (text.isNull()) {
      sqlite3_bind_null(s_, i);
    } else {
      const QByteArray utf8 = text.toUtf8();
      sqlite3_bind_text(s_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
  }
  Statement &bind(int i, const QByteArray &blob) {
    sqlite3_bind_text(s_, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement &bind(int i, qint64 n) {
    sqlite3_bind_int64(s_, i, n);
    return *this;
  }
  sqlite3_stmt *get() const { return s_; }
  // SQLITE_ROW or SQLITE_DONE; anything else is an error.
  int step() { return ok_ ? sqlite3_step(s_) : SQLITE_ERROR; }
  bool run() {
    const int rc = step();
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    return rc == SQLITE_DONE;
  }
  QString text(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s_, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s_, column)) : QString();
  }
  QByteArray bytes(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s_, column));
    return p ? QByteArray(p, sqlite3_column_bytes(s_, column)) : QByteArray();
  }
  qint64 integer(int column) const { return sqlite3_column_int64(s_, column); }
  bool isNull(int column) const { return sqlite3_column_type(s_, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt *s_ = nullptr;
  bool ok_ = false;
};

bool exec(sqlite3 *db, const char *sql, QString *error = nullptr) {
  char *message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
  sqlite3_free(message);
  return false;
}

QString lastError(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// The columns the app's reads and the upserts' conflict keys name with an
// equality, whose values the index holds (another set needs a migration that
// rebuilds row_keys).
const QStringList kIndexedColumns{
    QStringLiteral("id"),          QStringLiteral("user_id"),   QStringLiteral("habit_id"),
    QStringLiteral("day"),         QStringLiteral("device_id"), QStringLiteral("contract_id"),
    QStringLiteral("friend_id"),   QStringLiteral("from_user"), QStringLiteral("to_user"),
    QStringLiteral("asker_id")};

// How the index holds a value, so that the look-up finds every row the filter
// language's equality could match: a text as itself, a number as a real, a
// truth as the blob 00 or 01, an array or object as the blob 02 (compared by
// hand); a null is not held, as no equality meets it. The upgrade to version 2
// writes the same in SQL.
const char *const kIndexUpgrade =
    "CREATE TABLE row_keys(tbl INTEGER NOT NULL, col TEXT NOT NULL, val NOT NULL, seq INTEGER NOT NULL,"
    "  PRIMARY KEY(tbl, col, val, seq)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO row_keys(tbl, col, val, seq)"
    "  SELECT r.tbl, j.key, CASE j.type WHEN 'text' THEN j.value WHEN 'integer' THEN CAST(j.value AS REAL)"
    "    WHEN 'real' THEN j.value WHEN 'true' THEN X'01' WHEN 'false' THEN X'00' ELSE X'02' END, r.seq"
    "  FROM rows r, json_each(r.body) j"
    "  WHERE json_valid(r.body) AND json_type(r.body) = 'object' AND j.type != 'null' AND j.key IN (%1);";

// Each step takes the layout from version i to i + 1; version 0 is a new file.
const char *const kMigrations[] = {
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE users(id TEXT PRIMARY KEY, email TEXT NOT NULL, password_hash TEXT NOT NULL,"
    "  phone TEXT NOT NULL, confirmed INTEGER NOT NULL, pending_email TEXT);"
    "CREATE TABLE refresh_tokens(token TEXT PRIMARY KEY, user_id TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE one_time_codes(kind TEXT NOT NULL, key TEXT NOT NULL, first TEXT NOT NULL,"
    "  second TEXT NOT NULL, PRIMARY KEY(kind, key)) WITHOUT ROWID;"
    "CREATE TABLE table_names(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE rows(seq INTEGER PRIMARY KEY, tbl INTEGER NOT NULL, body TEXT NOT NULL);",
    kIndexUpgrade,
};

QByteArray migration(int step) {
  if (step != 1) return kMigrations[step];
  QStringList quoted;
  for (const QString &c : kIndexedColumns) quoted << u'\'' + c + u'\'';
  return QString::fromLatin1(kIndexUpgrade).arg(quoted.join(u',')).toUtf8();
}

// Binds a row's value as the index holds it; false for a value it does not hold.
bool bindKey(sqlite3_stmt *s, int i, const QJsonValue &v) {
  static const char truthBlobs[] = {0, 1, 2};
  switch (v.type()) {
    case QJsonValue::String: {
      const QByteArray utf8 = v.toString().toUtf8();
      sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
      return true;
    }
    case QJsonValue::Double:
      sqlite3_bind_double(s, i, v.toDouble());
      return true;
    case QJsonValue::Bool:
      sqlite3_bind_blob(s, i, truthBlobs + (v.toBool() ? 1 : 0), 1, SQLITE_STATIC);
      return true;
    case QJsonValue::Array:
    case QJsonValue::Object:
      sqlite3_bind_blob(s, i, truthBlobs + 2, 1, SQLITE_STATIC);
      return true;
    default:
      return false;
  }
}

// Runs `s` (the index's insert or its delete) for each value the index holds
// of one row; a column whose value is the same in `unchanged` is left alone.
bool writeKeys(Statement &s, qint64 table, const QJsonObject &row, qint64 seq, const QJsonObject *unchanged = nullptr) {
  for (const QString &column : kIndexedColumns) {
    const QJsonValue v = row.value(column);
    if (unchanged && unchanged->value(column) == v) continue;
    s.bind(1, table).bind(2, column).bind(4, seq);
    if (!bindKey(s.get(), 3, v)) {
      sqlite3_clear_bindings(s.get());
      continue;
    }
    if (!s.run()) return false;
  }
  return true;
}
static_assert(std::size(kMigrations) == DurableStore::kSchemaVersion);

// -1 when the version cannot be read.
int schemaVersion(sqlite3 *db) {
  Statement hasMeta(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
  if (hasMeta.step() != SQLITE_ROW) return -1;
  if (hasMeta.integer(0) == 0) {
    // No layout at all is a new database; tables without one are someone else's.
    Statement any(db, "SELECT count(*) FROM sqlite_master");
    return any.step() == SQLITE_ROW && any.integer(0) == 0 ? 0 : -1;
  }
  Statement version(db, "SELECT value FROM meta WHERE key = 'schema_version'");
  if (version.step() != SQLITE_ROW) return -1;
  bool ok = false;
  const int v = version.text(0).toInt(&ok);
  return ok ? v : -1;
}

// Opened and checked; null when the file is no database SQLite can read.
sqlite3 *openChecked(const QString &path, QString *why) {
  sqlite3 *db = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *why = db ? lastError(db) : QStringLiteral("cannot open");
    sqlite3_close(db);
    return nullptr;
  }
  Statement check(db, "PRAGMA quick_check");
  const int step = check.step();
  const QString verdict = step == SQLITE_ROW ? check.text(0) : lastError(db);
  if (verdict != QLatin1String("ok")) {
    *why = verdict;
    sqlite3_close(db);
    return nullptr;
  }
  if (schemaVersion(db) < 0) {
    *why = QStringLiteral("no vantry-local-backend layout in it");
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

QString moveAside(const QString &path) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  QString target = path + QStringLiteral(".unreadable-") + stamp;
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
  if (!QFile::rename(path, target)) return {};
  // The log and index files belong to the database moved aside.
  for (const char *suffix : {"-wal", "-shm"})
    if (QFileInfo::exists(path + QLatin1String(suffix)))
      QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
  return target;
}

// A row the backend left alone holds the very data its mirror holds: the same
// bytes (one shared pointer) say so without a call per row of a large table.
bool same(const QJsonObject &a, const QJsonObject &b) {
  static_assert(sizeof(QJsonObject) == sizeof(void *));
  return std::memcmp(&a, &b, sizeof(QJsonObject)) == 0 || a == b;
}

QByteArray compact(const QJsonObject &row) { return QJsonDocument(row).toJson(QJsonDocument::Compact); }

bool sameKey(const QJsonObject &a, const QJsonObject &b, const QStringList &columns) {
  if (columns.isEmpty()) return false;
  for (const QString &c : columns)
    if (!a.contains(c) || a.value(c) != b.value(c)) return false;
  return true;
}

}  // namespace local_store_detail

DurableStore::Opened DurableStore::open(const QString &path) {
  namespace d = local_store_detail;
  Opened out;
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) {
    out.error = QStringLiteral("cannot make the folder %1").arg(info.absolutePath());
    return out;
  }
  QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QString why;
  sqlite3 *db = nullptr;
  if (info.exists()) {
    db = d::openChecked(path, &why);
    if (!db) {
      out.setAside = d::moveAside(path);
      if (out.setAside.isEmpty()) {
        out.error = QStringLiteral("%1 is unreadable (%2) and cannot be moved aside").arg(path, why);
        return out;
      }
      qWarning().noquote() << "vantry-local-backend:" << path << "is unreadable (" + why + "); moved aside to"
                           << out.setAside;
    }
  }
  if (!db) {
    db = d::openChecked(path, &why);
    if (!db) {
      out.error = QStringLiteral("cannot create %1: %2").arg(path, why);
      return out;
    }
  }
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  std::unique_ptr<DurableStore> store(new DurableStore(db, path));
  const int version = d::schemaVersion(db);
  if (version > kSchemaVersion) {
    out.error =
        QStringLiteral(
            "%1 was written by a newer vantry-local-backend (data layout %2; this one knows up to %3). "
            "Start a newer build, or another data folder with --data; the file is left as it is.")
            .arg(path)
            .arg(version)
            .arg(kSchemaVersion);
    return out;
  }
  // WAL: a commit is one append to the log, and readers never see half of one.
  {
    d::Statement wal(db, "PRAGMA journal_mode = WAL");
    if (wal.step() != SQLITE_ROW || wal.text(0) != QLatin1String("wal")) {
      out.error = QStringLiteral("%1: cannot switch to WAL mode: %2").arg(path, d::lastError(db));
      return out;
    }
  }
  if (!d::exec(db, "PRAGMA synchronous = FULL", &why)) {
    out.error = why;
    return out;
  }
  for (int v = version; v < kSchemaVersion; ++v) {
    const QByteArray setVersion = "INSERT OR REPLACE INTO meta(key, value) VALUES('schema_version', '" +
                                  QByteArray::number(v + 1) + "')";
    if (!d::exec(db, "BEGIN IMMEDIATE", &why) || !d::exec(db, d::migration(v).constData(), &why) ||
        !d::exec(db, setVersion.constData(), &why) || !d::exec(db, "COMMIT", &why)) {
      d::exec(db, "ROLLBACK");
      out.error = QStringLiteral("%1: cannot bring the data layout from %2 to %3: %4")
                      .arg(path)
                      .arg(v)
                      .arg(v + 1)
                      .arg(why);
      return out;
    }
  }
  out.store = std::move(store);
  return out;
}

const char *const DurableStore::kLookupSql =
    "SELECT seq FROM row_keys WHERE tbl = ?1 AND col = ?2 AND val IN (?3, ?4, ?5, X'02') LIMIT ?6";

DurableStore::~DurableStore() {
  sqlite3_finalize(lookup_);
  sqlite3_close(db_);
}

qint64 DurableStore::tableId(const QString &name) {
  namespace d = local_store_detail;
  if (const auto it = tableIds_.find(name); it != tableIds_.end()) return it->second;
  d::Statement insert(db_, "INSERT INTO table_names(name) VALUES(?)");
  if (!insert.bind(1, name).run()) return -1;
  const qint64 id = sqlite3_last_insert_rowid(db_);
  tableIds_[name] = id;
  return id;
}

bool DurableStore::load(LocalBackend &backend, QString *error) {
  namespace d = local_store_detail;
  backend.users_.clear();
  backend.refreshTokens_.clear();
  backend.otpCodes_.clear();
  backend.tokenHashes_.clear();
  backend.authCodes_.clear();
  for (auto &[name, table] : backend.tables_.all()) table.rows.clear();
  mirrors_.clear();
  tableIds_.clear();

  d::Statement users(
      db_, "SELECT id, email, password_hash, phone, confirmed, pending_email FROM users ORDER BY rowid");
  while (users.step() == SQLITE_ROW) {
    LocalUser u;
    u.id = users.text(0);
    u.email = users.text(1);
    u.passwordHash = users.text(2);
    u.phone = users.text(3);
    u.confirmed = users.integer(4) != 0;
    if (!users.isNull(5)) u.pendingEmail = users.text(5);
    backend.users_.push_back(u);
  }
  d::Statement tokens(db_, "SELECT token, user_id FROM refresh_tokens");
  while (tokens.step() == SQLITE_ROW) backend.refreshTokens_[tokens.text(0)] = tokens.text(1);
  d::Statement codes(db_, "SELECT kind, key, first, second FROM one_time_codes");
  while (codes.step() == SQLITE_ROW) {
    const QString kind = codes.text(0), key = codes.text(1);
    if (kind == QLatin1String("otp"))
      backend.otpCodes_[key] = codes.text(2);
    else if (kind == QLatin1String("hash"))
      backend.tokenHashes_[key] = {codes.text(2), codes.text(3)};
    else if (kind == QLatin1String("auth"))
      backend.authCodes_[key] = {codes.text(2), codes.text(3)};
  }
  d::Statement names(db_, "SELECT id, name FROM table_names");
  std::map<qint64, QString> nameOf;
  while (names.step() == SQLITE_ROW) {
    nameOf[names.integer(0)] = names.text(1);
    tableIds_[names.text(1)] = names.integer(0);
  }
  d::Statement rows(db_, "SELECT seq, tbl, body FROM rows ORDER BY seq");
  int rc;
  while ((rc = rows.step()) == SQLITE_ROW) {
    const QString table = nameOf[rows.integer(1)];
    LocalTable *t = backend.tables_.find(table);
    if (!t) continue;  // a table this build does not serve stays stored, unread
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(rows.bytes(2), &parseError);
    if (!doc.isObject()) {
      // One undecodable record is skipped; the others are kept.
      qWarning().noquote() << "vantry-local-backend: skipped an unreadable row" << rows.integer(0) << "of"
                           << table;
      continue;
    }
    t->rows.push_back(doc.object());
    Mirror &m = mirrors_[table];
    m.rows.push_back(t->rows.back());
    m.seqs.push_back(rows.integer(0));
  }
  if (rc != SQLITE_DONE) {
    if (error) *error = d::lastError(db_);
    return false;
  }
  authChanged_ = false;
  return true;
}

bool DurableStore::writeAuth(LocalBackend &backend) {
  namespace d = local_store_detail;
  if (!d::exec(db_, "DELETE FROM users; DELETE FROM refresh_tokens; DELETE FROM one_time_codes"))
    return false;
  d::Statement user(
      db_,
      "INSERT INTO users(id, email, password_hash, phone, confirmed, pending_email) VALUES(?,?,?,?,?,?)");
  for (const LocalUser &u : backend.users_) {
    user.bind(1, u.id)
        .bind(2, u.email)
        .bind(3, u.passwordHash.isNull() ? QStringLiteral("") : u.passwordHash);
    user.bind(4, u.phone.isNull() ? QStringLiteral("") : u.phone).bind(5, qint64(u.confirmed ? 1 : 0));
    user.bind(6, u.pendingEmail ? *u.pendingEmail : QString());
    if (!user.run()) return false;
  }
  d::Statement token(db_, "INSERT INTO refresh_tokens(token, user_id) VALUES(?,?)");
  for (const auto &[t, userId] : backend.refreshTokens_)
    if (!token.bind(1, t).bind(2, userId).run()) return false;
  d::Statement code(db_, "INSERT INTO one_time_codes(kind, key, first, second) VALUES(?,?,?,?)");
  for (const auto &[email, c] : backend.otpCodes_)
    if (!code.bind(1, QStringLiteral("otp")).bind(2, email).bind(3, c).bind(4, QStringLiteral("")).run())
      return false;
  for (const auto &[hash, v] : backend.tokenHashes_)
    if (!code.bind(1, QStringLiteral("hash")).bind(2, hash).bind(3, v.first).bind(4, v.second).run())
      return false;
  for (const auto &[c, v] : backend.authCodes_)
    if (!code.bind(1, QStringLiteral("auth")).bind(2, c).bind(3, v.first).bind(4, v.second).run())
      return false;
  return true;
}

bool DurableStore::commit(LocalBackend &backend, QString *error) {
  namespace d = local_store_detail;
  QString why;
  // The transaction opens at the first write: a commit with nothing to write
  // (before a read the index serves) takes no lock and writes nothing.
  bool begun = false;
  const auto begin = [&] {
    if (!begun) begun = d::exec(db_, "BEGIN IMMEDIATE", &why);
    return begun;
  };
  struct Staged {
    Mirror mirror;
    bool appended = false;  // rows to add at the mirror's end, else the whole new mirror
  };
  std::map<QString, Staged> staged;
  bool ok = !authChanged_ || (begin() && writeAuth(backend));
  {
    std::optional<d::Statement> insert, update, remove, addKey, dropKey;
    const auto prepare = [this](std::optional<d::Statement> &s, const char *sql) -> d::Statement & {
      if (!s) s.emplace(db_, sql);
      return *s;
    };
    for (auto &[name, table] : backend.tables_.all()) {
      if (!ok) break;
      const std::vector<QJsonObject> &now = table.rows;
      const auto found = mirrors_.find(name);
      static const Mirror none;
      const Mirror &was = found == mirrors_.end() ? none : found->second;
      // Rows only ever come at the end, go, or change in place: one walk over
      // both lists in order finds every difference. Unchanged rows share their
      // data with the mirror, so comparing them costs nothing.
      size_t i = 0, j = 0;
      while (i < was.rows.size() && j < now.size() && d::same(was.rows[i], now[j])) ++i, ++j;
      if (i == was.rows.size() && j == now.size()) continue;  // unchanged
      if (!begin()) {
        ok = false;
        break;
      }
      d::Statement &ins = prepare(insert, "INSERT INTO rows(tbl, body) VALUES(?,?)");
      d::Statement &upd = prepare(update, "UPDATE rows SET body = ? WHERE seq = ?");
      d::Statement &del = prepare(remove, "DELETE FROM rows WHERE seq = ?");
      d::Statement &keyIn = prepare(addKey, "INSERT OR IGNORE INTO row_keys(tbl, col, val, seq) VALUES(?1,?2,?3,?4)");
      d::Statement &keyOut =
          prepare(dropKey, "DELETE FROM row_keys WHERE tbl = ?1 AND col = ?2 AND val = ?3 AND seq = ?4");
      // Rows kept or changed are stored already, so the table has its id.
      const qint64 id = tableId(name);
      ok = id >= 0;
      const bool appendOnly = i == was.rows.size();
      std::vector<qint64> seqs;
      if (!appendOnly) {
        seqs.reserve(now.size());
        seqs.assign(was.seqs.begin(), was.seqs.begin() + qsizetype(i));
      }
      const auto drop = [&](size_t k) {
        return del.bind(1, was.seqs[k]).run() && d::writeKeys(keyOut, id, was.rows[k], was.seqs[k]);
      };
      while (ok && i < was.rows.size() && j < now.size()) {
        if (d::same(was.rows[i], now[j])) {
          seqs.push_back(was.seqs[i++]);
          ++j;
        } else if (d::sameKey(was.rows[i], now[j], table.conflictColumns)) {
          ok = upd.bind(1, d::compact(now[j])).bind(2, was.seqs[i]).run() &&
               d::writeKeys(keyOut, id, was.rows[i], was.seqs[i], &now[j]) &&
               d::writeKeys(keyIn, id, now[j], was.seqs[i], &was.rows[i]);
          seqs.push_back(was.seqs[i++]);
          ++j;
        } else {
          ok = drop(i++);
        }
      }
      for (; ok && i < was.rows.size(); ++i) ok = drop(i);
      const size_t firstNew = j;
      for (; ok && j < now.size(); ++j) {
        ok = ins.bind(1, id).bind(2, d::compact(now[j])).run();
        const qint64 seq = sqlite3_last_insert_rowid(db_);
        ok = ok && d::writeKeys(keyIn, id, now[j], seq);
        seqs.push_back(seq);
      }
      // Rows added at the end are staged alone: the mirror of a large table is not copied for them.
      if (appendOnly)
        staged[name] = {
            Mirror{std::vector<QJsonObject>(now.begin() + qsizetype(firstNew), now.end()), std::move(seqs)},
            true};
      else
        staged[name] = {Mirror{now, std::move(seqs)}, false};
    }
  }
  if (ok && begun)
    ok = d::exec(db_, "COMMIT", &why);
  else if (!ok && why.isEmpty())
    why = d::lastError(db_);
  if (!ok) {
    if (begun) d::exec(db_, "ROLLBACK");
    tableIds_.clear();  // ids made in the rolled-back transaction are gone
    if (error) *error = why;
    return false;
  }
  for (auto &[name, change] : staged) {
    Mirror &m = mirrors_[name];
    if (!change.appended) {
      m = std::move(change.mirror);
      continue;
    }
    m.rows.insert(m.rows.end(), change.mirror.rows.begin(), change.mirror.rows.end());
    m.seqs.insert(m.seqs.end(), change.mirror.seqs.begin(), change.mirror.seqs.end());
  }
  authChanged_ = false;
  return true;
}

bool DurableStore::lookUp(qint64 table, const QString &column, const std::optional<QString> &text,
                          std::optional<double> number,
                          std::optional<bool> truth, qint64 limit, std::vector<qint64> &seqs) {
  static const char truthBlobs[] = {0, 1};
  if (!lookup_ && sqlite3_prepare_v3(db_, kLookupSql, -1, SQLITE_PREPARE_PERSISTENT, &lookup_, nullptr) != SQLITE_OK)
    return false;
  const QByteArray columnUtf8 = column.toUtf8(), textUtf8 = text.value_or(QString()).toUtf8();
  sqlite3_bind_int64(lookup_, 1, table);
  sqlite3_bind_text(lookup_, 2, columnUtf8.constData(), int(columnUtf8.size()), SQLITE_STATIC);
  if (!text)
    sqlite3_bind_null(lookup_, 3);
  else
    sqlite3_bind_text(lookup_, 3, textUtf8.constData(), int(textUtf8.size()), SQLITE_STATIC);
  if (number)
    sqlite3_bind_double(lookup_, 4, *number);
  else
    sqlite3_bind_null(lookup_, 4);
  if (truth)
    sqlite3_bind_blob(lookup_, 5, truthBlobs + (*truth ? 1 : 0), 1, SQLITE_STATIC);
  else
    sqlite3_bind_null(lookup_, 5);
  sqlite3_bind_int64(lookup_, 6, limit < 0 ? -1 : limit + 1);
  const size_t first = seqs.size();
  int rc;
  while ((rc = sqlite3_step(lookup_)) == SQLITE_ROW) seqs.push_back(sqlite3_column_int64(lookup_, 0));
  sqlite3_reset(lookup_);
  sqlite3_clear_bindings(lookup_);
  if (rc != SQLITE_DONE || (limit >= 0 && qint64(seqs.size() - first) > limit)) {
    seqs.resize(first);
    return false;
  }
  return true;
}

std::vector<size_t> DurableStore::positions(const QString &table, std::vector<qint64> seqs) const {
  // A table whose rows were all deleted before the last load has no mirror:
  // nothing can match.
  const auto mirror = mirrors_.find(table);
  if (mirror == mirrors_.end()) return {};
  // A table's row ids ascend in its rows' order: rows come only at the end.
  const std::vector<qint64> &all = mirror->second.seqs;
  std::sort(seqs.begin(), seqs.end());
  std::vector<size_t> out;
  out.reserve(seqs.size());
  auto from = all.begin();
  for (qint64 seq : seqs) {
    from = std::lower_bound(from, all.end(), seq);
    if (from != all.end() && *from == seq) out.push_back(size_t(from - all.begin()));
  }
  return out;
}

namespace local_store_detail {

// The table's id when the index may serve it: every row committed.
std::optional<qint64> servedTable(const std::map<QString, qint64> &ids, const auto &mirrors, const LocalTable &table) {
  const auto mirror = mirrors.find(table.name);
  const size_t stored = mirror == mirrors.end() ? 0 : mirror->second.rows.size();
  if (stored != table.rows.size()) return std::nullopt;
  const auto id = ids.find(table.name);
  if (id == ids.end()) return stored == 0 ? std::optional<qint64>(-1) : std::nullopt;
  return id->second;
}

}  // namespace local_store_detail

std::optional<std::vector<size_t>> DurableStore::candidates(const LocalTable &table, const FilterNode &filter) {
  namespace d = local_store_detail;
  if (filter.kind != FilterNode::Kind::And || filter.negate) return std::nullopt;
  const auto id = d::servedTable(tableIds_, mirrors_, table);
  if (!id) return std::nullopt;
  // An equality that still leaves more than a sixteenth of the rows is no
  // better than reading them all; each further one must beat the best so far.
  qint64 limit = std::max<qint64>(64, qint64(table.rows.size() / 16));
  std::optional<std::vector<qint64>> best;
  for (const FilterNode &child : filter.children) {
    if (!d::kIndexedColumns.contains(child.column)) continue;
    const std::optional<QString> value = postgrest::plainEquality(child);
    if (!value) continue;
    bool isNumber = false;
    const double number = value->toDouble(&isNumber);
    if (isNumber && std::isnan(number)) continue;  // every number compares equal to it
    if (*id < 0) return std::vector<size_t>{};     // nothing stored in the table
    std::vector<qint64> seqs;
    if (!lookUp(*id, child.column, *value, isNumber ? std::optional<double>(number) : std::nullopt,
                *value == QLatin1String("true"), limit, seqs))
      continue;
    limit = qint64(seqs.size()) - 1;
    best = std::move(seqs);
    if (limit < 0) break;
  }
  if (!best) return std::nullopt;
  return positions(table.name, std::move(*best));
}

std::optional<std::vector<size_t>> DurableStore::candidates(const LocalTable &table, const QString &column,
                                                            const QJsonValue &value) {
  namespace d = local_store_detail;
  if (!d::kIndexedColumns.contains(column)) return std::nullopt;
  if (value.isNull() || value.isUndefined()) return std::nullopt;
  const auto id = d::servedTable(tableIds_, mirrors_, table);
  if (!id) return std::nullopt;
  if (*id < 0) return std::vector<size_t>{};
  std::vector<qint64> seqs;
  const bool found = lookUp(*id, column, value.isString() ? std::optional<QString>(value.toString()) : std::nullopt,
                            value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt,
                            value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt, -1, seqs);
  if (!found) return std::nullopt;
  return positions(table.name, std::move(seqs));
}

}  // namespace localbackend
