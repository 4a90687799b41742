/*
 * Turns REST requests for tables and functions of the public schema into SQL and answers with the
 * JSON that PostgreSQL itself builds. SqlTables::answer checks the role and hands the request to
 * tables() or rpc(), which look the name up in the catalogue, write one statement and pass it to
 * run(). Column, table and function names go into the SQL text quoted, after a match in the
 * catalogue, while client values are bound through Params as $1, $2 and so on. Lookups are kept in
 * tables_ and procedures_, and they and run() share the one connection db_, so each run() must end
 * its transaction before the next begins.
 */
#include "SqlTables.h"

#include "backend/local/RequestText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <libpq-fe.h>

namespace localbackend {
namespace {

// A name the catalogue holds, quoted as SQL writes any name.
QString quoted(QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

HttpReply parseError(const QString &what) { return HttpReply::postgrestError(400, QStringLiteral("PGRST100"), what); }

// Values in the order of their placeholders: the first bind() stores at index 0 and returns "$1",
// the second "$2". The returned text must go into the same statement that is later run with these
// values, since the number is the one link between them.
struct Params {
  std::vector<QByteArray> values;
  QString bind(const QString &value) {
    values.push_back(value.toUtf8());
    return QStringLiteral("$%1").arg(values.size());
  }
};

using request_text::splitTopLevel;

// A list item as the query language writes it: bare, or in double quotes with backslash escapes.
QString unquote(const QString &item) {
  // Text without a quote at both ends is returned as it stands, and so is a lone quote character.
  if (item.size() < 2 || !item.startsWith(u'"') || !item.endsWith(u'"')) return item;
  QString out;
  for (qsizetype i = 1; i + 1 < item.size(); ++i) {
    // A backslash is dropped and the character after it kept, so "a\"b" in quotes gives a"b. The
    // bound keeps a backslash that stands directly before the closing quote as an ordinary
    // character, instead of reading the closing quote as content.
    if (item[i] == u'\\' && i + 2 < item.size()) ++i;
    out += item[i];
  }
  return out;
}

// A PostgreSQL array literal of texts, each element quoted.
QString arrayLiteral(const QStringList &items) {
  QStringList quotedItems;
  for (QString item : items) {
    // Backslashes must be doubled first; in the other order the backslash added before a quote
    // would be doubled too and the quote would end the element. Quoting each element also keeps
    // commas, braces, empty texts and the word NULL as plain text.
    item.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    quotedItems << u'"' + item + u'"';
  }
  return u'{' + quotedItems.join(u',') + u'}';
}

// Query keys that steer the statement and are skipped by FilterWriter::where. A column with one of
// these names can still be filtered inside an and/or group, where the list isn't consulted.
const QStringList kReserved{QStringLiteral("select"), QStringLiteral("order"),       QStringLiteral("limit"),
                            QStringLiteral("offset"), QStringLiteral("on_conflict"), QStringLiteral("columns")};

// The HTTP status the host's REST layer gives an SQLSTATE.
int statusFor(const QString &code, const QString &role) {
  // Exact codes are tested before the two-character classes. A foreign key or unique violation is
  // a conflict, and a missing privilege is 401 for anon but 403 for a role that has already signed
  // in.
  if (code == QLatin1String("23503") || code == QLatin1String("23505")) return 409;
  if (code == QLatin1String("42501")) return role == QLatin1String("anon") ? 401 : 403;
  if (code == QLatin1String("42883") || code == QLatin1String("42P01")) return 404;
  if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("53"))) return 503;
  if (code.startsWith(QLatin1String("54"))) return 413;
  // P0001 is what a plain "raise exception" in PL/pgSQL gives, so it falls through to 400 as the
  // request's own error, while the other P0 codes count as server errors. A not-null violation,
  // 23502, also ends at 400.
  if (code.startsWith(QLatin1String("XX")) || code.startsWith(QLatin1String("40")) ||
      (code.startsWith(QLatin1String("P0")) && code != QLatin1String("P0001")))
    return 500;
  return 400;
}

}  // namespace

