/*
 * Converts work items to and from JSON and derives their testing state, merge result and ids.
 * Decoding tries a fast path over rapidjson's tree first and falls back to Qt's JSON document, so
 * readItem and fromJson must give the same item for the same input: a change to one belongs in the
 * other too. Long step lists are kept out of the JSON trees in both directions, collected by
 * callbacks while parsing and spliced into the text when encoding. Times are compared as text
 * throughout.
 */
#include "Shingle.h"

#include "JsonBytes.h"
#include "JsonFields.h"

#include "platform/core/Hash.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace shingles {

using namespace Qt::Literals::StringLiterals;
using fields::put;
using fields::text;
using json::text;

QString isoTimestampNow() { return platform::Iso8601::format(platform::Clock::now(), true); }

std::optional<platform::Date> parseISOTimestamp(const QString &t) { return platform::Iso8601::parseEither(t); }

QString Shingle::hostPlatform() { return u"linux"_s; }

QString testingStateText(Shingle::TestingState state) {
  switch (state) {
    case Shingle::TestingState::awaitingTester: return u"awaiting tester"_s;
    case Shingle::TestingState::completed: return u"completed"_s;
    case Shingle::TestingState::needsFix: return u"needs fix"_s;
    case Shingle::TestingState::readyToRetest: return u"ready to re-test"_s;
  }
  // Reached only by a value outside the enum. There is no default case, so a compiler can warn
  // when a new state lacks its text.
  return {};
}

std::optional<Shingle::TestingState> testingStateFromText(const QString &t) {
  using S = Shingle::TestingState;
  // Matches against testingStateText, so each spelling lives in one place; the comparison is
  // exact, including case. A new state must be added to this list or its text will not read back.
  for (S s : {S::awaitingTester, S::completed, S::needsFix, S::readyToRetest})
    if (t == testingStateText(s)) return s;
  return std::nullopt;
}

namespace {

// Item files are read straight from rapidjson's tree, as fromJson() and
// ResultEntry::fromJson() read the document: one listing decodes thousands.
using JsonValue = rapidjson::Value;

using json::members;

std::optional<QString> textAt(const JsonValue *v) {
  if (!v || !v->IsString()) return std::nullopt;
  return text(*v);
}

bool absent(const JsonValue *v) { return !v || v->IsNull(); }

// Returns false only for a value of the wrong type. A missing or null value succeeds and leaves
// `out` as it was.
bool strictOptionalText(const JsonValue *v, std::optional<QString> &out) {
  if (absent(v)) return true;
  if (!v->IsString()) return false;
  out = text(*v);
  return true;
}

// All or nothing: a single element that is not text voids the whole list. Callers choose what that
// means, an empty list for image URLs but a failed entry for "changes".
std::optional<QStringList> textList(const JsonValue *v) {
  if (!v || !v->IsArray()) return std::nullopt;
  QStringList out;
  out.reserve(qsizetype(v->Size()));
  for (const JsonValue &e : v->GetArray()) {
    if (!e.IsString()) return std::nullopt;
    out.push_back(text(e));
  }
  return out;
}

void appendStep(StepList &steps, QByteArrayView utf8) {
  // Most steps are ASCII: appended as they stand, without a QString apiece.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; }))
    steps.append(QLatin1StringView(utf8.data(), utf8.size()));
  else
    steps.append(QString::fromUtf8(utf8));
}

// A whole number that fits 64 bits, read through a double as the document's is.
bool strictOptionalInteger(const JsonValue *v, std::optional<qint64> &out) {
  if (absent(v)) return true;
  if (!v->IsNumber()) return false;
  // Whole numbers beyond 2^53 may be rounded here: 9007199254740993 comes out as 9007199254740992.
  const double d = v->GetDouble();
  // The limit sits just under 2^63 (about 9.223e18), because converting a double outside the range
  // of qint64 is undefined. 3.0 passes as 3, while 3.5 fails.
  if (d != std::floor(d) || std::abs(d) > 9.2e18) return false;
  out = qint64(d);
  return true;
}

// The order is a contract: members() hands back values by position, and readEntry picks them by
// number, m[0] for "kind" through m[13] for "detailed_description". Add new keys at the end, or
// renumber the reads.
constexpr QByteArrayView kEntryKeys[] = {
    "kind", "at", "result", "notes", "image_urls", "scroll_probe", "commit_id", "commit_count", "model",
    "model_display", "identified_issue", "summary", "changes", "detailed_description"};

// Texts a thread repeats from entry to entry (a commit id, a model, a note
// given again) are read once and shared, by the slot each key reads into.
class Repeats {
 public:
  enum Slot { notes, commit, summary, model, modelDisplay, kSlots };
  QString text(Slot slot, const JsonValue &v) {
    const QByteArrayView bytes(v.GetString(), qsizetype(v.GetStringLength()));
    // Only the last text of each slot is remembered: A, A, B, A is converted three times, and the
    // second A shares the first one's QString. `seen` is a view into the rapidjson tree, so a
    // Repeats must not outlive the document it reads. Being optional, it tells "nothing read yet"
    // from an empty text.
    auto &[seen, shared] = last_[slot];
    if (!seen || *seen != bytes) {
      seen = bytes;
      shared = json::text(v);
    }
    return shared;
  }
  std::optional<QString> textAt(Slot slot, const JsonValue *v) {
    if (!v || !v->IsString()) return std::nullopt;
    return text(slot, *v);
  }
  bool strictOptionalText(Slot slot, const JsonValue *v, std::optional<QString> &out) {
    if (absent(v)) return true;
    if (!v->IsString()) return false;
    out = text(slot, *v);
    return true;
  }

