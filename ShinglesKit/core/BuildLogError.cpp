/*
 * Picks one explanatory line out of build output by matching known error phrases, and falls back
 * step by step when none is found. Input lines are first trimmed and blank ones dropped, so "the
 * next line" below means the next one with content. The forward search takes the earliest real
 * error; the later fallbacks read from the end of the log. The functions share no changing state,
 * and text taken from the log for a summary is shortened by user-perceived characters.
 */
#include "BuildLogError.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace shingles::BuildLogError {
namespace {

constexpr qsizetype kLineLimit = 200;
constexpr qsizetype kTailLimit = 400;
constexpr qsizetype kTailLines = 4;

const QString kCross = QStringLiteral("\u274C");
const QString kCommandsFailed = QStringLiteral("The following build commands failed");

// The first `count` user-perceived characters.
QString firstCharacters(const QString &text, qsizetype count) {
  // The size counts UTF-16 units, and a grapheme takes at least one, so a text this short cannot
  // exceed the limit and needs no boundary search.
  if (text.size() <= count) return text;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (qsizetype seen = 0; seen < count; ++seen) {
    const qsizetype next = graphemes.toNextBoundary();
    // toNextBoundary gives -1 once the end is passed, which means fewer than `count` graphemes:
    // 250 units forming 120 emoji come back whole under a limit of 200.
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

QStringList meaningfulLines(const QStringList &lines) {
  QStringList kept;
  kept.reserve(lines.size());
  for (const QString &line : lines) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) kept << t;
  }
  return kept;
}

bool matches(const QString &text, const QRegularExpression &expression) {
  return expression.match(text).hasMatch();
}

// Spaces and tabs only.
QString trimmedHorizontally(const QString &text) {
  qsizetype b = 0;
  qsizetype e = text.size();
  while (b < e && (text.at(b) == u' ' || text.at(b) == u'\t')) ++b;
  while (e > b && (text.at(e - 1) == u' ' || text.at(e - 1) == u'\t')) --e;
  return text.mid(b, e - b);
}

// The "commands failed" header says nothing by itself, so the command listed under it is joined
// on. A following line such as "(1 failure)" or "** BUILD FAILED **" names no command and is left
// out. The limit applies after joining, so it covers both parts.
QString summarizedLine(const QString &line, const std::optional<QString> &next) {
  QString text = line;
  if (line.contains(kCommandsFailed, Qt::CaseInsensitive) && next && !next->isEmpty() &&
      !next->startsWith(u'(') && !next->contains(QStringLiteral("**")))
    text = line + u' ' + trimmedHorizontally(*next);
  return firstCharacters(text, kLineLimit);
}

std::optional<QString> nextOf(const QStringList &lines, qsizetype i) {
  return i + 1 < lines.size() ? std::optional<QString>(lines.at(i + 1)) : std::nullopt;
}

// failureSummary calls this after firstErrorLine found nothing. isErrorLine accepts these same
// phrases, so a hit here is a line one of its exclusions turned down, for example "warning: build
// failed!". The three passes run in order of preference, so a "commands failed" header wins even
// over a later "build failed!".
std::optional<QString> fallbackErrorLine(const QStringList &lines) {
  for (qsizetype i = lines.size() - 1; i >= 0; --i)
    if (lines.at(i).contains(kCommandsFailed, Qt::CaseInsensitive)) return summarizedLine(lines.at(i), nextOf(lines, i));
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    const QString l = lines.at(i).toLower();
    if (l.contains(QStringLiteral("swiftcompile")) && l.contains(QStringLiteral("failed")))
      return firstCharacters(lines.at(i), kLineLimit);
  }
  for (qsizetype i = lines.size() - 1; i >= 0; --i)
    if (lines.at(i).toLower().contains(QStringLiteral("build failed!"))) return firstCharacters(lines.at(i), kLineLimit);
  return std::nullopt;
}

QString tailExcerpt(const QStringList &lines) {
  // With 10 lines this starts at index 6; with 3 the max keeps the start at 0 instead of -1. An
  // empty list gives an empty string, which failureSummary tests for.
  return firstCharacters(lines.mid(std::max<qsizetype>(0, lines.size() - kTailLines)).join(u'\n'), kTailLimit);
}

}  // namespace