// Looks up a table or view with its columns and primary key, asking the catalogue once per name.
// The pointer leads into tables_, and nullptr means either that there is no such table or that the
// query failed.
const SqlTables::Table *SqlTables::table(const QString &name) {
  // An entry that holds no value is a remembered miss, so a table created after such a miss stays
  // unknown to this object.
  if (const auto it = tables_.find(name); it != tables_.end()) return it->second ? &*it->second : nullptr;
  const QByteArray utf8 = name.toUtf8();
  const char *values[] = {utf8.constData()};
  // Columns with attnum of 0 or less are system columns, and dropped ones keep their catalogue
  // row, so both are filtered out. A view has no primary index; the inner select is then null and
  // coalesce makes it false. A name without a match gives no rows, not an error.
  PGresult *r = PQexecParams(
      db_,
      "select a.attname, format_type(a.atttypid, a.atttypmod), t.typcategory = 'A', "
      "       coalesce(a.attnum = any ((select i.indkey from pg_index i where i.indrelid = c.oid and i.indisprimary)::int2[]), false) "
      "  from pg_class c join pg_attribute a on a.attrelid = c.oid join pg_type t on t.oid = a.atttypid "
      " where c.relnamespace = 'public'::regnamespace and c.relname = $1 and c.relkind in ('r', 'v', 'p') "
      "   and a.attnum > 0 and not a.attisdropped order by a.attnum",
      1, nullptr, values, nullptr, nullptr, 0);
  std::optional<Table> found;
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) {
    found.emplace();
    for (int i = 0; i < PQntuples(r); ++i) {
      const QString column = QString::fromUtf8(PQgetvalue(r, i, 0));
      found->columns[column] = {QString::fromUtf8(PQgetvalue(r, i, 1)), PQgetvalue(r, i, 2)[0] == 't'};
      if (PQgetvalue(r, i, 3)[0] == 't') found->primaryKey << column;
    }
  }
  // The status has to be read before PQclear frees the result.
  const bool failed = PQresultStatus(r) != PGRES_TUPLES_OK;
  PQclear(r);
  if (failed) return nullptr;  // not remembered: the next request asks again
  auto &slot = tables_[name] = std::move(found);
  return slot ? &*slot : nullptr;
}

// Works as table() does, with misses remembered and failures not, but for functions and their
// input arguments.
const SqlTables::Procedure *SqlTables::procedure(const QString &name) {
  if (const auto it = procedures_.find(name); it != procedures_.end()) return it->second ? &*it->second : nullptr;
  const QByteArray utf8 = name.toUtf8();
  const char *values[] = {utf8.constData()};
  // Overloads aren't told apart by the arguments sent: the one with the fewest input arguments is
  // taken. The kind 'f' leaves out procedures, aggregates and window functions. Names, modes,
  // types and array flags come as parallel arrays, so "with ordinality" is needed to keep their
  // order.
  PGresult *r = PQexecParams(
      db_,
      "select coalesce(p.proargnames, '{}')::text[], coalesce(p.proargmodes::text[], '{}'), "
      "       array(select format_type(a, null) from unnest(p.proargtypes) with ordinality u (a, n) order by n), "
      "       array(select t.typcategory = 'A' from unnest(p.proargtypes) with ordinality u (a, n) "
      "              join pg_type t on t.oid = a order by n), "
      "       p.pronargdefaults, p.proretset, p.prorettype = 'void'::regtype, "
      "       r.typtype = 'c' or p.prorettype = 'record'::regtype "
      "  from pg_proc p join pg_type r on r.oid = p.prorettype "
      " where p.pronamespace = 'public'::regnamespace and p.proname = $1 and p.prokind = 'f' "
      " order by p.pronargs limit 1",
      1, nullptr, values, nullptr, nullptr, 0);
  std::optional<Procedure> found;
  const auto textArray = [](const char *literal) {
    // Catalogue names and type names, as array_out writes them.
    QString inner = QString::fromUtf8(literal);
    // Cuts the outer braces, so {a,b} becomes a,b before it is split.
    inner = inner.mid(1, inner.size() - 2);
    QStringList out;
    for (const QString &item : splitTopLevel(inner)) out << unquote(item);
    // A single empty item counts as no items, so "{}" gives an empty list for a function without
    // named arguments.
    if (out.size() == 1 && out[0].isEmpty()) out.clear();
    return out;
  };
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
    found.emplace();
    const QStringList names = textArray(PQgetvalue(r, 0, 0)), modes = textArray(PQgetvalue(r, 0, 1)),
                      types = textArray(PQgetvalue(r, 0, 2)), arrays = textArray(PQgetvalue(r, 0, 3));
    const int defaults = QByteArray(PQgetvalue(r, 0, 4)).toInt();
    found->returnsSet = PQgetvalue(r, 0, 5)[0] == 't';
    found->returnsVoid = PQgetvalue(r, 0, 6)[0] == 't';
    found->returnsRow = PQgetvalue(r, 0, 7)[0] == 't';
    // proargtypes lists the input arguments only; their names are those of
    // the modes "i", "b" and "v" (all of them when no mode is listed).
    QStringList inputNames;
    for (qsizetype i = 0; i < names.size(); ++i)
      if (modes.isEmpty() || modes[i] == u"i" || modes[i] == u"b" || modes[i] == u"v") inputNames << names[i];
    // Defaults belong to the last input arguments: with 3 types and 1 default, only index 2
    // satisfies i >= 3 - 1. value(i) gives an empty name when the function names no arguments,
    // where plain indexing would run out of range.
    for (qsizetype i = 0; i < types.size(); ++i)
      found->arguments.push_back({inputNames.value(i), types[i], arrays.value(i) == u"t",
                                  i >= types.size() - defaults});
  }
  const bool failed = PQresultStatus(r) != PGRES_TUPLES_OK;
  PQclear(r);
  if (failed) return nullptr;
  auto &slot = procedures_[name] = std::move(found);
  return slot ? &*slot : nullptr;
}

