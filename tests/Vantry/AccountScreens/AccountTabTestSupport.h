// A fixture for the account tab's pages: the fake backend (through
// BackendTest), the services those pages read reset to a signed-out start,
// and a wait that keeps a hosted page up to date while replies arrive.
#pragma once

#include "Vantry/Backend/BackendTestSupport.h"

#include "Habits/HabitController.h"
#include "Planning/TutorialController.h"
#include "Kit/TabSelectionRequest.h"
#include "Social/FeedbackService.h"

#include "platform/ui/Node.h"
#include "platform/ui/Testing.h"

#include <functional>

namespace vantry::testing {

class AccountTabTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    resetAccountTab();
  }
  void TearDown() override {
    resetAccountTab();
    BackendTest::TearDown();
  }

  static void resetAccountTab() {
    FeedbackService::shared().reset();
    TabSelectionRequest::resetSharedForTesting();
    HabitController::shared().habits.set(std::vector<UserHabit>());
    TutorialController::shared().steps.set(std::vector<TutorialStep>());
    TutorialController::shared().index.set(0);
    qunsetenv("VANTRY_SITE_URL");
  }

  void defineFeedbackTable() {
    server.tables().define(QStringLiteral("feedback_messages"),
                           QStringList{"id", "user_id", "user_email", "from_developer", "body", "created_at", "seen_at"});
  }

  // Runs the event loop and the page's passes until `done` holds.
  static bool waitUntil(ui::testing::Harness &h, const std::function<bool()> &done) {
    return vantry_test::runUntil([&] {
      h.update();
      return done();
    });
  }

  // Focuses a text field by tapping it and types at the end of what it holds.
  static void typeInto(ui::testing::Harness &h, const QString &identifier, const QString &text) {
    h.tap(h.find(identifier));
    h.key(Qt::Key_End);
    h.type(text);
    h.update();
  }
  // Empties the focused field.
  static void clearFocusedField(ui::testing::Harness &h) {
    h.key(Qt::Key_A, int(Qt::ControlModifier), QStringLiteral("a"));
    h.key(Qt::Key_Backspace);
    h.update();
  }
};

}  // namespace vantry::testing
