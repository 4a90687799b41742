/*
 * Keeps a bounded history of requests in memory and mirrors it to a file with one JSON object per
 * line. The file is read once, on the first call that needs the records; after that memory is what
 * counts and the file follows it. A new record normally costs one appended line, and reaching the
 * cap drops the oldest records and rewrites the file. The report is built from the records in
 * memory, oldest first.
 */
#include "GitHubRequestLog.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace shingles {

namespace {

// 5,000 lines of about 300 bytes.
constexpr platform::StoreLimit kLogLimit{"the GitHub request capture", 16 * platform::store_limits::MiB, false};

// decode parses with the same flag, so the two have to change together.
QString isoSeconds(platform::Date d) { return platform::Iso8601::format(d, false); }

// Compact JSON has no line breaks and escapes those inside strings, so a record stays on one line,
// as the split in loadIfNeeded requires. An unknown rateRemaining is left out rather than written
// as a number.
QByteArray encode(const GitHubRequestRecord &r) {
  QJsonObject o{{QStringLiteral("id"), r.id.toString(QUuid::WithoutBraces).toUpper()},
                {QStringLiteral("at"), isoSeconds(r.at)},
                {QStringLiteral("trigger"), r.trigger},
                {QStringLiteral("caller"), r.caller},
                {QStringLiteral("method"), r.method},
                {QStringLiteral("path"), r.path},
                {QStringLiteral("status"), r.status},
                {QStringLiteral("billed"), r.billed}};
  if (r.rateRemaining) o.insert(QStringLiteral("rateRemaining"), *r.rateRemaining);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Strict by design of its checks: a required field that is missing or of the wrong type rejects
// the whole line, and the loader then skips just that line.
std::optional<GitHubRequestRecord> decode(const QByteArray &line) {
  const QJsonDocument doc = QJsonDocument::fromJson(line);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  for (const char *key : {"id", "at", "trigger", "caller", "method", "path"})
    if (!o.value(QLatin1String(key)).isString()) return std::nullopt;
  if (!o.value(QStringLiteral("status")).isDouble() || !o.value(QStringLiteral("billed")).isBool()) return std::nullopt;
  GitHubRequestRecord r;
  r.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
  const std::optional<platform::Date> at = platform::Iso8601::parse(o.value(QStringLiteral("at")).toString(), false);
  // fromString gives a null id for malformed text, so this also catches an id that is a string but
  // not a UUID.
  if (r.id.isNull() || !at) return std::nullopt;
  r.at = *at;
  r.trigger = o.value(QStringLiteral("trigger")).toString();
  r.caller = o.value(QStringLiteral("caller")).toString();
  r.method = o.value(QStringLiteral("method")).toString();
  r.path = o.value(QStringLiteral("path")).toString();
  r.status = o.value(QStringLiteral("status")).toInteger();
  r.billed = o.value(QStringLiteral("billed")).toBool();
  // Absent and null both mean "not known" and are accepted; a value of another type, such as a
  // string, rejects the line.
  const QJsonValue remaining = o.value(QStringLiteral("rateRemaining"));
  if (remaining.isDouble()) r.rateRemaining = remaining.toInteger();
  else if (!remaining.isUndefined() && !remaining.isNull()) return std::nullopt;
  return r;
}

// A longer text is returned uncut, so an oversized value pushes its row to the right instead of
// losing characters.
QString padded(QString s, int width) {
  if (s.size() < width) s += QString(width - s.size(), u' ');
  return s;
}

QString tallyLines(const std::vector<QString> &values) {
  if (values.empty()) return QStringLiteral("  (none)\n");
  // The hash has no dependable order, so `order` remembers when a value was first seen and the
  // stable sort keeps that order for ties. For poll, open, poll, save the rows are poll 2, open 1,
  // save 1.
  QHash<QString, int> counts;
  std::vector<QString> order;
  for (const QString &v : values)
    if (counts[v]++ == 0) order.push_back(v);
  std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) { return counts[a] > counts[b]; });
  QString out;
  for (const QString &v : order) out += QStringLiteral("  ") + padded(QString::number(counts[v]), 6) + u' ' + u' ' + v + u'\n';
  return out;
}

}  // namespace

