/*
 * Keeps grades and the verified days they pay for, so that newly verifying a record of a recorded
 * habit costs a stored verdict. recordGradingVerdict adds a row per readable grading; the write
 * hook on verification records then spends one fitting verdict and notes the credited day. Hooks
 * on habits take credit back when a habit turns into a recorded kind or is deleted. This state
 * lives in the backend's tables, so installGradingVerdicts must define them before the hooks or
 * the budget run.
 */
#include "GradingVerdicts.h"

#include "AIChat/OpenRouterClient.h"
#include "platform/core/Date.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace localbackend {
namespace local_verdict_detail {

// An empty id matches nothing, so two rows that both lack an id are not taken for the same one.
// Case is ignored, since UUID text may come in either.
bool sameId(const QJsonValue &a, const QString &b) {
  return !b.isEmpty() && a.toString().compare(b, Qt::CaseInsensitive) == 0;
}

// The habit kinds the app credits without a recording; any other, or none, is one.
bool isRecordedKind(const QJsonValue &kind) {
  // A missing or null kind reads as an empty string, is not in the list and so counts as recorded,
  // the stricter case. The names are compared with case.
  static const QStringList ownWord{QStringLiteral("stepCount"), QStringLiteral("water"),  QStringLiteral("protein"),
                                   QStringLiteral("location"),  QStringLiteral("health"), QStringLiteral("screenTime"),
                                   QStringLiteral("manual"),    QStringLiteral("activity"), QStringLiteral("journal")};
  return !ownWord.contains(kind.toString());
}

// No value for text that does not parse as an ISO 8601 time. Callers decide what that means:
// withinADay says no, while the sort and the budget count it as 0, the start of 1970.
std::optional<double> secondsOf(const QJsonValue &v) {
  const auto d = platform::Iso8601::parseEither(v.toString());
  if (!d) return std::nullopt;
  return d->timeIntervalSince1970();
}

// The reply's JSON object, as the app finds it in the text.
// The verdict object inside the model's text (it may wrap it in prose or a
// code fence); none when the model gave no verdict.
std::optional<QJsonObject> replyObject(const QString &text) {
  // Spans the first opening to the last closing brace, so prose around one object is dropped. Two
  // separate objects in the text give a span that does not parse, hence no verdict.
  const qsizetype open = text.indexOf(u'{'), close = text.lastIndexOf(u'}');
  if (open >= 0 && close > open) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
    if (doc.isObject()) return doc.object();
  }
  return std::nullopt;
}

// The habit with this id, the user's own; none when it does not exist.
const QJsonObject *habitOf(LocalTables &t, const QString &user, const QJsonValue &habit) {
  for (const QJsonObject &h : t.rows(QStringLiteral("habits")))
    if (sameId(h.value(QLatin1String("id")), habit.toString()) && sameId(h.value(QLatin1String("user_id")), user))
      return &h;
  return nullptr;
}

bool withinADay(const QJsonValue &a, const QJsonValue &b) {
  const std::optional<double> x = secondsOf(a), y = secondsOf(b);
  // Less than a full day either way: 23 hours 59 minutes passes, exactly 24 hours does not. An
  // unreadable time on either side fails.
  return x && y && std::fabs(*x - *y) < 86400;
}

// Gives a pointer to the first match, which the caller may write through. Growing the vector can
// invalidate it, which is why creditRecordedDays takes it afresh after adding a credit.
QJsonObject *recordIn(std::vector<QJsonObject> &rows, const char *column, const QJsonValue &id) {
  for (QJsonObject &r : rows)
    if (sameId(r.value(QLatin1String(column)), id.toString())) return &r;
  return nullptr;
}

// Whether the credit stands for this record on its habit near `at`.
bool creditHolds(const QJsonObject *credit, const QString &user, const QJsonValue &habit, const QJsonValue &at) {
  return credit && sameId(credit->value(QLatin1String("user_id")), user) &&
         sameId(credit->value(QLatin1String("habit_id")), habit.toString()) &&
         withinADay(at, credit->value(QLatin1String("day_at")));
}

