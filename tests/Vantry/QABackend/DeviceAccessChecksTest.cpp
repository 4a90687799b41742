// "Camera Access" and "Location Access": the camera list and the sensor hub's
// location answer mapped to a pass or the sentence the row shows.
#include "Health/VerificationController.h"
#include "Shell/QASmokeChecks.h"
#include "platform/media/CaptureCamera.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantry {
namespace {

QString messageOf(const platform::Result<void> &r) { return r.ok() ? QString() : r.error().localizedDescription(); }

TEST(CameraAccessCheck, DeviceListMapsToAccessAndMessage) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // A node that opens (a plain file stands in), one that cannot be opened for
  // writing (a folder), and one that is gone.
  const QString opens = home.filePath("video0");
  QFile node(opens);
  ASSERT_TRUE(node.open(QIODevice::WriteOnly));
  node.close();
  const QString refuses = home.filePath("video1");
  ASSERT_TRUE(QDir(home.path()).mkdir("video1"));
  const QString gone = home.filePath("video9");

  using platform::CameraAccess;
  const struct {
    std::vector<QString> ids;
    CameraAccess access;
    const char *message;
  } cases[] = {
      {{}, CameraAccess::restricted, "Camera authorization status: restricted"},
      {{refuses}, CameraAccess::denied, "Camera authorization status: denied"},
      {{gone, refuses}, CameraAccess::denied, "Camera authorization status: denied"},
      {{refuses, opens}, CameraAccess::authorized, ""},
      {{QStringLiteral("pipewire:42")}, CameraAccess::authorized, ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cameraAccessOf(c.ids), c.access) << c.message;
    EXPECT_EQ(messageOf(cameraAccessResult(cameraAccessOf(c.ids))), QString::fromUtf8(c.message));
  }
  EXPECT_EQ(messageOf(cameraAccessResult(CameraAccess::notDetermined)), "Camera authorization status: notDetermined");
  EXPECT_EQ(messageOf(cameraAccessResult(CameraAccess(7))), "Unknown camera authorization status");
}

TEST(LocationAccessCheck, OnlyAlwaysPasses) {
  using S = LocationAuthorizationStatus;
  const struct {
    S status;
    const char *message;
  } cases[] = {
      {S::authorizedAlways, ""},
      {S::notDetermined, "Location authorization status: notDetermined"},
      {S::restricted, "Location authorization status: restricted"},
      {S::denied, "Location authorization status: denied"},
      {S::authorizedWhenInUse, "Unknown location authorization status"},
  };
  for (const auto &c : cases) EXPECT_EQ(messageOf(locationAccessResult(c.status)), QString::fromUtf8(c.message));
}

}  // namespace
}  // namespace vantry