QString GitHubRequestRecord::statusLabel() const {
  // The special cases come before the number: a 304 reads "304 free" whatever its billed flag
  // says, and the two sentinel statuses are not shown as numbers. Otherwise 200 gives "200 billed"
  // or plain "200".
  if (status == 304) return QStringLiteral("304 free");
  if (status == statusRefused) return QStringLiteral("REFUSED");
  if (status == statusNetworkError) return QStringLiteral("NETERR");
  if (billed) return QString::number(status) + QStringLiteral(" billed");
  return QString::number(status);
}

// Nested triggers form a chain: "launch" with label "refresh" gives "launch > refresh". An absent
// or empty current trigger gives the label without a separator.
QString requestTriggerPath(const RequestTrigger &current, const QString &label) {
  if (current && !current->isEmpty()) return *current + QStringLiteral(" > ") + label;
  return label;
}

GitHubRequestLog &GitHubRequestLog::shared() {
  static GitHubRequestLog log;
  return log;
}

GitHubRequestLog::GitHubRequestLog(QString filePath) : path_(std::move(filePath)) {
  if (path_.isEmpty()) path_ = platform::Paths::documentPath(QStringLiteral("github-request-log.jsonl"));
}

void GitHubRequestLog::loadIfNeeded() {
  if (loaded_) return;
  // Set before reading, so a missing or undecodable file leaves an empty history and is not tried
  // again by later calls.
  loaded_ = true;
  const std::optional<QByteArray> bytes = platform::DocumentStore::readBytes(path_, kLogLimit);
  if (!bytes) return;
  // The decoded text is thrown away; the conversion to QString is what runs the decoder, and
  // hasError is meaningful after that.
  QStringDecoder utf8(QStringDecoder::Utf8);
  (void)QString(utf8.decode(*bytes));
  if (utf8.hasError()) {
    // Invalid UTF-8 gives up the file as a whole, unlike a bad JSON line, which costs one record.
    platform::DocumentStore::moveAside(path_, kLogLimit);
    return;
  }
  std::vector<GitHubRequestRecord> read;
  for (const QByteArray &line : bytes->split('\n')) {
    // Written lines end in a line feed, so the split normally yields an empty last piece.
    if (line.isEmpty()) continue;
    if (std::optional<GitHubRequestRecord> r = decode(line)) read.push_back(std::move(*r));
  }
  // Records are stored oldest first, so erasing from the front keeps the newest kCap. The file is
  // not shortened here; the next record finds the history at its cap and rewrites it.
  if (read.size() > size_t(kCap)) read.erase(read.begin(), read.end() - kCap);
  records_ = std::move(read);
}

void GitHubRequestLog::record(const RequestTrigger &trigger, const QString &caller, const QString &method,
                              const QString &path, qint64 status, bool billed, std::optional<qint64> rateRemaining,
                              platform::Date at) {
  // Loading has to come first, because a later load would replace records_ and lose the record
  // added here.
  loadIfNeeded();
  // The values follow the member order of the struct. A missing trigger gets a visible name so it
  // forms its own row in the tally; an empty string is kept.
  GitHubRequestRecord r{QUuid::createUuid(), at, trigger.value_or(QStringLiteral("(untagged)")), caller, method, path,
                        status, billed, rateRemaining};
  // Measured before the push: from kCap - 1 records the new one still fits and is appended. From
  // kCap, the newest kTrimTo are kept, the new one among them, so the rewrite already saves it.
  const bool belowCap = records_.size() < size_t(kCap);
  records_.push_back(r);
  if (belowCap) {
    appendLine(r);
  } else {
    // kTrimTo must not exceed the current size, or the end of this range would fall before its
    // start.
    records_.erase(records_.begin(), records_.end() - kTrimTo);
    rewriteFile();
  }
}

