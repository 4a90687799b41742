#include "GradingVerdicts.h"

#include "AIChat/OpenRouterClient.h"
#include "platform/core/Date.h"

#include <QJsonDocument>
#include <QUuid>

#include <cmath>

namespace localbackend {
namespace local_verdict_detail {

bool sameId(const QJsonValue &a, const QString &b) {
  return !b.isEmpty() && a.toString().compare(b, Qt::CaseInsensitive) == 0;
}

// The habit kinds the app credits without a recording; any other, or none, is one.
bool isRecordedKind(const QJsonValue &kind) {
  static const QStringList ownWord{QStringLiteral("stepCount"), QStringLiteral("water"),  QStringLiteral("protein"),
                                   QStringLiteral("location"),  QStringLiteral("health"), QStringLiteral("screenTime"),
                                   QStringLiteral("manual"),    QStringLiteral("activity"), QStringLiteral("journal")};
  return !ownWord.contains(kind.toString());
}

std::optional<double> secondsOf(const QJsonValue &v) {
  const auto d = platform::Iso8601::parseEither(v.toString());
  if (!d) return std::nullopt;
  return d->timeIntervalSince1970();
}

// The reply's JSON object, as the app finds it in the text.
// The verdict object inside the model's text (it may wrap it in prose or a
// code fence); none when the model gave no verdict.
std::optional<QJsonObject> replyObject(const QString &text) {
  const qsizetype open = text.indexOf(u'{'), close = text.lastIndexOf(u'}');
  if (open >= 0 && close > open) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
    if (doc.isObject()) return doc.object();
  }
  return std::nullopt;
}

}  // namespace local_verdict_detail

void installGradingVerdicts(LocalBackend &backend) {
  LocalTable &t = backend.tables().define(QStringLiteral("grading_verdicts"),
                                         QString::fromLatin1("id,user_id,candidates,verdict,matched_habit_id,graded_at")
                                             .split(u','));
  t.rules = {RowRules::owner(QStringLiteral("user_id")), RowRules::nobody(), RowRules::nobody(), RowRules::nobody(),
             {}};
}

void recordGradingVerdict(LocalBackend &backend, const LoggedRequest &request, const HttpReply &answer) {
  namespace d = local_verdict_detail;
  if (answer.status != 200 || request.userId.isEmpty()) return;
  const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
  if (!reply.value(QLatin1String("reply")).isString()) return;
  const QString text = reply.value(QLatin1String("reply")).toString();
  const std::optional<QJsonObject> given = d::replyObject(text);
  if (!given) return;
  const QJsonArray sent = QJsonDocument::fromJson(request.request.body).object().value(QLatin1String("candidates")).toArray();
  // Each candidate stands under an id of its place, so ids the reader cannot
  // take as UUIDs still name their own candidate.
  std::vector<vantry::VideoCandidate> candidates;
  for (qsizetype i = 0; i < sent.size(); ++i) {
    const QJsonObject o = sent[i].toObject();
    candidates.push_back({QUuid(uint(i + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), o.value(QLatin1String("name")).toString(),
                          o.value(QLatin1String("description")).toString()});
  }
  // The habit the app credits from this same answer.
  const vantry::VideoVerdict verdict = vantry::OpenRouterClient::VideoClassification::parseVerdict(
      text, candidates, qint64(reply.value(QLatin1String("frameCount")).toDouble()));
  QJsonValue matched = QJsonValue::Null;
  for (size_t i = 0; verdict.matchedHabitId && i < candidates.size(); ++i)
    if (candidates[i].habitId == *verdict.matchedHabitId) {
      matched = sent[qsizetype(i)].toObject().value(QLatin1String("habitId"));
      break;
    }
  backend.tables().insert(QStringLiteral("grading_verdicts"),
                          QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                      {"user_id", request.userId},
                                      {"candidates", sent},
                                      {"verdict", *given},
                                      {"matched_habit_id", matched},
                                      {"graded_at", postgrest::timestampNow()}});
}

RowRules::Check verifiedOnlyOnEvidence(LocalBackend &backend) {
  namespace d = local_verdict_detail;
  LocalBackend *b = &backend;
  return [b](const QJsonObject &row, const QString &) {
    if (!row.value(QLatin1String("is_verified")).toBool()) return true;
    const QString user = row.value(QLatin1String("user_id")).toString();
    const QString habit = row.value(QLatin1String("habit_id")).toString();
    const std::optional<double> at = d::secondsOf(row.value(QLatin1String("timestamp")));
    LocalTables &t = b->tables();
    // A day stored verified keeps it: an upload of it again, or this row itself.
    for (const QJsonObject &stored : t.rows(QStringLiteral("verification_records"))) {
      if (!d::sameId(stored.value(QLatin1String("id")), row.value(QLatin1String("id")).toString())) continue;
      const std::optional<double> was = d::secondsOf(stored.value(QLatin1String("timestamp")));
      if (d::sameId(stored.value(QLatin1String("user_id")), user) && stored.value(QLatin1String("is_verified")).toBool() &&
          stored.value(QLatin1String("habit_id")).toString().compare(habit, Qt::CaseInsensitive) == 0 && at && was &&
          std::fabs(*at - *was) < 86400)
        return true;
    }
    bool recorded = false;
    for (const QJsonObject &h : t.rows(QStringLiteral("habits")))
      if (d::sameId(h.value(QLatin1String("id")), habit) && d::sameId(h.value(QLatin1String("user_id")), user))
        recorded = recorded || d::isRecordedKind(h.value(QLatin1String("verification_method_type")));
    if (!recorded) return true;
    if (!at) return false;
    for (const QJsonObject &v : t.rows(QStringLiteral("grading_verdicts"))) {
      const std::optional<double> graded = d::secondsOf(v.value(QLatin1String("graded_at")));
      if (d::sameId(v.value(QLatin1String("user_id")), user) && d::sameId(v.value(QLatin1String("matched_habit_id")), habit) &&
          graded && *graded >= *at - 36 * 3600 && *graded <= *at + 4 * 86400)
        return true;
    }
    return false;
  };
}

}  // namespace localbackend
