// The grading instructions and limits that the hosted function reads too
// (backend/functions/_shared/grading.json), compiled into the local backend.
#pragma once

#include <QJsonArray>
#include <QString>

namespace localbackend {

struct GradingLimits {
  qsizetype framesVideoSession, framesReanalyze, frameBytes, replyBytes;
  int timeoutMs;
  qsizetype candidates, candidateText;  // the candidates one request lists, and a description's characters
};

const GradingLimits &gradingLimits();
// The instructions for the model, listing the candidates {habitId, name, description}.
QString gradingInstructions(const QJsonArray &candidates);
// The refusal of a candidate whose habit the backend does not hold yet.
QString gradingNotSyncedText();
// Whether the bytes are a whole JPEG as its markers lay it out: a frame header
// with a size, a scan, and the end of the image after it.
bool isWholeJpeg(const QByteArray &bytes);

}  // namespace localbackend
