#include "DurableStore.h"

#include "FakeBackend.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <sqlite3.h>

namespace fake {
namespace fake_store_detail {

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
};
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

QByteArray compact(const QJsonObject &row) { return QJsonDocument(row).toJson(QJsonDocument::Compact); }

bool sameKey(const QJsonObject &a, const QJsonObject &b, const QStringList &columns) {
  if (columns.isEmpty()) return false;
  for (const QString &c : columns)
    if (!a.contains(c) || a.value(c) != b.value(c)) return false;
  return true;
}

}  // namespace fake_store_detail

DurableStore::Opened DurableStore::open(const QString &path) {
  namespace d = fake_store_detail;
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
    if (!d::exec(db, "BEGIN IMMEDIATE", &why) || !d::exec(db, d::kMigrations[v], &why) ||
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

DurableStore::~DurableStore() { sqlite3_close(db_); }

qint64 DurableStore::tableId(const QString &name) {
  namespace d = fake_store_detail;
  if (const auto it = tableIds_.find(name); it != tableIds_.end()) return it->second;
  d::Statement insert(db_, "INSERT INTO table_names(name) VALUES(?)");
  if (!insert.bind(1, name).run()) return -1;
  const qint64 id = sqlite3_last_insert_rowid(db_);
  tableIds_[name] = id;
  return id;
}

bool DurableStore::load(FakeBackend &backend, QString *error) {
  namespace d = fake_store_detail;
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
    FakeUser u;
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
    FakeTable *t = backend.tables_.find(table);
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

bool DurableStore::writeAuth(FakeBackend &backend) {
  namespace d = fake_store_detail;
  if (!d::exec(db_, "DELETE FROM users; DELETE FROM refresh_tokens; DELETE FROM one_time_codes"))
    return false;
  d::Statement user(
      db_,
      "INSERT INTO users(id, email, password_hash, phone, confirmed, pending_email) VALUES(?,?,?,?,?,?)");
  for (const FakeUser &u : backend.users_) {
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

bool DurableStore::commit(FakeBackend &backend, QString *error) {
  namespace d = fake_store_detail;
  QString why;
  if (!d::exec(db_, "BEGIN IMMEDIATE", &why)) {
    if (error) *error = why;
    return false;
  }
  struct Staged {
    Mirror mirror;
    bool appended = false;  // rows to add at the mirror's end, else the whole new mirror
  };
  std::map<QString, Staged> staged;
  bool ok = !authChanged_ || writeAuth(backend);
  {
    d::Statement insert(db_, "INSERT INTO rows(tbl, body) VALUES(?,?)");
    d::Statement update(db_, "UPDATE rows SET body = ? WHERE seq = ?");
    d::Statement remove(db_, "DELETE FROM rows WHERE seq = ?");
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
      while (i < was.rows.size() && j < now.size() && was.rows[i] == now[j]) ++i, ++j;
      if (i == was.rows.size() && j == now.size()) continue;  // unchanged
      const bool appendOnly = i == was.rows.size();
      std::vector<qint64> seqs;
      if (!appendOnly) {
        seqs.reserve(now.size());
        seqs.assign(was.seqs.begin(), was.seqs.begin() + qsizetype(i));
      }
      while (ok && i < was.rows.size() && j < now.size()) {
        if (was.rows[i] == now[j]) {
          seqs.push_back(was.seqs[i++]);
          ++j;
        } else if (d::sameKey(was.rows[i], now[j], table.conflictColumns)) {
          ok = update.bind(1, d::compact(now[j])).bind(2, was.seqs[i]).run();
          seqs.push_back(was.seqs[i++]);
          ++j;
        } else {
          ok = remove.bind(1, was.seqs[i++]).run();
        }
      }
      for (; ok && i < was.rows.size(); ++i) ok = remove.bind(1, was.seqs[i]).run();
      const size_t firstNew = j;
      const qint64 id = j < now.size() ? tableId(name) : 0;
      ok = ok && id >= 0;
      for (; ok && j < now.size(); ++j) {
        ok = insert.bind(1, id).bind(2, d::compact(now[j])).run();
        seqs.push_back(sqlite3_last_insert_rowid(db_));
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
  if (ok)
    ok = d::exec(db_, "COMMIT", &why);
  else
    why = d::lastError(db_);
  if (!ok) {
    d::exec(db_, "ROLLBACK");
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

}  // namespace fake