std::vector<GitHubRequestRecord> GitHubRequestLog::snapshot() {
  loadIfNeeded();
  return records_;
}

void GitHubRequestLog::clear() {
  // Marks the log as loaded even if nothing was read yet, so a later call does not bring old lines
  // back if the file could not be removed.
  loaded_ = true;
  records_.clear();
  QFile::remove(path_);
}

QString GitHubRequestLog::report() {
  loadIfNeeded();
  return reportText(records_, platform::Date::now());
}

void GitHubRequestLog::appendLine(const GitHubRequestRecord &record) {
  const QByteArray line = encode(record) + '\n';
  QFile file(path_);
  // The record is then held in memory alone.
  if (file.exists() && !file.symLinkTarget().isEmpty()) return;  // never written through a link
  // Opening for append would itself create a missing file, so existence is tested first and
  // creation is left to writeAtomically.
  if (file.exists() && file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    file.write(line);
    return;
  }
  platform::DocumentStore::writeAtomically(path_, line);
}

void GitHubRequestLog::rewriteFile() {
  QByteArray all;
  // The line feed after the last record matters: the next appendLine continues directly behind it.
  for (const GitHubRequestRecord &r : records_) all += encode(r) + '\n';
  platform::DocumentStore::writeAtomically(path_, all);
}

QString GitHubRequestLog::reportText(const std::vector<GitHubRequestRecord> &records, platform::Date generatedAt) {
  QString out = QStringLiteral("# GitHub request capture\n");
  out += QStringLiteral("generated: ") + isoSeconds(generatedAt) + u'\n';
  out += QStringLiteral("records: ") + QString::number(records.size());
  // front and back give the span because records are kept in the order they were added.
  if (!records.empty())
    out += QStringLiteral("  spanning ") + isoSeconds(records.front().at) + QStringLiteral(" → ") + isoSeconds(records.back().at);
  out += u'\n';
  // The counters are independent, not shares of a total: an unbilled 200 adds to none of them.
  // Triggers and callers are collected for billed requests alone, so the rows of each tally add up
  // to the billed count.
  int billed = 0, free304 = 0, refused = 0, netErrors = 0;
  std::vector<QString> triggers, callers;
  for (const GitHubRequestRecord &r : records) {
    if (r.billed) {
      ++billed;
      triggers.push_back(r.trigger);
      callers.push_back(r.caller);
    }
    if (r.status == 304) ++free304;
    if (r.status == GitHubRequestRecord::statusRefused) ++refused;
    if (r.status == GitHubRequestRecord::statusNetworkError) ++netErrors;
  }
  out += QStringLiteral("billed: %1   free 304s: %2   refused: %3   net errors: %4\n\n")
             .arg(billed)
             .arg(free304)
             .arg(refused)
             .arg(netErrors);
  out += QStringLiteral("## Billed by trigger (who is spending)\n") + tallyLines(triggers);
  out += QStringLiteral("\n## Billed by caller (which client function)\n") + tallyLines(callers);
  out += QStringLiteral("\n## Requests (oldest first)\n");
  for (const GitHubRequestRecord &r : records) {
    // Widths fit the usual values: "200 billed" has 10 characters and gets one space, and "DELETE"
    // fills its 6 while "GET" gets three.
    out += r.at.toQDateTime().toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
           padded(r.statusLabel(), 11) + QStringLiteral("  ") + padded(r.method, 6) + QStringLiteral("  ") + r.path +
           QStringLiteral("\n    ← ") + r.caller + QStringLiteral("   [") + r.trigger + u']';
    if (r.rateRemaining) out += QStringLiteral("   remaining=") + QString::number(*r.rateRemaining);
    out += u'\n';
  }
  return out;
}

}  // namespace shingles
