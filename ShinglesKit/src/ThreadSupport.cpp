/*
 * Turns the stored results of an item into thread rows, and supplies the texts, detail panels and
 * media paths those rows need. ThreadResults::seeded fixes the order and the row ids first; the
 * detail builders then take such a row id instead of the entry's own id, because stored ids may
 * repeat. Timestamps stay text and are parsed just for display, so an unreadable one is shown as
 * stored. Everything here works on its arguments alone, apart from the clock and a file existence
 * check.
 */
#include "ShinglesKit/src/ThreadSupport.h"

#include "platform/core/Date.h"
#include "platform/core/DateFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace shingles {

namespace {

const QString kImagesFolder = QStringLiteral("ShingleImages");

// Tries the form with fractional seconds first, then the one without, since each parse call
// accepts one setting.
std::optional<platform::Date> parseTimestamp(const QString &text) {
  if (auto d = platform::Iso8601::parse(text, true)) return d;
  return platform::Iso8601::parse(text, false);
}

bool present(const std::optional<QString> &s) { return s && !s->isEmpty(); }

// With dropRepeats a part is compared with the last kept one alone, so A, A, B gives A, B while A,
// B, A keeps all three. Empty parts are skipped first and never separate two equal ones.
QString joinedNonEmpty(const QStringList &parts, bool dropRepeats) {
  QStringList kept;
  for (const QString &p : parts) {
    if (p.isEmpty() || (dropRepeats && !kept.isEmpty() && kept.last() == p)) continue;
    kept << p;
  }
  return kept.join(QStringLiteral("\n\n"));
}

QString verdictKind(TestVerdict v) {
  return v == TestVerdict::passed ? QStringLiteral("Shipped") : QStringLiteral("Input for agent");
}

}  // namespace

// Walks from the back, so the answer is the newest just when the caller has sorted the list. It
// returns the entry's own id, without the "#2" suffix a row id may carry.
std::optional<QString> latestTestResultId(const std::vector<ResultEntry> &results) {
  for (auto it = results.rbegin(); it != results.rend(); ++it) {
    if (const TestResult *t = it->testResult()) return t->id();
  }
  return std::nullopt;
}

bool resultEntryEarlier(const ResultEntry &a, const ResultEntry &b) { return a.at() < b.at(); }

// The first use of a key stays as it is and later ones are numbered: a, b, a, a becomes a, b, a#2,
// a#3. The output has the same length and order as the input, which lets callers index both
// together.
QStringList distinctKeys(const QStringList &keys) {
  QHash<QString, int> seen;
  QStringList out;
  out.reserve(keys.size());
  for (const QString &k : keys) {
    const int n = ++seen[k];
    out << (n == 1 ? k : k + u'#' + QString::number(n));
  }
  return out;
}

// Filtering and sorting come before the ids are made, so rowIds[i] belongs to entries[i] and
// repeats are numbered from oldest to newest. If two tests share the id x, the rows are x and x#2,
// and the newest is marked as x#2.
ThreadResults ThreadResults::seeded(const std::vector<ResultEntry> &stored) {
  ThreadResults r;
  // Entries this build cannot read have nothing to show.
  std::copy_if(stored.begin(), stored.end(), std::back_inserter(r.entries),
               [](const ResultEntry &e) { return !e.unreadable(); });
  std::stable_sort(r.entries.begin(), r.entries.end(), resultEntryEarlier);
  QStringList ids;
  for (const ResultEntry &e : r.entries) ids << e.id();
  r.rowIds = distinctKeys(ids);
  for (int i = int(r.entries.size()) - 1; i >= 0; --i) {
    if (r.entries[size_t(i)].isTestResult()) {
      r.latestTestRowId = r.rowIds[i];
      break;
    }
  }
  return r;
}

QString absoluteTimestamp(const QString &text) {
  const auto d = parseTimestamp(text);
  return d ? platform::DateFormat::fromTemplate(*d, QStringLiteral("MMMdjmm")) : text;
}

