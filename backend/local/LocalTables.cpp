/*
 * Keeps the backend's tables in memory as JSON rows and runs PostgREST-style query text against
 * them. parseFilters turns the query pairs into a tree of FilterNode, matches walks that tree for
 * one row, and applyOrder and project sort and narrow a row list in place. Column names are
 * checked against the table before rows are touched; a failure comes back as a QueryError, and
 * nullopt means success. project belongs last, since filtering and sorting may need columns it
 * removes.
 */
#include "LocalTables.h"
#include "RequestText.h"

#include "platform/core/Date.h"

#include <QDateTime>

#include <algorithm>

namespace localbackend {

LocalTable &LocalTables::define(const QString &name, const QStringList &columns, const QStringList &conflictColumns) {
  // Defining a name again replaces its columns and conflict columns but leaves rows already stored
  // in place.
  LocalTable &t = tables_[name];
  t.name = name;
  t.columns = columns;
  t.conflictColumns = conflictColumns;
  return t;
}

LocalTable *LocalTables::find(const QString &name) {
  const auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : &it->second;
}

std::vector<QJsonObject> &LocalTables::rows(const QString &name) {
  // A name not yet known is defined on the spot without listed columns, so insert() can fill a
  // table nobody has set up.
  if (!exists(name)) define(name);
  return tables_[name].rows;
}

void LocalTables::insert(const QString &name, const QJsonObject &row) { rows(name).push_back(row); }

QStringList LocalTables::names() const {
  QStringList out;
  for (const auto &[name, table] : tables_) out << name;
  return out;
}

namespace postgrest {
namespace local_postgrest_detail {

// parseFilters skips these names as query options, so a column called "order" cannot be filtered
// by a top-level pair.
const QStringList kReserved{QStringLiteral("select"), QStringLiteral("order"), QStringLiteral("limit"),
                            QStringLiteral("offset"), QStringLiteral("on_conflict"), QStringLiteral("columns")};

QueryError unknownColumn(const LocalTable &table, const QString &column) {
  return {400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table.name, column)};
}

using request_text::splitTopLevel;

QString unquote(QString v) {
  // The size check keeps a lone quote from being taken as both the opening and the closing one.
  // Just the outer pair is removed; the characters between stay as written.
  if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
  return v;
}

// Declared ahead because parseGroup, which comes first, hands its leaves to it.
std::optional<QueryError> parseCondition(const QString &column, QString opAndValue, const LocalTable &table,
                                         FilterNode &out);

// "a.eq.1,or(b.eq.2,c.eq.3)" inside a group's parentheses.
std::optional<QueryError> parseGroup(const QString &inner, FilterNode::Kind kind, bool negate,
                                     const LocalTable &table, FilterNode &out) {
  out = {};
  out.kind = kind;
  out.negate = negate;
  for (const QString &item : splitTopLevel(inner)) {
    FilterNode child;
    QString text = item;
    bool childNegate = false;
    if (text.startsWith(QLatin1String("not."))) {
      childNegate = true;
      text = text.mid(4);
    }
    if ((text.startsWith(QLatin1String("and(")) || text.startsWith(QLatin1String("or("))) && text.endsWith(u')')) {
      const bool isAnd = text.startsWith(QLatin1String("and("));
      // Cuts off the keyword with its parenthesis and the closing one. For "not.or(a.eq.1,b.eq.2)"
      // the text is "or(a.eq.1,b.eq.2)" by now, 17 characters, and mid(3, 13) leaves
      // "a.eq.1,b.eq.2".
      const QString nested = text.mid(isAnd ? 4 : 3, text.size() - (isAnd ? 5 : 4));
      if (auto e = parseGroup(nested, isAnd ? FilterNode::Kind::And : FilterNode::Kind::Or, childNegate, table, child))
        return e;
    } else {
      // A leaf is split from item, not from the stripped text, because its negation follows the
      // column: "a.not.eq.1" gives column "a" and "not.eq.1", which parseCondition takes apart.
      const qsizetype dot = item.indexOf(u'.');
      if (dot <= 0)
        return QueryError{400, QStringLiteral("PGRST100"), QStringLiteral("failed to parse logic tree (%1)").arg(inner)};
      if (auto e = parseCondition(item.left(dot), item.mid(dot + 1), table, child)) return e;
    }
    out.children.push_back(child);
  }
  return std::nullopt;
}

std::optional<QueryError> parseCondition(const QString &column, QString opAndValue, const LocalTable &table,
                                         FilterNode &out) {
  out = {};
  out.kind = FilterNode::Kind::Condition;
  if (!table.hasColumn(column)) return unknownColumn(table, column);
  out.column = column;
  // Only a name Latin-1 writes as it is may take the faster look-up.
  if (std::all_of(column.begin(), column.end(), [](QChar c) { return c.unicode() < 0x80; }))
    out.columnLatin1 = column.toLatin1();
  if (opAndValue.startsWith(QLatin1String("not."))) {
    out.negate = true;
    opAndValue = opAndValue.mid(4);
  }
  // The first dot ends the operator and later ones belong to the value: "eq.1.5" gives "eq" and
  // "1.5". A missing operator, as in ".5", is an error.
  const qsizetype dot = opAndValue.indexOf(u'.');
  if (dot <= 0)
    return QueryError{400, QStringLiteral("PGRST100"),
                      QStringLiteral("failed to parse filter (%1)").arg(opAndValue)};
  out.op = opAndValue.left(dot);
  out.value = opAndValue.mid(dot + 1);
  static const QStringList ops{QStringLiteral("eq"),  QStringLiteral("neq"), QStringLiteral("gt"),
                               QStringLiteral("gte"), QStringLiteral("lt"),  QStringLiteral("lte"),
                               QStringLiteral("is"),  QStringLiteral("in")};
  if (!ops.contains(out.op))
    return QueryError{400, QStringLiteral("PGRST100"), QStringLiteral("unknown operator %1").arg(out.op)};
  // conditionHolds cuts the first and last character off an "in" value without looking, so the
  // parentheses must be checked here.
  if (out.op == QLatin1String("in") && !(out.value.startsWith(u'(') && out.value.endsWith(u')')))
    return QueryError{400, QStringLiteral("PGRST100"), QStringLiteral("failed to parse in list")};
  return std::nullopt;
}

// Texts compared as times when both read as one (platform::Iso8601 reads only
// whole timestamps, "YYYY-MM-DDTHH:MM:SS…"), else as text. Equal texts are
// equal either way, and a text of another shape never reaches the parser,
// which a filter over many rows would feel.
bool maybeTime(const QString &t) { return t.size() >= 20 && t[4] == u'-' && t[7] == u'-' && t[10] == u'T'; }

int compareTexts(const QString &a, const QString &b) {
  if (a == b) return 0;
  if (maybeTime(a) && maybeTime(b)) {
    // When the parser reads both, two spellings of the same instant compare as 0 and so satisfy
    // eq. If either fails, the plain text comparison below decides.
    const auto da = platform::Iso8601::parseEither(a), db = platform::Iso8601::parseEither(b);
    if (da && db) return *da < *db ? -1 : (*db < *da ? 1 : 0);
  }
  return a.compare(b);
}

// <0, 0, >0; none when the two cannot be compared (a SQL NULL).
std::optional<int> compare(const QJsonValue &v, const QString &text) {
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  if (v.isDouble()) {
    // Numbers compare by value, so 10 is greater than "9", which as text it would not be. Text
    // that is no number cannot be compared at all.
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v.toDouble() < d ? -1 : (v.toDouble() > d ? 1 : 0);
  }
  if (v.isBool()) {
    // Any text other than "true" counts as false here, and true sorts above false.
    const bool b = text == QLatin1String("true");
    return int(v.toBool()) - int(b);
  }
  if (v.isString()) return compareTexts(v.toString(), text);
  return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).compare(text);
}

bool conditionHolds(const QJsonObject &row, const FilterNode &f) {
  // columnLatin1 is left empty for a name with non-ASCII characters, which sends it through the
  // slower QString look-up.
  const QJsonValue v = f.columnLatin1.isEmpty() ? row.value(f.column) : row.value(QLatin1String(f.columnLatin1));
  if (f.op == QLatin1String("is")) {
    // A key the row does not have counts as null, just like a stored null.
    if (f.value == QLatin1String("null")) return v.isNull() || v.isUndefined();
    if (f.value == QLatin1String("true")) return v.isBool() && v.toBool();
    if (f.value == QLatin1String("false")) return v.isBool() && !v.toBool();
    return false;
  }
  if (f.op == QLatin1String("in")) {
    const QString inner = f.value.mid(1, f.value.size() - 2);
    for (const QString &item : splitTopLevel(inner)) {
      // An item that cannot be compared is passed over and not treated as a failure, so a null
      // value simply finds no match in the list.
      const auto c = compare(v, unquote(item));
      if (c && *c == 0) return true;
    }
    return false;
  }
  const auto c = compare(v, unquote(f.value));
  // No comparison means no match whatever the operator, so a null value fails neq as well as eq.
  if (!c) return false;
  if (f.op == QLatin1String("eq")) return *c == 0;
  if (f.op == QLatin1String("neq")) return *c != 0;
  if (f.op == QLatin1String("gt")) return *c > 0;
  if (f.op == QLatin1String("gte")) return *c >= 0;
  if (f.op == QLatin1String("lt")) return *c < 0;
  if (f.op == QLatin1String("lte")) return *c <= 0;
  return false;
}

// Orders two stored values for applyOrder, which deals with nulls beforehand. toString() is empty
// for anything but a string, so two objects or arrays tie and keep the order they came in.
int compareValues(const QJsonValue &a, const QJsonValue &b) {
  if (a.isDouble() && b.isDouble()) return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
  if (a.isBool() && b.isBool()) return int(a.toBool()) - int(b.toBool());
  return compareTexts(a.toString(), b.toString());
}

}  // namespace local_postgrest_detail

