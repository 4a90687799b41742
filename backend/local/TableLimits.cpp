// Bounds the database's check constraints and statement triggers keep: every
// text value at most 10,000 characters unless its column is named below, no
// insert larger than the app ever sends (one row; a contract's lines; 500 rows
// of a sync; 8 MiB of JSON), and JSON values, amounts, counts and days the app
// can write, a device day's slots as lists of whole numbers or null.
#include "LocalBackend.h"

#include <QDate>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace localbackend {
namespace {

// The length of a value's text as PostgreSQL writes a jsonb ("[1, 2]", {"a": 1}).
qint64 jsonbTextBytes(const QJsonValue &v) {
  // An array costs two brackets plus ", " between neighbours, two bytes each, so [1, 2] is 2 + 2 +
  // 1 + 1 = 6. The max keeps an empty array at 2 for its brackets, where size - 1 would otherwise
  // take two bytes off.
  if (v.isArray()) {
    const QJsonArray a = v.toArray();
    qint64 n = 2 + 2 * std::max<qint64>(0, a.size() - 1);
    for (const QJsonValue &e : a) n += jsonbTextBytes(e);
    return n;
  }
  // An object adds ": " after each key, and the key itself goes through this function as a string
  // so that its quotes and escapes count: {"a": 1} is 2 + 3 + 2 + 1 = 8.
  if (v.isObject()) {
    const QJsonObject o = v.toObject();
    qint64 n = 2 + 2 * std::max<qint64>(0, o.size() - 1);
    for (auto it = o.begin(); it != o.end(); ++it) n += jsonbTextBytes(it.key()) + 2 + jsonbTextBytes(it.value());
    return n;
  }
  // A JSON document holds only an array or an object, so a plain value is wrapped in a one-element
  // array and the two brackets are taken off again. The size is that of the UTF-8 bytes, not of
  // the characters.
  return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).size() - 2;
}

// Both limits are inclusive. The entry count applies to arrays alone, so an object is held by its
// bytes only. The constraint's name is built from table and column, such as habits_places_size,
// and is what the error reply shows.
LocalTable::ValueBound jsonBound(const QString &table, const QString &column, qint64 bytes, qint64 entries) {
  return {column, table + u'_' + column + QStringLiteral("_size"), [bytes, entries](const QJsonValue &v) {
            return jsonbTextBytes(v) <= bytes && (!v.isArray() || v.toArray().size() <= entries);
          }};
}

// A list of slots as a device day holds them: whole numbers a double keeps exactly, or null.
LocalTable::ValueBound slotsBound(const QString &table, const QString &column) {
  return {column, table + u'_' + column + QStringLiteral("_list"), [](const QJsonValue &v) {
            // A single number or an object fails here, though the size bound on the same column
            // would let it through. An empty list passes.
            if (!v.isArray()) return false;
            const QJsonArray a = v.toArray();
            // JSON numbers arrive as doubles, so wholeness is tested by comparing with the floor:
            // 12 passes and 12.5 does not. The limit of 9e15 lies just under 2^53, beyond which
            // neighbouring whole numbers can no longer be told apart.
            return std::all_of(a.begin(), a.end(), [](const QJsonValue &e) {
              return e.isNull() || (e.isDouble() && e.toDouble() == std::floor(e.toDouble()) &&
                                    std::abs(e.toDouble()) <= 9e15);
            });
          }};
}

// Both ends belong to the range. A value that is not a JSON number fails whatever it says, so the
// string "5" is refused where 5 passes; null never reaches this test, as overBound skips it.
LocalTable::ValueBound rangeBound(const QString &table, const QString &column, double least, double most) {
  return {column, table + u'_' + column + QStringLiteral("_range"),
          [least, most](const QJsonValue &v) { return v.isDouble() && v.toDouble() >= least && v.toDouble() <= most; }};
}

