// The capture coordinator over scripted device lists of the generated camera:
// which camera it films with, and the one sentence each failure gives.
#include "MovieFixture.h"

#include "Verification/RecordingCameraCoordinator.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::CameraAccess;
using platform::CameraDeviceInfo;
using platform::CameraPosition;
using Coordinator = RecordingCameraCoordinator;

// The one text fills both string fields, so a table row can name the camera it expects by the id
// given here.
CameraDeviceInfo device(const char *id, CameraPosition position) {
  return {QString::fromLatin1(id), QString::fromLatin1(id), position};
}
const CameraDeviceInfo kFront = device("front", CameraPosition::front);
const CameraDeviceInfo kBack = device("back", CameraPosition::back);
// These three state no position, so a request for front or back reaches them only by a fallback
// rule.
const CameraDeviceInfo kBuiltIn = device("built-in", CameraPosition::unspecified);
const CameraDeviceInfo kUsb = device("usb", CameraPosition::unspecified);
const CameraDeviceInfo kUsb2 = device("usb-2", CameraPosition::unspecified);

// Every test sets up its own camera and coordinator through `install`, but `errors` and `readies`
// belong to the fixture and keep adding up over several installs, so a loop has to clear them
// itself.
class CameraCoordinatorTest : public ::testing::Test {
 protected:
  // The coordinator is released here because its callbacks write to `errors` and `readies`, which
  // as later members would be destroyed before it. The check covers a test that installed nothing.
  void TearDown() override {
    if (coordinator) coordinator->teardown();
    coordinator.reset();
    platform::CameraBackend::resetForTesting();
  }

  // A coordinator on a camera with these devices, reporting into `errors`.
  void install(std::vector<CameraDeviceInfo> devices, std::optional<int> defaultIndex = 0,
               CameraAccess access = CameraAccess::authorized) {
    platform::GeneratedCamera::Options options;
    options.devices = std::move(devices);
    options.defaultIndex = defaultIndex;
    options.access = access;
    camera = std::make_shared<platform::GeneratedCamera>(options);
    // The backend is process-wide: `selectCamera` is static and takes no camera, so what it finds
    // depends on this call.
    platform::CameraBackend::installForTesting(camera);
    coordinator = std::make_shared<Coordinator>();
    coordinator->onError = [this](QString text) { errors << text; };
    coordinator->onReady = [this] { ++readies; };
  }
  // Without a session there is no readiness to wait for, so a failed start returns at once. The
  // wait ends on any earlier count too, so `readies` must be 0 before a start that is meant to be
  // waited for.
  void start(CameraPosition position) {
    coordinator->startCamera(position, container);
    if (coordinator->hasSession()) vantry_test::runUntil([&] { return readies > 0; });
  }

  std::shared_ptr<platform::GeneratedCamera> camera;
  std::shared_ptr<Coordinator> coordinator;
  std::shared_ptr<RecordingContainerView> container = std::make_shared<RecordingContainerView>();
  QStringList errors;
  int readies = 0;
};

