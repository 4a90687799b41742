// The table API: GET, POST (insert and upsert), PATCH and DELETE on
// "/rest/v1/<table>" with the query language of LocalTables.
#include "DurableStore.h"
#include "LocalBackend.h"
#include "RequestText.h"

#include <QUuid>

#include <algorithm>

namespace localbackend {
namespace local_table_detail {

using request_text::Prefer;
using request_text::readPrefer;

HttpReply queryError(const QueryError &e) { return HttpReply::postgrestError(e.status, e.code, e.message); }

// True when each of the columns is present in both rows with equal values. With no columns named
// the answer is false rather than true, as otherwise a table without a key would treat any two
// rows as duplicates.
bool sameConflictKey(const QJsonObject &a, const QJsonObject &b, const QStringList &columns) {
  if (columns.isEmpty()) return false;
  for (const QString &c : columns) {
    // An absent column is undefined, which no present value equals.
    const QJsonValue va = a.value(c);
    if (va.isUndefined() || va != b.value(c)) return false;
  }
  return true;
}

// Gives the error for the first key the table does not know, or nothing when the row may go on.
// Callers run it on the body as sent, before any column is filled in.
std::optional<HttpReply> unknownBodyColumn(const LocalTable &table, const QJsonObject &row) {
  for (const QString &key : row.keys())
    if (!table.hasColumn(key))
      return HttpReply::postgrestError(
          400, QStringLiteral("PGRST204"),
          QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(key, table.name));
  return std::nullopt;
}

// What the real backend answers when row security refuses a row.
HttpReply rowSecurityViolation(const LocalTable &table, bool usingExpression = false) {
  // The flag tells two refusals apart: without it the row to be written breaks the policy, with it
  // an existing row that an upsert would change is out of the caller's reach.
  return HttpReply::postgrestError(
      403, QStringLiteral("42501"),
      QStringLiteral("new row violates row-level security policy %1for table \"%2\"")
          .arg(usingExpression ? QStringLiteral("(USING expression) ") : QString(), table.name));
}

// The first text value longer than its column's bound, as the database's check constraint refuses it.
std::optional<HttpReply> overBound(const LocalTable &table, const QJsonObject &row) {
  // Only strings are measured here. A column's own limit replaces the general one, a limit of 0 or
  // less means none, and the limit itself still fits: with 320, a text of 320 passes and one of
  // 321 is refused.
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (!it.value().isString()) continue;
    const auto named = table.textBounds.find(it.key());
    const int bound = named != table.textBounds.end() ? named->second : table.textBound;
    if (bound > 0 && it.value().toString().size() > bound)
      return HttpReply::postgrestError(
          400, QStringLiteral("23514"),
          QStringLiteral("new row for relation \"%1\" violates check constraint \"%1_%2_bound\"")
              .arg(table.name, it.key()));
  }
  // An absent or null value passes, as a check constraint in SQL does not fail on null. Whether a
  // column may be left out is therefore not decided here. The first bound that fails names the
  // constraint in the reply.
  for (const LocalTable::ValueBound &b : table.valueBounds) {
    const QJsonValue v = row.value(b.column);
    if (v.isUndefined() || v.isNull() || b.holds(v)) continue;
    return HttpReply::postgrestError(
        400, QStringLiteral("23514"),
        QStringLiteral("new row for relation \"%1\" violates check constraint \"%2\"").arg(table.name, b.name));
  }
  return std::nullopt;
}

// What the row an update leaves behind must meet.
const RowRules::Check &updateCheck(const RowRules &rules) {
  // PostgreSQL does the same with a policy that has no WITH CHECK: its USING expression then
  // judges the new row too. The result refers into the rules, so these must outlive it.
  return rules.updateCheck ? rules.updateCheck : rules.update;
}

// The row is taken by value, so the stored one stays untouched and the result can be tested before
// anything is written. Changes win: {a: 1, b: 2} with {b: 3} gives {a: 1, b: 3}. A change to null
// stores null and keeps the key.
QJsonObject merged(QJsonObject row, const QJsonObject &changes) {
  for (auto it = changes.begin(); it != changes.end(); ++it) row.insert(it.key(), it.value());
  return row;
}

}  // namespace local_table_detail

