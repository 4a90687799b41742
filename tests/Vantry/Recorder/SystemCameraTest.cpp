// The system's media layer starting off the main thread, and the real camera,
// when this machine has one (skipped otherwise).
#include "MovieFixture.h"

#include "Verification/FrameSampler.h"

#include <QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Two calls made before the media layer has started must both wait: neither callback may run
// inside prepare(), and both arrive through the event loop that runUntil turns. The third call
// comes after the start, so it is answered before prepare() returns, which is why no wait stands
// between it and the comparison.
TEST(SystemCameraTest, PreparingAnswersLaterOnTheMainThreadThenAtOnce) {
  platform::CameraBackend::resetForTesting();
  platform::CameraBackend &backend = platform::CameraBackend::current();
  const QThread *main = QThread::currentThread();
  std::vector<const QThread *> answers;
  backend.prepare([&] { answers.push_back(QThread::currentThread()); });
  backend.prepare([&] { answers.push_back(QThread::currentThread()); });
  EXPECT_TRUE(answers.empty()) << "the first start does not run on the caller's thread";
  ASSERT_TRUE(vantry_test::runUntil([&] { return answers.size() == 2; }));
  backend.prepare([&] { answers.push_back(QThread::currentThread()); });
  EXPECT_EQ(answers, (std::vector<const QThread *>{main, main, main}));
  platform::CameraBackend::resetForTesting();
}

TEST(SystemCameraTest, ATakeFromARealCameraIsAMovieTheSamplerReads) {
  platform::CameraBackend::resetForTesting();
  platform::CameraBackend &backend = platform::CameraBackend::current();
  if (backend.devices().empty()) GTEST_SKIP() << "no camera on this machine";
  if (backend.access() != platform::CameraAccess::authorized) GTEST_SKIP() << "the camera may not be opened here";
  const std::optional<platform::CameraDeviceInfo> device = backend.defaultDevice();
  ASSERT_TRUE(device.has_value());
  std::unique_ptr<platform::CameraSession> session = backend.makeSession();
  ASSERT_TRUE(session->setDevice(*device));
  int previews = 0;
  // Null images are not counted, so the total grows only with pictures that really arrived.
  session->setPreviewHandler([&](const QImage &image) { previews += image.isNull() ? 0 : 1; });
  std::optional<bool> running;
  session->start([&](bool r) { running = r; });
  ASSERT_TRUE(vantry_test::runUntil([&] { return running.has_value(); }));
  ASSERT_TRUE(*running);

  // Recording is asked for only after the start callback has reported true; the session starts
  // asynchronously and is not ready when start() returns.
  const QString path = vantry_test::moviePath(QStringLiteral("camera.mov"));
  std::optional<platform::CameraSession::Finish> finish;
  session->startRecording(path, [&](const platform::CameraSession::Finish &f) { finish = f; });
  // About two seconds of pictures, counted rather than waited for.
  const int until = previews + 60;
  // The mark was taken after startRecording(), so these 60 pictures all come on top of the ones
  // seen before it.
  ASSERT_TRUE(vantry_test::runUntil([&] { return previews >= until; }));
  session->stopRecording();
  // stopRecording() only asks for the end. The path and the error come with the finish callback,
  // so the movie must not be read before it has run.
  ASSERT_TRUE(vantry_test::runUntil([&] { return finish.has_value(); }));
  ASSERT_FALSE(finish->error.has_value()) << finish->error->toStdString();
  // waitFor turns a nested event loop until the coroutine is done, which lets a plain test body
  // use its result directly.
  const auto frames =
      QCoro::waitFor(vantry::FrameSampler::sampleFrames(QUrl::fromLocalFile(finish->path), 4, 384, 0.4));
  ASSERT_TRUE(frames.ok()) << frames.error().description.toStdString();
  EXPECT_FALSE(frames->empty());
  session->stop();
}

}  // namespace
