#include "OpenRouterClient.h"

#include "platform/core/Json.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace vantry {
namespace {
using VC = OpenRouterClient::VideoClassification;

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

std::optional<qint64> evidenceFrames(const QJsonObject &o) {
  const QJsonValue v = o.value(QLatin1String("frames_with_evidence"));
  if (v.isDouble()) {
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
    const qint64 n = t.toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}
}  // namespace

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

bool VC::containsTokenRun(const QStringList &haystack, const QStringList &needle) {
  if (needle.isEmpty() || needle.size() > haystack.size()) return false;
  for (qsizetype i = 0; i + needle.size() <= haystack.size(); ++i) {
    bool all = true;
    for (qsizetype j = 0; j < needle.size() && all; ++j) all = tokensMatch(needle[j], haystack[i + j]);
    if (all) return true;
  }
  return false;
}

VideoVerdict VC::parseVerdict(const QString &reply, const std::vector<VideoCandidate> &candidates,
                                          qint64 frameCount) {
  const QString t = reply.trimmed();
  QJsonObject json;
  const qsizetype open = t.indexOf(QLatin1Char('{'));
  const qsizetype close = t.lastIndexOf(QLatin1Char('}'));
  if (open >= 0 && close > open)
    if (auto doc = platform::json::parse(t.mid(open, close - open + 1).toUtf8()); doc && doc->isObject())
      json = doc->object();

  QString explanation;
  for (const std::optional<QString> &choice : {stringKey(json, "reasoning"), stringKey(json, "observation"),
                                               std::optional<QString>(t)})
    if (choice && !choice->trimmed().isEmpty()) {
      explanation = *choice;
      break;
    }

  const QStringList activity = tokens(stringKey(json, "activity").value_or(QString()));
  const VideoCandidate *match = nullptr;
  if (!activity.isEmpty() && activity.first() != QLatin1String("none")) {
    for (const auto &c : candidates) {
      const QStringList name = tokens(c.name);
      if (containsTokenRun(activity, name) || containsTokenRun(name, activity)) {
        match = &c;
        break;
      }
    }
  }
  const QString noHabit = QStringLiteral("No tracked habit");
  if (!match)
    return {std::nullopt, noHabit,
            explanation.isEmpty() ? QStringLiteral("Didn't recognize a tracked habit.") : explanation};

  QString refusal;
  const std::optional<QString> confidence = stringKey(json, "confidence");
  const std::optional<QString> evidence = stringKey(json, "evidence");
  const std::optional<qint64> withEvidence = evidenceFrames(json);
  if (confidence && confidence->toLower().startsWith(QLatin1String("low"))) {
    refusal = QStringLiteral("the grader said it wasn't confident");
  } else if (evidence) {
    const QString v = evidence->trimmed().toLower();
    const QStringList vt = tokens(v);
    if (v.isEmpty() || (!vt.isEmpty() && vt.first() == QLatin1String("none")) || v == QLatin1String("n/a"))
      refusal = QStringLiteral("the grader couldn't name anything it saw that proves it");
  }
  if (refusal.isEmpty() && frameCount > 0 && withEvidence) {
    const qint64 needed = std::min<qint64>(frameCount, 5);
    if (*withEvidence < needed)
      refusal = QStringLiteral("the evidence showed in only %1 of %2 frames (needs %3)")
                    .arg(*withEvidence)
                    .arg(frameCount)
                    .arg(needed);
  }
  if (refusal.isEmpty()) return {match->habitId, match->name, explanation};
  return {std::nullopt, noHabit,
          trimSpacesAndTabs(QStringLiteral("Said \"") + match->name + QStringLiteral("\", but ") + refusal +
                            QStringLiteral(". ") + explanation)};
}

}  // namespace vantry