std::optional<QueryError> parseFilters(const QList<QPair<QString, QString>> &query, const LocalTable &table,
                                       FilterNode &out) {
  namespace d = local_postgrest_detail;
  out = {};
  out.kind = FilterNode::Kind::And;
  // The pairs are joined with And, and a name may repeat: age=gte.3 and age=lt.9 become two
  // children that form a range. With no filters the And has no children and matches all rows.
  for (const auto &[name, value] : query) {
    if (d::kReserved.contains(name)) continue;
    FilterNode node;
    if (name == QLatin1String("or") || name == QLatin1String("and") || name == QLatin1String("not.or") ||
        name == QLatin1String("not.and")) {
      if (!(value.startsWith(u'(') && value.endsWith(u')')))
        return QueryError{400, QStringLiteral("PGRST100"),
                          QStringLiteral("failed to parse logic tree (%1)").arg(value)};
      // Tells "and" and "not.and" from "or" and "not.or"; the "not." prefix is passed on
      // separately as the group's negate flag.
      const bool isAnd = name.endsWith(QLatin1String("and"));
      if (auto e = d::parseGroup(value.mid(1, value.size() - 2), isAnd ? FilterNode::Kind::And : FilterNode::Kind::Or,
                                 name.startsWith(QLatin1String("not.")), table, node))
        return e;
    } else if (auto e = d::parseCondition(name, value, table, node)) {
      return e;
    }
    out.children.push_back(node);
  }
  return std::nullopt;
}

