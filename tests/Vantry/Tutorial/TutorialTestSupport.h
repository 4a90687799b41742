// The tutorial's tests: the habit controller's fixture (fake backend, fixed
// clock, temporary home) with the tutorial controller idle and no anchors.
#pragma once

#include "Vantry/HabitController/HabitControllerTestSupport.h"

#include "Planning/TutorialController.h"
#include "Planning/TutorialProgressStore.h"
#include "support/ClayStills.h"

#include <QFile>

namespace vantry::testing {

// Resets the shared tutorial controller and the shared progress store both before and after a
// test, since they outlive the fixture and would carry steps or progress into the next test. The
// helpers then read the controller's steps and current step, and the stored progress bytes, for
// tests to compare.
class TutorialTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    resetTutorial();
    ASSERT_TRUE(vantry_test::loadAllClayStills());
  }
  void TearDown() override {
    // Undone in reverse order of SetUp, while the base fixture's surroundings still stand.
    resetTutorial();
    ControllerTest::TearDown();
  }
  static void resetTutorial() {
    tutorial().resetForTesting();
    TutorialProgressStore::resetSharedForTesting();
  }
  static TutorialController &tutorial() { return TutorialController::shared(); }
  static std::vector<QString> stepIds() {
    std::vector<QString> ids;
    for (const TutorialStep &s : tutorial().steps()) ids.push_back(s.id);
    return ids;
  }
  static QString currentId() {
    const std::optional<TutorialStep> step = tutorial().currentStep();
    return step ? step->id : QString();
  }
  // Empty both for a file that can't be opened and for one without content.
  static QByteArray progressFile() {
    QFile f(TutorialProgressStore::shared().filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

}  // namespace vantry::testing