// The prefix is cut by its length without being compared, so the caller must route only /rest/v1/
// paths here. "/rest/v1/rpc/f" leaves "rpc/f" and calls rpc() with "f"; "/rest/v1/items" calls
// tables() with "items".
HttpReply SqlTables::answer(const HttpRequest &request, const SqlCaller &caller) {
  static const QStringList roles{QStringLiteral("anon"), QStringLiteral("authenticated"), QStringLiteral("service_role")};
  // The role later becomes the database role in run(), so a name outside this list is refused
  // before any SQL is written.
  if (!roles.contains(caller.role)) return HttpReply::postgrestError(401, QStringLiteral("PGRST301"), QStringLiteral("unknown role"));
  const QString rest = request.path.mid(QStringLiteral("/rest/v1/").size());
  if (rest.startsWith(QLatin1String("rpc/"))) return rpc(request, caller, rest.mid(4));
  return tables(request, caller, rest);
}

namespace {

using request_text::Prefer;
using request_text::readPrefer;

// The filters of a request as SQL over its table's columns.
class FilterWriter {
 public:
  // Keeps a reference to the caller's Params, which must outlive this object; filters continue the
  // numbering of what was bound before them.
  FilterWriter(const QString &table, const std::function<bool(const QString &)> &hasColumn, Params &params)
      : table_(table), hasColumn_(hasColumn), params_(params) {}
  // Set by the first filter that can't be read. The text returned is then empty and unusable, so
  // callers check this after where() and before running anything.
  std::optional<HttpReply> error;

  // "a.eq.1,or(b.eq.2,c.eq.3)" of a group's parentheses, joined by `joiner`.
  QString group(const QString &inner, const QString &joiner) {
    // Joined by " and ", the input a.eq.1,or(b.eq.2,c.eq.3) becomes ("a" = $1 and ("b" = $2 or "c"
    // = $3)). This relies on splitTopLevel leaving the commas inside parentheses alone.
    QStringList parts;
    for (QString item : splitTopLevel(inner)) {
      bool negate = false;
      if (item.startsWith(QLatin1String("not."))) {
        negate = true;
        item = item.mid(4);
      }
      QString sql;
      if ((item.startsWith(QLatin1String("and(")) || item.startsWith(QLatin1String("or("))) && item.endsWith(u')')) {
        const bool isAnd = item.startsWith(QLatin1String("and("));
        sql = group(item.mid(isAnd ? 4 : 3).chopped(1), isAnd ? QStringLiteral(" and ") : QStringLiteral(" or "));
      } else {
        // The first dot ends the column, so later dots stay in the value: a.eq.1.5 gives column a
        // and the rest eq.1.5. No dot, or one at the start, is an error.
        const qsizetype dot = item.indexOf(u'.');
        if (dot <= 0) return fail(QStringLiteral("failed to parse logic tree (%1)").arg(inner));
        sql = condition(item.left(dot), item.mid(dot + 1));
      }
      if (error) return {};
      parts << (negate ? QStringLiteral("not (%1)").arg(sql) : sql);
    }
    // The parentheses are needed because "or" binds more weakly than "and" in SQL.
    return u'(' + parts.join(joiner) + u')';
  }