// Each row is checked twice, by the static choice alone and by a real start, so the two must agree
// on whether there is a camera.
TEST_F(CameraCoordinatorTest, TheCameraChoice) {
  struct Case {
    const char *what;
    std::vector<CameraDeviceInfo> devices;
    std::optional<int> defaultIndex;
    CameraPosition asked;
    QString chosen;  // empty: none
  };
  // A row lists the devices in order and the index of the preferred one. In the first, index 1 is
  // at the front like the request, so "front-2" beats the earlier "front". With built-in, usb and
  // usb-2 nothing is at the back, so the second in the list is taken; a front request that nothing
  // answers takes the first, even when index 1 is preferred.
  const Case cases[] = {
      {"the preferred camera at the asked position", {kFront, device("front-2", CameraPosition::front)}, 1,
       CameraPosition::front, QStringLiteral("front-2")},
      {"the preferred camera elsewhere: the first at the position", {kFront, kBuiltIn, kBack}, 0,
       CameraPosition::back, QStringLiteral("back")},
      {"no preference: the first at the position", {kBuiltIn, kFront}, std::nullopt, CameraPosition::front,
       QStringLiteral("front")},
      {"back that no camera answers: the second", {kBuiltIn, kUsb, kUsb2}, 0, CameraPosition::back,
       QStringLiteral("usb")},
      {"back with a front and another: the second", {kFront, kUsb}, 0, CameraPosition::back, QStringLiteral("usb")},
      {"front that no camera answers: the first", {kBuiltIn, kUsb}, 1, CameraPosition::front,
       QStringLiteral("built-in")},
      {"back with a single camera elsewhere: that one", {kFront}, 0, CameraPosition::back, QStringLiteral("front")},
      {"unspecified: the first of that position", {kFront, kUsb}, std::nullopt, CameraPosition::unspecified,
       QStringLiteral("usb")},
      {"no camera at all", {}, std::nullopt, CameraPosition::front, QString()},
  };
  for (const Case &c : cases) {
    install(c.devices, c.defaultIndex);
    const std::optional<CameraDeviceInfo> chosen = Coordinator::selectCamera(c.asked);
    EXPECT_EQ(chosen ? chosen->uniqueId : QString(), c.chosen) << c.what;
    start(c.asked);
    EXPECT_EQ(coordinator->hasSession(), !c.chosen.isEmpty()) << c.what;
    EXPECT_EQ(coordinator->noCamera, c.chosen.isEmpty()) << c.what;
    // `selectCamera` cannot reach `onError`, so the single sentence expected here comes from the
    // start.
    EXPECT_EQ(errors, c.chosen.isEmpty() ? QStringList{Coordinator::kUnavailableText} : QStringList()) << c.what;
    // The next row replaces camera and coordinator, so the session ends first. A `readies` left at
    // 1 would end the next row's wait before its own session was ready.
    coordinator->teardown();
    errors.clear();
    readies = 0;
  }
}

// Access is settled before the devices matter: the first three rows have a camera and still fail,
// each with a sentence about permission rather than availability.
TEST_F(CameraCoordinatorTest, EachFailureGivesItsSentence) {
  struct Case {
    const char *what;
    CameraAccess access;
    std::vector<CameraDeviceInfo> devices;
    QStringList unopenable;
    QString sentence;
  };
  const Case cases[] = {
      {"denied", CameraAccess::denied, {kFront}, {}, Coordinator::kDeniedText},
      {"restricted", CameraAccess::restricted, {kFront}, {}, Coordinator::kDeniedText},
      {"nobody said yes", CameraAccess::notDetermined, {kFront}, {}, Coordinator::kRefusedText},
      {"no camera", CameraAccess::authorized, {}, {}, Coordinator::kUnavailableText},
      {"the camera cannot be opened", CameraAccess::authorized, {kFront}, {QStringLiteral("front")},
       Coordinator::kUnavailableText},
  };
  for (const Case &c : cases) {
    install(c.devices, 0, c.access);
    // Set after `install`, which makes a new camera for each row, and before the start that tries
    // to open it.
    camera->unopenable = c.unopenable;
    start(CameraPosition::front);
    EXPECT_EQ(errors, QStringList{c.sentence}) << c.what;
    EXPECT_FALSE(coordinator->hasSession()) << c.what;
    // Only an authorized start that finds a device gets as far as making a session. The camera
    // that cannot be opened therefore counts 1, although `hasSession` is false afterwards. This is
    // read before the second start, so it covers the first alone.
    EXPECT_EQ(camera->sessionsMade, c.access == CameraAccess::authorized && !c.devices.empty() ? 1 : 0) << c.what;
    // Every start asks again and says it again.
    start(CameraPosition::front);
    // The inner parentheses are needed: the preprocessor would split the braced list at its comma.
    EXPECT_EQ(errors, (QStringList{c.sentence, c.sentence})) << c.what;
    errors.clear();
  }
}

