/*
 * Flattens a stored item, its sync marker and the configuration into the one value the screens
 * draw, and answers the questions a row asks of it. makeShingleItem drives the work: it takes the
 * verdict from the history, walks that history again for commits and attachments, matches
 * attachment names to media paths, then copies the plain fields and adds the upload state. Both
 * notices give way when the agent's commit is ahead of this build. The memo key at the end tells
 * whether a finished item still fits its source.
 */
#include "ShingleItem.h"

#include "platform/core/Hash.h"

#include <QSet>

#include <limits>

namespace shingles {

namespace {

bool isAudioName(const QString &name) {
  const QString lower = name.toLower();
  return lower.endsWith(QLatin1String(".m4a")) || lower.endsWith(QLatin1String(".mp3")) ||
         lower.endsWith(QLatin1String(".wav"));
}

QString lastComponent(const QString &path) { return path.section(u'/', -1); }

// The first media entry that is the named file ("/" + name at its end).
std::optional<QString> mediaFor(const QStringList &media, const QString &name) {
  // The "/" in front keeps a name from matching the tail of a longer one: "a.png" finds
  // "media/a.png", but neither "media/ba.png" nor a bare "a.png".
  const QString tail = u'/' + name;
  for (const QString &path : media)
    if (path.endsWith(tail)) return path;
  return std::nullopt;
}

// Decimal digits with an optional sign, nothing else; none on overflow.
std::optional<qint64> strictInteger(const QString &text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Empty text and a lone sign end here, so the loop below has at least one character to judge.
  if (i == text.size()) return std::nullopt;
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // Tested before the multiplication because signed overflow is undefined. With
    // 922337203685477580 read so far, a 7 still fits and an 8 does not; as the sign is applied
    // last, the lowest qint64 is refused too.
    if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

ShingleVerdict verdictFromResults(const std::vector<ResultEntry> &results) {
  const TestResult *latest = nullptr;
  std::optional<QString> agentAt;
  for (const ResultEntry &entry : results) {
    if (const TestResult *test = entry.testResult()) {
      // Times compare as text, which follows the clock only while the stamps share one sortable
      // format.
      if (!latest || test->at > latest->at) latest = test;
    } else if (const AgentAction *action = entry.agentAction()) {
      if (!agentAt || action->at > *agentAt) agentAt = action->at;
    }
  }
  if (!latest) return ShingleVerdict::pending();
  // Only an action strictly later than the newest test reopens the item; at equal times the test
  // stands.
  if (agentAt && latest->at < *agentAt) return ShingleVerdict::pending();
  if (latest->result == TestVerdict::failed) return ShingleVerdict::failed(latest->notes.value_or(QStringLiteral("Failed")));
  return ShingleVerdict::passed();
}

QUuid ShingleItem::identity(const QString &stableId) {
  // fromRfc4122 takes exactly 16 bytes, the length of an MD5 digest. The same stable id gives the
  // same identity on each run, so it can be recomputed rather than stored.
  return QUuid::fromRfc4122(platform::Hash::md5(stableId.toUtf8()));
}

std::optional<QString> ShingleItem::platformLabel() const {
  if (!platform) return std::nullopt;
  static const std::map<QString, QString> labels{
      {QStringLiteral("ios"), QStringLiteral("iOS")},         {QStringLiteral("ipad"), QStringLiteral("iPad")},
      {QStringLiteral("ipados"), QStringLiteral("iPad")},     {QStringLiteral("macos"), QStringLiteral("macOS")},
      {QStringLiteral("android"), QStringLiteral("Android")}, {QStringLiteral("web"), QStringLiteral("Web")},
      {QStringLiteral("visionos"), QStringLiteral("visionOS")}, {QStringLiteral("watchos"), QStringLiteral("watchOS")},
      {QStringLiteral("linux"), QStringLiteral("Linux")}};
  // The keys are lower case, so the item's text is lowered to meet them: "iPadOS" and "IPAD" both
  // read "iPad".
  const auto it = labels.find(platform->toLower());
  if (it == labels.end()) return std::nullopt;
  return it->second;
}

std::optional<qint64> ShingleItem::commitsAheadOfBuild() const {
  if (!latestCommitCount || *latestCommitCount <= 0) return std::nullopt;
  // The build's count is text. An empty, non-numeric or zero count gives none, which leaves
  // fixIsAheadOfBuild to compare hashes instead.
  const std::optional<qint64> app = strictInteger(currentAppCommitCount);
  if (!app || *app <= 0) return std::nullopt;
  return *latestCommitCount - *app;
}

bool ShingleItem::fixIsAheadOfBuild() const {
  // A usable pair of counts settles the question even at zero or below: 120 against 118 is ahead,
  // 118 against 118 is not, whatever the hashes say.
  if (const std::optional<qint64> ahead = commitsAheadOfBuild()) return *ahead > 0;
  if (!latestCommitId || latestCommitId->isEmpty()) return false;
  if (currentCommitHash == QLatin1String("unknown") || currentCommitHash == *latestCommitId) return false;
  // The agent's id may be a shortened hash: "ab12" is taken as the same commit as a build at
  // "ab12f9", so that fix is not ahead.
  return !currentCommitHash.startsWith(*latestCommitId);
}

bool ShingleItem::showsWorkingNotice() const { return workingOn && !workingOn->isEmpty() && !fixIsAheadOfBuild(); }

// The working notice has precedence: a non-empty workingOn hides this one, so the two never show
// together.
bool ShingleItem::showsPromotedNotice() const {
  return promotedBy && !promotedBy->isEmpty() && (!workingOn || workingOn->isEmpty()) && !fixIsAheadOfBuild();
}

ShingleItem makeShingleItem(const Shingle &s, const DirtyState *dirty, const ShinglesConfig &config, platform::Date now,
                            PlanRequestTest looksLikePlan) {
  ShingleItem item;
  item.verdict = verdictFromResults(s.results);

  // Picked by the same rule as in verdictFromResults, so the images shown come from the test the
  // verdict was judged by; change both together. It points into s.results and is used only within
  // this call.
  const TestResult *latestTest = nullptr;
  // Holds the attachment names of tests and actions alike, recordings included. The audio search
  // below relies on it to tell thread recordings from the item's own, so this loop must finish
  // first.
  QSet<QString> resultImages;
  for (const ResultEntry &entry : s.results) {
    if (const TestResult *test = entry.testResult()) {
      if (!latestTest || test->at > latestTest->at) latestTest = test;
      for (const QString &name : test->imageUrls) resultImages.insert(name);
    } else if (const AgentAction *action = entry.agentAction()) {
      for (const QString &name : action->imageUrls) resultImages.insert(name);
      if (!item.latestCommitId) item.latestCommitId = action->commitId;
      // The count is filled apart from the id: when the first listed action has none, an older
      // action's count is taken.
      if (!item.latestCommitCount && action->commitCount) item.latestCommitCount = action->commitCount;
      for (const QString &name : action->imageUrls) {
        // Names starting with "http" are treated as web addresses and not looked up among the
        // repository's media.
        if (name.toLower().startsWith(QLatin1String("http"))) continue;
        if (const std::optional<QString> path = mediaFor(s.mediaURLs, name)) item.agentImagePaths << *path;
      }
    }
  }
  // The item's own voice note, not a recording attached to its thread.
  for (const QString &path : s.mediaURLs) {
    if (!isAudioName(path) || resultImages.contains(lastComponent(path))) continue;
    item.audioUrl = path;
    item.audioFilename = lastComponent(path);
    break;
  }

  item.id = ShingleItem::identity(s.id);
  item.stableId = s.id;
  item.title = s.description;
  item.subtitle = s.testInstructions.isEmpty() ? QString() : s.testInstructions.first();
  const auto icon = config.iconMapping.find(s.id);
  item.icon = icon != config.iconMapping.end() ? icon->second : config.defaultIcon;
  if (latestTest) item.imageUrls = latestTest->imageUrls;
  item.reportImageUrls = s.imageUrls;
  for (const QString &name : s.imageUrls)
    if (const std::optional<QString> path = mediaFor(s.mediaURLs, name)) item.reportImagePaths << *path;
  item.workKind = resolveWorkKind(s.workKind, s.results, s.description, s.testInstructions, looksLikePlan);

  // The entries are copied once here into shared storage; later copies of the display item share
  // them.
  item.results = s.results;
  item.testInstructions = s.testInstructions;
  item.updatedAt = s.updatedAt;
  item.email = s.email;
  item.transcriptionModel = s.transcriptionModel;
  item.workingOn = s.workingOn;
  item.platform = s.platform;
  item.promotedBy = s.promotedBy;
  item.promotedAt = s.promotedAt;
  item.isCritical = s.critical.value_or(false);
  item.currentCommitHash = config.currentCommitHash;
  item.currentAppCommitCount = config.commitCount;

  if (dirty) {
    item.isPendingUpload = true;
    // A failed push shows at once, not only after its fifth try.
    item.isUploadStuck = dirty->isStuck(now) || (dirty->attempts > 0 && dirty->lastError);
    if (!item.audioFilename) {
      for (const QString &name : dirty->mediaFilenames) {
        if (!isAudioName(name)) continue;
        item.audioFilename = name;
        break;
      }
    }
  }
  return item;
}

// History, media and images enter by their number alone, so an edit that keeps the numbers shows
// only through updatedAt or another key field. The values must follow the order in which Key
// declares its members.
ShingleItemMemo::Key ShingleItemMemo::Key::of(const Shingle &s, const ShinglesConfig &config) {
  return {s.updatedAt,   qsizetype(s.results.size()), s.mediaURLs.size(), s.imageUrls.size(),
          s.workingOn, s.critical.value_or(false), config.commitCount};
}

// Must compare the same fields as Key::of; a field added to one belongs in the other. The cheap
// number checks come first, so many mismatches end before any text is compared.
bool ShingleItemMemo::Key::matches(const Shingle &s, const ShinglesConfig &config) const {
  return results == qsizetype(s.results.size()) && media == s.mediaURLs.size() && images == s.imageUrls.size() &&
         critical == s.critical.value_or(false) && updatedAt == s.updatedAt && workingOn == s.workingOn &&
         appCommitCount == config.commitCount;
}

}  // namespace shingles
