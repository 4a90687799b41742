// A fresh home, keychain and defaults per test, and the chat and model fakes
// on 127.0.0.1 with the settings pointing at them.
#pragma once

#include "fakes/models/FakeChatCompletions.h"
#include "fakes/models/FakeModelHost.h"
#include "platform/core/Keychain.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "support/Waits.h"

#include <QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

namespace vantry::testing {

// Prepares a clean in-memory keychain, reset defaults and removed config and support folders, then
// starts two fake servers and points the app's environment variables at them. A fixture that
// overrides SetUp has to call this one first, so that its own data goes to servers that already
// listen; its TearDown calls this one last.
class AIChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Keychain::useMemoryBackend();
    platform::Keychain::resetMemoryBackend();
    platform::UserDefaults::resetForTesting();
    QDir(platform::Paths::configDir()).removeRecursively();
    QDir(platform::Paths::appSupportDir()).removeRecursively();
    ASSERT_TRUE(chat.listen());
    ASSERT_TRUE(host.listen());
    qputenv("VANTRY_OPENROUTER_URL", chat.url().toUtf8());
    qputenv("VANTRY_MODELS_URL", host.url().toUtf8());
    qputenv("VANTRY_REFERER_URL", "https://vantry.test/app");
  }
  void TearDown() override {
    qunsetenv("VANTRY_OPENROUTER_URL");
    qunsetenv("VANTRY_MODELS_URL");
    qunsetenv("VANTRY_REFERER_URL");
  }

  template <class T>
  static T await(QCoro::Task<T> &&task) {
    // Spins an event loop until the task ends, so a test reads the result in its next line while
    // queued events still get delivered.
    return QCoro::waitFor(std::move(task));
  }
  static void await(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }
  static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }

  fake::FakeChatCompletions chat;
  fake::FakeModelHost host;
};

}  // namespace vantry::testing
