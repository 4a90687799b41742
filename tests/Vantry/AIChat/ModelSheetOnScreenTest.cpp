// The model sheet in a real window on an X server, against the fake model
// host run as its own program: a generated model is downloaded, paused and
// resumed by clicks on the window.
#include "AIChatTestSupport.h"

#include "AIChat/Screens/ChatModelSheet.h"
#include "AIChat/ChatModelStore.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/WindowHost.h"
#include "support/ServedProcess.h"

#include <QGuiApplication>
#include <QMouseEvent>

namespace vantry::testing {
namespace {

// Drives the sheet the way a person would: it finds a button in the accessibility tree, sends
// mouse events at its centre and polls until the model's state follows. The two tree searches feed
// `click`, which looks for the model's row first and then for the labelled button inside it. The
// test starts the host program, points the app at it through the environment, and only then resets
// the shared store and opens the window. After that each step waits for the one before: download,
// cancel, resume, delete.
std::optional<QRectF> frameOf(const ui::AccessibilityTreeNode &node, const QString &label, const QRectF &within) {
  if (node.element.label == label && within.contains(node.frame.center())) return node.frame;
  for (const auto &child : node.children)
    if (auto found = frameOf(child, label, within)) return found;
  return std::nullopt;
}

// Depth-first search that returns the first node with this identifier, or nothing when the row is
// not in the tree yet.
std::optional<QRectF> identified(const ui::AccessibilityTreeNode &node, const QString &identifier) {
  if (node.element.identifier == identifier) return node.frame;
  for (const auto &child : node.children)
    if (auto found = identified(child, identifier)) return found;
  return std::nullopt;
}

// A click where the row's button is drawn, through the window's own mouse handling.
bool click(ui::WindowHost &window, const QString &label) {
  // The tree is read anew on every call, because the row's buttons change with the download state
  // and an old frame could point at a button that is gone.
  const ui::AccessibilityTreeNode tree = ui::accessibilityTree(window.host());
  const std::optional<QRectF> row = identified(tree, QStringLiteral("model-row-Test-VL"));
  if (!row) return false;
  const std::optional<QRectF> frame = frameOf(tree, label, *row);
  if (!frame) return false;
  const QPointF at = frame->center();
  const QPointF global = window.mapToGlobal(at);
  // The last but one button argument is the set still held down after the event: left for the
  // press, none for the release.
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
  QCoreApplication::sendEvent(&window, &release);
  return true;
}

TEST(ModelSheetOnScreen, DownloadsPausesAndResumesAGeneratedModel) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  platform::Keychain::useMemoryBackend();
  vantry_test::ServedProcess host;
  ASSERT_TRUE(host.start(QStringLiteral(VANTRY_FAKE_MODEL_HOST), {QStringLiteral("--size"), QStringLiteral("6")}));
  ASSERT_TRUE(host.firstLine.startsWith(QLatin1String("export VANTRY_MODELS_URL="))) << host.firstLine.toStdString();
  // Takes everything after the first equals sign, so an address that held another one would stay
  // whole.
  qputenv("VANTRY_MODELS_URL", host.firstLine.section(u'=', 1).toUtf8());
  ChatModelStore::resetSharedForTesting();

  ui::WindowHost window(ChatModelSheet{}, {QStringLiteral("Models"), QSize(420, 640)});
  window.show();
  // The entry has to be in the cache before `at` below, which throws for a missing key.
  ASSERT_TRUE(vantry_test::runUntil([&] { return window.isExposed() && ChatModelStore::shared().cache().count(QStringLiteral("Test-VL")); }));
  const auto model = ChatModelStore::shared().cache().at(QStringLiteral("Test-VL"));
  const ModelDownloadState &state = *model->downloadState;
  // `click` returns false until the button is drawn, so the poll retries and stops after the first
  // click it manages to send.
  ASSERT_TRUE(vantry_test::runUntil([&] { return click(window, QStringLiteral("Download")); }));
  // Waiting for more than 2 of the 6 MiB makes the cancel land in mid-download, with a partial
  // file worth keeping.
  ASSERT_TRUE(vantry_test::runUntil([&] { return state.downloadedBytes() > 2 * 1024 * 1024; }));
  ASSERT_TRUE(vantry_test::runUntil([&] { return click(window, QStringLiteral("Cancel")); }));
  ASSERT_TRUE(vantry_test::runUntil([&] { return !model->manager->isRunning(); }));
  EXPECT_EQ(state.phase(), ModelDownloadState::Phase::idle());
  const QString dir = ModelDownloadManager::modelDirectory(QStringLiteral("Test-VL"));
  EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/test-vl-Q4_0.gguf.part")));

  ASSERT_TRUE(vantry_test::runUntil([&] { return click(window, QStringLiteral("Download")); }));
  ASSERT_TRUE(vantry_test::runUntil([&] { return model->installed(); }, 60000));
  EXPECT_EQ(state.phase().kind, ModelDownloadState::Phase::Kind::ready);
  // 6 * 1024 * 1024 is 6291456 bytes, the size asked for with `--size 6`; a resume that repeated
  // or skipped bytes would miss it.
  EXPECT_EQ(QFile(dir + QStringLiteral("/test-vl-Q4_0.gguf")).size(), 6 * 1024 * 1024);
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/test-vl-Q4_0.gguf.part")));
  // The only entry is the choice (the stored default is not in this catalogue); delete removes its folder.
  EXPECT_EQ(ChatModelStore::shared().selectedModelID(), QStringLiteral("Test-VL"));
  ASSERT_TRUE(vantry_test::runUntil([&] { return click(window, QStringLiteral("Delete")); }));
  ASSERT_TRUE(vantry_test::runUntil([&] { return !model->installed() && !QDir(dir).exists(); }));
  window.close();
  ChatModelStore::resetSharedForTesting();
  qunsetenv("VANTRY_MODELS_URL");
}

}  // namespace
}  // namespace vantry::testing
