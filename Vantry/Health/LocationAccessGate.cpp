/*
 * Reduces sign-in state, saved home and habits to one stored flag, and asks for permission when
 * that flag's decision is first true. syncLocationAccessAllowed() gathers the inputs, lets
 * locationAccessNeeded() decide, and stores the result before it asks.
 */
#include "LocationAccessGate.h"

#include "HomePlaceStore.h"
#include "VerificationController.h"

#include "platform/core/UserDefaults.h"

namespace vantry {
namespace {
bool askedThisRun = false;  // set just before the one request of a run
}  // namespace

bool locationAccessNeeded(bool signedIn, const std::vector<UserHabit> &habits, bool hasHome) {
  if (!signedIn) return false;
  if (hasHome) return true;
  for (const UserHabit &h : habits)
    if (h.usesVerificationType(VerificationType::location)) return true;
  return false;
}

void syncLocationAccessAllowed(bool signedIn, const std::vector<UserHabit> &habits) {
  auto &defaults = platform::UserDefaults::standard();
  const QString userId = defaults.string(QStringLiteral("user_id")).value_or(QString());
  const bool hasHome = HomePlaceStore::shared().hasHome(userId);
  const bool decision = locationAccessNeeded(signedIn, habits, hasHome);
  const QString key = QStringLiteral("location_access_allowed");
  // A flag that was never stored reads as false, so a first decision of false writes nothing.
  if (defaults.boolValue(key, false) != decision) defaults.set(key, decision);
  // Going to false and back to true within a run updates the flag again but does not repeat the
  // request.
  if (decision && !askedThisRun) {
    askedThisRun = true;
    VerificationController::shared().requestLocationAuthorization();
  }
}

void resetLocationAccessAskedForTesting() { askedThisRun = false; }

}  // namespace vantry
