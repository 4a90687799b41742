/*
 * Hands the scripted test three callbacks: signed in or not, sign out, and what went wrong with
 * the magic link.
 */
#include "QASignInHooks.h"

#include "Account/AuthGateState.h"
#include "Account/AuthManager.h"
#include "Developer/QAUITour.h"

namespace vantry {
namespace {
// Held weakly so the test never keeps a closed gate alive; once it is gone, lock() gives null and
// magicLinkProblem says so.
std::weak_ptr<AuthGateState> &gateOnScreen() {
  static std::weak_ptr<AuthGateState> gate;
  return gate;
}

QCoro::Task<> signOutNow() {
  AuthManager::shared().signOut();
  co_return;
}

// An empty result means success: the gate waits on a link. Waiting of another kind does not count
// and falls through to the gate's error line, or a general message if that is missing or empty.
QString magicLinkProblem() {
  const std::shared_ptr<AuthGateState> gate = gateOnScreen().lock();
  if (!gate) return QStringLiteral("the sign-in gate is not on screen");
  const auto &waiting = gate->waiting.get();
  if (waiting && waiting->kind == AuthGateState::Waiting::Kind::link) return {};
  if (const std::optional<QString> line = gate->errorLine(); line && !line->isEmpty()) return *line;
  return QStringLiteral("the sign-in gate did not show that the link was sent");
}
}  // namespace

void noteGateOnScreen(const std::shared_ptr<AuthGateState> &gate) { gateOnScreen() = gate; }

void installQASignInHooks() {
  QAUITour::installSignInHooks({[] { return AuthManager::shared().isLoggedIn.get(); }, [] { return signOutNow(); },
                                [] { return magicLinkProblem(); }});
}

}  // namespace vantry