// Access and the table's name are settled first, for all methods. POST works from its body alone;
// GET, PATCH and DELETE share the filter parsed after it. Each writing branch finishes its checks
// and the beforeWrite hook before it touches table->rows, so a refused statement leaves the table
// as it was.
HttpReply handleTables(LocalBackend &backend, const LoggedRequest &logged) {
  namespace d = local_table_detail;
  const HttpRequest &r = logged.request;
  if (auto refused = checkApiAccess(backend, logged)) return *refused;

  const QString name = r.path.mid(QStringLiteral("/rest/v1/").size());
  LocalTable *table = backend.tables().find(name);
  if (!table)
    return HttpReply::postgrestError(
        404, QStringLiteral("PGRST205"),
        QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));

  const d::Prefer prefer = d::readPrefer(r);
  // May be null, and then each look-up below falls back to going through the whole table. The
  // index only proposes rows; key, filter and rules are still tested on each of them.
  DurableStore *index = backend.committedIndex();
  const RowRules &rules = table->rules;
  const QString &uid = logged.userId;
  const auto may = [&uid](const RowRules::Check &check, const QJsonObject &row) {
    return RowRules::allows(check, row, uid);
  };

  if (r.method == "POST") {
    const auto doc = r.json();
    if (!doc || (!doc->isObject() && !doc->isArray()))
      return HttpReply::postgrestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    std::vector<QJsonObject> incoming;
    // A body that is an object yields an empty array(), so the loop after it adds nothing and one
    // object becomes one row. An array adds a row per element, and an empty array goes through
    // with no rows.
    if (doc->isObject()) incoming.push_back(doc->object());
    for (const QJsonValue &v : doc->array()) incoming.push_back(v.toObject());
    // on_conflict replaces the table's own key for this request, so "on_conflict=user_id,day"
    // makes two rows meet only when both columns agree.
    QStringList conflict = table->conflictColumns;
    if (const auto onConflict = r.queryValue(QStringLiteral("on_conflict")))
      conflict = onConflict->split(u',', Qt::SkipEmptyParts);

    // Checked as a whole first: one bad row fails the batch, as one statement does.
    std::vector<QJsonObject> prepared;
    // Each row is a copy to be completed: id, created_at, defaults, and last onInsert, which thus
    // sees the full row. Only missing keys are filled, so a null the client sent stays null. The
    // later checks all use this completed form.
    for (QJsonObject row : incoming) {
      if (auto bad = d::unknownBodyColumn(*table, row)) return *bad;
      if (table->hasColumn(QStringLiteral("id")) && !table->columns.isEmpty() && !row.contains(QStringLiteral("id")))
        row.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
      if (table->columns.contains(QStringLiteral("created_at")) && !row.contains(QStringLiteral("created_at")))
        row.insert(QStringLiteral("created_at"), postgrest::timestampNow());
      for (auto it = table->defaults.begin(); it != table->defaults.end(); ++it)
        if (!row.contains(it.key())) row.insert(it.key(), it.value());
      if (table->onInsert) table->onInsert(row);
      prepared.push_back(row);
    }
    // The existing rows each incoming one meets on the conflict key, found in
    // one pass over the table (all of them, as several rows may share a key
    // where the key is not the primary one).
    const size_t before = table->rows.size();
    // Positions rather than pointers, because appending rows may move the vector's storage while
    // positions of existing rows stay right.
    std::vector<std::vector<size_t>> meets(prepared.size());
    if (!conflict.isEmpty()) {
      // Each incoming row's key values, and the key's columns by their Latin-1
      // names (the faster look-up), taken once rather than per table row.
      std::vector<QByteArray> columns;  // empty for a name Latin-1 cannot write as it is
      for (const QString &c : conflict)
        columns.push_back(std::all_of(c.begin(), c.end(), [](QChar ch) { return ch.unicode() < 0x80; }) ? c.toLatin1()
                                                                                                       : QByteArray());
      std::vector<std::vector<QJsonValue>> keys(prepared.size());
      for (size_t p = 0; p < prepared.size(); ++p)
        for (const QString &c : conflict) keys[p].push_back(prepared[p].value(c));
      // Tells whether table row i has all the key values of incoming row p. A column the table row
      // lacks never matches, the same rule as in sameConflictKey.
      const auto meetsAt = [&](size_t i, size_t p) {
        for (size_t k = 0; k < columns.size(); ++k) {
          const QJsonValue v = columns[k].isEmpty() ? table->rows[i].value(conflict[int(k)])
                                                    : table->rows[i].value(QLatin1String(columns[k]));
          if (v.isUndefined() || v != keys[p][k]) return false;
        }
        return true;
      };
      // The durable store's index finds the rows with the key's first value;
      // without it every row is compared.
      std::vector<size_t> unindexed;
      for (size_t p = 0; p < prepared.size(); ++p) {
        // The index knows only the key's first column, so its candidates still go through meetsAt
        // for the others. No answer and an empty answer differ: the first sends the row to the
        // full scan, the second means that no row meets it.
        const auto found = index ? index->candidates(*table, conflict.first(), keys[p][0]) : std::nullopt;
        if (!found) {
          unindexed.push_back(p);
          continue;
        }
        for (size_t i : *found)
          if (meetsAt(i, p)) meets[p].push_back(i);
      }
      // One pass serves all rows left over. Going through the table in the outer loop keeps each
      // list in table order, on which the write step relies when it takes the last entry.
      if (!unindexed.empty())
        for (size_t i = 0; i < before; ++i)
          for (size_t p : unindexed)
            if (meetsAt(i, p)) meets[p].push_back(i);
    }
    // Row security over the whole statement before anything is written, and
    // before its keys are compared, as the database checks a row's policy
    // before its unique keys.
    for (size_t p = 0; p < prepared.size(); ++p) {
      const QJsonObject &row = prepared[p];
      // The insert rule applies even to a row that will end up merged, as in PostgreSQL's INSERT
      // ... ON CONFLICT DO UPDATE. Asking for the rows back also needs the right to read them.
      if (!may(rules.insert, row)) return d::rowSecurityViolation(*table);
      if (prefer.representation && !may(rules.read, row)) return d::rowSecurityViolation(*table);
      if (prefer.resolution != QLatin1String("merge-duplicates")) continue;
      for (size_t i : meets[p]) {
        const QJsonObject &e = table->rows[i];
        // A merge is an update, so the caller must be able to see and change the existing row, and
        // the merged result must pass as well. Without the second test an upsert could turn a
        // permitted row into one the rules forbid.
        if (!may(rules.read, e) || !may(rules.update, e)) return d::rowSecurityViolation(*table, true);
        if (!may(d::updateCheck(rules), d::merged(e, row))) return d::rowSecurityViolation(*table);
      }
    }
    for (const QJsonObject &row : prepared)
      if (auto bad = d::overBound(*table, row)) return *bad;
    // No resolution means a plain insert, for which a key already in the table is an error. With a
    // resolution given, such rows are merged or left alone further down.
    if (prefer.resolution.isEmpty())
      for (const std::vector<size_t> &m : meets)
        if (!m.empty())
          return HttpReply::postgrestError(
              409, QStringLiteral("23505"),
              QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table->name));
    // A new row may not repeat another unique key either (one wallet per user).
    if (!table->uniqueColumns.isEmpty())
      for (size_t p = 0; p < prepared.size(); ++p) {
        // A row that meets an existing one adds nothing new and is passed over. The others are
        // compared with the table and with the rows before them in the same request, so two new
        // rows for one user cannot both slip in.
        if (!meets[p].empty()) continue;
        const auto repeats = [&](const QJsonObject &other) {
          return d::sameConflictKey(prepared[p], other, table->uniqueColumns);
        };
        if (std::any_of(table->rows.begin(), table->rows.end(), repeats) ||
            std::any_of(prepared.begin(), prepared.begin() + long(p), repeats))
          return HttpReply::postgrestError(
              409, QStringLiteral("23505"),
              QStringLiteral("duplicate key value violates unique constraint \"%1_%2_key\"")
                  .arg(table->name, table->uniqueColumns.join(u'_')));
      }
    // The table's triggers on the rows it would add, then its bound on one statement's rows.
    std::vector<QJsonObject> adding;
    // Only rows without a counterpart in the table count from here on. A sync of 600 rows of which
    // 200 exist adds 400 and stays within a limit of 500.
    for (size_t p = 0; p < prepared.size(); ++p)
      if (meets[p].empty()) adding.push_back(prepared[p]);
    if (table->checkAdded)
      if (auto refused = table->checkAdded(adding, uid)) return d::queryError(*refused);
    // Zero switches the limit off, and the limit itself is allowed: 500 rows pass where 501 are
    // refused.
    if (table->maxInsertRows > 0 && adding.size() > size_t(table->maxInsertRows))
      return HttpReply::postgrestError(
          400, QStringLiteral("23514"),
          QStringLiteral("%1 takes at most %2 rows at once").arg(table->name).arg(table->maxInsertRows));
    if (table->maxInsertBytes > 0 && table->rowBytes) {
      qint64 bytes = 0;
      for (const QJsonObject &row : adding) bytes += table->rowBytes(row);
      if (bytes > table->maxInsertBytes)
        return HttpReply::postgrestError(400, QStringLiteral("23514"),
                                         QStringLiteral("%1 takes at most 8 MiB at once").arg(table->name));
    }
    // The hook receives each change as the row before, if there was one, and the row after. They
    // are worked out in advance by the same steps as the write below, so the two loops must be
    // kept in line.
    if (table->beforeWrite) {
      std::vector<LocalTable::Change> changes;
      std::vector<QJsonObject> staged;  // this statement's rows so far, for a key it repeats
      for (const QJsonObject &row : prepared) {
        std::optional<QJsonObject> was;
        // Staged rows come before the table's, and the last match wins. If a merging request sends
        // {k: 1, a: 1} and then {k: 1, b: 2} for a new key, the second change starts from the
        // first row and ends with both columns.
        for (const QJsonObject &s : staged)
          if (d::sameConflictKey(s, row, conflict)) was = s;
        if (!was)
          for (size_t i = 0; i < before; ++i)
            if (d::sameConflictKey(table->rows[i], row, conflict)) was = table->rows[i];
        // Without merging, a row whose key is taken changes nothing, so the hook is not told of
        // it.
        if (was && prefer.resolution != QLatin1String("merge-duplicates")) continue;
        changes.emplace_back(was, was ? d::merged(*was, row) : row);
        staged.push_back(changes.back().second);
      }
      if (auto refused = table->beforeWrite(changes, uid)) return d::queryError(*refused);
    }
    // written holds what was added or merged and feeds the reply and afterChange; added holds the
    // new rows alone, for afterInsert.
    std::vector<QJsonObject> written, added;
    for (size_t p = 0; p < prepared.size(); ++p) {
      const QJsonObject &row = prepared[p];
      // The last row with the key, an earlier row of this statement included.
      std::optional<size_t> existing;
      if (!meets[p].empty()) existing = meets[p].back();
      // The search starts at the old end of the table, so it sees just the rows this statement has
      // appended; those from before are already in meets.
      for (size_t i = before; i < table->rows.size(); ++i)
        if (d::sameConflictKey(table->rows[i], row, conflict)) existing = i;
      if (!existing) {
        table->rows.push_back(row);
        written.push_back(row);
        added.push_back(row);
      } else if (prefer.resolution == QLatin1String("merge-duplicates")) {
        // Merged in place, so columns the incoming row lacks keep their values. The copy put in
        // written shows the row as it stands after this step.
        QJsonObject &e = table->rows[*existing];
        for (auto it = row.begin(); it != row.end(); ++it) e.insert(it.key(), it.value());
        written.push_back(e);
      }
    }
    // afterWrite runs once per statement and only if something was written; the other hooks run
    // once per row, after all rows are in place. The reply uses the copies taken earlier, so what
    // a hook changes in the table afterwards does not show in it.
    if (table->afterWrite && !written.empty()) table->afterWrite();
    if (table->afterInsert)
      for (const QJsonObject &row : added) table->afterInsert(row);
    if (table->afterChange)
      for (const QJsonObject &row : written) table->afterChange(row);
    if (prefer.representation) return HttpReply::json(201, postgrest::toArray(written));
    return HttpReply::empty(201);
  }

  FilterNode filter;
  if (auto e = postgrest::parseFilters(r.query, *table, filter)) return d::queryError(*e);

  if (r.method == "GET") {
    std::vector<QJsonObject> rows;
    // A row the caller may not read is left out without an error, so the reply does not reveal
    // that it exists.
    const auto consider = [&](const QJsonObject &row) {
      if (postgrest::matches(row, filter) && may(rules.read, row)) rows.push_back(row);
    };
    // The durable store's index narrows the rows to check, in the same order.
    if (const auto found = index ? index->candidates(*table, filter) : std::nullopt)
      for (size_t i : *found) consider(table->rows[i]);
    else
      for (const QJsonObject &row : table->rows) consider(row);
    // The order of these steps matters: sorting comes before the cut so that pages follow the
    // sorted order, and select comes last so that rows can be sorted by a column it drops. With 25
    // rows, offset 20 and limit 10 leave the last 5.
    if (const auto order = r.queryValue(QStringLiteral("order")))
      if (auto e = postgrest::applyOrder(rows, *order, *table)) return d::queryError(*e);
    if (const auto offset = r.queryValue(QStringLiteral("offset"))) {
      // A negative offset counts as 0, and one past the end is cut to the number of rows, which
      // gives an empty list instead of an iterator beyond the vector.
      const int n = offset->toInt();
      rows.erase(rows.begin(), rows.begin() + std::min(rows.size(), size_t(std::max(0, n))));
    }
    if (const auto limit = r.queryValue(QStringLiteral("limit"))) {
      const int n = limit->toInt();
      // A limit of 0 gives no rows, while a negative one is ignored.
      if (n >= 0 && size_t(n) < rows.size()) rows.resize(size_t(n));
    }
    if (auto e = postgrest::project(rows, r.queryValue(QStringLiteral("select")).value_or(QString()), *table))
      return d::queryError(*e);
    return HttpReply::json(200, postgrest::toArray(rows));
  }

  if (r.method == "PATCH") {
    const QJsonObject changes = r.jsonObject();
    if (auto bad = d::unknownBodyColumn(*table, changes)) return *bad;
    // An empty list means no restriction by column. Otherwise naming a forbidden column is enough
    // for the refusal, even if its value would stay the same or no row matches.
    if (!rules.updatableColumns.isEmpty())
      for (auto it = changes.begin(); it != changes.end(); ++it)
        if (!rules.updatableColumns.contains(it.key()))
          return HttpReply::postgrestError(403, QStringLiteral("42501"),
                                           QStringLiteral("permission denied for table %1").arg(table->name));
    // Rows the caller may not see or change are not matched; a changed row
    // the rule refuses fails the whole statement.
    std::vector<QJsonObject *> targets;
    // The targets are pointers into table->rows, so nothing may add or remove rows of this table
    // until the writing loop is done, the beforeWrite hook included.
    const auto consider = [&](QJsonObject &row) {
      if (postgrest::matches(row, filter) && may(rules.read, row) && may(rules.update, row)) targets.push_back(&row);
    };
    if (const auto found = index ? index->candidates(*table, filter) : std::nullopt)
      for (size_t i : *found) consider(table->rows[i]);
    else
      for (QJsonObject &row : table->rows) consider(row);
    // All targets are tested before the first is changed, so one refused row leaves the others as
    // they were. The bounds see the whole merged row, so a stored value over its limit refuses the
    // update even if another column is being changed.
    for (const QJsonObject *row : targets) {
      const QJsonObject after = d::merged(*row, changes);
      if (!may(d::updateCheck(rules), after)) return d::rowSecurityViolation(*table);
      if (auto bad = d::overBound(*table, after)) return *bad;
    }
    if (table->beforeWrite) {
      std::vector<LocalTable::Change> pending;
      for (const QJsonObject *row : targets) pending.emplace_back(*row, d::merged(*row, changes));
      if (auto refused = table->beforeWrite(pending, uid)) return d::queryError(*refused);
    }
    std::vector<QJsonObject> changed;
    for (QJsonObject *row : targets) {
      *row = d::merged(*row, changes);
      // onUpdate works on the stored row after the merge, and the copy is taken after it, so the
      // reply and afterChange include what it sets.
      if (table->onUpdate) table->onUpdate(*row);
      changed.push_back(*row);
    }
    if (table->afterWrite && !changed.empty()) table->afterWrite();
    if (table->afterChange)
      for (const QJsonObject &row : changed) table->afterChange(row);
    if (prefer.representation) return HttpReply::json(200, postgrest::toArray(changed));
    return HttpReply::empty(204);
  }

  if (r.method == "DELETE") {
    // Rows the caller may not read or remove go to kept like those the filter misses, so a delete
    // out of reach answers as if nothing matched. Both lists keep the table's order.
    std::vector<QJsonObject> removed, kept;
    for (const QJsonObject &row : table->rows)
      (postgrest::matches(row, filter) && may(rules.read, row) && may(rules.remove, row) ? removed : kept).push_back(row);
    table->rows = kept;
    // By now the rows are gone from the table, so the hooks get them from removed. afterRemove
    // also receives the caller's id and comes last.
    if (table->afterWrite && !removed.empty()) table->afterWrite();
    if (table->afterChange)
      for (const QJsonObject &row : removed) table->afterChange(row);
    if (table->afterRemove)
      for (const QJsonObject &row : removed) table->afterRemove(row, uid);
    if (prefer.representation) return HttpReply::json(200, postgrest::toArray(removed));
    return HttpReply::empty(204);
  }

  return HttpReply::postgrestError(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
}

}  // namespace localbackend
