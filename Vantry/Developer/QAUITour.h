// The scripted QA flows: the sign-in test and the UI tour over the tabs. The
// tab container reads isRunning and selectedTab while a tour runs. Either flow
// ends at the first wait after isRunning was cleared ("Stop Tour").
#pragma once

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace vantry {

// What the sign-in test needs from sign-in, which lives above this layer; the
// shell installs it.
struct QASignInHooks {
  std::function<bool()> isLoggedIn;
  std::function<QCoro::Task<>()> signOut;
  // Empty when the gate shows that the link was sent, else the gate's message.
  std::function<QString()> magicLinkProblem;
};

class QAUITour : public platform::ObservableObject {
 public:
  struct TourStep {
    int tag;
    const char *text;
  };
  static constexpr std::array<const char *, 5> tabNames{"tab-habits", "tab-friends", "tab-chat", "tab-history",
                                                        "tab-account"};
  static constexpr std::array<TourStep, 10> tourSteps{{{0, "Habits Tab"},
                                                       {1, "Friends Tab"},
                                                       {2, "Chat Tab"},
                                                       {3, "History Tab"},
                                                       {4, "Account Tab"},
                                                       {0, "Back to Habits"},
                                                       {1, "Back to Friends"},
                                                       {2, "Back to Chat"},
                                                       {3, "Back to History"},
                                                       {4, "Back to Account"}}};
  // The developer setting that holds the test account's address.
  static constexpr const char *testEmailKey = "qa_test_account_email";

  static QAUITour &shared();
  static void resetSharedForTesting();
  static void installSignInHooks(QASignInHooks hooks);

  platform::Published<bool> isRunning{this, false};
  platform::Published<QString> currentStep{this};
  platform::Published<int> selectedTab{this, 0};
  platform::Published<int> stepCount{this, 0};
  platform::Published<int> completedCount{this, 0};

  // The scripted sign-in test over the gate's automation hooks.
  QCoro::Task<> runAuthTest();
  // The scripted tour over the tabs.
  QCoro::Task<> run();
  // What "Stop Tour" does: the running flow ends at its next wait.
  void stop();

  // How many sign-in tests and tours have begun in this process, so whoever
  // asks for one (a link, a launch switch) can tell whether it actually began.
  int authTestsStarted() const { return authTestsStarted_; }
  int toursStarted() const { return toursStarted_; }

 private:
  // Waits on the UI clock; false when the flow was stopped meanwhile.
  QCoro::Task<bool> wait(double seconds, int generation);
  static QCoro::Task<bool> waitWhileAlive(QAUITour *tour, std::weak_ptr<platform::detail::ObservableCore> alive,
                                          double seconds, int generation);
  bool begin(int steps);

  int authTestsStarted_ = 0;
  int toursStarted_ = 0;
  int generation_ = 0;
};

}  // namespace vantry
