/*
 * Turns a grader's free-form reply into a verdict that either credits one candidate habit or
 * explains why none was credited. parseVerdict() extracts the JSON object, has namedCandidate()
 * match its activity to a habit, then applies the confidence, evidence and frame-count checks.
 * Matching works on lowercase word lists from tokens(), compared as consecutive runs with some
 * tolerance for word endings. Replies that can't be read end as "No tracked habit" rather than as
 * an error.
 */
#include "OpenRouterClient.h"

#include "platform/core/Json.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace vantry {
namespace {
using VC = OpenRouterClient::VideoClassification;

// Equal words match, and so does a prefix of at least 4 characters with at most 3 more after it.
// "read" matches "reading" (4 characters, 3 more), but "run" doesn't match "running" because it is
// too short.
bool tokensMatch(const QString &a, const QString &b) {
  if (a == b) return true;
  const QString &s = a.size() <= b.size() ? a : b;
  const QString &l = a.size() <= b.size() ? b : a;
  return s.size() >= 4 && l.size() - s.size() <= 3 && l.startsWith(s);
}

QString trimSpacesAndTabs(const QString &text) {
  qsizetype from = 0, to = text.size();
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  return text.mid(from, to - from);
}

std::optional<QString> stringKey(const QJsonObject &o, const char *key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isString()) return v.toString();
  return std::nullopt;
}

// Accepts a JSON number or a string holding just an integer, such as "6"; "6 frames" counts as not
// given.
std::optional<qint64> evidenceFrames(const QJsonObject &o) {
  const QJsonValue v = o.value(QLatin1String("frames_with_evidence"));
  if (v.isDouble()) {
    // The bound sits just under the qint64 maximum of about 9.22e18, which keeps the cast below
    // defined. Fractions are cut, so 4.9 becomes 4.
    const double d = v.toDouble();
    // Out-of-range numbers count as not given rather than wrapping.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return qint64(std::trunc(d));
  }
  if (v.isString()) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = trimSpacesAndTabs(v.toString());
    if (!integer.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    // A digit string too long for qint64 passes the pattern but fails here, and also counts as not
    // given.
    const qint64 n = t.toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}
}  // namespace

// Anything but a letter or digit ends a word, so "Didn't read!" becomes "didn", "t", "read".
QStringList VC::tokens(const QString &text) {
  QStringList out;
  QString current;
  for (const QChar c : text.toLower()) {
    if (c.isLetterOrNumber()) {
      current += c;
    } else if (!current.isEmpty()) {
      out << current;
      current.clear();
    }
  }
  if (!current.isEmpty()) out << current;
  return out;
}

namespace {
// Where the needle's words stand in a row in the haystack, or -1.
qsizetype tokenRunAt(const QStringList &haystack, const QStringList &needle) {
  // An empty needle matches nothing, so a habit whose name has no letters or digits can't be found
  // in every activity.
  if (needle.isEmpty() || needle.size() > haystack.size()) return -1;
  for (qsizetype i = 0; i + needle.size() <= haystack.size(); ++i) {
    bool all = true;
    for (qsizetype j = 0; j < needle.size() && all; ++j) all = tokensMatch(needle[j], haystack[i + j]);
    if (all) return i;
  }
  return -1;
}

// Words that turn an activity into its opposite ("Not reading", "no book").
bool isNegation(const QString &token) {
  // Stems such as "isn" and "didn" are listed because tokens() splits contractions at the
  // apostrophe.
  static const QSet<QString> words{
      QStringLiteral("not"),    QStringLiteral("no"),    QStringLiteral("non"),   QStringLiteral("never"),
      QStringLiteral("without"), QStringLiteral("nor"),  QStringLiteral("neither"), QStringLiteral("nothing"),
      QStringLiteral("nobody"), QStringLiteral("cannot"), QStringLiteral("isn"),   QStringLiteral("aren"),
      QStringLiteral("wasn"),   QStringLiteral("weren"), QStringLiteral("doesn"), QStringLiteral("don"),
      QStringLiteral("didn"),   QStringLiteral("hasn"),  QStringLiteral("haven")};
  return words.contains(token);
}
}  // namespace

bool VC::containsTokenRun(const QStringList &haystack, const QStringList &needle) {
  return tokenRunAt(haystack, needle) >= 0;
}