 private:
  std::array<std::pair<std::optional<QByteArrayView>, QString>, kSlots> last_;
};

// Whether `v` is the text `word`, compared as bytes: a kind or a verdict is
// read per entry.
bool isText(const JsonValue *v, const QByteArray &word) {
  return v && v->IsString() && QByteArrayView(v->GetString(), qsizetype(v->GetStringLength())) == word;
}

// An entry as ResultEntry::decode() reads it, added to `out`; false for one
// it cannot read.
bool readEntry(const JsonValue &v, Repeats &repeats, std::vector<ResultEntry> &out) {
  // Built once, on the first call, from the same functions that supply the words elsewhere, so the
  // byte comparisons below cannot drift from those spellings.
  static const QByteArray kTestResult = kindText(ResultEntryKind::testResult).toUtf8(),
                          kAgentAction = kindText(ResultEntryKind::agentAction).toUtf8(),
                          kPassed = verdictText(TestVerdict::passed).toUtf8(),
                          kFailed = verdictText(TestVerdict::failed).toUtf8();
  if (!v.IsObject()) return false;
  const auto m = members(v, kEntryKeys);
  const bool testResult = isText(m[0], kTestResult);
  // An unknown kind is not skipped: false makes readItem give up on the whole item, and decode
  // then turns to its other readers.
  if (!testResult && !isText(m[0], kAgentAction)) return false;
  std::optional<QString> at = textAt(m[1]);
  if (testResult) {
    const bool passed = isText(m[2], kPassed);
    if (!at || (!passed && !isText(m[2], kFailed))) return false;
    const TestVerdict verdict = passed ? TestVerdict::passed : TestVerdict::failed;
    TestResult t;
    t.at = std::move(*at);
    t.result = verdict;
    // The entry is added to `out` only after its last check, so a failure leaves no half-read
    // entry behind.
    if (!repeats.strictOptionalText(Repeats::notes, m[3], t.notes)) return false;
    t.imageUrls = textList(m[4]).value_or(QStringList());
    t.scrollProbe = textAt(m[5]);
    out.emplace_back(std::move(t));
    return true;
  }
  AgentAction a;
  std::optional<QString> commit = repeats.textAt(Repeats::commit, m[6]), summary = repeats.textAt(Repeats::summary, m[11]);
  // These three are required of an agent action. The fields checked next may be missing or null,
  // but a wrong type in one of them still fails the entry.
  if (!at || !commit || !summary) return false;
  a.at = std::move(*at);
  a.commitId = std::move(*commit);
  a.summary = std::move(*summary);
  if (!strictOptionalInteger(m[7], a.commitCount) || !repeats.strictOptionalText(Repeats::model, m[8], a.model) ||
      !repeats.strictOptionalText(Repeats::modelDisplay, m[9], a.modelDisplay) ||
      !strictOptionalText(m[10], a.identifiedIssue) ||
      !strictOptionalText(m[13], a.detailedDescription))
    return false;
  // Stricter than the image list: missing or null leaves `changes` unset, but a list with one
  // number in it fails the entry rather than losing the changes silently.
  if (!absent(m[12])) {
    a.changes = textList(m[12]);
    if (!a.changes) return false;
  }
  a.imageUrls = textList(m[4]).value_or(QStringList());
  out.emplace_back(std::move(a));
  return true;
}

// Positions matter here too: readItem reads m[0] to m[20] in this order. "test_instructions" holds
// its place at 3 although m[3] is not read, since the steps arrive as an argument.
constexpr QByteArrayView kItemKeys[] = {
    "id", "commit_id", "description", "test_instructions", "results", "image_urls", "created_at",
    "updated_at", "agent_id", "claimed_at", "email", "target", "session_id", "candidate_session_id",
    "working_on", "transcription_model", "platform", "promoted_by", "promoted_at", "work_kind", "critical"};

// None where the document reader must read the item: an entry this build
// cannot read is kept as the document's value, and only it builds that value
// as it would (the order of an object's keys follows their escapes). The
// steps were read beside the document (its list there is empty).
std::optional<platform::Result<Shingle>> readItem(const JsonValue &o, const QString &directoryName, StepList steps) {
  const auto m = members(o, kItemKeys);
  Shingle s;
  // A bad commit id is a final answer, returned as an error inside the optional. An empty optional
  // means something else: this reader gives no verdict and another should try.
  if (!strictOptionalText(m[1], s.commitId))
    return platform::Error(u"Shingle"_s, 1, u"\"commit_id\" is neither text nor null"_s);
  if (std::optional<QString> id = textAt(m[0])) s.id = std::move(*id);
  else if (!directoryName.isEmpty()) s.id = directoryName;
  else if (s.commitId) s.id = *s.commitId;
  else s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  s.description = textAt(m[2]).value_or(QString());
  steps.squeeze();  // text beyond ASCII is fewer characters than its bytes
  s.testInstructions = std::move(steps);
  if (m[4] && m[4]->IsArray()) {
    // Reserving is fine at any length, as the array is already in memory and its size is known.
    s.results.reserve(m[4]->Size());
    Repeats repeats;
    for (const JsonValue &e : m[4]->GetArray())
      if (!readEntry(e, repeats, s.results)) return std::nullopt;
  }
  s.imageUrls = textList(m[5]).value_or(QStringList());
  if (std::optional<QString> created = textAt(m[6])) s.createdAt = std::move(*created);
  // Must follow the creation time. An item with "created_at" but no "updated_at" takes the
  // creation time; otherwise it would keep the default, the moment of decoding, and look newly
  // changed.
  s.updatedAt = textAt(m[7]).value_or(s.createdAt);
  s.agentId = textAt(m[8]);
  s.claimedAt = textAt(m[9]);
  s.email = textAt(m[10]);
  if (const std::optional<QString> t = textAt(m[11])) s.target = targetFromText(*t);
  s.sessionId = textAt(m[12]);
  s.candidateSessionId = textAt(m[13]);
  s.workingOn = textAt(m[14]);
  s.transcriptionModel = textAt(m[15]);
  s.platform = textAt(m[16]);
  s.promotedBy = textAt(m[17]);
  s.promotedAt = textAt(m[18]);
  s.workKind = parseWorkKind(textAt(m[19]));
  // Only a real boolean counts; 1 or "true" leaves the field unset, which is distinct from false.
  if (m[20] && m[20]->IsBool()) s.critical = m[20]->GetBool();
  return s;
}

}  // namespace