// A line like "❌ Build failed (exit 65)" would pass isErrorLine through the cross test, so it is
// excluded there, in the second pass of firstErrorLine and in isGenericMessage. The pattern is
// case-sensitive; the auto-fix phrase is not.
bool isExitNoiseLine(const QString &line) {
  static const QRegularExpression exitStatus(QStringLiteral(R"(failed \(exit \d+\))"));
  return matches(line, exitStatus) || line.contains(QStringLiteral("skipping auto-fix"), Qt::CaseInsensitive);
}

bool isErrorLine(const QString &o) {
  // Matched against the original text, not the lower-cased copy, because the pattern needs its
  // capital C. The same holds for "error TS" below.
  static const QRegularExpression commandFailed(QStringLiteral("Command .+ failed"));
  const QString l = o.toLower();
  const auto has = [&l](const char *text) { return l.contains(QLatin1String(text)); };
  const auto starts = [&l](const char *text) { return l.startsWith(QLatin1String(text)); };
  // Exclusions come before the error phrases, so a line holding both, such as "warning: treated as
  // error: x", is not an error line.
  if (has("warning:") || starts("note:") || has(": note:") || has("0 error") || isExitNoiseLine(o)) return false;
  return o.contains(QStringLiteral(": error:")) || starts("error:") || has("fatal error") || has("ld: error") ||
         starts("ld:") || has("linker command failed") || matches(o, commandFailed) ||
         has("the following build commands failed") || starts("swiftcompile") ||
         (has("swiftcompile") && has("failed")) || has("build failed!") ||
         (has("build failed") && has("exit code")) || (o.contains(kCross) && has("build failed")) ||
         starts("npm err!") || starts("failure:") || starts("failed:") || o.contains(QStringLiteral("error TS")) ||
         (has("code signing") && has("error")) || has("error:");
}

std::optional<QString> firstErrorLine(const QStringList &input) {
  const QStringList lines = meaningfulLines(input);
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (isErrorLine(lines.at(i))) return summarizedLine(lines.at(i), nextOf(lines, i));
  // This second pass starts after the whole log has failed the first, so a bare cross near the top
  // cannot hide a real error further down.
  for (const QString &line : lines)
    if (line.contains(kCross) && !isExitNoiseLine(line)) return firstCharacters(line, kLineLimit);
  return std::nullopt;
}

bool isGenericMessage(const QString &message) {
  static const QRegularExpression exited(QStringLiteral(R"(^Build exited with code \d+\.$)"));
  const QString m = message.trimmed();
  return m.isEmpty() || m == QStringLiteral("Failed.") || m.compare(QStringLiteral("Build failed."), Qt::CaseInsensitive) == 0 ||
         matches(m, exited) || isExitNoiseLine(m);
}

QString failureSummary(const QStringList &input, const std::optional<QString> &message) {
  // A specific log line beats the message, and a specific message beats the fallback phrases and
  // the tail. A generic message is held back until the log has given nothing, so "Build exited
  // with code 65." is returned just for a log without content.
  if (std::optional<QString> line = firstErrorLine(input)) return *line;
  const QString m = message.value_or(QString()).trimmed();
  if (!m.isEmpty() && !isGenericMessage(m)) return m;
  const QStringList lines = meaningfulLines(input);
  if (std::optional<QString> line = fallbackErrorLine(lines)) return *line;
  if (QString tail = tailExcerpt(lines); !tail.isEmpty()) return tail;
  if (!m.isEmpty()) return m;
  return QStringLiteral("Build failed.");
}

QString fixContext(const QString &summary, const QStringList &lines) {
  // Built from the raw lines, so blank lines and indentation inside the log survive; trimming
  // affects the two ends.
  const QString joined = lines.join(u'\n').trimmed();
  if ((isGenericMessage(summary) || summary.contains(QStringLiteral("no compiler error line"), Qt::CaseInsensitive)) &&
      !joined.isEmpty())
    return joined;
  if (!summary.trimmed().isEmpty()) return summary;
  return joined;
}

}  // namespace shingles::BuildLogError
