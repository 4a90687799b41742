// "QA Harness": the smoke and CI suites with their live rows, the scripted
// tour and sign-in test, the QA tool's lists and banner switch, the QA log and
// a few facts about the build. Opened as a sheet from the developer tools.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

namespace platform {
class Date;
}

namespace vantry {

class QARunnerStore;
class SmokeTestSuite;

struct QADebugMenuView : ui::Component<QADebugMenuView> {
  // The suite last started from one presentation of the screen.
  enum class ActiveSuite { none, smoke, ci };

  // The suite the results show: a running one, else the last started, else
  // the first with rows; none when no suite has rows.
  static SmokeTestSuite *displayedSuite(QARunnerStore &runner, ActiveSuite active);
  // The QA log as "Share Logs" builds it at that moment.
  static QString logText(const QARunnerStore &runner, const platform::Date &now);
  // "App Version": short version and build number, "?.?" and "?" when missing.
  static QString versionText();

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