  // Writes one comparison, for example age with not.gte.18 as not ("age" >= $1). The operator ends
  // at the first dot after an optional "not.", and the column is checked before its name is quoted
  // into the text.
  QString condition(const QString &column, QString opAndValue) {
    if (!hasColumn_(column)) {
      error = HttpReply::postgrestError(400, QStringLiteral("42703"),
                                        QStringLiteral("column %1.%2 does not exist").arg(table_, column));
      return {};
    }
    bool negate = false;
    if (opAndValue.startsWith(QLatin1String("not."))) {
      negate = true;
      opAndValue = opAndValue.mid(4);
    }
    const qsizetype dot = opAndValue.indexOf(u'.');
    if (dot <= 0) return fail(QStringLiteral("failed to parse filter (%1)").arg(opAndValue));
    const QString op = opAndValue.left(dot), value = opAndValue.mid(dot + 1), c = quoted(column);
    static const std::map<QString, QString> comparisons{{"eq", "="},  {"neq", "<>"}, {"gt", ">"},
                                                        {"gte", ">="}, {"lt", "<"},  {"lte", "<="},
                                                        {"like", "like"}, {"ilike", "ilike"}};
    QString sql;
    if (const auto it = comparisons.find(op); it != comparisons.end()) {
      QString v = unquote(value);
      // The star is the wildcard of the query language, so ab* is matched as ab%. A percent sign
      // or underscore in the value keeps its SQL meaning.
      if (op.endsWith(QLatin1String("like"))) v.replace(u'*', u'%');
      // The placeholder has no declared type, so PostgreSQL infers it from the column. All parts
      // go into one arg() call: chained calls would also replace a "%2" that happens to be in a
      // column's name.
      sql = QStringLiteral("%1 %2 %3").arg(c, it->second, params_.bind(v));
    } else if (op == QLatin1String("is")) {
      static const QStringList kinds{QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false"),
                                     QStringLiteral("unknown")};
      // "is" takes a keyword and not a parameter, so the value goes into the SQL text itself and
      // must match this list exactly, in lower case.
      if (!kinds.contains(value)) return fail(QStringLiteral("failed to parse filter (is.%1)").arg(value));
      sql = QStringLiteral("%1 is %2").arg(c, value);
    } else if (op == QLatin1String("in")) {
      if (!value.startsWith(u'(') || !value.endsWith(u')')) return fail(QStringLiteral("failed to parse in list"));
      QStringList items;
      const QString inner = value.mid(1, value.size() - 2);
      // An empty list, in.(), becomes the array {} and matches no row.
      if (!inner.isEmpty())
        for (const QString &item : splitTopLevel(inner)) items << unquote(item);
      // The list is one parameter whatever its length: in.(1,2) binds {"1","2"}, which the server
      // reads as an array of the column's type.
      sql = QStringLiteral("%1 = any (%2)").arg(c, params_.bind(arrayLiteral(items)));
    } else {
      return fail(QStringLiteral("unknown operator %1").arg(op));
    }
    return negate ? QStringLiteral("not (%1)").arg(sql) : sql;
  }