// Gives the text a condition asks for when it is a simple, unnegated eq, with outer quotes
// removed. A value shaped like a timestamp is turned down, because compareTexts may find it equal
// to a differently written text, which a plain text look-up would miss.
std::optional<QString> plainEquality(const FilterNode &node) {
  if (node.kind != FilterNode::Kind::Condition || node.negate || node.op != QLatin1String("eq")) return std::nullopt;
  QString value = local_postgrest_detail::unquote(node.value);
  if (local_postgrest_detail::maybeTime(value)) return std::nullopt;
  return value;
}

// Evaluates the tree recursively and stops at the first child that settles a group. An And without
// children is true and an Or without children is false; negate is applied last, to the result of
// the whole node.
bool matches(const QJsonObject &row, const FilterNode &filter) {
  bool result = true;
  switch (filter.kind) {
    case FilterNode::Kind::Condition:
      result = local_postgrest_detail::conditionHolds(row, filter);
      break;
    case FilterNode::Kind::And:
      result = std::all_of(filter.children.begin(), filter.children.end(),
                           [&row](const FilterNode &c) { return matches(row, c); });
      break;
    case FilterNode::Kind::Or:
      result = std::any_of(filter.children.begin(), filter.children.end(),
                           [&row](const FilterNode &c) { return matches(row, c); });
      break;
  }
  return filter.negate ? !result : result;
}

