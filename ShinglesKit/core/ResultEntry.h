// The thread of a work item: what agents did and what testers found.
// Timestamps are ISO-8601 text and are ordered as text.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace shingles {

enum class ResultEntryKind { agentAction, testResult };
enum class TestVerdict { passed, failed };
enum class ShingleTarget { nativeIOS, flutter };

// Stored texts; the readers accept exactly these.
QString kindText(ResultEntryKind kind);
QString verdictText(TestVerdict verdict);
QString targetText(ShingleTarget target);
std::optional<ResultEntryKind> kindFromText(const QString &text);
std::optional<TestVerdict> verdictFromText(const QString &text);
std::optional<ShingleTarget> targetFromText(const QString &text);

struct AgentAction {
  ResultEntryKind kind = ResultEntryKind::agentAction;
  QString at;
  QString commitId;
  std::optional<qint64> commitCount;
  std::optional<QString> model;
  std::optional<QString> modelDisplay;
  std::optional<QString> identifiedIssue;
  QString summary;
  std::optional<QStringList> changes;
  std::optional<QString> detailedDescription;
  QStringList imageUrls;

  bool operator==(const AgentAction &) const = default;
  QString id() const;
  // The display name of the model, else its identifier; none when both are empty.
  std::optional<QString> modelLabel() const;

  // The payload as an object of its own: every missing or mistyped key takes
  // its default, so this never fails.
  static AgentAction fromJson(const QJsonObject &o);
  QJsonObject toJson() const;
};

struct TestResult {
  ResultEntryKind kind = ResultEntryKind::testResult;
  QString at;
  TestVerdict result = TestVerdict::passed;
  std::optional<QString> notes;
  QStringList imageUrls;
  std::optional<QString> scrollProbe;

  bool operator==(const TestResult &) const = default;
  QString id() const;

  // On its own a missing verdict reads as passed; never fails.
  static TestResult fromJson(const QJsonObject &o);
  QJsonObject toJson() const;
};

// An element of "results" this build cannot read (a kind it does not know,
// a required key missing). It is kept as it came and written back unchanged,
// so an agent's entry is never lost by a round trip through this app.
struct UnreadableEntry {
  QJsonValue raw;
  bool operator==(const UnreadableEntry &) const = default;
};

class ResultEntry {
 public:
  ResultEntry(AgentAction a) : v_(std::move(a)) {}
  ResultEntry(TestResult t) : v_(std::move(t)) {}
  ResultEntry(UnreadableEntry u) : v_(std::move(u)) {}

  // The flat form inside an item: "kind" says which payload the other keys are.
  // None when the element is not a readable entry.
  static std::optional<ResultEntry> decode(const QJsonValue &v);
  // As decode, but an unreadable element is kept as an UnreadableEntry.
  static ResultEntry fromJson(const QJsonValue &v);
  QJsonValue toJson() const;

  const AgentAction *agentAction() const { return std::get_if<AgentAction>(&v_); }
  const TestResult *testResult() const { return std::get_if<TestResult>(&v_); }
  const UnreadableEntry *unreadable() const { return std::get_if<UnreadableEntry>(&v_); }
  bool isTestResult() const { return testResult() != nullptr; }

  // Rows and merges key entries by this: kind, verdict or commit, and time.
  // An unreadable entry is keyed by its own compact JSON.
  QString id() const;
  // The entry's time; an unreadable entry's "at" when that is text, else empty.
  QString at() const;

  bool operator==(const ResultEntry &) const = default;

 private:
  std::variant<AgentAction, TestResult, UnreadableEntry> v_;
};

// What an agent is asked to do next.
struct AgentToDo {
  QString description;
  QStringList testInstructions;
  std::optional<QString> notes;
  QString createdAt;

  // "description", "test_instructions" and "created_at" are required.
  static std::optional<AgentToDo> fromJson(const QJsonObject &o);
  QJsonObject toJson() const;
};

// A tester's verdict before it is committed to the item's thread.
struct PendingVerdict {
  QString id;
  QString shingleCommitId;
  TestVerdict verdict = TestVerdict::passed;
  std::optional<QString> notes;
};

// Both threads by entry id (the first thread's copy wins, each id of the
// second added once), newest first; equal times keep their order.
std::vector<ResultEntry> mergeResults(const std::vector<ResultEntry> &first, const std::vector<ResultEntry> &second);

}  // namespace shingles
