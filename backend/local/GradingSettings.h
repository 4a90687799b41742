// The grading instructions and limits that the hosted function reads too
// (backend/functions/_shared/grading.json), compiled into the local backend.
#pragma once

#include <QJsonArray>
#include <QString>

namespace localbackend {

struct GradingLimits {
  qsizetype framesVideoSession, framesReanalyze, frameBytes, replyBytes;
  int timeoutMs;
};

const GradingLimits &gradingLimits();
// The instructions for the model, listing the candidates {habitId, name, description}.
QString gradingInstructions(const QJsonArray &candidates);

}  // namespace localbackend
