// The table "grading_verdicts": every verdict the grading function
// "verify-images" gave, with the candidate habit it names as the app reads it.
// Only the backend writes it; a user reads their own. A verified day of a
// habit whose evidence is a recording needs one of them (see
// verifiedOnlyOnEvidence).
#pragma once

#include "backend/local/LocalBackend.h"

namespace localbackend {

void installGradingVerdicts(LocalBackend &backend);

// Keeps the verdict of a grading answer (a 200 whose "reply" is the model's
// text) for the request's user; any other answer keeps nothing.
void recordGradingVerdict(LocalBackend &backend, const LoggedRequest &request, const HttpReply &answer);

// The rule on "verification_records" rows: a verified day of a recorded habit
// needs a passing verdict for that user and habit, graded from 36 hours before
// the row's moment to four days after it; a row stored verified keeps its day.
RowRules::Check verifiedOnlyOnEvidence(LocalBackend &backend);

}  // namespace localbackend