// Counterpart of readItem for an object already in Qt's form. It has no give-up case: an entry
// goes through ResultEntry::fromJson and takes its place in the thread whatever it holds.
platform::Result<Shingle> Shingle::fromJson(const QJsonObject &o, const QString &directoryName) {
  Shingle s;
  if (!fields::strictOptionalText(o, "commit_id"_L1, s.commitId))
    return platform::Error(u"Shingle"_s, 1, u"\"commit_id\" is neither text nor null"_s);
  if (const std::optional<QString> id = text(o, "id"_L1)) s.id = *id;
  else if (!directoryName.isEmpty()) s.id = directoryName;
  else if (s.commitId) s.id = *s.commitId;
  else s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  s.description = text(o, "description"_L1).value_or(QString());
  if (const QJsonValue steps = o.value("test_instructions"_L1); steps.isArray()) {
    const QJsonArray a = steps.toArray();
    // One element that is not text leaves the steps empty, as the `texts` flag does in decode.
    if (std::all_of(a.begin(), a.end(), [](const QJsonValue &e) { return e.isString(); })) {
      s.testInstructions.reserve(a.size(), 0);
      for (const QJsonValue &e : a) s.testInstructions.append(e.toString());
      s.testInstructions.squeeze();
    }
  }
  if (const QJsonValue results = o.value("results"_L1); results.isArray()) {
    const QJsonArray a = results.toArray();
    s.results.reserve(size_t(a.size()));
    for (const QJsonValue &e : a) s.results.push_back(ResultEntry::fromJson(e));
  }
  s.imageUrls = fields::textList(o.value("image_urls"_L1)).value_or(QStringList());
  s.createdAt = text(o, "created_at"_L1).value_or(s.createdAt);
  s.updatedAt = text(o, "updated_at"_L1).value_or(s.createdAt);
  s.agentId = text(o, "agent_id"_L1);
  s.claimedAt = text(o, "claimed_at"_L1);
  s.email = text(o, "email"_L1);
  if (const std::optional<QString> t = text(o, "target"_L1)) s.target = targetFromText(*t);
  s.sessionId = text(o, "session_id"_L1);
  s.candidateSessionId = text(o, "candidate_session_id"_L1);
  s.workingOn = text(o, "working_on"_L1);
  s.transcriptionModel = text(o, "transcription_model"_L1);
  s.platform = text(o, "platform"_L1);
  s.promotedBy = text(o, "promoted_by"_L1);
  s.promotedAt = text(o, "promoted_at"_L1);
  s.workKind = parseWorkKind(text(o, "work_kind"_L1));
  if (const QJsonValue c = o.value("critical"_L1); c.isBool()) s.critical = c.toBool();
  return s;
}

