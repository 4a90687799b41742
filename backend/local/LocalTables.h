// The local backend's tables: named lists of JSON rows that tests seed and read,
// and the table API's query language over them (filters with eq, neq, gt, gte,
// lt, lte, is, in, not; or=(…) and and=(…) groups; select, order, limit).
// A table may declare its columns; then an unknown column is an error, as it
// is for the real server.
#pragma once

#include "backend/local/RowRules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace localbackend {

struct QueryError {
  int status = 400;
  QString code;
  QString message;
};

struct LocalTable {
  QString name;
  QStringList conflictColumns{QStringLiteral("id")};  // the primary key
  QStringList columns;  // empty: any column
  QStringList uniqueColumns;  // another key no two rows share (empty: none)
  std::vector<QJsonObject> rows;
  RowRules rules;  // none: every caller may do everything
  QJsonObject defaults;  // column values an insert leaves out
  std::function<void(QJsonObject &row)> onUpdate;  // the backend's own stamps on a row PATCH changed
  std::function<void(QJsonObject &row)> onInsert;  // the backend's own values on a new row
  std::function<void()> afterWrite;  // the backend's triggers, once a statement changed rows
  std::function<void(const QJsonObject &row)> afterInsert;  // its triggers on each row an insert added
  // Its triggers on each row a statement added, changed or removed (as it was).
  std::function<void(const QJsonObject &row)> afterChange;
  // Its triggers on each row a caller's DELETE removed, with that caller.
  std::function<void(const QJsonObject &row, const QString &userId)> afterRemove;
  // Its checks on the rows an insert adds, after row security and keys, with
  // the table as it was before them: an error refuses the whole statement.
  std::function<std::optional<QueryError>(const std::vector<QJsonObject> &added, const QString &userId)>
      checkAdded;
  // Its row triggers on what a POST or PATCH leaves behind, in order, each row
  // after the change with the row as it was (none for a new one), once every
  // other check passed and just before the rows are written: an error refuses
  // the whole statement and must leave nothing changed; otherwise what they
  // changed elsewhere stands with the rows.
  using Change = std::pair<std::optional<QJsonObject>, QJsonObject>;
  std::function<std::optional<QueryError>(const std::vector<Change> &changes, const QString &userId)> beforeWrite;
  // Its bounds: the characters of a text value in a named column (else
  // `textBound`; 0: none), and the rows one insert may add (0: any number).
  std::map<QString, int> textBounds;
  int textBound = 0;
  int maxInsertRows = 0;
  // The bytes one insert's rows may hold as JSON text (0: any number).
  qint64 maxInsertBytes = 0;
  std::function<qint64(const QJsonObject &row)> rowBytes;
  // The database's check constraints on one value: a value in `column` other
  // than null must meet `holds`, else the constraint `name` refuses the row.
  struct ValueBound {
    QString column;
    QString name;
    std::function<bool(const QJsonValue &)> holds;
  };
  std::vector<ValueBound> valueBounds;

  bool hasColumn(const QString &column) const { return columns.isEmpty() || columns.contains(column); }
};

// One filter condition, or a group of them.
struct FilterNode {
  enum class Kind { Condition, And, Or } kind = Kind::Condition;
  bool negate = false;
  QString column;
  QByteArray columnLatin1;  // the same, for the row look-ups a filter makes on every row
  QString op;
  QString value;
  std::vector<FilterNode> children;
};

class LocalTables {
 public:
  LocalTable &define(const QString &name, const QStringList &columns = {},
                    const QStringList &conflictColumns = {QStringLiteral("id")});
  bool exists(const QString &name) const { return tables_.count(name) > 0; }
  LocalTable *find(const QString &name);
  // Rows of a defined table (a test helper; defines it when missing).
  std::vector<QJsonObject> &rows(const QString &name);
  void insert(const QString &name, const QJsonObject &row);
  QStringList names() const;
  std::map<QString, LocalTable> &all() { return tables_; }

 private:
  std::map<QString, LocalTable> tables_;
};

namespace postgrest {

// Filters of a request's query items (everything but select, order, limit,
// offset, on_conflict and columns), joined by and.
std::optional<QueryError> parseFilters(const QList<QPair<QString, QString>> &query, const LocalTable &table,
                                       FilterNode &out);
bool matches(const QJsonObject &row, const FilterNode &filter);
// The value of a plain "eq" condition whose value is no timestamp: then a text
// row value meets it only when it is that same text (a timestamp meets
// another written differently, which no text index finds). None otherwise.
std::optional<QString> plainEquality(const FilterNode &node);
std::optional<QueryError> applyOrder(std::vector<QJsonObject> &rows, const QString &order, const LocalTable &table);
std::optional<QueryError> project(std::vector<QJsonObject> &rows, const QString &select, const LocalTable &table);
QJsonArray toArray(const std::vector<QJsonObject> &rows);
// Postgres's text form of a timestamp, with microseconds.
QString timestampNow();

}  // namespace postgrest
}  // namespace localbackend
