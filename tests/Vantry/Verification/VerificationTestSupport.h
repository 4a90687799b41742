// A fixture for the grading pipeline: the habit controller's fixture (fake
// backend, fixed clock, temporary home) with a fresh queue, and small JPEG frames.
#pragma once

#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Social/DayReportStore.h"
#include "Habits/VerificationJob.h"
#include "Verification/VerificationJobQueue.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace vantry::testing {

// A real JPEG of the given size; `seed` varies its pixels so sizes differ.
inline QByteArray jpegFrame(int width = 64, int height = 48, int seed = 0) {
  // Width and height must be positive: a zero or negative size makes a null QImage, and then there
  // are no pixels to set and nothing to encode.
  QImage image(width, height, QImage::Format_RGB32);
  // Each channel is reduced modulo 256 because qRgb expects values from 0 to 255. With seed 1,
  // pixel (40, 5) gets red 281 % 256 = 25, green 65 + 3 = 68 and blue 201.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 13 + seed * 3) % 256, (x * y + seed) % 256));
  QByteArray bytes;
  // The buffer writes straight into `bytes`, so the encoded JPEG is there as soon as save returns.
  // `bytes` has to be declared first, since the buffer keeps a pointer to it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 80);
  return bytes;
}

inline std::vector<QByteArray> jpegFrames(int n) {
  std::vector<QByteArray> out;
  // The index serves as the seed, so neighbouring frames differ in their pixels while the same n
  // gives the same images on each run.
  for (int i = 0; i < n; ++i) out.push_back(jpegFrame(64, 48, i));
  return out;
}

// Dereferences the habit's optional id, so the habit must already have one.
inline VerificationJob::Candidate candidateFor(const UserHabit &h) {
  return {*h.id, h.templateName, h.imageTaskDescription()};
}

// A job as the queue would have written it, with every required field.
inline VerificationJob sampleJob(platform::Date recordedAt = testNow()) {
  VerificationJob j;
  j.id = QUuid::createUuid();
  j.userId = QStringLiteral("user-a");
  j.recordedAt = recordedAt;
  j.endedAt = recordedAt.addingTimeInterval(65);
  j.candidates = {{QUuid::createUuid(), QStringLiteral("Reading"), QStringLiteral("A person reading")}};
  // Only a name is recorded and no image is written, so a test that reads the frame has to put the
  // file in place itself.
  j.frameFilenames = {QStringLiteral("frame_000.jpg")};
  j.createdAt = recordedAt;
  j.updatedAt = recordedAt;
  return j;
}

// The grader's reply naming an activity with enough evidence.
inline QJsonObject graderReply(const QString &activity, int frames = 24) {
  // The verdict is turned into a string and placed under "reply", so it is JSON inside JSON and a
  // reader has to parse twice. `frames` fills both frames_with_evidence and frameCount: with the
  // default, 24 of 24 frames show the activity.
  const QJsonObject verdict{{QStringLiteral("activity"), activity},
                            {QStringLiteral("confidence"), QStringLiteral("high")},
                            {QStringLiteral("evidence"), QStringLiteral("a book in view")},
                            {QStringLiteral("frames_with_evidence"), frames},
                            {QStringLiteral("reasoning"), QStringLiteral("A book is visible.")}};
  return QJsonObject{{QStringLiteral("reply"), QString::fromUtf8(QJsonDocument(verdict).toJson(QJsonDocument::Compact))},
                     {QStringLiteral("model"), QStringLiteral("fake/grader-1")},
                     {QStringLiteral("frameCount"), frames},
                     {QStringLiteral("cost"), 0.0034},
                     {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 1200},
                                                           {QStringLiteral("completion_tokens"), 80}}}};
}

class QueueTest : public ControllerTest {
 protected:
  static constexpr const char *kVerifyPath = "/functions/v1/verify-images";
  static VerificationJobQueue &queue() { return VerificationJobQueue::shared(); }
  static QString verifyPath() { return QString::fromLatin1(kVerifyPath); }

  int gradeRequests() const { return server.count("POST", verifyPath()); }

  // Returns a copy, so call it again after the queue has moved on. An unknown id records a test
  // failure and yields a default job, which lets the test carry on to its next check.
  static VerificationJob jobNamed(const QUuid &id) {
    for (const VerificationJob &j : queue().jobs.get())
      if (j.id == id) return j;
    ADD_FAILURE() << "no job " << id.toString().toStdString();
    return {};
  }
  // A job without an event list and a job with an empty one both give an empty result.
  static std::vector<QString> stagesOf(const VerificationJob &j) {
    std::vector<QString> out;
    if (j.events)
      for (const auto &e : *j.events) out.push_back(e.stage);
    return out;
  }
  // Searches from the back, so when a stage occurs more than once the last entry wins. A stage
  // that is not there gives a null string, which QString treats as equal to an empty one.
  static QString lastMessage(const VerificationJob &j, const QString &stage) {
    if (j.events)
      for (auto it = j.events->rbegin(); it != j.events->rend(); ++it)
        if (it->stage == stage) return it->message;
    return {};
  }
};

}  // namespace vantry::testing