// Tries up to three readings: the bytes as they are, their strict form if there is one, and last
// Qt's document reader, whose errors are the ones reported for bad JSON. A reading that returns an
// item or an error ends the search.
platform::Result<Shingle> Shingle::decode(const QByteArray &bytes, const QString &directoryName) {
  // The steps go straight into the item's list as they are read: a million
  // of them in the document would weigh four times their text.
  StepList steps;
  bool texts = true;
  // The first callback empties the list and opens it for steps, the second appends while it is
  // open, and the third empties it and closes it until the first runs again. A list that is
  // started a second time therefore replaces the earlier one instead of adding to it.
  const json::TextList stepTexts{"test_instructions", [&] { steps = {}, texts = true; },
                                 [&](QByteArrayView step) {
                                   if (texts) appendStep(steps, step);
                                 },
                                 [&] { steps = {}, texts = false; }};
  const auto read = [&](QByteArrayView text) -> std::optional<platform::Result<Shingle>> {
    // A previous attempt may have stopped midway with steps already collected, or had them moved
    // away, so each attempt starts clean.
    steps = {}, texts = true;
    rapidjson::Document doc;
    if (!json::parse(text, doc, stepTexts) || !doc.IsObject()) return std::nullopt;
    return readItem(doc, directoryName, std::move(steps));
  };
  if (std::optional<platform::Result<Shingle>> item = read(bytes)) return std::move(*item);
  // Forms only the document reader takes but reads plainly: written as the
  // plain reader takes them, so a large item never goes whole into a document.
  if (const std::optional<QByteArray> strict = json::strictForm(bytes))
    if (std::optional<platform::Result<Shingle>> item = read(*strict)) return std::move(*item);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError)
    return platform::Error(u"Shingle"_s, 2, u"not JSON: "_s + error.errorString());
  if (!doc.isObject()) return platform::Error(u"Shingle"_s, 3, u"not a JSON object"_s);
  return fromJson(doc.object(), directoryName);
}

