// The one-time microphone question, a sheet in the app's window: each way of
// answering it, and what the media layer keeps of the answer.
#include "Shell/MicrophoneQuestion.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/ui/LiveDriver.h"
#include "platform/ui/WindowHost.h"

#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vantry;
using platform::MicrophoneAccess;
using platform::MicrophoneConsent;

namespace {

// A window of the app: its content with the question as its sheet.
struct AppContent : ui::Component<AppContent> {
  ui::View body() const { return withMicrophoneQuestion(ui::Text(QStringLiteral("the app"))); }
};

void key(QWindow &window, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QGuiApplication::sendEvent(&window, &press);
  QGuiApplication::sendEvent(&window, &release);
}

void click(QWindow &window, QPointF at) {
  QMouseEvent down(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QGuiApplication::sendEvent(&window, &down);
  QGuiApplication::sendEvent(&window, &up);
}

}  // namespace

// The question is a sheet inside the app's own window, painted and keyed as
// every sheet is (no window of its own that a desktop without a window
// manager leaves black and unfocused): its buttons, Return and Escape answer
// it, also after a click elsewhere in the window; asked once, it keeps the answer.
TEST(MicrophoneQuestion, ASheetInTheAppsWindowAskedOnceAndAnsweredByButtonOrKey) {
  const struct {
    const char *name;
    std::function<void(ui::WindowHost &)> answer;
    MicrophoneAccess kept;
  } cases[] = {
      {"Allow",
       [](ui::WindowHost &w) {
         ui::testing::LiveDriver driver(w);
         EXPECT_TRUE(driver.press(driver.find(QStringLiteral("microphone-question-allow"))));
       },
       MicrophoneAccess::allowed},
      {"Don't allow",
       [](ui::WindowHost &w) {
         ui::testing::LiveDriver driver(w);
         EXPECT_TRUE(driver.press(driver.find(QStringLiteral("microphone-question-deny"))));
       },
       MicrophoneAccess::denied},
      {"Return", [](ui::WindowHost &w) { key(w, Qt::Key_Return); }, MicrophoneAccess::allowed},
      {"Escape after a click elsewhere",
       [](ui::WindowHost &w) {
         click(w, QPointF(10, 10));
         key(w, Qt::Key_Escape);
       },
       MicrophoneAccess::denied},
  };
  installMicrophoneQuestion();
  ui::WindowHost::Options options;
  options.defaultSize = QSize(800, 600);
  auto *app = new ui::WindowHost(AppContent{}, options);
  app->show();
  ASSERT_TRUE(vantry_test::runUntil([&] { return app->host().passCount() >= 1; }));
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
    ui::testing::LiveDriver live(*app);
    ASSERT_TRUE(vantry_test::runUntil([&] {
      const ui::testing::Element allow = live.find(QStringLiteral("microphone-question-allow"));
      return allow && live.isHittable(allow);
    }));
    EXPECT_EQ(ui::WindowHost::openHosts().size(), 1u);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    c.answer(*app);
    ASSERT_TRUE(vantry_test::runUntil([&] { return answers == 2; }));
    EXPECT_EQ(MicrophoneConsent::stored(), c.kept);
    if (c.kept == MicrophoneAccess::denied) EXPECT_FALSE(*granted);
    EXPECT_TRUE(vantry_test::runUntil([&] { return !live.find(QStringLiteral("microphone-question-allow")); }));
    // Asked no more: the kept answer is given at once.
    bool again = false;
    MicrophoneConsent::request([&](bool) { again = true; });
    ASSERT_TRUE(vantry_test::runUntil([&] { return again; }));
    EXPECT_FALSE(MicrophoneQuestion::shared().asking.get());
  }
  delete app;
  MicrophoneConsent::setAsker({});
  platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
}

TEST(MicrophoneQuestion, TheSheetIsPaintedInTheWindow) {
  installMicrophoneQuestion();
  platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
  ui::testing::Harness h(AppContent{}, {800, 600});
  std::optional<bool> granted;
  MicrophoneConsent::request([&](bool g) { granted = g; });
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.advance(0.05);
    return bool(h.find("microphone-question-allow"));
  }));
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "microphone-question"));
  h.key(Qt::Key_Escape);
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.advance(0.05);
    return granted.has_value();
  }));
  EXPECT_EQ(MicrophoneConsent::stored(), MicrophoneAccess::denied);
  MicrophoneConsent::setAsker({});
  platform::UserDefaults::standard().remove(QString::fromLatin1(MicrophoneConsent::kDefaultsKey));
}
