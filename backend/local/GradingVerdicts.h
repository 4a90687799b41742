// The table "grading_verdicts": every verdict the grading function
// "verify-images" gave, with the candidate habit it names as the app reads it.
// Only the backend writes it; a user reads their own. A verified day of a
// habit whose evidence is a recording needs one of them (see
// stateVerifiedDayRules).
#pragma once

#include "backend/local/LocalBackend.h"

namespace localbackend {

void installGradingVerdicts(LocalBackend &backend);

// Keeps the verdict of a grading answer (a 200 whose "reply" is the model's
// text) for the request's user, with the candidates as the backend took them;
// any other answer keeps nothing.
void recordGradingVerdict(LocalBackend &backend, const LoggedRequest &request, const QJsonArray &candidates,
                          const HttpReply &answer, const QStringList &frameDigests);

// One grading of the user's day's budget taken (200 a day, UTC, as the
// database's grading_calls keeps it), or the 429 refusing it.
std::optional<HttpReply> takeGradingBudget(LocalBackend &backend, const QString &userId);

// The 400 of a request the grading function cannot take, stage "input".
HttpReply refuseGradingInput(const QString &why);

// The rules on "verification_records" rows, as the database's triggers keep
// them: every row names a habit of its writer that exists; a verified day of
// a recorded habit was credited for this habit less than a day from its
// moment, or uses up a verdict for that user and habit graded from 36 hours
// before the row's moment to four days after it.
RowRules::Check namesOwnHabit(LocalBackend &backend);
void stateVerifiedDayRules(LocalBackend &backend);

}  // namespace localbackend
