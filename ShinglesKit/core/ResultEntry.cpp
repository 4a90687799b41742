/*
 * Converts thread entries and agent to-dos between JSON and typed values, and merges two threads
 * into one. Entries have two readers: ResultEntry::decode is strict and gives none for a bad
 * element, while the payloads' own fromJson fall back to defaults. ResultEntry::fromJson takes the
 * strict path and wraps what it refuses in an UnreadableEntry, which toJson hands back as it came.
 * The flat and the standalone forms share one writer per payload, so a new key belongs in that
 * writer and in both readers. The ids built here decide which entries mergeResults treats as the
 * same.
 */
#include "ResultEntry.h"

#include "JsonFields.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <set>

namespace shingles {

using namespace Qt::Literals::StringLiterals;
using fields::put;
using fields::text;

QString kindText(ResultEntryKind kind) {
  return kind == ResultEntryKind::agentAction ? u"agent_action"_s : u"test_result"_s;
}
QString verdictText(TestVerdict verdict) { return verdict == TestVerdict::passed ? u"passed"_s : u"failed"_s; }
QString targetText(ShingleTarget target) { return target == ShingleTarget::nativeIOS ? u"native_ios"_s : u"flutter"_s; }

// Compares with kindText, so each spelling lives in one place. The match is exact and
// case-sensitive, and a new enum value must join this list too, or its own stored text reads as
// none. The two readers below work the same way.
std::optional<ResultEntryKind> kindFromText(const QString &t) {
  for (ResultEntryKind k : {ResultEntryKind::agentAction, ResultEntryKind::testResult})
    if (t == kindText(k)) return k;
  return std::nullopt;
}
std::optional<TestVerdict> verdictFromText(const QString &t) {
  for (TestVerdict v : {TestVerdict::passed, TestVerdict::failed})
    if (t == verdictText(v)) return v;
  return std::nullopt;
}
std::optional<ShingleTarget> targetFromText(const QString &t) {
  for (ShingleTarget v : {ShingleTarget::nativeIOS, ShingleTarget::flutter})
    if (t == targetText(v)) return v;
  return std::nullopt;
}

namespace {

// A whole number that fits 64 bits, as a strict decoder reads an integer.
bool strictOptionalInteger(const QJsonObject &o, QLatin1StringView key, std::optional<qint64> &out) {
  const QJsonValue v = o.value(key);
  // An absent key succeeds and leaves out untouched, so false means a value was there but was no
  // usable integer.
  if (fields::absent(v)) return true;
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // 3.0 passes as 3 and 2.5 is refused. The bound sits just under 2^63 (about 9.22e18), so the
  // cast below cannot overflow, which would be undefined behaviour.
  if (d != std::floor(d) || std::abs(d) > 9.2e18) return false;
  out = qint64(d);
  return true;
}

// One refused optional key rejects the whole entry: with a commit_count of 2.5 the result is none,
// and ResultEntry::fromJson then keeps the raw element instead of writing it back without the
// count.
std::optional<AgentAction> decodeAgentAction(const QJsonObject &o) {
  AgentAction a;
  const std::optional<QString> at = text(o, "at"_L1), commit = text(o, "commit_id"_L1), summary = text(o, "summary"_L1);
  if (!at || !commit || !summary) return std::nullopt;
  a.at = *at;
  a.commitId = *commit;
  a.summary = *summary;
  if (!strictOptionalInteger(o, "commit_count"_L1, a.commitCount) ||
      !fields::strictOptionalText(o, "model"_L1, a.model) ||
      !fields::strictOptionalText(o, "model_display"_L1, a.modelDisplay) ||
      !fields::strictOptionalText(o, "identified_issue"_L1, a.identifiedIssue) ||
      !fields::strictOptionalText(o, "detailed_description"_L1, a.detailedDescription))
    return std::nullopt;
  // No list and an empty list stay distinct here: an absent key leaves changes unset, and
  // writeAgentAction then omits it, while an empty list is written as one.
  const QJsonValue changes = o.value("changes"_L1);
  if (!fields::absent(changes)) {
    a.changes = fields::textList(changes);
    if (!a.changes) return std::nullopt;
  }
  // Images are read leniently: a value textList refuses becomes an empty list, and the entry stays
  // readable.
  a.imageUrls = fields::textList(o.value("image_urls"_L1)).value_or(QStringList());
  return a;
}

std::optional<TestResult> decodeTestResult(const QJsonObject &o) {
  TestResult t;
  const std::optional<QString> at = text(o, "at"_L1), verdict = text(o, "result"_L1);
  // An unknown verdict rejects the entry here, whereas TestResult::fromJson reads it as passed.
  if (!at || !verdict || !verdictFromText(*verdict)) return std::nullopt;
  t.at = *at;
  t.result = *verdictFromText(*verdict);
  if (!fields::strictOptionalText(o, "notes"_L1, t.notes)) return std::nullopt;
  t.imageUrls = fields::textList(o.value("image_urls"_L1)).value_or(QStringList());
  t.scrollProbe = text(o, "scroll_probe"_L1);
  return t;
}

// The keys an agent action writes after its kind; `images` says whether an
// empty image list is written.
void writeAgentAction(QJsonObject &o, const AgentAction &a, bool emptyImages) {
  o.insert("at"_L1, a.at);
  o.insert("commit_id"_L1, a.commitId);
  if (a.commitCount) o.insert("commit_count"_L1, double(*a.commitCount));
  put(o, "model"_L1, a.model);
  put(o, "model_display"_L1, a.modelDisplay);
  put(o, "identified_issue"_L1, a.identifiedIssue);
  o.insert("summary"_L1, a.summary);
  if (a.changes) o.insert("changes"_L1, fields::toArray(*a.changes));
  put(o, "detailed_description"_L1, a.detailedDescription);
  // The flat form leaves an empty list out and the standalone form writes it; both read back as an
  // empty list.
  if (emptyImages || !a.imageUrls.isEmpty()) o.insert("image_urls"_L1, fields::toArray(a.imageUrls));
}

void writeTestResult(QJsonObject &o, const TestResult &t) {
  o.insert("at"_L1, t.at);
  o.insert("result"_L1, verdictText(t.result));
  put(o, "notes"_L1, t.notes);
  o.insert("image_urls"_L1, fields::toArray(t.imageUrls));
  put(o, "scroll_probe"_L1, t.scrollProbe);
}

}  // namespace

// Commit "ab12" at "T1" gives "agent_action-ab12-T1". Two actions that agree on these parts share
// an id even when their summaries differ.
QString AgentAction::id() const { return kindText(kind) + u'-' + commitId + u'-' + at; }

std::optional<QString> AgentAction::modelLabel() const {
  if (modelDisplay && !modelDisplay->isEmpty()) return modelDisplay;
  if (model && !model->isEmpty()) return model;
  return std::nullopt;
}

AgentAction AgentAction::fromJson(const QJsonObject &o) {
  AgentAction a;
  if (const auto k = text(o, "kind"_L1)) a.kind = kindFromText(*k).value_or(a.kind);
  a.at = text(o, "at"_L1).value_or(QString());
  a.commitId = text(o, "commit_id"_L1).value_or(QString());
  // A count the strict reader refuses becomes none here rather than failing the object.
  if (!strictOptionalInteger(o, "commit_count"_L1, a.commitCount)) a.commitCount.reset();
  a.model = text(o, "model"_L1);
  a.modelDisplay = text(o, "model_display"_L1);
  a.identifiedIssue = text(o, "identified_issue"_L1);
  a.summary = text(o, "summary"_L1).value_or(QString());
  a.changes = fields::textList(o.value("changes"_L1));
  a.detailedDescription = text(o, "detailed_description"_L1);
  a.imageUrls = fields::textList(o.value("image_urls"_L1)).value_or(QStringList());
  return a;
}

QJsonObject AgentAction::toJson() const {
  QJsonObject o{{"kind"_L1, kindText(kind)}};
  writeAgentAction(o, *this, true);
  return o;
}

// Notes and images are not part of the id, so two failed results with the same time count as one
// entry in a merge.
QString TestResult::id() const { return kindText(kind) + u'-' + verdictText(result) + u'-' + at; }

TestResult TestResult::fromJson(const QJsonObject &o) {
  TestResult t;
  if (const auto k = text(o, "kind"_L1)) t.kind = kindFromText(*k).value_or(t.kind);
  t.at = text(o, "at"_L1).value_or(QString());
  if (const auto v = text(o, "result"_L1)) t.result = verdictFromText(*v).value_or(TestVerdict::passed);
  t.notes = text(o, "notes"_L1);
  t.imageUrls = fields::textList(o.value("image_urls"_L1)).value_or(QStringList());
  t.scrollProbe = text(o, "scroll_probe"_L1);
  return t;
}

QJsonObject TestResult::toJson() const {
  QJsonObject o{{"kind"_L1, kindText(kind)}};
  writeTestResult(o, *this);
  return o;
}

std::optional<ResultEntry> ResultEntry::decode(const QJsonValue &v) {
  if (!v.isObject()) return std::nullopt;
  const QJsonObject o = v.toObject();
  const std::optional<QString> k = text(o, "kind"_L1);
  const std::optional<ResultEntryKind> kind = k ? kindFromText(*k) : std::nullopt;
  if (!kind) return std::nullopt;
  if (*kind == ResultEntryKind::testResult) {
    if (std::optional<TestResult> t = decodeTestResult(o)) return ResultEntry(std::move(*t));
    return std::nullopt;
  }
  if (std::optional<AgentAction> a = decodeAgentAction(o)) return ResultEntry(std::move(*a));
  return std::nullopt;
}

ResultEntry ResultEntry::fromJson(const QJsonValue &v) {
  if (std::optional<ResultEntry> e = decode(v)) return std::move(*e);
  return ResultEntry(UnreadableEntry{v});
}

QJsonValue ResultEntry::toJson() const {
  if (const UnreadableEntry *u = unreadable()) return u->raw;
  QJsonObject o;
  // The kind written comes from the variant's alternative, not from the payload's own kind field,
  // which its fromJson may have set to the other value. The next decode therefore picks the same
  // payload type.
  if (const AgentAction *a = agentAction()) {
    o.insert("kind"_L1, kindText(ResultEntryKind::agentAction));
    writeAgentAction(o, *a, false);
  } else {
    o.insert("kind"_L1, kindText(ResultEntryKind::testResult));
    // Cannot be null: the other two alternatives were handled above.
    writeTestResult(o, *testResult());
  }
  return o;
}

QString ResultEntry::id() const {
  if (const AgentAction *a = agentAction()) return a->id();
  if (const TestResult *t = testResult()) return t->id();
  const QJsonValue &raw = unreadable()->raw;
  QJsonDocument doc;
  // A QJsonDocument holds an object or an array at its top, so any other value is wrapped in an
  // array first: a bare 5 gets the id "unreadable-[5]". QJsonObject sorts its keys, so their order
  // in the source does not change the id.
  if (raw.isObject()) doc = QJsonDocument(raw.toObject());
  else doc = QJsonDocument(QJsonArray{raw});
  return u"unreadable-"_s + QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

QString ResultEntry::at() const {
  if (const AgentAction *a = agentAction()) return a->at;
  if (const TestResult *t = testResult()) return t->at;
  // A raw value that is no object converts to an empty one, and an "at" that is no text to an
  // empty string, which sorts last in mergeResults.
  return unreadable()->raw.toObject().value("at"_L1).toString();
}

std::optional<AgentToDo> AgentToDo::fromJson(const QJsonObject &o) {
  AgentToDo t;
  const std::optional<QString> description = text(o, "description"_L1), created = text(o, "created_at"_L1);
  const std::optional<QStringList> steps = fields::textList(o.value("test_instructions"_L1));
  if (!description || !created || !steps) return std::nullopt;
  t.description = *description;
  t.testInstructions = *steps;
  t.createdAt = *created;
  // Unlike a thread entry, a refused to-do is not kept in raw form; the caller just gets none.
  if (!fields::strictOptionalText(o, "notes"_L1, t.notes)) return std::nullopt;
  return t;
}

QJsonObject AgentToDo::toJson() const {
  QJsonObject o{{"description"_L1, description}, {"test_instructions"_L1, fields::toArray(testInstructions)}};
  put(o, "notes"_L1, notes);
  o.insert("created_at"_L1, createdAt);
  return o;
}

// The first thread is copied whole, repeats included; only entries of the second are filtered.
// With A in the first and A, B, B in the second, the result holds A and B once each.
std::vector<ResultEntry> mergeResults(const std::vector<ResultEntry> &first, const std::vector<ResultEntry> &second) {
  std::set<QString> seen;
  for (const ResultEntry &e : first) seen.insert(e.id());
  std::vector<ResultEntry> out = first;
  for (const ResultEntry &e : second)
    if (seen.insert(e.id()).second) out.push_back(e);
  // Comparing text matches the order in time as long as the stamps share one format and zone. The
  // stable sort keeps the first thread's entries ahead of the second's at equal times.
  std::stable_sort(out.begin(), out.end(), [](const ResultEntry &a, const ResultEntry &b) { return a.at() > b.at(); });
  return out;
}

}  // namespace shingles
