// The one-time microphone question: each way of answering it, and what the
// media layer keeps of the answer.
#include "Shell/MicrophoneQuestion.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/LiveDriver.h"
#include "platform/ui/WindowHost.h"

#include "platform/ui/Text.h"
#include "support/Waits.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vantry;
using platform::MicrophoneAccess;
using platform::MicrophoneConsent;

namespace {
void press(ui::WindowHost &window, const char *id) {
  ui::testing::LiveDriver driver(window);
  driver.press(driver.find(QString::fromLatin1(id)));
}
}  // namespace

TEST(MicrophoneQuestion, AskedOnceItKeepsTheAnswerAndClosingItCountsAsDontAllow) {
  const struct {
    const char *name;
    std::function<void(ui::WindowHost &)> answer;
    MicrophoneAccess kept;
  } cases[] = {
      {"Allow", [](ui::WindowHost &w) { press(w, "microphone-question-allow"); }, MicrophoneAccess::allowed},
      {"Don't allow", [](ui::WindowHost &w) { press(w, "microphone-question-deny"); }, MicrophoneAccess::denied},
      {"closed", [](ui::WindowHost &w) { w.close(); }, MicrophoneAccess::denied},
  };
  installMicrophoneQuestion();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
    // Two starts before the answer: one question, both hear it.
    int answers = 0;
    std::optional<bool> granted;
    for (int i = 0; i < 2; ++i)
      MicrophoneConsent::request([&](bool g) {
        ++answers;
        granted = g;
      });
    ASSERT_TRUE(vantry_test::runUntil([] { return ui::WindowHost::openHosts().size() == 1; }));
    ui::WindowHost &question = *ui::WindowHost::openHosts().front();
    ASSERT_TRUE(vantry_test::runUntil([&] { return question.host().passCount() >= 1; }));
    c.answer(question);
    ASSERT_TRUE(vantry_test::runUntil([&] { return answers == 2; }));
    EXPECT_EQ(MicrophoneConsent::stored(), c.kept);
    if (c.kept == MicrophoneAccess::denied) EXPECT_FALSE(*granted);
    EXPECT_TRUE(vantry_test::runUntil([] { return ui::WindowHost::openHosts().empty(); }));
    // Asked no more: the kept answer is given at once.
    bool again = false;
    MicrophoneConsent::request([&](bool) { again = true; });
    ASSERT_TRUE(vantry_test::runUntil([&] { return again; }));
    EXPECT_TRUE(ui::WindowHost::openHosts().empty());
  }
  MicrophoneConsent::setAsker({});
  platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
}

// The question sits over the app's window and never makes the app modal, and
// Return or Escape answer it.
TEST(MicrophoneQuestion, ItSitsOverTheAppsWindowBlocksNothingAndAnswersByKeyboard) {
  const struct {
    const char *name;
    int key;
    MicrophoneAccess kept;
  } cases[] = {{"Return", Qt::Key_Return, MicrophoneAccess::allowed}, {"Escape", Qt::Key_Escape, MicrophoneAccess::denied}};
  installMicrophoneQuestion();
  ui::WindowHost::Options options;
  options.defaultSize = QSize(800, 600);
  auto *app = new ui::WindowHost(ui::Text(QStringLiteral("the app")), options);
  app->setPosition(200, 100);
  app->show();
  ASSERT_TRUE(vantry_test::runUntil([&] { return app->host().passCount() >= 1; }));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
    std::optional<bool> granted;
    MicrophoneConsent::request([&](bool g) { granted = g; });
    ASSERT_TRUE(vantry_test::runUntil([] { return ui::WindowHost::openHosts().size() == 2; }));
    ui::WindowHost &question = *ui::WindowHost::openHosts().back();
    ASSERT_TRUE(vantry_test::runUntil([&] { return question.host().passCount() >= 1; }));
    EXPECT_EQ(question.transientParent(), app);
    EXPECT_EQ(question.modality(), Qt::NonModal);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_LE((question.geometry().center() - app->geometry().center()).manhattanLength(), 2);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
    QGuiApplication::sendEvent(&question, &press);
    QGuiApplication::sendEvent(&question, &release);
    ASSERT_TRUE(vantry_test::runUntil([&] { return granted.has_value(); }));
    EXPECT_EQ(MicrophoneConsent::stored(), c.kept);
    EXPECT_TRUE(vantry_test::runUntil([] { return ui::WindowHost::openHosts().size() == 1; }));
  }
  delete app;
  MicrophoneConsent::setAsker({});
  platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
}
