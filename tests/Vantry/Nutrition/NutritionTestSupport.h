// The nutrition tests: the habit controller's fixture (fake backend, fixed
// clock at 10:00 on 5 March 2024, temporary home) with a fresh diet log, and
// the fake chat-completions service on 127.0.0.1 with the setting pointing at it.
#pragma once

#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "AIChat/OpenRouterClient.h"
#include "Health/DietLogStore.h"
#include "fakes/models/FakeChatCompletions.h"
#include "support/Waits.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Keychain.h"
#include "platform/core/Paths.h"
#include "platform/ui/Testing.h"

#include <QDir>
#include <QFile>

namespace vantry::testing {

class NutritionTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    DietLogStore::resetSharedForTesting();
    platform::Keychain::resetMemoryBackend();
    ASSERT_TRUE(chat.listen());
    qputenv("VANTRY_OPENROUTER_URL", chat.url().toUtf8());
  }
  void TearDown() override {
    qunsetenv("VANTRY_OPENROUTER_URL");
    DietLogStore::resetSharedForTesting();
    ControllerTest::TearDown();
  }

  // Runs the event loop and the page's passes until `done` holds.
  static bool settleUntil(ui::testing::Harness &h, const std::function<bool()> &done) {
    return vantry_test::runUntil([&] {
      h.advance(0.02);
      return done();
    });
  }
  static QString textOf(const ui::testing::Harness &h, const QString &identifier) { return h.find(identifier).text(); }
  // Documents becomes a plain file, so nothing can be written beneath it; undone by the returned call.
  static std::function<void()> blockDocuments() {
    const QString documents = platform::Paths::documentsDir();
    EXPECT_TRUE(QDir(documents).removeRecursively());
    QFile blocker(documents);
    EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    return [documents] { QFile::remove(documents); };
  }

  fake::FakeChatCompletions chat;

  static DietLogStore &store() { return DietLogStore::shared(); }
  static QString mealsPath() { return platform::Paths::documentPath(QStringLiteral("diet_meals.json")); }

  static DietMeal meal(const QString &text, platform::Date at, qint64 kcal = 400, qint64 protein = 20,
                       qint64 carbs = 40, qint64 fat = 15, bool estimated = false) {
    DietMeal m;
    m.at = at;
    m.text = text;
    m.calories = kcal;
    m.proteinGrams = protein;
    m.carbsGrams = carbs;
    m.fatGrams = fat;
    m.estimated = estimated;
    return m;
  }
  static std::vector<QString> textsOf(const std::vector<DietMeal> &meals) {
    std::vector<QString> out;
    for (const DietMeal &m : meals) out.push_back(m.text);
    return out;
  }
  // The meals file's files beside it that were moved aside.
  static QStringList movedAside() {
    return QDir(platform::Paths::documentsDir())
        .entryList({QStringLiteral("diet_meals.json.unreadable-*")}, QDir::Files);
  }
};

}  // namespace vantry::testing
