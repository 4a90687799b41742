// The backend's durable store: one SQLite database in WAL mode holding the
// users with their password hashes, refresh tokens, one-time codes and every
// table's rows. The backend keeps working on its in-memory state; after each
// request that may have changed it, `commit` writes what differs from the
// last commit in one transaction, before the answer goes out, so a process
// killed at any moment loses no answered write and leaves nothing half-written.
#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace fake {

class FakeBackend;

class DurableStore {
 public:
  // The layout this build writes; a database of a newer one is refused.
  static constexpr int kSchemaVersion = 1;

  struct Opened {
    std::unique_ptr<DurableStore> store;
    QString error;     // why nothing was opened (a newer schema, an unwritable folder)
    QString setAside;  // where an unreadable database was moved, if one was
  };
  // Opens (or creates) the database; one that fails to open or fails its
  // quick check is moved aside as "<path>.unreadable-<time>" first.
  static Opened open(const QString &path);
  ~DurableStore();

  // Replaces the backend's users, codes and rows with the stored ones.
  bool load(FakeBackend &backend, QString *error);
  // Writes what changed since the last commit or load; on failure nothing of
  // it is written.
  bool commit(FakeBackend &backend, QString *error);
  // Marks the auth state (users, tokens, codes) to be written at the next commit.
  void markAuthChanged() { authChanged_ = true; }

  QString path() const { return path_; }
  sqlite3 *database() const { return db_; }

 private:
  DurableStore(sqlite3 *db, QString path) : db_(db), path_(std::move(path)) {}
  bool writeAuth(FakeBackend &backend);
  qint64 tableId(const QString &name);

  // A table's rows as last written, with their row ids in the same order.
  struct Mirror {
    std::vector<QJsonObject> rows;
    std::vector<qint64> seqs;
  };
  sqlite3 *db_ = nullptr;
  QString path_;
  std::map<QString, Mirror> mirrors_;
  std::map<QString, qint64> tableIds_;
  bool authChanged_ = false;
};

}  // namespace fake