// The statement's verified rows of recorded habits, in order, each standing on
// its credited day or using up a verdict (private.credit_recorded_day).
std::optional<QueryError> creditRecordedDays(LocalBackend &backend, const std::vector<LocalTable::Change> &changes,
                                             const QString &user) {
  // Credits and spent verdicts are worked on as copies and stored back only at the end, so a
  // statement refused at its third row leaves no trace of the first two.
  LocalTables &t = backend.tables();
  std::vector<QJsonObject> verdicts = t.rows(QStringLiteral("grading_verdicts"));  // a copy, in grading order
  std::vector<QJsonObject> credits = t.rows(QStringLiteral("verified_days"));
  std::vector<QJsonObject> spent = t.rows(QStringLiteral("spent_verdicts"));
  // Oldest grade first, so the search below spends the earliest one that fits and leaves later
  // ones for later records. The id settles equal times, which makes the choice independent of row
  // order.
  std::sort(verdicts.begin(), verdicts.end(), [](const QJsonObject &a, const QJsonObject &b) {
    const double x = secondsOf(a.value(QLatin1String("graded_at"))).value_or(0),
                 y = secondsOf(b.value(QLatin1String("graded_at"))).value_or(0);
    return x != y ? x < y : a.value(QLatin1String("id")).toString() < b.value(QLatin1String("id")).toString();
  });
  for (const auto &[was, row] : changes) {
    if (!row.value(QLatin1String("is_verified")).toBool()) continue;
    const QJsonObject *habit = habitOf(t, user, row.value(QLatin1String("habit_id")));
    if (!habit || !isRecordedKind(habit->value(QLatin1String("verification_method_type")))) continue;
    const QJsonValue id = row.value(QLatin1String("id")), habitId = row.value(QLatin1String("habit_id")),
                     at = row.value(QLatin1String("timestamp"));
    QJsonObject *credit = recordIn(credits, "record_id", id);
    if (was && sameId(was->value(QLatin1String("user_id")), user) && was->value(QLatin1String("is_verified")).toBool() &&
        sameId(was->value(QLatin1String("habit_id")), habitId.toString())) {
      if (!credit) {
        // Stored verified before this rule: its day is the one it holds now.
        credits.push_back(QJsonObject{{"record_id", id}, {"user_id", user}, {"habit_id", habitId},
                                      {"day_at", was->value(QLatin1String("timestamp"))}, {"by_verdict", false}});
        credit = &credits.back();
      }
      // Compared with the credited day, not the row's last timestamp, and that day is left as it
      // was. Two edits of 20 hours each in one direction cannot add up: the second lies 40 hours
      // off and needs a fresh verdict.
      if (creditHolds(credit, user, habitId, at)) continue;
    } else if (credit && credit->value(QLatin1String("by_verdict")).toBool() && creditHolds(credit, user, habitId, at)) {
      // A record unverified for a while, or written again under the same id, gets its credit back
      // without spending another verdict, provided a verdict earned it.
      continue;
    }
    const std::optional<double> moment = secondsOf(at);
    // Verdicts graded from a frame in common are one recording's: one credit.
    QSet<QString> spentFrames;
    // Gathered anew for each row, because an earlier row of this statement may just have spent a
    // verdict. Verdicts used up by a deleted habit count as well.
    for (const QJsonObject &s : spent)
      if (const QJsonObject *w = recordIn(verdicts, "id", s.value(QLatin1String("verdict_id"))))
        if (sameId(w->value(QLatin1String("user_id")), user))
          for (const QJsonValue &d : w->value(QLatin1String("frame_digests")).toArray()) spentFrames.insert(d.toString());
    // One common digest is enough: once a verdict from frames A and B is spent, another from B and
    // C earns nothing.
    const auto sharesSpentFrame = [&spentFrames](const QJsonObject &v) {
      for (const QJsonValue &d : v.value(QLatin1String("frame_digests")).toArray())
        if (spentFrames.contains(d.toString())) return true;
      return false;
    };
    QJsonObject *verdict = nullptr;
    // A record of Monday 12:00 takes a grade from Sunday 00:00, 36 hours before, up to Friday
    // 12:00, four days after, both ends included. Without a readable time on both the record and
    // the verdict, nothing fits.
    for (QJsonObject &v : verdicts) {
      const std::optional<double> graded = secondsOf(v.value(QLatin1String("graded_at")));
      if (sameId(v.value(QLatin1String("user_id")), user) && !recordIn(spent, "verdict_id", v.value(QLatin1String("id"))) &&
          sameId(v.value(QLatin1String("matched_habit_id")), habitId.toString()) && moment && graded &&
          *graded >= *moment - 36 * 3600 && *graded <= *moment + 4 * 86400 && !sharesSpentFrame(v)) {
        verdict = &v;
        break;
      }
    }
    if (!verdict)
      return QueryError{403, QStringLiteral("42501"),
                        QStringLiteral("a recorded habit is verified only by a passing grade of its recording")};
    spent.push_back(QJsonObject{{"verdict_id", verdict->value(QLatin1String("id"))}, {"record_id", id}});
    const QJsonObject credited{{"record_id", id}, {"user_id", user}, {"habit_id", habitId}, {"day_at", at},
                               {"by_verdict", true}};
    // A record has at most one credit: an old one is overwritten, and the day it is held to moves
    // to the new timestamp.
    if (credit) *credit = credited;
    else credits.push_back(credited);
  }
  t.rows(QStringLiteral("spent_verdicts")) = spent;
  t.rows(QStringLiteral("verified_days")) = credits;
  return std::nullopt;
}

