// Small values and lookups the detail thread of an item relies on: the order
// and identities of its rows, their spoken texts and details, timestamps,
// and where its media live on this machine.
#pragma once

#include "ShinglesKit/core/ResultEntry.h"
#include "ShinglesKit/core/ShingleItem.h"
#include "ShinglesKit/src/ChatMessageDetails.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace shingles {

// One request to show an image full size: every request gets a fresh id, so
// asking twice for the same picture presents it twice.
struct ViewerImageRef {
  QUuid id = QUuid::createUuid();
  QUrl url;
  bool operator==(const ViewerImageRef &) const = default;
};

// The id of the tester's newest verdict: the last test result in the list
// (the thread passes it sorted by time); none when there is no test result.
std::optional<QString> latestTestResultId(const std::vector<ResultEntry> &results);

// Results are ordered by their time texts compared as text, never parsed.
bool resultEntryEarlier(const ResultEntry &a, const ResultEntry &b);

// The rows of a thread: its readable results oldest first (equal times keep
// their stored order), each with an identity of its own. A repeated id gets
// "#2", "#3"… so one row is read aloud, detailed and marked newest at a time.
struct ThreadResults {
  std::vector<ResultEntry> entries;
  QStringList rowIds;
  std::optional<QString> latestTestRowId;
  bool operator==(const ThreadResults &) const = default;
  static ThreadResults seeded(const std::vector<ResultEntry> &stored);
};
QStringList distinctKeys(const QStringList &keys);

// Timestamps: an internet date-time with or without a fraction, else the text as stored.
QString absoluteTimestamp(const QString &text);
QString relativeTimestamp(const QString &text);
QString timestampCaption(const QString &text);

// What a tap reads aloud, and the text an agent action shows.
QString spokenText(const TestResult &result);
QString agentActionBodyText(const AgentAction &action);

SGMessageDetails reportDetails(const ShingleItem &item);
SGMessageDetails agentActionDetails(const AgentAction &action, const QString &rowId);
SGMessageDetails testResultDetails(const TestResult &result, const ShingleItem &item, const QString &rowId);

// The note in place of the composer while the fix is in a newer build.
QString feedbackGateMessage(std::optional<qint64> commitsAhead);

// ".m4a", ".mp3" or ".wav" in any case.
bool isAudioPath(const QString &path);
// The part after the last "/" once trailing ones are set aside.
QString lastPathComponent(const QString &path);
// The media the thread fetches before it shows: the voice note, the report's
// then the agents' paths, duplicates kept, less those already in ShingleImages.
QStringList missingThreadMedia(const ShingleItem &item, const QString &documentsDir);
// The stored path of an audio attachment: the first agent, then report, path ending in "/name".
std::optional<QString> remoteMediaPath(const ShingleItem &item, const QString &filename);
// A picture of the thread in Documents/ShingleImages; none when the path leads out of it.
std::optional<QString> imageFilePath(const QString &path, const QString &documentsDir);

}  // namespace shingles