QJsonObject Shingle::toJson() const { return toJson(true); }

// With `withSteps` false the key is still written, with an empty list, because withSteps() needs
// that list in the text as the place to insert into.
QJsonObject Shingle::toJson(bool withSteps) const {
  QJsonObject o;
  o.insert("id"_L1, id);
  put(o, "commit_id"_L1, commitId);
  o.insert("description"_L1, description);
  QJsonArray steps;
  if (withSteps)
    for (const QStringView step : testInstructions) steps.append(step.toString());
  o.insert("test_instructions"_L1, steps);
  QJsonArray thread;
  for (const ResultEntry &e : results) thread.append(e.toJson());
  o.insert("results"_L1, thread);
  o.insert("image_urls"_L1, fields::toArray(imageUrls));
  o.insert("created_at"_L1, createdAt);
  o.insert("updated_at"_L1, updatedAt);
  put(o, "agent_id"_L1, agentId);
  put(o, "claimed_at"_L1, claimedAt);
  put(o, "email"_L1, email);
  if (target) o.insert("target"_L1, targetText(*target));
  put(o, "session_id"_L1, sessionId);
  put(o, "candidate_session_id"_L1, candidateSessionId);
  put(o, "working_on"_L1, workingOn);
  put(o, "transcription_model"_L1, transcriptionModel);
  put(o, "platform"_L1, platform);
  put(o, "promoted_by"_L1, promotedBy);
  put(o, "promoted_at"_L1, promotedAt);
  if (workKind) o.insert("work_kind"_L1, workKindText(*workKind));
  if (critical) o.insert("critical"_L1, *critical);
  return o;
}