// A habit whose evidence becomes a recording keeps the credit only on the
// days a verdict backs (private.recorded_days_need_verdicts).
std::optional<QueryError> recordedDaysNeedVerdicts(LocalBackend &backend, const std::vector<LocalTable::Change> &changes,
                                                   const QString &) {
  LocalTables &t = backend.tables();
  for (const auto &[was, habit] : changes) {
    if (!isRecordedKind(habit.value(QLatin1String("verification_method_type")))) continue;
    const QString id = habit.value(QLatin1String("id")).toString(), owner = habit.value(QLatin1String("user_id")).toString();
    // Only a change into a recorded kind matters. A habit new under this id counts as one, since
    // records may already name it.
    if (was && sameId(was->value(QLatin1String("id")), id) && sameId(was->value(QLatin1String("user_id")), owner) &&
        isRecordedKind(was->value(QLatin1String("verification_method_type"))))
      continue;
    std::vector<QJsonObject> &credits = t.rows(QStringLiteral("verified_days"));
    // Records are changed in the table's rows directly, not through a write, so creditRecordedDays
    // is not asked about them.
    for (QJsonObject &r : t.rows(QStringLiteral("verification_records"))) {
      if (!sameId(r.value(QLatin1String("user_id")), owner) || !sameId(r.value(QLatin1String("habit_id")), id) ||
          !r.value(QLatin1String("is_verified")).toBool())
        continue;
      const QJsonObject *credit = recordIn(credits, "record_id", r.value(QLatin1String("id")));
      if (!(credit && credit->value(QLatin1String("by_verdict")).toBool() &&
            creditHolds(credit, owner, r.value(QLatin1String("habit_id")), r.value(QLatin1String("timestamp")))))
        r.insert(QStringLiteral("is_verified"), false);
    }
    std::erase_if(credits, [&](const QJsonObject &c) {
      return sameId(c.value(QLatin1String("habit_id")), id) && sameId(c.value(QLatin1String("user_id")), owner) &&
             !c.value(QLatin1String("by_verdict")).toBool();
    });
  }
  return std::nullopt;
}

