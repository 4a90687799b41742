// The backend's durable store: one SQLite database in WAL mode holding the
// users with their password hashes, refresh tokens, one-time codes and every
// table's rows. The backend keeps working on its in-memory state; after each
// request that may have changed it, `commit` writes what differs from the
// last commit in one transaction, before the answer goes out, so a process
// killed at any moment loses no answered write and leaves nothing half-written.
// An index of the rows' values in the columns the app looks rows up by (in the
// same transaction as the rows) finds the rows an equality filter names
// without reading every row.
#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace localbackend {

class LocalBackend;
struct LocalTable;
struct FilterNode;

class DurableStore {
 public:
  // The layout this build writes; a database of a newer one is refused.
  static constexpr int kSchemaVersion = 2;
  // The index's look-up: the rows of a table (?1) whose column (?2) holds a
  // value a filter's text may equal (as text ?3, as number ?4, as truth ?5,
  // or any array or object), at most ?6 of them.
  static const char *const kLookupSql;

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
  bool load(LocalBackend &backend, QString *error);
  // Writes what changed since the last commit or load; on failure nothing of
  // it is written.
  bool commit(LocalBackend &backend, QString *error);
  // Marks the auth state (users, tokens, codes) to be written at the next commit.
  void markAuthChanged() { authChanged_ = true; }

  // Positions (ascending) in the table's rows that may meet the filter, found
  // through the index by its most selective plain equality on an indexed
  // column; none when it has no such equality, one that narrows the rows
  // little, or rows changed since the last commit: then every row is checked.
  // The caller still checks each row found against the whole filter.
  std::optional<std::vector<size_t>> candidates(const LocalTable &table, const FilterNode &filter);
  // The rows whose column holds a value equal to `value` (QJsonValue's ==).
  std::optional<std::vector<size_t>> candidates(const LocalTable &table, const QString &column,
                                                const QJsonValue &value);

  QString path() const { return path_; }
  sqlite3 *database() const { return db_; }

 private:
  DurableStore(sqlite3 *db, QString path) : db_(db), path_(std::move(path)) {}
  bool writeAuth(LocalBackend &backend);
  qint64 tableId(const QString &name);
  // Appends to `seqs` the row ids the look-up finds; false when more than `limit`.
  bool lookUp(qint64 table, const QString &column, const std::optional<QString> &text,
              std::optional<double> number, std::optional<bool> truth, qint64 limit,
              std::vector<qint64> &seqs);
  std::vector<size_t> positions(const QString &table, std::vector<qint64> seqs) const;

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
  sqlite3_stmt *lookup_ = nullptr;  // kLookupSql, prepared once
};

}  // namespace localbackend