std::optional<QueryError> applyOrder(std::vector<QJsonObject> &rows, const QString &order, const LocalTable &table) {
  struct Key {
    QString column;
    bool descending = false;
    bool nullsFirst = false;
  };
  std::vector<Key> keys;
  // All terms are parsed before the sort starts, so an unknown column returns its error with the
  // rows still in their old order.
  for (const QString &term : order.split(u',', Qt::SkipEmptyParts)) {
    const QStringList parts = term.split(u'.');
    Key k;
    k.column = parts.value(0);
    if (!table.hasColumn(k.column)) return local_postgrest_detail::unknownColumn(table, k.column);
    k.descending = parts.contains(QStringLiteral("desc"));
    // Without an explicit choice nulls come last when ascending and first when descending, as in
    // PostgreSQL: "age.desc" puts them first, "age.desc.nullslast" puts them last.
    k.nullsFirst = parts.contains(QStringLiteral("nullsfirst")) ||
                   (k.descending && !parts.contains(QStringLiteral("nullslast")));
    keys.push_back(k);
  }
  // The sort is stable, so rows that tie on all keys keep their incoming order. The comparator
  // must return false for such a tie, as the algorithm needs a strict ordering.
  std::stable_sort(rows.begin(), rows.end(), [&keys](const QJsonObject &a, const QJsonObject &b) {
    for (const Key &k : keys) {
      const QJsonValue va = a.value(k.column), vb = b.value(k.column);
      const bool na = va.isNull() || va.isUndefined(), nb = vb.isNull() || vb.isUndefined();
      if (na || nb) {
        if (na && nb) continue;
        // Exactly one side is null here. a goes first if it is the null one under nullsFirst, or
        // if b is the null one otherwise; descending plays no part, as nullsFirst already includes
        // it.
        return k.nullsFirst ? na : nb;
      }
      const int c = local_postgrest_detail::compareValues(va, vb);
      if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
  });
  return std::nullopt;
}

std::optional<QueryError> project(std::vector<QJsonObject> &rows, const QString &select, const LocalTable &table) {
  if (select.isEmpty() || select == QLatin1String("*")) return std::nullopt;
  const QStringList columns = select.split(u',', Qt::SkipEmptyParts);
  // The names are checked before any row is rewritten, so an error leaves the rows whole.
  for (const QString &c : columns)
    if (!table.hasColumn(c)) return local_postgrest_detail::unknownColumn(table, c);
  for (QJsonObject &row : rows) {
    QJsonObject projected;
    // A known column that a row lacks comes out as an explicit null, so the projected rows all
    // have the same keys.
    for (const QString &c : columns) projected.insert(c, row.contains(c) ? row.value(c) : QJsonValue::Null);
    row = projected;
  }
  return std::nullopt;
}

QJsonArray toArray(const std::vector<QJsonObject> &rows) {
  QJsonArray a;
  for (const QJsonObject &r : rows) a.append(r);
  return a;
}

QString timestampNow() {
  const QDateTime t = platform::Date::now().toQDateTime();
  // The clock text has three decimals, and the added zeros bring it to six: ".123" becomes
  // ".123000+00:00". The offset is fixed text and not derived from t, so t has to be in UTC.
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000+00:00");
}

}  // namespace postgrest
}  // namespace localbackend
