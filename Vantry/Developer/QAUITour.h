// The scripted QA flows: the sign-in test and the UI tour over the tabs. The
// tab container reads isRunning and selectedTab while a tour runs.
#pragma once

#include "platform/core/Observable.h"

#include <QCoroTask>

namespace vantry {

class QAUITour : public platform::ObservableObject {
 public:
  static QAUITour &shared();
  static void resetSharedForTesting();

  platform::Published<bool> isRunning{this, false};
  platform::Published<int> selectedTab{this, 0};

  // The scripted sign-in test; the developer screens' issue fills it in.
  QCoro::Task<> runAuthTest();
  // The scripted tour over the tabs; the developer screens' issue fills it in.
  QCoro::Task<> run();

  // How many sign-in tests and tours have begun in this process, so whoever
  // asks for one (a link, a launch switch) can tell whether it actually began.
  int authTestsStarted() const { return authTestsStarted_; }
  int toursStarted() const { return toursStarted_; }

 private:
  int authTestsStarted_ = 0;
  int toursStarted_ = 0;
};

}  // namespace vantry