// The one a name it equals first; a shorter name inside another's found too
// is that one's, a name found twice its first habit's. An activity naming two
// habits, or with a negation beside the name, names none.
const VideoCandidate *VC::namedCandidate(const QString &activityText, const std::vector<VideoCandidate> &candidates) {
  const QStringList activity = tokens(activityText);
  if (activity.isEmpty() || activity.first() == QLatin1String("none")) return nullptr;
  struct Found {
    const VideoCandidate *c;
    QStringList name;
    qsizetype at;  // where the name starts in the activity; -1 when the activity is inside the name
  };
  std::vector<Found> found;
  for (const VideoCandidate &c : candidates) {
    const QStringList name = tokens(c.name);
    // A match counts in either direction: the name within the activity, or a shorter activity
    // within the name, as "reading" is in "Reading books".
    if (const qsizetype at = tokenRunAt(activity, name); at >= 0) found.push_back({&c, name, at});
    else if (containsTokenRun(name, activity)) found.push_back({&c, name, -1});
  }
  // A name covering the whole activity wins at once, before the ambiguity and negation checks.
  // That lets a habit called "No sugar" be credited for the activity "no sugar".
  for (const Found &f : found)
    if (f.at == 0 && f.name.size() == activity.size()) return f.c;
  std::vector<const Found *> kept;
  for (size_t i = 0; i < found.size(); ++i) {
    bool inside = false;
    // For "reading books at a desk", both "Reading" and "Reading books" are found, and the shorter
    // is dropped because the longer contains it. Of identical names the earlier candidate stays.
    for (size_t j = 0; j < found.size() && !inside; ++j)
      inside = (found[j].name.size() > found[i].name.size() && containsTokenRun(found[j].name, found[i].name)) ||
               (j < i && found[j].name == found[i].name);
    if (!inside) kept.push_back(&found[i]);
  }
  // Zero means nothing matched; two or more means the activity is ambiguous, as "reading and
  // cooking" is when both are habits.
  if (kept.size() != 1) return nullptr;
  const Found &f = *kept.front();
  // Looks at each word outside the name, near or far, so "not reading" names nothing, while
  // negations within the habit's own name don't count. A match with at -1 has no position in the
  // activity and skips the check.
  for (qsizetype i = 0; f.at >= 0 && i < activity.size(); ++i)
    if ((i < f.at || i >= f.at + f.name.size()) && isNegation(activity[i])) return nullptr;
  return f.c;
}

VideoVerdict VC::parseVerdict(const QString &reply, const std::vector<VideoCandidate> &candidates,
                                          qint64 frameCount) {
  const QString t = reply.trimmed();
  QJsonObject json;
  // Taking the first "{" through the last "}" tolerates prose or code fences around the object. If
  // that span doesn't parse, json stays empty, no activity is found and the verdict is "No tracked
  // habit".
  const qsizetype open = t.indexOf(QLatin1Char('{'));
  const qsizetype close = t.lastIndexOf(QLatin1Char('}'));
  if (open >= 0 && close > open)
    if (auto doc = platform::json::parse(t.mid(open, close - open + 1).toUtf8()); doc && doc->isObject())
      json = doc->object();

  QString explanation;
  // The first non-blank text wins: the reasoning, then the observation, then the entire reply.
  for (const std::optional<QString> &choice : {stringKey(json, "reasoning"), stringKey(json, "observation"),
                                               std::optional<QString>(t)})
    if (choice && !choice->trimmed().isEmpty()) {
      explanation = *choice;
      break;
    }

  const VideoCandidate *match = namedCandidate(stringKey(json, "activity").value_or(QString()), candidates);
  const QString noHabit = QStringLiteral("No tracked habit");
  if (!match)
    return {std::nullopt, noHabit,
            explanation.isEmpty() ? QStringLiteral("Didn't recognize a tracked habit.") : explanation};

  QString refusal;
  const std::optional<QString> confidence = stringKey(json, "confidence");
  const std::optional<QString> evidence = stringKey(json, "evidence");
  const std::optional<qint64> withEvidence = evidenceFrames(json);
  // Only a value that is present can refuse here: a missing confidence or evidence string leaves
  // refusal empty. The checks run in order and the first reason found is the one reported.
  if (confidence && confidence->toLower().startsWith(QLatin1String("low"))) {
    refusal = QStringLiteral("the grader said it wasn't confident");
  } else if (evidence) {
    const QString v = evidence->trimmed().toLower();
    const QStringList vt = tokens(v);
    // "n/a" is compared as a whole string because tokens() would split it into "n" and "a".
    if (v.isEmpty() || (!vt.isEmpty() && vt.first() == QLatin1String("none")) || v == QLatin1String("n/a"))
      refusal = QStringLiteral("the grader couldn't name anything it saw that proves it");
  }
  if (refusal.isEmpty() && frameCount > 0 && withEvidence) {
    // Short clips need evidence in every frame, longer ones in 5: 3 frames need 3, and 20 frames
    // need 5, so 4 of 20 is refused.
    const qint64 needed = std::min<qint64>(frameCount, 5);
    if (*withEvidence < needed)
      refusal = QStringLiteral("the evidence showed in only %1 of %2 frames (needs %3)")
                    .arg(*withEvidence)
                    .arg(frameCount)
                    .arg(needed);
  }
  if (refusal.isEmpty()) return {match->habitId, match->name, explanation};
  // The refused habit is still named in the explanation, as in: Said "Reading", but the evidence
  // showed in only 2 of 8 frames (needs 5).
  return {std::nullopt, noHabit,
          trimSpacesAndTabs(QStringLiteral("Said \"") + match->name + QStringLiteral("\", but ") + refusal +
                            QStringLiteral(". ") + explanation)};
}

}  // namespace vantry
