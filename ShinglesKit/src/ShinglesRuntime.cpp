/*
 * Joins the tool to its host and to the desktop: it wraps a shell script as a build action, calls
 * the host's optional hooks, shows a test result in a blocking window and saves pictures of the
 * app's windows. An unset hook is an ordinary case and gives a failed result or no session. The
 * screenshot path runs from picking a window through rendering and JPEG encoding to an atomic
 * write, and a failure at any of these steps ends in an empty optional.
 */
#include "ShinglesRuntime.h"

#include "ShinglesKit/core/ShellScriptRunner.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Paths.h"
#include "platform/core/Result.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QUuid>

#include <algorithm>

namespace shingles {

ShinglesRuntime::TestRunner ShinglesRuntime::testRunner;
ShinglesRuntime::SessionProvider ShinglesRuntime::currentSessionProvider;

BuildAction ShinglesRuntime::scriptBuildAction(QString scriptPath, QString workingDirectory, QStringList arguments,
                                               QString shell) {
  // The arguments are captured by value, so the action can be called repeatedly and long after
  // this function has returned.
  return [scriptPath, workingDirectory, arguments, shell](BuildOutput output) {
    return runShellScript(scriptPath, workingDirectory, arguments, shell, std::move(output));
  };
}

QCoro::Task<ShinglesRuntime::RunResult> ShinglesRuntime::runTest(QString request) {
  // Read once: the host may set the hook meanwhile.
  const TestRunner runner = testRunner;
  if (!runner) co_return RunResult{false, QStringLiteral("In-app test runner is not available in this build."), {}};
  // `runner` lives in this coroutine's frame until the await ends, so the callable stays alive
  // even if the host replaces the hook during the run.
  co_return co_await runner(std::move(request));
}

QCoro::Task<std::optional<QString>> ShinglesRuntime::currentSessionId() {
  const SessionProvider provider = currentSessionProvider;
  if (!provider) co_return std::nullopt;
  co_return co_await provider();
}

QString ShinglesRuntime::resultAlertTitle(const RunResult &result) {
  return result.passed ? QStringLiteral("\u2705 Test passed") : QStringLiteral("\u274C Test failed");
}

QString ShinglesRuntime::resultAlertMessage(const RunResult &result) {
  // Without steps the separator heading is left out too, and the body is the message alone.
  if (result.transcript.isEmpty()) return result.message;
  return result.message + QStringLiteral("\n\n\u2014 steps \u2014\n") + result.transcript;
}

void ShinglesRuntime::showResultAlert(const RunResult &result) {
  // The button's action is built before the window it must close exists. This shared holder is
  // captured empty and filled once the window has been constructed; it must be filled before the
  // button can be pressed.
  auto close = std::make_shared<std::function<void()>>();
  ui::WindowHost::Options options;
  options.title = resultAlertTitle(result);
  options.defaultSize = QSize(420, 180);
  options.resizesToContentMinimum = true;
  ui::WindowHost window(ui::VStack(ui::HorizontalAlignment::leading(), 12.0,
                                   {ui::Text(resultAlertTitle(result)).font(ui::Font::headline()),
                                    ui::Text(resultAlertMessage(result)),
                                    ui::Button(QStringLiteral("OK"), [close] { (*close)(); })})
                            .padding(20),
                        options);
  *close = [&window] { window.close(); };
  // Set before `show`, because Qt does not apply a changed modality to a window that is already
  // visible.
  window.setModality(Qt::ApplicationModal);
  QEventLoop loop;
  QObject::connect(&window, &QWindow::visibleChanged, &loop, [&loop](bool visible) {
    if (!visible) loop.quit();
  });
  window.show();
  // The loop ends only on the change to hidden. If the window did not become visible, that signal
  // would never come and the wait would not end.
  if (window.isVisible()) loop.exec();
}

std::optional<QByteArray> ShinglesRuntime::keyWindowJPEG(double quality) {
  const std::vector<ui::WindowHost *> open = ui::WindowHost::openHosts();
  if (open.empty()) return std::nullopt;
  ui::WindowHost *window = open.front();
  // The cast gives null when nothing has focus or the focused window is of another kind; the first
  // open host is then kept.
  if (auto *focused = dynamic_cast<ui::WindowHost *>(QGuiApplication::focusWindow());
      focused && std::find(open.begin(), open.end(), focused) != open.end())
    window = focused;
  const QImage image = window->renderImage(window->devicePixelRatio());
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // JPEG has no alpha channel, hence the conversion to RGB32. The quality is clamped before
  // scaling: 0.8 becomes 80, and 1.5 is held at 100.
  if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG", int(std::clamp(quality, 0.0, 1.0) * 100)))
    return std::nullopt;
  return bytes;
}

QString ShinglesRuntime::screenshotFolder() { return QDir(platform::Paths::documentsDir()).filePath(QStringLiteral("ShingleImages")); }

std::optional<QString> ShinglesRuntime::captureScreenshot() {
  const std::optional<QByteArray> jpeg = keyWindowJPEG(0.8);
  if (!jpeg) return std::nullopt;
  const QString name =
      QStringLiteral("screenshot-%1.jpg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
  // The name is returned only after the write succeeded, and callers must join it to
  // `screenshotFolder()` to find the file.
  if (!platform::DocumentStore::writeAtomically(QDir(screenshotFolder()).filePath(name), *jpeg)) return std::nullopt;
  return name;
}

}  // namespace shingles
