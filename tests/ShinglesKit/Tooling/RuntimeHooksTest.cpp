// The host's hooks (test runner, session recording), the result alert, and the
// screenshot of the focused window saved among the tool's pictures.
#include "ShinglesKit/Client/Printers.h"
#include "ShinglesKit/src/ShinglesRuntime.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/WindowHost.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace shingles {
namespace {

using RunResult = ShinglesRuntime::RunResult;

// The request is taken by value so that the coroutine's own frame holds it, whatever becomes of
// the caller's string. Message and transcript differ, so a mix-up of the two would show.
QCoro::Task<RunResult> echoRunner(QString request) { co_return RunResult{true, "ran " + request, "step 1"}; }
QCoro::Task<std::optional<QString>> sessionProvider() { co_return QStringLiteral("session-42"); }

// The hooks are static and the pictures lie on disk, so both would outlast a test. Clearing them
// lets the first test begin without hooks and the screenshot test begin without a folder.
class RuntimeHooks : public ::testing::Test {
 protected:
  void TearDown() override {
    ShinglesRuntime::testRunner = {};
    ShinglesRuntime::currentSessionProvider = {};
    QDir(ShinglesRuntime::screenshotFolder()).removeRecursively();
  }
};

// Without a runner runTest still completes, with a failed result that says why, and the session id
// is empty. The same calls are then repeated with both hooks set.
TEST_F(RuntimeHooks, AnswerWithoutAndWithTheHostsHooks) {
  EXPECT_FALSE(ShinglesRuntime::hasTestRunner());
  EXPECT_FALSE(ShinglesRuntime::canAttachSession());
  const RunResult none = QCoro::waitFor(ShinglesRuntime::runTest("tap login"));
  EXPECT_FALSE(none.passed);
  EXPECT_EQ(none.message, "In-app test runner is not available in this build.");
  EXPECT_TRUE(none.transcript.isEmpty());
  EXPECT_EQ(QCoro::waitFor(ShinglesRuntime::currentSessionId()), std::nullopt);

  // The lambda is no coroutine itself: it starts echoRunner and passes the request on, so the task
  // does not depend on the lambda's captures.
  ShinglesRuntime::testRunner = [](QString request) { return echoRunner(std::move(request)); };
  ShinglesRuntime::currentSessionProvider = [] { return sessionProvider(); };
  EXPECT_TRUE(ShinglesRuntime::hasTestRunner());
  EXPECT_TRUE(ShinglesRuntime::canAttachSession());
  const RunResult ran = QCoro::waitFor(ShinglesRuntime::runTest("tap login"));
  EXPECT_TRUE(ran.passed);
  EXPECT_EQ(ran.message, "ran tap login");
  EXPECT_EQ(ran.transcript, "step 1");
  EXPECT_EQ(QCoro::waitFor(ShinglesRuntime::currentSessionId()), QStringLiteral("session-42"));
}

TEST_F(RuntimeHooks, TheResultAlertShowsAndWaitsForItsDismissal) {
  EXPECT_EQ(ShinglesRuntime::resultAlertTitle({true, "ok", ""}), "\u2705 Test passed");
  EXPECT_EQ(ShinglesRuntime::resultAlertMessage({true, "ok", ""}), "ok");
  const RunResult failed{false, "Login button missing", "1. open\n2. tap"};
  EXPECT_EQ(ShinglesRuntime::resultAlertTitle(failed), "\u274C Test failed");
  // The steps heading and the transcript are added because there is a transcript; the passed
  // result above has none and shows its bare message.
  EXPECT_EQ(ShinglesRuntime::resultAlertMessage(failed), "Login button missing\n\n\u2014 steps \u2014\n1. open\n2. tap");

  // Dismissed from inside its own loop, as the OK button does.
  QString shownTitle;
  // Queued before the alert opens, because showResultAlert does not return until the alert is
  // closed; the timer fires inside the alert's loop.
  QTimer::singleShot(0, [&shownTitle] {
    ASSERT_FALSE(ui::WindowHost::openHosts().empty());
    ui::WindowHost *alert = ui::WindowHost::openHosts().back();
    shownTitle = alert->title();
    EXPECT_EQ(alert->modality(), Qt::ApplicationModal);
    alert->close();
  });
  ShinglesRuntime::showResultAlert(failed);
  EXPECT_EQ(shownTitle, "\u274C Test failed");
}

TEST_F(RuntimeHooks, ScreenshotsOfTheFocusedWindow) {
  ASSERT_TRUE(ui::WindowHost::openHosts().empty());
  // With no window there is nothing to capture: no name comes back and not even the folder is
  // made.
  EXPECT_FALSE(ShinglesRuntime::captureScreenshot());
  EXPECT_FALSE(QDir(ShinglesRuntime::screenshotFolder()).exists());

  ui::WindowHost::Options small;
  small.defaultSize = QSize(60, 40);
  // The windows differ in size and colour, so a saved picture tells which of them it shows.
  ui::WindowHost first(ui::Rectangle().fill(ui::Color(1, 0, 0)), small);
  ui::WindowHost::Options large = small;
  large.defaultSize = QSize(90, 70);
  ui::WindowHost second(ui::Rectangle().fill(ui::Color(0, 0, 1)), large);

  // No window focused: the oldest.
  const std::optional<QString> name = ShinglesRuntime::captureScreenshot();
  ASSERT_TRUE(name);
  EXPECT_TRUE(QRegularExpression("^screenshot-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.jpg$").match(*name).hasMatch())
      << name->toStdString();
  QImage saved(QDir(ShinglesRuntime::screenshotFolder()).filePath(*name));
  ASSERT_FALSE(saved.isNull());
  // The picture is in device pixels: at a ratio of 2, 60 by 40 becomes 120 by 80.
  EXPECT_EQ(saved.size(), QSize(60, 40) * first.devicePixelRatio());
  // JPEG is lossy, so the red is checked against a threshold and not for exactly 255.
  EXPECT_GT(saved.pixelColor(10, 10).red(), 230);

  second.show();
  second.requestActivate();
  // Activation arrives later through the event loop. Capturing before the focus has moved would
  // take the oldest window again.
  ASSERT_TRUE(vantry_test::runUntil([&] { return QGuiApplication::focusWindow() == &second; }));
  const std::optional<QString> focused = ShinglesRuntime::captureScreenshot();
  ASSERT_TRUE(focused);
  EXPECT_NE(*focused, *name);
  saved = QImage(QDir(ShinglesRuntime::screenshotFolder()).filePath(*focused));
  EXPECT_EQ(saved.size(), QSize(90, 70) * second.devicePixelRatio());
  EXPECT_GT(saved.pixelColor(10, 10).blue(), 230);
}

}  // namespace
}  // namespace shingles
