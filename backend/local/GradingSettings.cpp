#include "GradingSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>

namespace localbackend {
namespace {

const QJsonObject &settings() {
  static const QJsonObject parsed = QJsonDocument::fromJson(QByteArray(
#include "GradingSettings.inc"
                                                                )).object();
  return parsed;
}

QString text(const char *key) { return settings().value(QLatin1String(key)).toString(); }

// Fills {name} placeholders in one pass, as the hosted function does: a
// habit named "{description}" stays as written.
QString fill(const QString &pattern, const std::map<QString, QString> &values) {
  static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
  QString out;
  qsizetype at = 0;
  for (auto it = placeholder.globalMatch(pattern); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += pattern.mid(at, m.capturedStart() - at);
    const auto value = values.find(m.captured(1));
    out += value == values.end() ? m.captured(0) : value->second;
    at = m.capturedEnd();
  }
  return out + pattern.mid(at);
}

}  // namespace

const GradingLimits &gradingLimits() {
  static const GradingLimits limits = [] {
    const QJsonObject o = settings().value(QLatin1String("limits")).toObject();
    const auto n = [&](const char *key) { return qsizetype(o.value(QLatin1String(key)).toDouble()); };
    return GradingLimits{n("framesVideoSession"), n("framesReanalyze"), n("frameBytes"), n("replyBytes"),
                         int(n("timeoutMs")),         n("candidates"),      n("candidateText")};
  }();
  return limits;
}

QString gradingInstructions(const QJsonArray &candidates) {
  QString list;
  for (const QJsonValue &c : candidates) {
    const QJsonObject o = c.toObject();
    list += fill(text("habit"), {{QStringLiteral("name"), o.value(QLatin1String("name")).toString()},
                                 {QStringLiteral("description"), o.value(QLatin1String("description")).toString()}});
  }
  return fill(text("instructions"), {{QStringLiteral("habits"), list.isEmpty() ? text("noHabits") : list}});
}

QString gradingNotSyncedText() { return text("notSynced"); }

// The same walk as the hosted function's (grading.ts): markers and their
// lengths, the entropy-coded data after each scan, up to the end marker.
bool isWholeJpeg(const QByteArray &bytes) {
  const auto at = [&bytes](qsizetype i) { return uchar(bytes[i]); };
  const qsizetype n = bytes.size();
  if (n < 4 || at(0) != 0xFF || at(1) != 0xD8) return false;
  qsizetype i = 2;
  bool frame = false;
  while (i + 4 <= n) {
    if (at(i) != 0xFF) return false;
    const uchar m = at(i + 1);
    if (m == 0xFF) {
      ++i;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      i += 2;
      continue;
    }
    if (m == 0xD8 || m == 0xD9) return false;
    const qsizetype length = (qsizetype(at(i + 2)) << 8) | at(i + 3);
    if (length < 2 || i + 2 + length > n) return false;
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (length < 8) return false;
      const int height = (at(i + 5) << 8) | at(i + 6), width = (at(i + 7) << 8) | at(i + 8), components = at(i + 9);
      if (height == 0 || width == 0 || components == 0 || components > 4 || length != 8 + 3 * components) return false;
      frame = true;
    }
    i += 2 + length;
    if (m != 0xDA) continue;
    if (!frame) return false;
    while (i + 1 < n && !(at(i) == 0xFF && at(i + 1) != 0x00 && !(at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7))) ++i;
    if (i + 1 >= n) return false;
    if (at(i + 1) == 0xD9) return true;
  }
  return false;
}

}  // namespace localbackend
