// The grading instructions and limits that the hosted function reads too
// (backend/functions/_shared/grading.json), compiled into the local backend.
#pragma once

#include <QJsonArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <variant>

namespace localbackend {

struct GradingLimits {
  qsizetype framesVideoSession, framesReanalyze, frameBytes, replyBytes;
  int timeoutMs;
  qsizetype candidates, candidateText;  // the candidates one request lists, and a description's characters
  int frameMinSide, frameMaxSide;       // a frame picture's shorter side at least, longer side at most
  qsizetype framePixels, verdictBytes, promptBytes;
};

const GradingLimits &gradingLimits();
// The instructions for the model, listing the candidates {habitId, name, description}
// as quoted data: a JSON array, encoded as the hosted function encodes it.
QString gradingInstructions(const QJsonArray &candidates);
// The sentence that refuses instructions over their bound, or an empty one.
QString gradingPromptRefusal(const QJsonArray &candidates);
// The refusal of a candidate whose habit the backend does not hold yet.
QString gradingNotSyncedText();
// Whether the bytes are a whole JPEG as its markers lay it out: a frame header
// with a size, a scan, and the end of the image after it.
bool isWholeJpeg(const QByteArray &bytes);
// Its picture's width and height when it is one; 0 × 0 otherwise.
QSize wholeJpegSize(const QByteArray &bytes);
// The sentence refusing a picture of this size (too small to show anything, or
// past any frame the app sends), or an empty one.
QString frameSizeRefusal(QSize size);
// Text PostgreSQL can keep: no U+0000 and no half of a surrogate pair.
bool storableText(const QString &text);
// The frames' pictures decoded: a digest of each one's size and pixels (in
// order), or the sentence refusing them (a frame no decoder opens, or two
// showing the same picture).
std::variant<QStringList, QString> openFrames(const QJsonArray &frames);

}  // namespace localbackend