// Only the first ten characters are read, so "2024-03-01T10:00:00Z" is judged as 2024-03-01. A
// value that is not a string reads as empty text, gives no valid date and is refused, as is a day
// the calendar lacks, such as 2023-02-30.
LocalTable::ValueBound dayBound(const QString &table, const QString &column) {
  return {column, table + u'_' + column + QStringLiteral("_range"), [](const QJsonValue &v) {
            const QDate day = QDate::fromString(v.toString().left(10), Qt::ISODate);
            return day.isValid() && day >= QDate(1970, 1, 1) && day <= QDate(2199, 12, 31);
          }};
}

}  // namespace

// Run this once the tables are defined: it visits those that exist at the time of the call, and a
// table defined later gets none of these bounds. It only stores the limits; overBound and the
// insert path of handleTables apply them.
void installTableLimits(LocalBackend &backend) {
  // Columns whose limit differs from the general one, some tighter and some looser. A column
  // missing here falls back to textBound, so a new text column is limited even when nobody lists
  // it.
  const std::map<QString, std::map<QString, int>> named{
      {QStringLiteral("profiles"), {{"username", 320}}},
      {QStringLiteral("friend_requests"), {{"from_username", 320}, {"to_username", 320}}},
      {QStringLiteral("friends"),
       {{"user_username", 320}, {"friend_username", 320}, {"user_nickname", 200}, {"friend_nickname", 200}}},
      {QStringLiteral("pokes"),
       {{"from_username", 320}, {"habit_id", 100}, {"habit_name", 2000}, {"message", 4000}}},
      {QStringLiteral("delay_waivers"),
       {{"from_username", 320},
        {"target", 600},
        {"subject", 1000},
        {"detail", 4000},
        {"lands_at", 64},
        {"message", 4000}}},
      {QStringLiteral("feedback_messages"), {{"user_email", 320}}},
      {QStringLiteral("friend_contracts"),
       {{"proposer_username", 320},
        {"period_start", 64},
        {"period_end", 64},
        {"time_zone", 100},
        {"message", 4000}}},
      {QStringLiteral("friend_contract_lines"),
       {{"habit_id", 100}, {"habit_name", 1000}, {"habit_goal", 1000}, {"verification_method", 200}}},
      {QStringLiteral("friend_contract_exceptions"),
       {{"asker_username", 320}, {"day", 64}, {"reason", 4000}}},
  };
  // Most rows one insert may add, by table; a table not listed gets kSyncRows. Rows that merge
  // into existing ones are not counted.
  const std::map<QString, int> batches{{QStringLiteral("friend_requests"), 1},
                                       {QStringLiteral("pokes"), 1},
                                       {QStringLiteral("delay_waivers"), 1},
                                       {QStringLiteral("feedback_messages"), 1},
                                       {QStringLiteral("friend_contracts"), 1},
                                       {QStringLiteral("friend_contract_lines"), 100},
                                       {QStringLiteral("friend_contract_signatures"), 1},
                                       {QStringLiteral("friend_contract_exceptions"), 1},
                                       {QStringLiteral("wallets"), 1}};
  // The app's syncs go up in requests of at most this many rows, and no
  // request of it comes near this many bytes (its largest rows, a filter's
  // block set or a signature's strokes, hold at most 1 MiB).
  constexpr int kSyncRows = 500;
  // This can bite well before the row count does: eight filter_configs rows with a full block_set
  // of 1,048,576 bytes already use up all 8,388,608, so their other columns push the insert over.
  constexpr qint64 kStatementBytes = 8 * 1024 * 1024;
  // One JSON column's limits: the bytes of its text as jsonbTextBytes counts them, and the entries
  // of its outermost array. Nested arrays count towards the bytes only.
  struct Json {
    const char *table, *column;
    qint64 bytes, entries;
  };
  const Json jsons[] = {{"habits", "places", 65536, 100},
                        {"habits", "supplements_taken", 16384, 200},
                        {"user_habits", "verification_method", 16384, 100},
                        {"day_reports", "recordings", 262144, 1000},
                        {"day_reports", "naps", 16384, 100},
                        {"friend_contract_lines", "blocked_items", 262144, 5000},
                        {"friend_contract_signatures", "strokes", 1048576, 1000},
                        {"filter_configs", "block_set", 1048576, 5000},
                        {"filter_subscriptions", "block_set", 1048576, 5000},
                        {"device_days", "unlocked_seconds", 4096, 100},
                        {"device_days", "distinct_domains", 4096, 100},
                        {"device_days", "steps", 4096, 100},
                        {"device_days", "steps_quarter", 4096, 100}};
  // Lowest and highest number a column accepts, both included. They are doubles because the JSON
  // values they are compared with are.
  struct Range {
    const char *table, *column;
    double least, most;
  };
  // Amounts that can go either way, a transaction's amount_cents and a wallet's balance_cents,
  // have a range on both sides of zero; the others begin at zero or above.
  const Range ranges[] = {{"habits", "streak", 0, 100000},
                          {"habits", "step_goal", 0, 1000000},
                          {"habits", "today_water_ml", 0, 100000},
                          {"user_habits", "streak", 0, 100000},
                          {"user_habits", "step_goal", 0, 1000000},
                          {"user_habits", "screen_time_minutes", 0, 1440},
                          {"day_reports", "water_oz", 0, 100000},
                          {"habit_entries", "amount", 0, 1e9},
                          {"habit_entries", "target", 0, 1e9},
                          {"friend_contract_lines", "rate_cents", 0, 50000},
                          {"friend_contract_lines", "edit_delay_seconds", 0, 86400},
                          {"friend_contract_lines", "block_delay_seconds", 0, 86400},
                          {"habit_stakes", "carrots_amount_cents", 0, 1e8},
                          {"carrots_transactions", "amount_cents", -1e8, 1e8},
                          {"wallets", "balance_cents", -1e12, 1e12},
                          {"filter_subscriptions", "stake_cents", 0, 1e8},
                          {"filter_subscriptions", "month", 1, 12},
                          {"filter_subscriptions", "year", 1970, 2199},
                          {"filter_traffic_blocks", "distinct_domain_count", 0, 1e8},
                          {"filter_traffic_blocks", "total_query_count", 0, 1e9},
                          {"filter_traffic_blocks", "unlocked_seconds", 0, 86400},
                          {"activity_hours", "steps", 0, 1000000}};
  // Column names differ between tables: daily_habit_logs calls its day "date". A wrong name would
  // go unnoticed, since a bound on an absent column is skipped.
  const std::pair<const char *, const char *> days[] = {
      {"day_reports", "day"}, {"habit_entries", "day"}, {"device_days", "day"}, {"daily_habit_logs", "date"}};
  for (auto &[name, table] : backend.tables().all()) {
    // Each table gets the general limits first and then its own. rowBytes has to be set along with
    // maxInsertBytes, because the insert path measures a statement only when both are there.
    table.textBound = 10000;
    if (const auto it = named.find(name); it != named.end()) table.textBounds = it->second;
    const auto it = batches.find(name);
    table.maxInsertRows = it != batches.end() ? it->second : kSyncRows;
    table.maxInsertBytes = kStatementBytes;
    table.rowBytes = [](const QJsonObject &row) { return jsonbTextBytes(row); };
  }
  // A table that is not defined is passed over without an error. Bounds are appended, so those a
  // table already has stay and are tested first.
  const auto add = [&backend](const char *table, LocalTable::ValueBound bound) {
    if (LocalTable *t = backend.tables().find(QLatin1String(table))) t->valueBounds.push_back(std::move(bound));
  };
  for (const Json &j : jsons)
    add(j.table, jsonBound(QLatin1String(j.table), QLatin1String(j.column), j.bytes, j.entries));
  for (const Range &r : ranges) add(r.table, rangeBound(QLatin1String(r.table), QLatin1String(r.column), r.least, r.most));
  for (const auto &[table, column] : days) add(table, dayBound(QLatin1String(table), QLatin1String(column)));
  // These four columns now have two bounds, tested in the order they were added: a list that is
  // too long is reported under its _size name, and only one that fits is checked slot by slot
  // under _list.
  for (const char *column : {"unlocked_seconds", "distinct_domains", "steps", "steps_quarter"})
    add("device_days", slotsBound(QStringLiteral("device_days"), QLatin1String(column)));
}

}  // namespace localbackend
