/*
 * Plays two timed scripts, a ten-step walk over the tabs and a six-step sign-in test, by setting
 * published values that the UI follows. Both go through begin(), which lets one flow run at a time
 * and gives it a generation number. Between steps a flow awaits wait(), which answers false once
 * the flow was stopped or replaced or the tour destroyed, and the flow then returns at once. The
 * sign-in test also drives AuthTestState and asks the installed hooks for the outcome.
 */
#include "QAUITour.h"

#include "AuthTestState.h"
#include "TapIndicator.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Task.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<QAUITour> &sharedTour() {
  static std::unique_ptr<QAUITour> tour;
  return tour;
}
QASignInHooks &signInHooks() {
  static QASignInHooks hooks;
  return hooks;
}
}  // namespace

QAUITour &QAUITour::shared() {
  auto &t = sharedTour();
  if (!t) t = std::make_unique<QAUITour>();
  return *t;
}
void QAUITour::resetSharedForTesting() { sharedTour().reset(); }
void QAUITour::installSignInHooks(QASignInHooks hooks) { signInHooks() = std::move(hooks); }

bool QAUITour::begin(int steps) {
  if (isRunning.get()) return false;
  isRunning = true;
  // Tells an old flow from a new one: if flow 1 is stopped during a 1.5 s wait and flow 2 begins,
  // flow 1 wakes to isRunning true but generation 2, and ends.
  ++generation_;
  completedCount = 0;
  stepCount = steps;
  return true;
}

void QAUITour::stop() {
  isRunning = false;
  currentStep = QStringLiteral("Stopped");
}

QCoro::Task<bool> QAUITour::wait(double seconds, int generation) {
  // The tour may be gone when the wait ends (a test resets it): hold its core.
  const std::weak_ptr<platform::detail::ObservableCore> alive = observableCore();
  return waitWhileAlive(this, alive, seconds, generation);
}

// Static, with the tour passed as a plain pointer, because the tour may be destroyed during the
// sleep; the pointer is used only after the weak reference shows that it still exists.
QCoro::Task<bool> QAUITour::waitWhileAlive(QAUITour *tour, std::weak_ptr<platform::detail::ObservableCore> alive,
                                           double seconds, int generation) {
  auto sleep = ui::sleepFor(seconds);
  co_await std::move(sleep);
  if (alive.expired()) co_return false;
  // A stop, or a stop followed by a new flow, ends this one.
  co_return tour->isRunning.get() && tour->generation_ == generation;
}

QCoro::Task<> QAUITour::run() {
  if (!begin(int(tourSteps.size()))) co_return;
  ++toursStarted_;
  const int generation = generation_;
  currentStep = QString();
  for (int i = 0; i < int(tourSteps.size()); ++i) {
    const TourStep step = tourSteps[size_t(i)];
    currentStep = QString::fromUtf8(step.text);
    TapIndicator::shared().tap(QString::fromLatin1(tabNames[size_t(step.tag)]));
    selectedTab = step.tag;
    const bool going = co_await wait(1.5, generation);
    // False can mean the tour is gone, so no member may be touched on this path.
    if (!going) co_return;
    // Counts finished steps: the first wait makes it 1 and the tenth makes it 10, equal to
    // stepCount, after about 15 seconds.
    completedCount = i + 1;
  }
  currentStep = QStringLiteral("Tour Complete ✅");
  isRunning = false;
}

QCoro::Task<> QAUITour::runAuthTest() {
  if (!begin(6)) co_return;
  ++authTestsStarted_;
  const int generation = generation_;
  bool going = true;
  // An unset address becomes an empty string, and the typing loop below then runs zero times.
  const QString email = platform::UserDefaults::standard().string(QString::fromLatin1(testEmailKey)).value_or(QString());
  AuthTestState &gate = AuthTestState::shared();
  // A run stopped midway skips the resets at the end, so the flags may still be set from last
  // time.
  gate.shouldNavigateToLogin.setIfChanged(false);
  gate.shouldSubmit.setIfChanged(false);
  gate.hasAutoFilled.setIfChanged(false);

  currentStep = QStringLiteral("Navigating to Account tab...");
  TapIndicator::shared().tap(QStringLiteral("tab-account"));
  selectedTab = 4;
  going = co_await wait(1.5, generation);
  if (!going) co_return;

  completedCount = 1;
  const QASignInHooks hooks = signInHooks();
  if (!hooks.isLoggedIn)
    platform::logOnce(QStringLiteral("qa-tour-hooks"),
                      QStringLiteral("QAUITour: no sign-in hooks installed; the test starts as if signed out"));
  // Calling an empty std::function throws, so the hook is tested first; without it the signed-out
  // branch runs.
  if (hooks.isLoggedIn && hooks.isLoggedIn()) {
    currentStep = QStringLiteral("Logging out first...");
    TapIndicator::shared().tap(QStringLiteral("btn-logout"));
    going = co_await wait(0.5, generation);
    if (!going) co_return;
    if (hooks.signOut) {
      QCoro::Task<> signingOut = hooks.signOut();
      co_await std::move(signingOut);
    }
    going = co_await wait(1.5, generation);
    if (!going) co_return;
  } else {
    currentStep = QStringLiteral("Already logged out");
    going = co_await wait(0.5, generation);
    if (!going) co_return;
  }

  completedCount = 2;
  currentStep = QStringLiteral("Clicking Log In button...");
  gate.shouldNavigateToLogin.setIfChanged(true);
  going = co_await wait(1.5, generation);
  if (!going) co_return;

  completedCount = 3;
  currentStep = QStringLiteral("Typing email: ") + email;
  for (const QChar c : email) {
    gate.nextCharToType.setIfChanged(QString(c));
    going = co_await wait(0.12, generation);
    if (!going) co_return;
  }
  going = co_await wait(0.5, generation);
  if (!going) co_return;

  completedCount = 4;
  currentStep = QStringLiteral("Clicking Send a magic link...");
  gate.shouldSubmit.setIfChanged(true);
  going = co_await wait(3, generation);
  if (!going) co_return;

  completedCount = 5;
  // Report what the gate did, not what was hoped for.
  const QString problem = hooks.magicLinkProblem ? hooks.magicLinkProblem()
                                                 : QStringLiteral("the sign-in gate did not answer");
  // A missing hook yields a non-empty text above, so the test does not claim a sent link without
  // an answer.
  if (problem.isEmpty())
    currentStep = QStringLiteral("📬 Link sent to ") + email + QStringLiteral(" — click it in the inbox to finish");
  else
    currentStep = QStringLiteral("Magic link not sent: ") + problem;
  completedCount = 6;
  gate.shouldNavigateToLogin.setIfChanged(false);
  gate.shouldSubmit.setIfChanged(false);
  gate.hasAutoFilled.setIfChanged(false);
  // Leaves the outcome in currentStep for three seconds before the closing text replaces it.
  going = co_await wait(3, generation);
  if (!going) co_return;

  currentStep = QStringLiteral("Auth Test Complete");
  isRunning = false;
}

}  // namespace vantry
