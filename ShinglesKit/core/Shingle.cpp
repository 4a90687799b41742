#include "Shingle.h"

#include "JsonFields.h"
#include "PlainJsonReader.h"

#include "platform/core/Hash.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace shingles {

using namespace Qt::Literals::StringLiterals;
using fields::put;
using fields::text;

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
  return {};
}

std::optional<Shingle::TestingState> testingStateFromText(const QString &t) {
  using S = Shingle::TestingState;
  for (S s : {S::awaitingTester, S::completed, S::needsFix, S::readyToRetest})
    if (t == testingStateText(s)) return s;
  return std::nullopt;
}

namespace {

// Reads the item files this app and its agents write straight into an item,
// without building a JSON document first: one listing decodes thousands of
// them. Where it gives up (PlainJsonReader says when, and an entry it cannot
// read), the document path below decides.
class FastItemReader : PlainJsonReader {
 public:
  using PlainJsonReader::PlainJsonReader;

  std::optional<Shingle> read(const QString &directoryName) {
    Shingle s;
    std::optional<QString> id, createdAt, updatedAt, target, workKind;
    const bool ok = knownMembers(kItemKeys, [&](int field) {
      switch (field) {
        case 0: return text(id);
        case 1: return text(s.commitId);
        case 2: return string(s.description);
        case 3: return stringList(s.testInstructions);
        case 4: return elements([&] { return entry(s.results); });
        case 5: return stringList(s.imageUrls);
        case 6: return text(createdAt);
        case 7: return text(updatedAt);
        case 8: return text(s.agentId);
        case 9: return text(s.claimedAt);
        case 10: return text(s.email);
        case 11: return text(target);
        case 12: return text(s.sessionId);
        case 13: return text(s.candidateSessionId);
        case 14: return text(s.workingOn);
        case 15: return text(s.transcriptionModel);
        case 16: return text(s.platform);
        case 17: return text(s.promotedBy);
        case 18: return text(s.promotedAt);
        case 19: return text(workKind);
        case 20: return boolean(s.critical);
      }
      return false;
    });
    if (!ok || !atEnd()) return std::nullopt;
    if (id) s.id = *id;
    else if (!directoryName.isEmpty()) s.id = directoryName;
    else if (s.commitId) s.id = *s.commitId;
    else s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (createdAt) s.createdAt = *createdAt;
    s.updatedAt = updatedAt.value_or(s.createdAt);
    if (target) s.target = targetFromText(*target);
    s.workKind = parseWorkKind(workKind);
    return s;
  }

 private:
  static constexpr QByteArrayView kItemKeys[] = {
      "id", "commit_id", "description", "test_instructions", "results", "image_urls", "created_at",
      "updated_at", "agent_id", "claimed_at", "email", "target", "session_id", "candidate_session_id",
      "working_on", "transcription_model", "platform", "promoted_by", "promoted_at", "work_kind", "critical"};
  static constexpr QByteArrayView kEntryKeys[] = {
      "kind", "at", "result", "notes", "image_urls", "scroll_probe", "commit_id", "commit_count", "model",
      "model_display", "identified_issue", "summary", "changes", "detailed_description"};

  // One thread entry, read as the strict entry reader reads it; false for
  // one it would keep as unreadable.
  bool entry(std::vector<ResultEntry> &out) {
    std::optional<QString> kind, at, result, notes, scrollProbe, commitId, model, modelDisplay, issue, summary, details;
    std::optional<qint64> commitCount;
    QStringList images;
    std::optional<QStringList> changes;
    const bool ok = knownMembers(kEntryKeys, [&](int field) {
      switch (field) {
        case 0: return text(kind);
        case 1: return text(at);
        case 2: return text(result);
        case 3: return text(notes);
        case 4: return stringList(images);
        case 5: return text(scrollProbe);
        case 6: return text(commitId);
        case 7: return integer(commitCount);
        case 8: return text(model);
        case 9: return text(modelDisplay);
        case 10: return text(issue);
        case 11: return text(summary);
        case 12: return stringList(changes.emplace());
        case 13: return text(details);
      }
      return false;
    });
    if (!ok || !kind || !at) return false;
    const std::optional<ResultEntryKind> k = kindFromText(*kind);
    if (k == ResultEntryKind::testResult) {
      const std::optional<TestVerdict> verdict = result ? verdictFromText(*result) : std::nullopt;
      if (!verdict) return false;
      TestResult t;
      t.at = std::move(*at);
      t.result = *verdict;
      t.notes = std::move(notes);
      t.imageUrls = std::move(images);
      t.scrollProbe = std::move(scrollProbe);
      out.emplace_back(std::move(t));
      return true;
    }
    if (k != ResultEntryKind::agentAction || !commitId || !summary) return false;
    AgentAction a;
    a.at = std::move(*at);
    a.commitId = std::move(*commitId);
    a.commitCount = commitCount;
    a.model = std::move(model);
    a.modelDisplay = std::move(modelDisplay);
    a.identifiedIssue = std::move(issue);
    a.summary = std::move(*summary);
    a.changes = std::move(changes);
    a.detailedDescription = std::move(details);
    a.imageUrls = std::move(images);
    out.emplace_back(std::move(a));
    return true;
  }


};

}  // namespace