// Each division is cut down, not rounded: 3599 seconds gives "59m ago" and 90000 gives "1d ago". A
// time in the future has a negative age and reads "just now".
QString relativeTimestamp(const QString &text) {
  const auto d = parseTimestamp(text);
  if (!d) return text;
  const double age = platform::Clock::now().timeIntervalSince(*d);
  if (age < 60) return QStringLiteral("just now");
  if (age < 3600) return QString::number(qint64(age / 60)) + QStringLiteral("m ago");
  if (age < 86400) return QString::number(qint64(age / 3600)) + QStringLiteral("h ago");
  return QString::number(qint64(age / 86400)) + QStringLiteral("d ago");
}

QString timestampCaption(const QString &text) {
  // Both halves would fall back to the same raw text, so an unreadable timestamp is returned once
  // here.
  if (!parseTimestamp(text)) return text;
  return absoluteTimestamp(text) + QStringLiteral(" \u00b7 ") + relativeTimestamp(text);
}

// Notes win over everything. A result with images but no notes yields an empty string, and the
// stock phrase is used when there are neither.
QString spokenText(const TestResult &result) {
  if (present(result.notes)) return *result.notes;
  if (!result.imageUrls.isEmpty()) return {};
  return result.result == TestVerdict::passed ? QStringLiteral("Looks good.") : QStringLiteral("Didn\u2019t work.");
}

QString agentActionBodyText(const AgentAction &action) {
  return joinedNonEmpty({action.summary, action.detailedDescription.value_or(QString())}, true);
}

SGMessageDetails reportDetails(const ShingleItem &item) {
  SGMessageDetails d;
  // The prefix keeps the report's id apart from a plain stable id.
  d.id = QStringLiteral("report-") + item.stableId;
  d.speaker = present(item.email) ? *item.email : QStringLiteral("You");
  d.subtitle = QStringLiteral("The original report");
  d.facts.emplace_back(QStringLiteral("Shingle"), item.stableId);
  d.facts.emplace_back(QStringLiteral("Updated"), timestampCaption(item.updatedAt));
  if (auto p = item.platformLabel()) d.facts.emplace_back(QStringLiteral("Reported on"), *p);
  if (present(item.transcriptionModel)) d.facts.emplace_back(QStringLiteral("Transcribed with"), *item.transcriptionModel);
  if (present(item.audioFilename)) d.facts.emplace_back(QStringLiteral("Voice note"), *item.audioFilename);
  d.body = item.title;
  return d;
}

SGMessageDetails agentActionDetails(const AgentAction &action, const QString &rowId) {
  SGMessageDetails d;
  d.id = rowId;
  d.speaker = QStringLiteral("Agent");
  d.subtitle = action.modelLabel();
  d.facts.emplace_back(QStringLiteral("Sent"), timestampCaption(action.at));
  if (action.commitCount) d.facts.emplace_back(QStringLiteral("Commit"), u'#' + QString::number(*action.commitCount));
  // A commit id still marked PENDING is left out; a real one is cut to its first 12 characters.
  if (!action.commitId.isEmpty() && action.commitId != u"PENDING")
    d.facts.emplace_back(QStringLiteral("Commit id"), action.commitId.left(12));
  // Shown only when it adds something to the label already used as the subtitle.
  if (present(action.model) && action.model != action.modelLabel())
    d.facts.emplace_back(QStringLiteral("Model id"), *action.model);
  if (action.changes && !action.changes->isEmpty())
    d.sections.emplace_back(QStringLiteral("Files changed"), action.changes->join(u'\n'));
  if (present(action.identifiedIssue))
    d.sections.emplace_back(QStringLiteral("What the agent identified"), *action.identifiedIssue);
  // Unlike the message, the details keep a description equal to the summary.
  d.body = joinedNonEmpty({action.summary, action.detailedDescription.value_or(QString())}, false);
  return d;
}