  // Every filter of a query, joined by and.
  QString where(const QList<QPair<QString, QString>> &query) {
    // Starting with "true" keeps the text valid when there are no filters. Such a query covers all
    // rows the role may reach, in PATCH and DELETE as well as GET.
    QStringList parts{QStringLiteral("true")};
    for (const auto &[key, value] : query) {
      if (kReserved.contains(key)) continue;
      QString k = key;
      bool negate = false;
      if (k.startsWith(QLatin1String("not."))) {
        negate = true;
        k = k.mid(4);
      }
      QString sql;
      // The negation taken from the key serves groups: not.or=(a.eq.1,b.eq.2) becomes not (("a" =
      // $1 or "b" = $2)). Without the parentheses in the value, the key is read as a column's
      // name.
      if ((k == QLatin1String("or") || k == QLatin1String("and")) && value.startsWith(u'(') && value.endsWith(u')'))
        sql = group(value.mid(1, value.size() - 2), k == QLatin1String("or") ? QStringLiteral(" or ") : QStringLiteral(" and "));
      else
        sql = condition(key, value);
      if (error) return {};
      parts << (negate ? QStringLiteral("not (%1)").arg(sql) : sql);
    }
    return parts.join(QStringLiteral(" and "));
  }

 private:
  QString fail(const QString &what) {
    error = parseError(what);
    return {};
  }
  QString table_;
  std::function<bool(const QString &)> hasColumn_;
  Params &params_;
};

std::optional<QString> queryValue(const HttpRequest &r, const QString &key) {
  // The first of several equal keys wins. A key with an empty value gives an empty string, which
  // callers can tell from an absent key.
  for (const auto &[k, v] : r.query)
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace

HttpReply SqlTables::tables(const HttpRequest &r, const SqlCaller &caller, const QString &name) {
  const Table *t = table(name);
  if (!t)
    return HttpReply::postgrestError(
        404, QStringLiteral("PGRST205"),
        QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));
  // Every column name a client sends passes this check before it is quoted into the SQL, whether
  // it comes from select, columns, on_conflict, order, a filter or the body.
  const auto has = [t](const QString &c) { return t->columns.count(c) > 0; };
  const QString target = QStringLiteral("public.") + quoted(name);
  const Prefer prefer = readPrefer(r);

  // What the answer shows of each row: select=a,b or every column.
  QStringList picked;
  const QString select = queryValue(r, QStringLiteral("select")).value_or(QStringLiteral("*")).trimmed();
  for (const QString &item : select.split(u',')) {
    const QString c = item.trimmed();
    if (c == u"*") {
      picked << QStringLiteral("*");
    } else if (!has(c)) {
      return HttpReply::postgrestError(400, QStringLiteral("42703"),
                                       QStringLiteral("column %1.%2 does not exist").arg(name, c));
    } else {
      picked << quoted(c);
    }
  }
  // Wraps a source of rows into the single text value that run() expects. json_agg gives null over
  // no rows, which coalesce turns into an empty array.
  const auto rowsAsJson = [&](const QString &source) {
    return QStringLiteral("select coalesce(json_agg(to_json(p)), '[]')::text from (select %1 from %2) p")
        .arg(picked.join(u','), source);
  };

  Params params;
  if (r.method == "POST") {
    const auto doc = r.json();
    if (!doc || (!doc->isObject() && !doc->isArray()))
      return HttpReply::postgrestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    // A single object becomes an array of one, so the rest of the insert deals with one shape.
    QJsonArray rows = doc->isArray() ? doc->array() : QJsonArray{doc->object()};
    QStringList columns;
    if (const auto listed = queryValue(r, QStringLiteral("columns"))) {
      columns = listed->split(u',', Qt::SkipEmptyParts);
    } else {
      // Without a "columns" list the columns are the union of all rows' keys: [{"a":1},{"b":2}]
      // gives a and b. A key that one row lacks is read as null there, and not as the column's
      // default.
      for (const QJsonValue &row : rows) {
        if (!row.isObject())
          return HttpReply::postgrestError(400, QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
        for (const QString &k : row.toObject().keys())
          if (!columns.contains(k)) columns << k;
      }
    }
    QStringList q;
    for (const QString &c : columns) {
      if (!has(c))
        return HttpReply::postgrestError(
            400, QStringLiteral("PGRST204"),
            QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(c, name));
      q << quoted(c);
    }
    // An empty array succeeds without a statement, but after the column names were checked.
    if (rows.isEmpty()) return prefer.representation ? HttpReply::json(201, QJsonArray{}) : HttpReply::empty(201);
    // All rows travel as one JSON parameter; json_populate_recordset reads each value as the type
    // of the column it is named after.
    const QString body = params.bind(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    QString insert = q.isEmpty() ? QStringLiteral("insert into %1 as t default values").arg(target)
                                 : QStringLiteral("insert into %1 as t (%2) select %2 from json_populate_recordset(null::%1, %3::json)")
                                       .arg(target, q.join(u','), body);
    // The primary key is the conflict target unless on_conflict names other columns. The names are
    // checked even when the request asks for no conflict handling.
    QStringList conflict = t->primaryKey;
    if (const auto named = queryValue(r, QStringLiteral("on_conflict"))) conflict = named->split(u',', Qt::SkipEmptyParts);
    QStringList keys;
    for (const QString &c : conflict) {
      if (!has(c))
        return HttpReply::postgrestError(400, QStringLiteral("42703"),
                                         QStringLiteral("column %1.%2 does not exist").arg(name, c));
      keys << quoted(c);
    }
    // Without a resolution this stays a plain insert, and a duplicate key comes back as 409
    // through statusFor. With one, a target is required, which a view doesn't have unless
    // on_conflict names it.
    if (!prefer.resolution.isEmpty()) {
      if (keys.isEmpty())
        return HttpReply::postgrestError(400, QStringLiteral("42P10"),
                                         QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"));
      QStringList sets;
      for (const QString &c : q) sets << QStringLiteral("%1 = excluded.%1").arg(c);
      insert += QStringLiteral(" on conflict (%1) ").arg(keys.join(u','));
      // Merging overwrites just the columns that were sent. With "do nothing" a skipped row isn't
      // returned by the insert, so it is missing from the representation too.
      insert += prefer.resolution == QLatin1String("merge-duplicates") && !sets.isEmpty()
                    ? QStringLiteral("do update set ") + sets.join(u',')
                    : QStringLiteral("do nothing");
    }
    // The insert runs inside a with clause so that its returned rows can be narrowed by select and
    // made into JSON in the same statement. "returning" stays in when only a status is wanted, so
    // the role needs the right to read the row either way.
    return run(QStringLiteral("with w as (%1 returning t.*) ").arg(insert) + rowsAsJson(QStringLiteral("w")),
               params.values, caller, 201, !prefer.representation);
  }

  // Made after the POST branch, because an insert doesn't read its query as filters.
  FilterWriter filters(name, has, params);
  if (r.method == "GET") {
    const QString where = filters.where(r.query);
    if (filters.error) return *filters.error;
    QString tail;
    if (const auto order = queryValue(r, QStringLiteral("order"))) {
      QStringList terms;
      // order=a.desc.nullslast becomes "a" desc nulls last. The words come from a fixed table,
      // since they go into the SQL text.
      for (const QString &term : order->split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = term.split(u'.');
        if (!has(parts[0]))
          return HttpReply::postgrestError(400, QStringLiteral("42703"),
                                           QStringLiteral("column %1.%2 does not exist").arg(name, parts[0]));
        QString sql = quoted(parts[0]);
        for (qsizetype i = 1; i < parts.size(); ++i) {
          static const std::map<QString, QString> words{{"asc", " asc"},
                                                        {"desc", " desc"},
                                                        {"nullsfirst", " nulls first"},
                                                        {"nullslast", " nulls last"}};
          const auto w = words.find(parts[i]);
          if (w == words.end()) return parseError(QStringLiteral("failed to parse order (%1)").arg(*order));
          sql += w->second;
        }
        terms << sql;
      }
      if (!terms.isEmpty()) tail += QStringLiteral(" order by ") + terms.join(u',');
    }
    // The numbers are parsed and written back as integers, so no client text reaches the SQL here.
    // Zero is allowed, and limit=0 gives an empty array.
    for (const char *word : {"limit", "offset"}) {
      if (const auto n = queryValue(r, QLatin1String(word))) {
        bool ok = false;
        const qlonglong v = n->toLongLong(&ok);
        if (!ok || v < 0) return parseError(QStringLiteral("%1 is not a count: %2").arg(QLatin1String(word), *n));
        tail += QStringLiteral(" %1 %2").arg(QLatin1String(word)).arg(v);
      }
    }
    // Filters, order and limit sit in a subquery over all columns, so a request can filter or sort
    // by a column it doesn't select. The last argument makes the transaction read only.
    return run(rowsAsJson(QStringLiteral("(select * from %1 where %2%3) r").arg(target, where, tail)), params.values,
               caller, 200, false, true);
  }

  if (r.method == "PATCH") {
    const auto doc = r.json();
    if (!doc || !doc->isObject())
      return HttpReply::postgrestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    const QJsonObject changes = doc->object();
    QStringList q;
    for (const QString &c : changes.keys()) {
      if (!has(c))
        return HttpReply::postgrestError(
            400, QStringLiteral("PGRST204"),
            QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(c, name));
      q << quoted(c);
    }
    // An empty object changes nothing and is answered before the filters are read.
    if (q.isEmpty()) return prefer.representation ? HttpReply::json(200, QJsonArray{}) : HttpReply::empty(204);
    const QString body = params.bind(QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact)));
    const QString where = filters.where(r.query);
    if (filters.error) return *filters.error;
    // The changes are read as a row of the table's type and only the sent columns are taken from
    // it, so {"a":null} sets a to null and leaves b alone. The body is $1 and the filters start at
    // $2.
    const QString update =
        QStringLiteral("update %1 as t set (%2) = (select %2 from json_populate_record(null::%1, %3::json)) where %4 "
                       "returning t.*")
            .arg(target, q.join(u','), body, where);
    return run(QStringLiteral("with w as (%1) ").arg(update) + rowsAsJson(QStringLiteral("w")), params.values, caller,
               prefer.representation ? 200 : 204, !prefer.representation);
  }

  if (r.method == "DELETE") {
    // The deleted rows come back through "returning" with their last values, so a representation
    // is still possible.
    const QString where = filters.where(r.query);
    if (filters.error) return *filters.error;
    return run(QStringLiteral("with w as (delete from %1 as t where %2 returning t.*) ").arg(target, where) +
                   rowsAsJson(QStringLiteral("w")),
               params.values, caller, prefer.representation ? 200 : 204, !prefer.representation);
  }
  return HttpReply::postgrestError(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
}

HttpReply SqlTables::rpc(const HttpRequest &r, const SqlCaller &caller, const QString &name) {
  // Used for an unknown function, a missing argument without a default and an argument the
  // function doesn't have.
  const auto notFound = [&name] {
    return HttpReply::postgrestError(
        404, QStringLiteral("PGRST202"),
        QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
  };
  if (r.method != "POST")
    return HttpReply::postgrestError(405, QStringLiteral("PGRST101"), QStringLiteral("Only POST calls procedures"));
  const Procedure *p = procedure(name);
  if (!p) return notFound();
  QJsonObject args;
  // A blank body means a call without arguments.
  if (!r.body.trimmed().isEmpty()) {
    const auto doc = r.json();
    if (!doc || !doc->isObject())
      return HttpReply::postgrestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    args = doc->object();
  }
  Params params;
  QStringList named;
  // Counts the sent arguments that the function knows. With {"a":1,"b":2} and a function of a
  // alone, used is 1 and the size 2, so the call is refused instead of dropping b.
  qsizetype used = 0;
  for (const Argument &a : p->arguments) {
    if (!args.contains(a.name)) {
      if (!a.hasDefault) return notFound();
      continue;
    }
    ++used;
    // The value is wrapped in an array because a QJsonDocument has an array or object at its root:
    // 5 travels as [5], and "-> 0" takes it out again.
    const QString v = params.bind(QString::fromUtf8(QJsonDocument(QJsonArray{args.value(a.name)}).toJson(QJsonDocument::Compact)));
    // Each value travels as JSON and is read as its argument's type.
    const QString value = QStringLiteral("(%1::jsonb -> 0)").arg(v);
    QString expr;
    // JSON arguments keep their form, so a JSON null stays a JSON null. For other types null
    // becomes SQL null: "#>> '{}'" yields it for scalars, and the case without an else yields it
    // for arrays. The scalar form also strips a string's quotes before the cast.
    if (a.type == u"jsonb" || a.type == u"json")
      expr = QStringLiteral("%1::%2").arg(value, a.type);
    else if (a.array)
      expr = QStringLiteral("(case when jsonb_typeof(%1) = 'array' then array(select jsonb_array_elements_text(%1)) end)::%2")
                 .arg(value, a.type);
    else
      expr = QStringLiteral("(%1 #>> '{}')::%2").arg(value, a.type);
    // Named notation lets an argument with a default be left out wherever it stands in the list.
    named << QStringLiteral("%1 => %2").arg(quoted(a.name), expr);
  }
  if (used != args.size()) return notFound();
  const QString call = QStringLiteral("public.%1(%2)").arg(quoted(name), named.join(u','));
  // A set is gathered into one JSON array, empty when there are no rows; other results are
  // converted as a single value. A void function gives 204 without a body.
  if (p->returnsVoid) return run(QStringLiteral("select %1::text").arg(call), params.values, caller, 204, true);
  if (p->returnsSet)
    return run(QStringLiteral("select coalesce(json_agg(to_json(r)), '[]')::text from %1 r").arg(call), params.values,
               caller, 200, false);
  return run(QStringLiteral("select to_json(%1)::text").arg(call), params.values, caller, 200, false);
}

// Runs one statement as the caller in its own transaction. The statement must yield one row whose
// first column is the finished JSON text, and params must hold its placeholders' values in order.
HttpReply SqlTables::run(const QString &sql, const std::vector<QByteArray> &params, const SqlCaller &caller,
                         int okStatus, bool minimal, bool readOnly) {
  const QByteArray claims = QJsonDocument(caller.claims).toJson(QJsonDocument::Compact);
  const QByteArray role = caller.role.toUtf8();
  const char *setup[] = {role.constData(), claims.constData()};
  // Takes over the result: the texts are copied before PQclear, then the rollback frees the
  // connection for the next request. An error without an SQLSTATE comes from libpq itself, such as
  // a lost connection, and is answered with 503.
  const auto failure = [&](PGresult *r) {
    const QString code = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const QString message = QString::fromUtf8(primary ? primary : PQerrorMessage(db_)).trimmed();
    PQclear(r);
    PQclear(PQexec(db_, "rollback"));
    if (code.isEmpty()) return HttpReply::postgrestError(503, QStringLiteral("PGRST000"), message);
    return HttpReply::postgrestError(statusFor(code, caller.role), code, message);
  };
  PGresult *r = PQexec(db_, readOnly ? "begin read only" : "begin");
  if (PQresultStatus(r) != PGRES_COMMAND_OK) return failure(r);
  PQclear(r);
  // The third argument limits each setting to this transaction, so the role and claims end with it
  // and can't carry over to the next caller on the same connection. It must therefore follow
  // "begin" and precede the statement. UTC fixes how timestamps with a time zone are printed.
  r = PQexecParams(db_,
                   "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
                   "set_config('TimeZone', 'UTC', true)",
                   2, nullptr, setup, nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) return failure(r);
  PQclear(r);
  std::vector<const char *> values;
  // Just pointers are collected, so params must stay alive until the call returns. The values go
  // as zero-terminated text, and none of them is an SQL null.
  for (const QByteArray &p : params) values.push_back(p.constData());
  r = PQexecParams(db_, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
  if (PQresultStatus(r) != PGRES_TUPLES_OK) return failure(r);
  // An SQL null, such as a function's null result, is answered as JSON null. The text is copied
  // because PQclear frees the value.
  const QByteArray answer = PQntuples(r) == 1 && !PQgetisnull(r, 0, 0) ? QByteArray(PQgetvalue(r, 0, 0)) : "null";
  PQclear(r);
  // Deferred constraints are checked at commit, so success is reported only after it went through.
  r = PQexec(db_, "commit");
  if (PQresultStatus(r) != PGRES_COMMAND_OK) return failure(r);
  PQclear(r);
  if (minimal) return HttpReply::empty(okStatus);
  return HttpReply::text(okStatus, answer, "application/json; charset=utf-8");
}

}  // namespace localbackend