platform::Result<Shingle> Shingle::fromJson(const QJsonObject &o, const QString &directoryName) {
  Shingle s;
  if (!fields::strictOptionalText(o, "commit_id"_L1, s.commitId))
    return platform::Error(u"Shingle"_s, 1, u"\"commit_id\" is neither text nor null"_s);
  if (const std::optional<QString> id = text(o, "id"_L1)) s.id = *id;
  else if (!directoryName.isEmpty()) s.id = directoryName;
  else if (s.commitId) s.id = *s.commitId;
  else s.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  s.description = text(o, "description"_L1).value_or(QString());
  s.testInstructions = fields::textList(o.value("test_instructions"_L1)).value_or(QStringList());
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

platform::Result<Shingle> Shingle::decode(const QByteArray &bytes, const QString &directoryName) {
  if (std::optional<Shingle> item = FastItemReader(bytes).read(directoryName)) return std::move(*item);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError)
    return platform::Error(u"Shingle"_s, 2, u"not JSON: "_s + error.errorString());
  if (!doc.isObject()) return platform::Error(u"Shingle"_s, 3, u"not a JSON object"_s);
  return fromJson(doc.object(), directoryName);
}

QJsonObject Shingle::toJson() const {
  QJsonObject o;
  o.insert("id"_L1, id);
  put(o, "commit_id"_L1, commitId);
  o.insert("description"_L1, description);
  o.insert("test_instructions"_L1, fields::toArray(testInstructions));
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

QByteArray Shingle::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

Shingle::TestingState Shingle::testingState() const {
  const TestResult *latest = nullptr;
  for (const ResultEntry &e : results)
    if (const TestResult *t = e.testResult(); t && (!latest || t->at > latest->at)) latest = t;
  if (!latest) return TestingState::awaitingTester;
  if (latest->result == TestVerdict::passed) return TestingState::completed;
  for (const ResultEntry &e : results)
    if (const AgentAction *a = e.agentAction(); a && a->at > latest->at) return TestingState::readyToRetest;
  return TestingState::needsFix;
}

qint64 Shingle::richness() const { return qint64(results.size()) * 1000 + (agentId && !agentId->isEmpty() ? 1 : 0); }

Shingle Shingle::withEmail(const QString &address) const {
  Shingle copy = *this;
  copy.email = address;
  copy.mediaURLs.clear();
  return copy;
}

void Shingle::addResult(ResultEntry entry) {
  updatedAt = entry.at();
  results.insert(results.begin(), std::move(entry));
}

Shingle Shingle::merged(const Shingle &other) const {
  const qint64 mine = richness(), theirs = other.richness();
  const bool keepMine = mine != theirs ? mine > theirs : updatedAt > other.updatedAt;
  const Shingle &winner = keepMine ? *this : other;
  const Shingle &loser = keepMine ? other : *this;
  Shingle out = winner;
  out.results = mergeResults(winner.results, loser.results);
  out.updatedAt = updatedAt > other.updatedAt ? updatedAt : other.updatedAt;
  return out;
}

QString Shingle::voiceId(const QString &t) { return u"voice-"_s + platform::Hash::sha256Hex(t.toUtf8()).left(8); }

}  // namespace shingles