// A deleted habit's unused verdicts are used up with it and its credited
// days go, so the same id made again starts with no credit
// (private.deleted_habit_takes_its_credit).
void deletedHabitTakesItsCredit(LocalBackend &backend, const QJsonObject &habit) {
  LocalTables &t = backend.tables();
  const QString id = habit.value(QLatin1String("id")).toString(), owner = habit.value(QLatin1String("user_id")).toString();
  std::vector<QJsonObject> &spent = t.rows(QStringLiteral("spent_verdicts"));
  // A null record_id marks a verdict used up by no record. Its frames stay spent too, so a later
  // verdict on the same recording earns nothing.
  for (const QJsonObject &v : t.rows(QStringLiteral("grading_verdicts")))
    if (sameId(v.value(QLatin1String("user_id")), owner) && sameId(v.value(QLatin1String("matched_habit_id")), id) &&
        !recordIn(spent, "verdict_id", v.value(QLatin1String("id"))))
      spent.push_back(QJsonObject{{"verdict_id", v.value(QLatin1String("id"))}, {"record_id", QJsonValue::Null}});
  std::erase_if(t.rows(QStringLiteral("verified_days")), [&](const QJsonObject &c) {
    return sameId(c.value(QLatin1String("habit_id")), id) && sameId(c.value(QLatin1String("user_id")), owner);
  });
}

}  // namespace local_verdict_detail

void installGradingVerdicts(LocalBackend &backend) {
  LocalTable &t = backend.tables().define(
      QStringLiteral("grading_verdicts"),
      QString::fromLatin1("id,user_id,candidates,verdict,matched_habit_id,graded_at,frame_digests").split(u','));
  t.rules = {RowRules::owner(QStringLiteral("user_id")), RowRules::nobody(), RowRules::nobody(), RowRules::nobody(),
             {}};
  // The verification record each used verdict was used up by; the backend's alone.
  LocalTable &spent = backend.tables().define(QStringLiteral("spent_verdicts"),
                                              QString::fromLatin1("verdict_id,record_id").split(u','),
                                              {QStringLiteral("verdict_id")});
  spent.rules = {RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), {}};
  // The day each verified record of a recorded habit was credited for; the backend's alone.
  LocalTable &days = backend.tables().define(QStringLiteral("verified_days"),
                                             QString::fromLatin1("record_id,user_id,habit_id,day_at,by_verdict").split(u','),
                                             {QStringLiteral("record_id")});
  days.rules = {RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), {}};
  // Each grading asked of the model, for the day's budget; the backend's alone.
  LocalTable &calls = backend.tables().define(QStringLiteral("grading_calls"),
                                              QString::fromLatin1("id,user_id,called_at").split(u','));
  calls.rules = {RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), {}};
}

