// One work item of the QA tool: what a tester filed, the steps to check it,
// its thread, and its bookkeeping. Stored as one JSON object ("shingle.json"
// in a folder named by the id). Timestamps stay ISO-8601 text and are ordered
// as text.
#pragma once

#include "ShinglesKit/core/ResultEntry.h"
#include "ShinglesKit/core/ShingleWorkKind.h"
#include "ShinglesKit/core/StepList.h"

#include "platform/core/Date.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace shingles {

// Now as "2025-03-04T05:06:07.890Z" (UTC, three fractional digits).
QString isoTimestampNow();
// With fractional seconds first, then without; none when neither form fits.
std::optional<platform::Date> parseISOTimestamp(const QString &text);

struct Shingle {
  // The largest item file read from anywhere (the repository, a checkout, a
  // cache): a busy thread is a few hundred KB.
  static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
  // The longest description a new item takes: even with every character
  // escaped in JSON (six bytes) it leaves the item file room for its thread.
  static constexpr qsizetype kMaxDescriptionCharacters = 1'000'000;

  enum class TestingState { awaitingTester, completed, needsFix, readyToRetest };

  QString id{};
  std::optional<QString> commitId{};
  QString description{};
  StepList testInstructions{};
  std::vector<ResultEntry> results{};  // newest first
  QStringList imageUrls{};
  QStringList mediaURLs{};  // local only, never in JSON
  QString createdAt = isoTimestampNow();
  QString updatedAt = createdAt;
  std::optional<QString> agentId{};
  std::optional<QString> claimedAt{};
  std::optional<QString> email{};
  std::optional<ShingleTarget> target{};
  std::optional<QString> sessionId{};
  std::optional<QString> candidateSessionId{};
  std::optional<QString> workingOn{};
  std::optional<QString> transcriptionModel{};
  std::optional<QString> platform{};
  std::optional<QString> promotedBy{};
  std::optional<QString> promotedAt{};
  std::optional<ShingleWorkKind> workKind{};
  std::optional<bool> critical{};
  // Local only, never in JSON: this stands in for an item that failed to
  // load, so it must never be written over the real item.
  bool loadFailed = false;

  // Field by field (lists and screens know an item by `id`).
  bool operator==(const Shingle &) const = default;

  // The platform text of items filed here.
  static QString hostPlatform();

  // Reads an item object. Only a "commit_id" that is neither text nor null
  // fails it; every other missing or mistyped key takes its default. An item
  // without a text "id" takes `directoryName` (the folder the item file sits
  // in) when given, else its commit id, else a fresh UUID.
  static platform::Result<Shingle> fromJson(const QJsonObject &o, const QString &directoryName = {});
  // The same from bytes; fails on bytes that are no JSON object.
  static platform::Result<Shingle> decode(const QByteArray &bytes, const QString &directoryName = {});
  QJsonObject toJson() const;
  // Past this many steps they stay out of the item's document, whose
  // "test_instructions" is left empty, and are written into its text after
  // (withSteps): a QJsonArray of a million steps weighs many times their text.
  static constexpr qsizetype kStepsInDocument = 4096;
  bool stepsApart() const { return testInstructions.size() > kStepsInDocument; }
  QJsonObject toJson(bool withSteps) const;
  // `text`, the JSON of a document whose last "test_instructions" (the item's
  // own: nested ones come before it and nothing after holds an unescaped
  // quote) is an empty list, with `steps` in that list, on one line.
  static QByteArray withSteps(const QByteArray &text, const StepList &steps);
  // The item file's form: compact.
  QByteArray encode() const;

  TestingState testingState() const;
  bool isPromoted() const { return promotedBy && !promotedBy->isEmpty(); }
  // The commit id's first seven characters when there is one, else the id.
  QString shortId() const { return commitId ? commitId->left(7) : id; }
  // Entries count most; an agent's claim breaks ties.
  qint64 richness() const;
  Shingle withEmail(const QString &address) const;
  // Newest first: the entry goes to the front and stamps the update time.
  void addResult(ResultEntry entry);
  // This copy merged with another copy of the same item: the richer (then the
  // later, then `other`) wins, threads are united, the later update time kept.
  Shingle merged(const Shingle &other) const;

  // "voice-" and the first eight hex digits of the text's SHA-256.
  static QString voiceId(const QString &text);
};

QString testingStateText(Shingle::TestingState state);
std::optional<Shingle::TestingState> testingStateFromText(const QString &text);

}  // namespace shingles
