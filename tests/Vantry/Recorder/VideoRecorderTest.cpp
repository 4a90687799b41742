/*
 * Drives the recorder screen with a generated camera and a clock the tests move themselves, then
 * checks what comes out: the phase, the sentence shown, the movies started and finished, the
 * queued jobs and the files left behind. Tests that need a take call acceptConsent() before
 * open(), because a screen opened without consent shows the sheet and stays idle. Changes in the
 * model can be checked right after a call or a harness update, but work done by the camera or the
 * queue finishes later and is awaited with runUntil. The test of lengths and texts at the end
 * needs no screen and runs through tables.
 */
#include "RecorderFixture.h"

#include "Verification/FrameSampler.h"
#include "Verification/RecordingTimer.h"

#include "Habits/UserHabit.h"
#include "platform/core/Paths.h"

using namespace vantry;
using vantry_test::runUntil;
using Phase = VideoRecorderView::Phase;

namespace {

class VideoRecorderTest : public vantry_test::RecorderTest {};

// No movie may start while the sheet is up, so the count is zero before the tap and one after it.
// Accepting stores the answer and starts the take in the same step; nothing is awaited in between.
TEST_F(VideoRecorderTest, ConsentComesFirstAndGotItStartsTheTake) {
  open();
  EXPECT_TRUE(model->showConsent.get());
  EXPECT_EQ(model->phase.get(), Phase::idle);
  EXPECT_EQ(camera->moviesStarted, 0);
  // The sheet says what leaves the computer and what stays.
  EXPECT_TRUE(harness->findText(
                         "When you stop a recording or take a photo, still frames are uploaded to an AI model that "
                         "checks whether you did the activity. Only the frames are sent. The video stays on this "
                         "computer for 7 days so you can reanalyze it, then it is deleted; the frames stay on this "
                         "computer so you can review them.")
                  .exists());
  harness->advance(0.5);
  EXPECT_TRUE(matchesReference(*harness, "recorder-consent"));

  harness->tap(harness->find("recorder-consent-accept"));
  harness->update();
  // The answer is kept in the user defaults, so setting this key beforehand has the same effect as
  // accepting the sheet; WholeRoadTest does just that.
  EXPECT_TRUE(platform::UserDefaults::standard().boolValue(VideoRecorderView::Model::kConsentKey));
  EXPECT_EQ(model->phase.get(), Phase::recording);
  EXPECT_EQ(camera->moviesStarted, 1);
  EXPECT_TRUE(model->camera->isRecordingNow);
}

// The automatic start belongs to the screen, not to each showing of the tab: after leaving and
// coming back the camera runs again, but moviesStarted stays at 1.
TEST_F(VideoRecorderTest, WithConsentGivenTheCameraStartsATakeByItselfOnce) {
  acceptConsent();
  open();
  EXPECT_EQ(model->phase.get(), Phase::recording);
  EXPECT_FALSE(model->showConsent.get());
  record(3);
  EXPECT_EQ(model->elapsed.get(), 3);
  EXPECT_EQ(harness->findText("00:03").exists(), true);
  EXPECT_TRUE(matchesReference(*harness, "recorder-recording"));
  // Leaving the tab discards the take; coming back starts the camera, not a take.
  tab->active = false;
  // The view notices the changed tab during this update, so phase and session can be checked
  // straight after it. The camera closes the discarded movie later, so moviesFinished has to be
  // awaited before looking for leftover files.
  harness->update();
  EXPECT_EQ(model->phase.get(), Phase::idle);
  EXPECT_FALSE(model->camera->hasSession());
  ASSERT_TRUE(runUntil([&] { return camera->moviesFinished == 1; }));
  EXPECT_TRUE(leftoverMovies().isEmpty());
  tab->active = true;
  harness->update();
  // Leaving dropped the session, so a new one has to start, and it reports running only after a
  // while.
  ASSERT_TRUE(runUntil([&] { return model->camera->isRunning(); }));
  harness->update();
  EXPECT_EQ(model->phase.get(), Phase::idle);
  EXPECT_EQ(camera->moviesStarted, 1);
  EXPECT_TRUE(jobs().empty());
  EXPECT_FALSE(model->errorMessage.get().has_value());
  harness->advance(0.5);
  EXPECT_TRUE(matchesReference(*harness, "recorder-idle"));
}

TEST_F(VideoRecorderTest, ASixtyFiveSecondTakeIsQueuedWithTwentyFourStillsAndClosesTheScreen) {
  acceptConsent();
  // Read before the screen opens. The clock moves only when the test moves it, so the job's times
  // can be compared exactly: 65 recorded seconds end at start + 65.
  const platform::Date start = platform::Date::now();
  open();
  record(65);
  harness->tap(harness->find("recorder-shutter"));
  harness->update();
  EXPECT_EQ(model->phase.get(), Phase::processing);
  EXPECT_TRUE(harness->findText("Saving and queuing your recording…").exists());
  EXPECT_FALSE(harness->find("recorder-shutter").exists());
  // The square from x 280 to 360 and y 380 to 460 is left out of the comparison, so a difference
  // there does not fail the test.
  EXPECT_TRUE(matchesReference(*harness, "recorder-processing", {.ignoredAreas = {QRectF(280, 380, 80, 80)}}));

  // Waits for either outcome, so a failed take ends the wait early and the next assertion prints
  // the sentence the screen shows instead of a bare timeout.
  ASSERT_TRUE(runUntil([&] { return closes == 1 || model->errorMessage.get().has_value(); }));
  ASSERT_EQ(closes, 1) << model->errorMessage.get().value_or("").toStdString();
  ASSERT_EQ(jobs().size(), 1u);
  const VerificationJob job = jobs().front();
  EXPECT_EQ(job.frameFilenames.size(), 24u);
  EXPECT_EQ(job.recordedAt, start);
  EXPECT_EQ(job.endedAt, start.addingTimeInterval(65));
  EXPECT_TRUE(VerificationJobQueue::shared().hasOriginalMovie(job));
  EXPECT_TRUE(leftoverMovies().isEmpty());
  ASSERT_TRUE(job.events.has_value());
  // The first four events are read by index below, so fewer must stop the test here. More are
  // allowed, since only the beginning of the list is fixed.
  ASSERT_GE(job.events->size(), 4u);
  const auto &e = *job.events;
  EXPECT_EQ(e[0].stage, "Recording");
  EXPECT_EQ(e[0].message, "Recording started.");
  EXPECT_EQ(e[0].at, start);
  EXPECT_EQ(e[1].message, "Recording stopped after 1m 5s.");
  EXPECT_EQ(e[1].at, start.addingTimeInterval(65));
  // The middle of this sentence varies with the movie, so only its two ends are compared. Both
  // ends would also match a text that says the size is unknown, which is why that is ruled out on
  // its own.
  EXPECT_TRUE(e[2].message.startsWith("Saved the movie (")) << e[2].message.toStdString();
  EXPECT_TRUE(e[2].message.endsWith("); sampling 24 frames at up to 384 px…")) << e[2].message.toStdString();
  EXPECT_FALSE(e[2].message.contains("size unknown"));
  EXPECT_EQ(e[3].stage, "Frames");
  EXPECT_TRUE(e[3].message.startsWith("Sampled 24 frames · ")) << e[3].message.toStdString();
  EXPECT_TRUE(e[3].message.endsWith(". Only these frames are sent; the movie is kept 7 days in case you reanalyze it."));
}

// Two failures at different points: first the camera delivers a movie the sampler cannot decode,
// then the camera itself reports that the take failed. Each returns to idle with its own sentence,
// queues no job and keeps the screen open.
TEST_F(VideoRecorderTest, FailedTakesLeaveTheScreenOpenWithTheReason) {
  acceptConsent();
  open();
  record(5);
  // A movie that cannot be decoded: no job, no file, the sampler's sentence.
  camera->nextMovieFault = platform::GeneratedCamera::MovieFault::unreadable;
  // The take was already running when the fault was set, so the fault acts on how the movie is
  // finished, not on how it starts. It must be set before this press, which ends the take.
  model->shutterTapped();
  ASSERT_TRUE(runUntil([&] { return model->phase.get() == Phase::idle; }));
  harness->update();
  EXPECT_EQ(model->errorMessage.get(), QStringLiteral("Couldn't read any frames from the recording."));
  EXPECT_TRUE(jobs().empty());
  EXPECT_TRUE(leftoverMovies().isEmpty());
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(harness->find("recorder-copy-error").exists());
  EXPECT_TRUE(matchesReference(*harness, "recorder-error"));

  // The next press clears the message and records again; this time the camera fails.
  model->shutterTapped();
  // Clearing the old sentence and starting the new take both happen within the press, so neither
  // needs a wait.
  EXPECT_FALSE(model->errorMessage.get().has_value());
  EXPECT_EQ(model->phase.get(), Phase::recording);
  camera->nextMovieFault = platform::GeneratedCamera::MovieFault::failed;
  model->shutterTapped();
  ASSERT_TRUE(runUntil([&] { return model->phase.get() == Phase::idle; }));
  EXPECT_EQ(model->errorMessage.get(), QStringLiteral("Recording failed — please try again."));
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(closes, 0);
}

TEST_F(VideoRecorderTest, AMovieTheQueueCannotSaveIsReportedAndTheScreenStays) {
  acceptConsent();
  open();
  record(2);
  // The queue's frame folder is a file: nothing can be written there.
  const QString documents = platform::Paths::documentsDir() + QStringLiteral("/video_verification_frames");
  // The folder has to go first, because a file cannot be opened for writing where a directory
  // stands. The parent is then made again in case it does not exist, or the file could not be
  // created.
  QDir(documents).removeRecursively();
  QDir().mkpath(platform::Paths::documentsDir());
  QFile blocker(documents);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  model->shutterTapped();
  // Stops on a close as well, so a movie wrongly taken as saved fails on the count below instead
  // of running into the timeout.
  ASSERT_TRUE(runUntil([&] { return model->phase.get() == Phase::idle || closes > 0; }));
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(model->errorMessage.get(), QStringLiteral("Couldn't save the recording — please try again."));
  EXPECT_TRUE(jobs().empty());
  EXPECT_TRUE(leftoverMovies().isEmpty());
  // Leaves no file behind where the queue needs a folder.
  QFile::remove(documents);
}

TEST_F(VideoRecorderTest, APhotoBecomesAOneStillJobFromTheBackCamera) {
  acceptConsent();
  open();
  // Switching to photo discards the running take without a word.
  harness->tap(harness->find("recorder-mode-toggle"));
  harness->update();
  EXPECT_EQ(model->captureMode.get(), RecorderCaptureMode::photo);
  EXPECT_EQ(model->phase.get(), Phase::idle);
  EXPECT_EQ(model->camera->currentPosition, platform::CameraPosition::back);
  // The discarded take is closed in the background. Waiting for it shows that its file is removed
  // and that its end raises no message in photo mode.
  ASSERT_TRUE(runUntil([&] { return camera->moviesFinished == 1; }));
  EXPECT_TRUE(leftoverMovies().isEmpty());
  EXPECT_FALSE(model->errorMessage.get().has_value());
  EXPECT_EQ(harness->find("recorder-shutter").label(), "Take photo");
  EXPECT_TRUE(matchesReference(*harness, "recorder-photo"));

  // A failed still says so; the next one is queued.
  camera->nextPhotoFails = true;
  harness->tap(harness->find("recorder-shutter"));
  ASSERT_TRUE(runUntil([&] { return model->phase.get() == Phase::idle; }));
  EXPECT_EQ(model->errorMessage.get(), QStringLiteral("Photo failed — please try again."));

  // Read after the failed still, so it is the time of the press that succeeds.
  const platform::Date at = platform::Date::now();
  harness->update();
  harness->tap(harness->find("recorder-shutter"));
  model->shutterTapped();  // a second press while processing takes nothing
  ASSERT_TRUE(runUntil([&] { return closes == 1; }));
  // The failed still counts too: one that failed, one that was queued, and none for the extra
  // press during processing.
  EXPECT_EQ(camera->photosTaken, 2);
  ASSERT_EQ(jobs().size(), 1u);
  const VerificationJob job = jobs().front();
  EXPECT_EQ(job.frameFilenames.size(), 1u);
  // A still has no length, so both ends of the job carry the moment of the press.
  EXPECT_EQ(job.recordedAt, at);
  EXPECT_EQ(job.endedAt, at);
  // A photo job has only its one still; there is no movie to keep for a later reanalysis.
  EXPECT_FALSE(VerificationJobQueue::shared().hasOriginalMovie(job));
  ASSERT_GE(job.events->size(), 2u);
  EXPECT_EQ((*job.events)[0].message, "Photo captured on the rear camera.");
  EXPECT_TRUE((*job.events)[1].message.startsWith("Shrank the "));
  EXPECT_TRUE((*job.events)[1].message.endsWith(" KB) for grading.")) << (*job.events)[1].message.toStdString();

  // Back to video in a new screen starts at once again.
}

// The two switches follow each other without the event loop turning, so the first take is still
// being closed when the second is wanted. The phase says recording at once, while the camera
// starts its second movie only afterwards.
TEST_F(VideoRecorderTest, SwitchingBackToVideoStartsANewTakeAtOnce) {
  acceptConsent();
  open();
  model->switchCaptureMode(RecorderCaptureMode::photo);
  model->switchCaptureMode(RecorderCaptureMode::video);
  EXPECT_EQ(model->phase.get(), Phase::recording);
  // Video goes back to the front camera, where photo mode had chosen the back one.
  EXPECT_EQ(model->camera->currentPosition, platform::CameraPosition::front);
  // The new take starts once the thrown-away one is closed.
  ASSERT_TRUE(runUntil([&] { return camera->moviesStarted == 2; }));
  EXPECT_TRUE(model->camera->isRecordingNow);
  // Closing while recording leaves no job and no file.
  harness->tap(harness->find("recorder-close"));
  EXPECT_EQ(closes, 1);
  // Thrown-away takes are finished as well: one from the switch to photo and one from this close
  // make two.
  ASSERT_TRUE(runUntil([&] { return camera->moviesFinished == 2; }));
  EXPECT_TRUE(leftoverMovies().isEmpty());
  EXPECT_TRUE(jobs().empty());
}

TEST_F(VideoRecorderTest, WithoutACameraTheScreenOpensAtOnceAndEachPressLooksAgain) {
  acceptConsent();
  // The default index goes together with the list, since it would otherwise point at a device that
  // is no longer there.
  camera->options.devices.clear();
  camera->options.defaultIndex.reset();
  // The media layer is still starting: the screen is there all the same.
  camera->preparing = true;
  show();
  EXPECT_TRUE(harness->find("recorder-shutter").exists());
  EXPECT_FALSE(model->errorMessage.get().has_value());
  // Until now no error may show, because an unfinished start does not yet mean that there is no
  // camera. Only the finished one settles it.
  camera->finishPreparing();
  harness->update();
  EXPECT_EQ(model->errorMessage.get(), RecordingCameraCoordinator::kUnavailableText);
  EXPECT_TRUE(model->noCamera.get());
  // Beside the red sentence: what was looked for, and what would help.
  EXPECT_EQ(harness->find("recorder-camera-help").text(),
            RecordingCameraCoordinator::unavailableHelp({}));
  harness->advance(0.5);
  EXPECT_TRUE(matchesReference(*harness, "recorder-no-camera"));
  harness->writeArtifact("recorder-no-camera", 2);

  // Each press, in either mode, looks for a camera again and says there is none.
  for (const RecorderCaptureMode mode : {RecorderCaptureMode::photo, RecorderCaptureMode::video}) {
    model->switchCaptureMode(mode);
    // Cleared by hand, so the sentence found after the tap must come from this press and not from
    // opening the screen or from the round before.
    model->errorMessage = std::nullopt;
    harness->update();
    harness->tap(harness->find("recorder-shutter"));
    harness->update();
    EXPECT_EQ(model->errorMessage.get(), RecordingCameraCoordinator::kUnavailableText) << rawValue(mode).toStdString();
    EXPECT_EQ(model->phase.get(), Phase::idle);
  }
  // A node that is there but gives no picture names it and what to try.
  QFile node(RecordingCameraCoordinator::deviceFolder + QStringLiteral("/video0"));
  // An empty file is enough here: the help text only needs to find the node by name, while the
  // camera's own device list stays empty.
  ASSERT_TRUE(node.open(QIODevice::WriteOnly));
  node.close();
  harness->tap(harness->find("recorder-shutter"));
  harness->update();
  EXPECT_TRUE(harness->find("recorder-camera-help").text().startsWith(
      QStringLiteral("Found ") + node.fileName() + QStringLiteral(", but ")));
  // A camera plugged in meanwhile is found by the next press; the take starts once it runs.
  camera->options.devices = {{QStringLiteral("usb"), QStringLiteral("USB camera"), platform::CameraPosition::unspecified}};
  harness->tap(harness->find("recorder-shutter"));
  // This press does two things: it finds the new camera and remembers that a take was wanted.
  // Recording begins once the session runs, so the phase has to be awaited and no second press is
  // needed.
  ASSERT_TRUE(runUntil([&] { return model->phase.get() == Phase::recording; }));
  harness->update();
  EXPECT_FALSE(model->noCamera.get());
  EXPECT_FALSE(model->errorMessage.get().has_value());
  EXPECT_EQ(camera->moviesStarted, 1);
  harness->tap(harness->find("recorder-close"));
  ASSERT_TRUE(runUntil([&] { return camera->moviesFinished == 1; }));
  EXPECT_TRUE(leftoverMovies().isEmpty());
}

TEST_F(VideoRecorderTest, OpeningLooksForACameraAgainAndAStartingOneIsNotReady) {
  camera->options.devices.clear();
  camera->options.defaultIndex.reset();
  show();
  EXPECT_TRUE(model->noCamera.get());
  // Ends the first screen altogether, so what is seen later comes from a new model that looked for
  // the camera on opening, not from a retry in the old one.
  harness.reset();
  model.reset();
  // Plugged in, and slow to start: a new screen finds it, and a photo asked
  // before it runs is refused for now.
  camera->options = platform::GeneratedCamera::Options();
  // The device can be found, but its session does not come to run, which holds the screen in the
  // state between having a session and being ready.
  camera->sessionsStart = false;
  acceptConsent();
  show();
  model->switchCaptureMode(RecorderCaptureMode::photo);
  harness->update();
  EXPECT_TRUE(model->camera->hasSession());
  // A camera that is still starting is not the same as none: noCamera stays false, and the press
  // gets the not-ready sentence without a photo being taken.
  EXPECT_FALSE(model->noCamera.get());
  harness->tap(harness->find("recorder-shutter"));
  EXPECT_EQ(model->errorMessage.get(), RecordingCameraCoordinator::kNotReadyText);
  EXPECT_EQ(camera->photosTaken, 0);
}

TEST_F(VideoRecorderTest, TheBellRingsAtTheLengthAndEveryTwoSecondsForThirtySeconds) {
  acceptConsent();
  open();
  model->chooseTimerLength(1);
  EXPECT_TRUE(model->timerOn());
  std::vector<int> beepsAt;
  int heard = 0;
  for (int second = 1; second <= 100; ++second) {
    tick();
    // The bell's total is compared after each one-second tick, so a second is noted only when the
    // bell rang during it.
    if (bell->total() != heard) {
      heard = bell->total();
      beepsAt.push_back(second);
    }
    // Second 61 lies between two rings, so the banner has to stay up for the whole ringing time
    // and not just on a beep.
    if (second == 61) {
      harness->update();
      EXPECT_TRUE(harness->findText("1 min is up — Silence").exists());
      EXPECT_TRUE(matchesReference(*harness, "recorder-ringing"));
    }
  }
  // The first ring is at 60, the length of one minute. Then come 62, 64 and so on up to 88,
  // fifteen rings in all; at 90 the thirty seconds are over and the bell stays silent.
  std::vector<int> expected{60};
  for (int s = 62; s < 90; s += 2) expected.push_back(s);
  EXPECT_EQ(beepsAt, expected);
  EXPECT_FALSE(model->timerBeeping.get());
  EXPECT_EQ(model->phase.get(), Phase::recording);  // the take runs on
  EXPECT_EQ(model->elapsed.get(), 100);

  // Turning the timer off and on re-arms from the start: it rings at the next tick.
  model->setTimerOn(false);
  // The fallback is true, so reading false proves that the choice was stored; a missing key would
  // read as true.
  EXPECT_FALSE(platform::UserDefaults::standard().boolValue("recorder.timerOn", true));
  model->setTimerOn(true);
  // The take is 100 seconds old, already past the one-minute length, so a timer armed again is due
  // with the next tick.
  tick();
  EXPECT_TRUE(model->timerBeeping.get());
  harness->update();
  harness->tap(harness->find("recorder-timer-silence"));
  EXPECT_FALSE(model->timerBeeping.get());
  // Off while ringing: the beeps stop at once.
  model->setTimerOn(false);
  model->setTimerOn(true);
  tick();
  const int before = bell->total();
  model->setTimerOn(false);
  // Ten more seconds would hold several rings at the two-second pace, so an unchanged total shows
  // that the bell has stopped.
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(bell->total(), before);
}

// The config text is passed on as it is, because reading a length out of it is part of what the
// table below checks.
UserHabit habitWith(std::optional<qint64> meditation, QString config, bool done = false) {
  UserHabit h;
  h.meditationMinutes = meditation;
  h.configValue = std::move(config);
  h.isCompletedToday = done;
  return h;
}

TEST(RecordingTimerTest, LengthsAndTexts) {
  struct Case {
    std::vector<UserHabit> habits;
    int minutes;
  };
  // A habit's own 10 minutes win over a later "20 min"; once that habit is done today it no longer
  // counts, and 20 is read from the other's text. A stored zero does not fall back to the text
  // beside it, and a bare "15" without a unit is no length. With nothing usable the answer is 30.
  const std::vector<Case> cases{
      {{}, 30},
      {{habitWith(10, ""), habitWith(std::nullopt, "20 min")}, 10},
      {{habitWith(10, "", true), habitWith(std::nullopt, "20 min")}, 20},
      {{habitWith(0, "15 min")}, 30},
      {{habitWith(std::nullopt, "15")}, 30},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(defaultTimerLength(cases[i].habits), cases[i].minutes) << i;

  // A length outside the usual ones is put in by size, so 40 lands between 30 and 45. One that is
  // already there, such as 30, is not listed twice.
  EXPECT_EQ(timerLengthOptions(40), (std::vector<int>{1, 2, 3, 5, 10, 15, 20, 25, 30, 40, 45, 60, 90}));
  EXPECT_EQ(timerLengthOptions(30), (std::vector<int>{1, 2, 3, 5, 10, 15, 20, 25, 30, 45, 60, 90}));
  // Zero is shown as one minute. From 60 on the hours are split off, so 90 is 1 hr and 30 min, and
  // a rest of zero is left out, as in 60 and 120.
  const std::vector<std::pair<int, QString>> texts{
      {0, "1 min"}, {59, "59 min"}, {60, "1 hr"}, {90, "1 hr 30 min"}, {120, "2 hr"}};
  for (const auto &[m, text] : texts) EXPECT_EQ(timerLengthText(m), text) << m;
  // Negative seconds show as zero. The hour appears only from 3600 on: 3725 is 3600 + 2 × 60 + 5,
  // so 1:02:05.
  const std::vector<std::pair<int, QString>> clock{
      {-4, "00:00"}, {59, "00:59"}, {65, "01:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}};
  for (const auto &[s, text] : clock) EXPECT_EQ(elapsedText(s), text) << s;
  EXPECT_EQ(recorderCaptureModeFromRaw("photo"), RecorderCaptureMode::photo);
  // An unknown text gives no mode at all rather than a default, so the caller has to decide.
  EXPECT_EQ(recorderCaptureModeFromRaw("movie"), std::nullopt);
}

}  // namespace