// Checks and takes in one call: an empty result means one grading has already been counted, even
// if the model later fails. It belongs once per grading, before the model is asked.
std::optional<HttpReply> takeGradingBudget(LocalBackend &backend, const QString &userId) {
  namespace d = local_verdict_detail;
  constexpr int perDay = 200;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime dayStart(now.date(), QTime(0, 0), Qt::UTC);
  std::vector<QJsonObject> &calls = backend.tables().rows(QStringLiteral("grading_calls"));
  const auto since = [](const QJsonObject &c) { return d::secondsOf(c.value(QLatin1String("called_at"))).value_or(0); };
  // Drops this user's calls from before yesterday, so old rows do not pile up. At 10:00 UTC on the
  // 5th, rows older than 00:00 on the 4th go; an unreadable time counts as 0 and goes too.
  std::erase_if(calls, [&](const QJsonObject &c) {
    return d::sameId(c.value(QLatin1String("user_id")), userId) && since(c) < double(dayStart.toSecsSinceEpoch()) - 86400;
  });
  const auto today = std::count_if(calls.begin(), calls.end(), [&](const QJsonObject &c) {
    return d::sameId(c.value(QLatin1String("user_id")), userId) && since(c) >= double(dayStart.toSecsSinceEpoch());
  });
  // The 200th call of the UTC day finds 199 rows and passes; the 201st finds 200 and is refused
  // without being counted itself.
  if (today >= perDay)
    return HttpReply::json(
        429, QJsonObject{{QStringLiteral("error"),
                          QStringLiteral("Today's %1 gradings are used up; try again after %2 UTC.")
                              .arg(perDay)
                              .arg(dayStart.addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm")))},
                         {QStringLiteral("stage"), QStringLiteral("budget")},
                         {QStringLiteral("retryable"), true}});
  backend.tables().insert(QStringLiteral("grading_calls"),
                          QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                      {"user_id", userId},
                                      {"called_at", postgrest::timestampNow()}});
  return std::nullopt;
}

void recordGradingVerdict(LocalBackend &backend, const LoggedRequest &request, const QJsonArray &sent,
                          const HttpReply &answer, const QStringList &frameDigests) {
  namespace d = local_verdict_detail;
  if (answer.status != 200 || request.userId.isEmpty()) return;
  const QJsonObject reply = QJsonDocument::fromJson(answer.body).object();
  if (!reply.value(QLatin1String("reply")).isString()) return;
  const QString text = reply.value(QLatin1String("reply")).toString();
  const std::optional<QJsonObject> given = d::replyObject(text);
  if (!given) return;
  // Each candidate stands under an id of its place, so ids the reader cannot
  // take as UUIDs still name their own candidate.
  std::vector<vantry::VideoCandidate> candidates;
  // Place 0 becomes UUID 00000001-0000-0000-0000-000000000000; counting from 1 keeps the first
  // candidate off the null UUID.
  for (qsizetype i = 0; i < sent.size(); ++i) {
    const QJsonObject o = sent[i].toObject();
    candidates.push_back({QUuid(uint(i + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), o.value(QLatin1String("name")).toString(),
                          o.value(QLatin1String("description")).toString()});
  }
  // The habit the app credits from this same answer.
  const vantry::VideoVerdict verdict = vantry::OpenRouterClient::VideoClassification::parseVerdict(
      text, candidates, qint64(reply.value(QLatin1String("frameCount")).toDouble()));
  // Stays null when the answer credits no habit. The row is still stored, but sameId does not
  // match null to a habit, so no record can spend it.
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
                                      {"graded_at", postgrest::timestampNow()},
                                      {"frame_digests", QJsonArray::fromStringList(frameDigests)}});
}

// Only a pointer is captured, so the backend must outlive the check. The table is looked up at
// each call, which lets habits added later count.
RowRules::Check namesOwnHabit(LocalBackend &backend) {
  LocalBackend *b = &backend;
  return [b](const QJsonObject &row, const QString &userId) {
    return local_verdict_detail::habitOf(b->tables(), userId, row.value(QLatin1String("habit_id"))) != nullptr;
  };
}

// Both tables must be defined first, as the results of find are used without a null test. A
// beforeWrite hook already set on either is replaced, not chained.
void stateVerifiedDayRules(LocalBackend &backend) {
  namespace d = local_verdict_detail;
  LocalBackend *b = &backend;
  backend.tables().find(QStringLiteral("verification_records"))->beforeWrite =
      [b](const std::vector<LocalTable::Change> &changes, const QString &user) {
        return d::creditRecordedDays(*b, changes, user);
      };
  LocalTable *habits = backend.tables().find(QStringLiteral("habits"));
  habits->beforeWrite = [b](const std::vector<LocalTable::Change> &changes, const QString &user) {
    return d::recordedDaysNeedVerdicts(*b, changes, user);
  };
  // The hook set earlier is moved into the new one and runs after the credit is gone. Calling this
  // function again would wrap the hook once more.
  habits->afterRemove = [b, before = std::move(habits->afterRemove)](const QJsonObject &row, const QString &user) {
    d::deletedHabitTakesItsCredit(*b, row);
    if (before) before(row, user);
  };
}

}  // namespace localbackend
