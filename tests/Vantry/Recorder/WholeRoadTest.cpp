// The main road end to end: a take on the generated camera becomes 24 stills,
// the fake "verify-images" names the habit and the habit is credited.
#include "Vantry/Verification/VerificationTestSupport.h"

#include "MovieFixture.h"

#include "Verification/Screens/VideoRecorderView.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

// Adds a generated camera and a temporary folder under the home directory to the queue's fixture,
// so the recorder's output goes into the same queue that the grading tests use.
class RecorderRoadTest : public QueueTest {
 protected:
  void SetUp() override {
    QueueTest::SetUp();
    tmp = QDir::home().filePath(QStringLiteral("tmp/road"));
    QDir().mkpath(tmp);
    // Qt takes its temporary path from TMPDIR on Unix, so temporary files made during the test
    // land in this folder.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    platform::CameraBackend::installForTesting(camera);
  }
  void TearDown() override {
    // Undoes SetUp in reverse order: the camera, the variable, then the base fixture.
    platform::CameraBackend::resetForTesting();
    qunsetenv("TMPDIR");
    QueueTest::TearDown();
  }
  QString tmp;
  std::shared_ptr<platform::GeneratedCamera> camera = std::make_shared<platform::GeneratedCamera>();
};

TEST_F(RecorderRoadTest, ATakeOnTheCameraIsGradedAndCreditsTheHabit) {
  const fake::FakeUser &user = signInAndSync();
  queue().start(user.id);
  ASSERT_TRUE(waitForBackgroundWork());
  const UserHabit stretching = makeHabit(QStringLiteral("Stretching"), VerificationType::video, QString());
  setHabits({stretching});
  // Emptied after sign-in and setup, so requests logged from here on belong to the take.
  server.clearLog();
  // Must be set before the screen is built, or the consent sheet would hold the take back.
  platform::UserDefaults::standard().set(VideoRecorderView::Model::kConsentKey, true);

  auto model = std::make_shared<VideoRecorderView::Model>();
  int closes = 0;
  ui::testing::Harness h(VideoRecorderView([&] { ++closes; }, model), {640, 480});
  h.update();
  ASSERT_TRUE(vantry_test::runUntil([&] { return model->phase.get() == VideoRecorderView::Phase::recording; }));
  h.update();
  for (int i = 0; i < 65; ++i) h.advance(1.0, 1.0);
  h.tap(h.find("recorder-shutter"));
  ASSERT_TRUE(vantry_test::runUntil([&] { return closes == 1 || model->errorMessage.get().has_value(); }));
  ASSERT_EQ(closes, 1) << model->errorMessage.get().value_or("").toStdString();
  // The screen closes once the job is queued, while grading still goes on. The job's status and
  // verdict are settled only when the background work has ended.
  ASSERT_TRUE(waitForBackgroundWork());

  ASSERT_EQ(queue().jobs.get().size(), 1u);
  const VerificationJob job = queue().jobs.get().front();
  EXPECT_EQ(gradeRequests(), 1);
  EXPECT_EQ(job.userId, user.id);
  EXPECT_EQ(job.frameFilenames.size(), 24u);
  EXPECT_EQ(job.status, VerificationJob::Status::verified);
  ASSERT_TRUE(job.verdict.has_value());
  EXPECT_EQ(job.verdict->matchedHabitId, stretching.id);
  EXPECT_TRUE(stored(stretching).isCompletedToday);
  EXPECT_EQ(stagesOf(job).front(), QStringLiteral("Recording"));
  EXPECT_EQ(stagesOf(job).back(), QStringLiteral("Habit"));
}

}  // namespace
}  // namespace vantry::testing