QByteArray Shingle::withSteps(const QByteArray &text, const StepList &steps) {
  const QByteArray key = "\"test_instructions\":";
  // Qt sorts an object's keys, so "results", with its nested entries, comes before this key, and
  // the last match is the item's own. The keys that follow are "transcription_model",
  // "updated_at", "work_kind" and "working_on", which hold plain text. A new key sorting after
  // this one must not hold an object with the same key inside.
  const qsizetype at = text.lastIndexOf(key);
  const qsizetype open = at < 0 ? -1 : text.indexOf('[', at + key.size());
  // The first ']' closes the list only because the list is empty; with steps in it, a bracket
  // inside a step could match. If any of the three searches fails, -1 carries through and the text
  // is returned unchanged.
  const qsizetype close = open < 0 ? -1 : text.indexOf(']', open);
  if (close < 0) return text;
  // The steps in slices, each written as the document writes a list.
  QByteArray list;
  list.reserve(steps.size() * 4);
  // Keeps at most 4096 steps in a QJsonArray at a time: 10000 steps are written as slices of 4096,
  // 4096 and 1808.
  for (qsizetype from = 0; from < steps.size(); from += kStepsInDocument) {
    QJsonArray slice;
    for (qsizetype i = from; i < std::min(steps.size(), from + kStepsInDocument); ++i) slice.append(steps[i].toString());
    const QByteArray written = QJsonDocument(slice).toJson(QJsonDocument::Compact);
    if (from) list += ',';
    // Drops the slice's own brackets, so ["a","b"] adds "a","b" and the slices join into one list
    // with the comma above.
    list += QByteArrayView(written).sliced(1, written.size() - 2);
  }
  QByteArray out;
  out.reserve(text.size() + list.size());
  // The head keeps the '[' and the tail starts at the ']', so the steps land between them.
  out += QByteArrayView(text).first(open + 1);
  out += list;
  out += QByteArrayView(text).sliced(close);
  return out;
}

QByteArray Shingle::encode() const {
  // Up to 4096 steps are written with the document; from 4097 on they are spliced in afterwards.
  // Both ways yield compact JSON with the keys in the same order.
  if (!stepsApart()) return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
  return withSteps(QJsonDocument(toJson(false)).toJson(QJsonDocument::Compact), testInstructions);
}

Shingle::TestingState Shingle::testingState() const {
  const TestResult *latest = nullptr;
  for (const ResultEntry &e : results)
    if (const TestResult *t = e.testResult(); t && (!latest || t->at > latest->at)) latest = t;
  if (!latest) return TestingState::awaitingTester;
  if (latest->result == TestVerdict::passed) return TestingState::completed;
  // Reached only when the latest result is a failure. A failure at 10:00 with an agent action at
  // 10:05 is ready to re-test; an action at 10:00 exactly is not later, so the item still needs a
  // fix. After a pass, later actions change nothing.
  for (const ResultEntry &e : results)
    if (const AgentAction *a = e.agentAction(); a && a->at > latest->at) return TestingState::readyToRetest;
  return TestingState::needsFix;
}

// The weight of 1000 keeps a claim from outvoting an entry: two entries with a claim give 2001,
// three without give 3000.
qint64 Shingle::richness() const { return qint64(results.size()) * 1000 + (agentId && !agentId->isEmpty() ? 1 : 0); }

Shingle Shingle::withEmail(const QString &address) const {
  Shingle copy = *this;
  copy.email = address;
  // The copy gives up its local media list; this item keeps its own.
  copy.mediaURLs.clear();
  return copy;
}

void Shingle::addResult(ResultEntry entry) {
  // Read before the move below, which may leave `entry` without its contents. The time is the
  // entry's own, not the clock's.
  updatedAt = entry.at();
  results.insert(results.begin(), std::move(entry));
}

Shingle Shingle::merged(const Shingle &other) const {
  const qint64 mine = richness(), theirs = other.richness();
  // Strictly greater on both counts, so a full tie goes to `other`. With 2001 against 3000 the
  // other copy wins even if this one was updated later.
  const bool keepMine = mine != theirs ? mine > theirs : updatedAt > other.updatedAt;
  const Shingle &winner = keepMine ? *this : other;
  const Shingle &loser = keepMine ? other : *this;
  Shingle out = winner;
  // The loser contributes its thread and possibly its update time; the remaining fields, such as
  // the description and the steps, come from the winner alone.
  out.results = mergeResults(winner.results, loser.results);
  out.updatedAt = updatedAt > other.updatedAt ? updatedAt : other.updatedAt;
  return out;
}

// Depends on the text alone, so the same text gives the same id on each call, while a change of
// case or spacing gives a different one.
QString Shingle::voiceId(const QString &t) { return u"voice-"_s + platform::Hash::sha256Hex(t.toUtf8()).left(8); }

}  // namespace shingles
