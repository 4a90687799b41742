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
                         int(n("timeoutMs"))};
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

}  // namespace localbackend