TEST_F(CameraCoordinatorTest, SwitchingCameras) {
  install({kFront, kBack, kUsb});
  start(CameraPosition::front);
  ASSERT_TRUE(coordinator->isRunning());

  // A camera that cannot be opened: the sentence, and the old camera stays.
  camera->unopenable = {QStringLiteral("back")};
  // A switch has its result when the call returns, so the checks follow without a wait.
  coordinator->switchCamera(CameraPosition::back);
  EXPECT_EQ(errors, QStringList{Coordinator::kSwitchFailedText});
  EXPECT_EQ(coordinator->currentPosition, CameraPosition::front);
  EXPECT_TRUE(coordinator->isRunning());

  // Both are reset, so the same request now succeeds and an empty `errors` speaks for this switch
  // only.
  camera->unopenable.clear();
  errors.clear();
  coordinator->switchCamera(CameraPosition::back);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(coordinator->currentPosition, CameraPosition::back);

  // Unspecified picks the first of its position, the usb camera: a real switch.
  coordinator->switchCamera(CameraPosition::unspecified);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(coordinator->currentPosition, CameraPosition::unspecified);

  // Every camera unplugged: not available, and the position stays.
  camera->options.devices.clear();
  // The preferred index goes with the devices, or it would point into an empty list. The running
  // coordinator sees the change because the devices are looked up at the switch, not remembered
  // from the start.
  camera->options.defaultIndex.reset();
  coordinator->switchCamera(CameraPosition::front);
  EXPECT_EQ(errors, QStringList{Coordinator::kUnavailableText});
  EXPECT_EQ(coordinator->currentPosition, CameraPosition::unspecified);
  EXPECT_TRUE(coordinator->noCamera);
  EXPECT_EQ(camera->sessionsMade, 1);  // switching never builds another session
  // Readiness is reported for the start; the two successful switches add nothing to it.
  EXPECT_EQ(readies, 1);
}

// Calls `startCamera` directly, since the fixture's `start` would wait for a readiness that this
// session does not reach.
TEST_F(CameraCoordinatorTest, ASessionThatDoesNotRunYetIsNotReady) {
  install({kFront, kBack});
  camera->sessionsStart = false;
  coordinator->startCamera(CameraPosition::front, container);
  ASSERT_TRUE(coordinator->hasSession());
  coordinator->startRecording();
  coordinator->capturePhoto();
  // One sentence for each refused call, the recording and the photo.
  EXPECT_EQ(errors, (QStringList{Coordinator::kNotReadyText, Coordinator::kNotReadyText}));
  // A session that is still coming up must not be taken for a missing camera, which has its own
  // flag and sentence.
  EXPECT_FALSE(coordinator->noCamera);
  EXPECT_EQ(camera->moviesStarted + camera->photosTaken, 0);
}

// While the media layer prepares, a start is only a pending wish: a later start replaces it and a
// teardown drops it.
TEST_F(CameraCoordinatorTest, AStartWaitsForTheMediaLayerAndTeardownCancelsIt) {
  install({kFront, kBack});
  camera->preparing = true;
  coordinator->startCamera(CameraPosition::front, container);
  coordinator->startCamera(CameraPosition::back, container);  // the later wish counts
  EXPECT_FALSE(coordinator->hasSession());
  camera->finishPreparing();
  ASSERT_TRUE(vantry_test::runUntil([&] { return readies == 1; }));
  EXPECT_EQ(coordinator->currentPosition, CameraPosition::back);
  // Two starts but one session: the front request was replaced, not run first and then switched.
  EXPECT_EQ(camera->sessionsMade, 1);

  // Ends the first session, so that the checks below can only be about the cancelled start.
  coordinator->teardown();
  camera->preparing = true;
  coordinator->startCamera(CameraPosition::front, container);
  coordinator->teardown();
  camera->finishPreparing();
  EXPECT_FALSE(coordinator->hasSession());
  // Still the one session from the first half, and no sentence: cancelling is not a failure.
  EXPECT_EQ(camera->sessionsMade, 1);
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
// The help beside "Camera not available." says what was looked for and the
// step that helps: a webcam, the video group, or another program to close.
TEST(CameraHelpTest, SaysWhatWasLookedForAndWhatHelps) {
  using Node = Coordinator::VideoNode;
  const struct {
    const char *name;
    // Each node is a path and whether this account may open it. One node that opens is enough to
    // change the reason from the permission to the missing picture, while the text still names the
    // first node, /dev/video0.
    std::vector<Node> nodes;
    QString says;
  } cases[] = {
      {"no device node", {}, QStringLiteral("found none. Plug in a webcam")},
      {"nodes this account may not open", {{QStringLiteral("/dev/video0"), false}, {QStringLiteral("/dev/video1"), false}},
       QStringLiteral("Found /dev/video0, but your account may not open it. Add yourself to the video group")},
      {"a node that gave no picture", {{QStringLiteral("/dev/video0"), false}, {QStringLiteral("/dev/video1"), true}},
       QStringLiteral("Found /dev/video0, but it gave no picture")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Only the telling fragment is compared; the full text is printed when it is absent.
    EXPECT_TRUE(Coordinator::unavailableHelp(c.nodes).contains(c.says)) << Coordinator::unavailableHelp(c.nodes).toStdString();
  }
}

}  // namespace vantry