SGMessageDetails testResultDetails(const TestResult &result, const ShingleItem &item, const QString &rowId) {
  SGMessageDetails d;
  d.id = rowId;
  d.speaker = present(item.email) ? *item.email : QStringLiteral("You");
  d.subtitle = verdictKind(result.result);
  d.facts.emplace_back(QStringLiteral("Sent"), timestampCaption(result.at));
  d.facts.emplace_back(QStringLiteral("Kind"), verdictKind(result.result));
  if (!result.imageUrls.isEmpty()) d.facts.emplace_back(QStringLiteral("Attachments"), result.imageUrls.join(u'\n'));
  d.facts.emplace_back(QStringLiteral("Shingle"), item.stableId);
  if (present(result.scrollProbe)) d.sections.emplace_back(QStringLiteral("Scroll probe"), *result.scrollProbe);
  d.body = result.notes.value_or(QString());
  return d;
}

// An unknown count, zero or a negative one gets the wording without a number; 1 reads "1 commit"
// and 2 reads "2 commits".
QString feedbackGateMessage(std::optional<qint64> commitsAhead) {
  if (!commitsAhead || *commitsAhead < 1) return QStringLiteral("This fix is in a newer build. Update the app to send feedback.");
  return QStringLiteral("This fix landed ") + QString::number(*commitsAhead) + QStringLiteral(" commit") +
         (*commitsAhead == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" ahead of your build. Update the app to send feedback.");
}

bool isAudioPath(const QString &path) {
  const QString lower = path.toLower();
  return lower.endsWith(u".m4a") || lower.endsWith(u".mp3") || lower.endsWith(u".wav");
}

QString lastPathComponent(const QString &path) {
  qsizetype end = path.size();
  while (end > 0 && path[end - 1] == u'/') --end;
  // Nothing but slashes was given, which names the root; an empty path stays empty.
  if (end == 0) return path.isEmpty() ? QString() : QStringLiteral("/");
  // For "a/b/" end is 3 and slash is 1, so one character, "b", is taken. Without a slash
  // lastIndexOf gives -1 and the whole name is kept.
  const qsizetype slash = path.lastIndexOf(u'/', end - 1);
  return path.mid(slash + 1, end - slash - 1);
}

QStringList missingThreadMedia(const ShingleItem &item, const QString &documentsDir) {
  QStringList candidates;
  if (item.audioUrl) candidates << *item.audioUrl;
  candidates << item.reportImagePaths << item.agentImagePaths;
  const QDir images(documentsDir + u'/' + kImagesFolder);
  QStringList missing;
  for (const QString &path : candidates) {
    const QString name = lastPathComponent(path);
    // The local check uses the file name alone, while the full stored path is what gets returned.
    // A path with no name counts as missing.
    if (name.isEmpty() || !QFileInfo::exists(images.filePath(name))) missing << path;
  }
  return missing;
}

std::optional<QString> remoteMediaPath(const ShingleItem &item, const QString &filename) {
  // The leading slash forces a whole-name match: "note.m4a" does not match "a/voicenote.m4a", nor
  // a bare "note.m4a" without a folder.
  const QString suffix = u'/' + filename;
  for (const QStringList *list : {&item.agentImagePaths, &item.reportImagePaths}) {
    for (const QString &p : *list)
      if (p.endsWith(suffix)) return p;
  }
  return std::nullopt;
}

std::optional<QString> imageFilePath(const QString &path, const QString &documentsDir) {
  const QString root = QDir::cleanPath(documentsDir + u'/' + kImagesFolder);
  const QString file = QDir::cleanPath(root + u'/' + path);
  // Both paths are cleaned first, so "../x.png" has already become a sibling of the folder and
  // fails the test. The added slash also turns away a folder whose name merely begins with
  // ShingleImages, and an empty path, which resolves to the folder itself.
  if (!file.startsWith(root + u'/')) return std::nullopt;
  return file;
}

}  // namespace shingles
