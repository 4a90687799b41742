/*
 * Tests the app's device access, session and offline error path by reading the app's shared
 * services and turning what they hold into a pass or a failure with a reason. installQASmokeChecks
 * hands QARunnerStore one callback per check name, and each callback starts a coroutine. The
 * camera and location checks split reading the state from judging it, so the judging functions can
 * be called with chosen values. The session checks share live state: signIn leaves a session
 * behind, sessionValid needs one to exist, and signOut ends it, so they make sense in that order.
 */
#include "QASmokeChecks.h"

#include "Account/AuthManager.h"
#include "Account/SessionTokenStore.h"
#include "Developer/QARunnerStore.h"
#include "Developer/QAUITour.h"
#include "Health/VerificationController.h"
#include "Shell/GlobalErrorStore.h"

#include "platform/core/Async.h"
#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/CaptureCamera.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantry {
namespace {
using platform::Result;

// A missing value and an empty string count alike as not filled, so an empty token or user id
// fails a check just as an absent one does.
bool filled(const std::optional<QString> &s) { return s && !s->isEmpty(); }

// The session tokens live in the keyring here, so the check reads them there.
QCoro::Task<Result<void>> tokenPresent() {
  // Only the presence of a token is tested; whether a server would still accept it is not asked.
  if (!filled(SessionTokenStore::shared().accessToken()))
    co_return deviceCheckFailed(QStringLiteral("No auth token found in UserDefaults"));
  co_return Result<void>{};
}

// Fails on each run, because the answer is fixed for this platform and no sensor is consulted.
QCoro::Task<Result<void>> healthAvailable() {
  // No pedometer on a Linux computer.
  co_return deviceCheckFailed(QStringLiteral("Step counting is not available on this device"));
}

// Opening the node shows whether this user may use the camera; it does not
// start streaming. An id that names no file (another media back end) cannot be
// probed, and the system listing it is taken as leave to use it.
bool cameraOpens(const QString &deviceId) {
  // Only an absolute path can be opened as a device node, so an id of any other form, an empty one
  // included, counts as usable without a probe.
  if (!deviceId.startsWith(u'/')) return true;
  // Read and write access are both required. O_NONBLOCK keeps the open from waiting on the device,
  // and O_CLOEXEC keeps the descriptor out of a child process started meanwhile.
  const int fd = ::open(deviceId.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // The reason for the failure is not looked at: a missing node and a refused permission both give
  // false.
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Gives the status a readable name for a failure message. The switch has no default, so a compiler
// can warn when an enumerator is added; a value outside the enum falls through to its number as
// text.
QString cameraAccessName(platform::CameraAccess access) {
  switch (access) {
    case platform::CameraAccess::notDetermined: return QStringLiteral("notDetermined");
    case platform::CameraAccess::restricted: return QStringLiteral("restricted");
    case platform::CameraAccess::denied: return QStringLiteral("denied");
    case platform::CameraAccess::authorized: return QStringLiteral("authorized");
  }
  return QString::number(int(access));
}

// Works like cameraAccessName: names for the known statuses, the bare number for a value outside
// them.
QString locationStatusName(LocationAuthorizationStatus status) {
  switch (status) {
    case LocationAuthorizationStatus::notDetermined: return QStringLiteral("notDetermined");
    case LocationAuthorizationStatus::restricted: return QStringLiteral("restricted");
    case LocationAuthorizationStatus::denied: return QStringLiteral("denied");
    case LocationAuthorizationStatus::authorizedAlways: return QStringLiteral("authorizedAlways");
    case LocationAuthorizationStatus::authorizedWhenInUse: return QStringLiteral("authorizedWhenInUse");
  }
  return QString::number(int(status));
}

// Asks nothing: the camera list as the system gives it now.
QCoro::Task<Result<void>> cameraAccess() {
  // Only the ids are kept, since cameraAccessOf works on plain strings and can then be called
  // without a real camera.
  std::vector<QString> ids;
  for (const platform::CameraDeviceInfo &d : platform::CameraBackend::current().devices()) ids.push_back(d.uniqueId);
  co_return cameraAccessResult(cameraAccessOf(ids));
}

// The sensor hub's answer as it stands; nothing is asked.
QCoro::Task<Result<void>> locationAccess() {
  co_return locationAccessResult(VerificationController::shared().locationStatus.get());
}

// The test account: its address is a developer setting, its password a
// keyring item under that address; nothing is built in.
QCoro::Task<Result<void>> signIn() {
  // An unset address becomes an empty string, which the next step treats as no test account.
  const QString email =
      platform::UserDefaults::standard().string(QString::fromLatin1(QAUITour::testEmailKey)).value_or(QString());
  // With an empty address the keyring is not read at all, so a missing address and a missing
  // password end in the same failure below.
  const std::optional<QByteArray> password =
      email.isEmpty() ? std::nullopt : platform::Keychain::read(QString::fromLatin1(kTestAccountService), email);
  if (!password) co_return deviceCheckFailed(QStringLiteral("Sign in failed: no test account is set up"));
  AuthManager &auth = AuthManager::shared();
  // This is a real sign-in through the app's shared AuthManager, so a success changes the session
  // of the running app.
  const Result<void> signedIn = co_await auth.signIn(email, QString::fromUtf8(*password));
  if (!signedIn.ok())
    co_return deviceCheckFailed(QStringLiteral("Sign in failed: ") + signedIn.error().localizedDescription());
  // A successful result is not enough: the flag, the user id and the stored token are each read
  // back, so a sign-in that filled only some of them fails with the part that is missing.
  if (!auth.isLoggedIn.get()) co_return deviceCheckFailed(QStringLiteral("User is not marked as logged in after sign in"));
  if (!filled(auth.currentUserId.get())) co_return deviceCheckFailed(QStringLiteral("User ID is missing after sign in"));
  if (!filled(SessionTokenStore::shared().accessToken()))
    co_return deviceCheckFailed(QStringLiteral("Access token not stored after sign in"));
  co_return Result<void>{};
}

// Compares the stored session with AuthManager's view of it, without signing in itself. The stored
// values are tested first, so a failure names the store when the store is empty and AuthManager
// only when the two disagree.
QCoro::Task<Result<void>> sessionValid() {
  platform::UserDefaults &d = platform::UserDefaults::standard();
  AuthManager &auth = AuthManager::shared();
  const std::optional<QString> userId = d.string(QStringLiteral("user_id"));
  if (!d.value(QStringLiteral("is_logged_in")).toBool())
    co_return deviceCheckFailed(QStringLiteral("User is not logged in — no active session"));
  if (!filled(userId)) co_return deviceCheckFailed(QStringLiteral("user_id is missing from UserDefaults"));
  if (!filled(SessionTokenStore::shared().accessToken()))
    co_return deviceCheckFailed(QStringLiteral("access_token is missing from UserDefaults"));
  if (!auth.isLoggedIn.get())
    co_return deviceCheckFailed(QStringLiteral("AuthManager.isLoggedIn is false — session state mismatch"));
  // The stored id is known to be filled by now, so equality here also proves that AuthManager has
  // an id.
  if (auth.currentUserId.get() != userId)
    co_return deviceCheckFailed(QStringLiteral("AuthManager user ID does not match stored user ID"));
  co_return Result<void>{};
}

// Ends whatever session the app has, the test account's or another. There is no wait after the
// call, so the stores and the flag must be cleared by the time AuthManager's signOut returns.
QCoro::Task<Result<void>> signOut() {
  AuthManager::shared().signOut();
  platform::UserDefaults &d = platform::UserDefaults::standard();
  if (d.value(QStringLiteral("is_logged_in")).toBool())
    co_return deviceCheckFailed(QStringLiteral("is_logged_in still true after logout"));
  // Presence alone fails here, unlike with filled: an empty user_id left behind is still a
  // leftover. The token test below follows the same rule.
  if (const std::optional<QString> userId = d.string(QStringLiteral("user_id")))
    co_return deviceCheckFailed(QStringLiteral("user_id still present after logout: ") + *userId);
  if (SessionTokenStore::shared().accessToken())
    co_return deviceCheckFailed(QStringLiteral("access_token still present after logout"));
  if (AuthManager::shared().isLoggedIn.get())
    co_return deviceCheckFailed(QStringLiteral("AuthManager.isLoggedIn still true after logout"));
  co_return Result<void>{};
}

QCoro::Task<Result<void>> offlineHandling() {
  const QString source = QStringLiteral("NetworkSmokeTest");
  // An error from an earlier run would carry the same source and could pass the search below, so
  // the store is cleared before anything is reported.
  GlobalErrorStore::shared().clear();
  const bool waited = co_await platform::sleepOnClock(0.5);
  // A false result means the sleep was cut short, so the check stops before it reports anything.
  if (!waited) co_return deviceCheckFailed(QStringLiteral("cancelled"));
  // The error is built by hand; no request is sent and the network is not touched, so the check
  // runs the same online and offline.
  const platform::Error offline(QStringLiteral("NSURLErrorDomain"), -1009,
                                QStringLiteral("Internet connection unavailable"));
  GlobalErrorStore::shared().report(offline, source, QStringLiteral("No internet connection"));
  // The store may add the error on a later turn of the main loop.
  co_await platform::sleepFor(std::chrono::milliseconds(0));
  for (const AppError &e : GlobalErrorStore::shared().errors.get()) {
    // Errors other parts of the app report during the wait are passed over; the first one with
    // this check's source decides the result.
    if (e.source != source) continue;
    if (e.severity != ErrorSeverity::error)
      co_return deviceCheckFailed(QStringLiteral("Network error has wrong severity"));
    if (e.shortMessage.isEmpty())
      co_return deviceCheckFailed(QStringLiteral("Network error short message is empty"));
    co_return Result<void>{};
  }
  co_return deviceCheckFailed(QStringLiteral("Network error was not stored in GlobalErrorStore"));
}
}  // namespace

platform::CameraAccess cameraAccessOf(const std::vector<QString> &deviceIds) {
  if (deviceIds.empty()) return platform::CameraAccess::restricted;
  // One usable camera is enough. If "/dev/video0" cannot be opened but "/dev/video1" can, the
  // answer is authorized; denied needs every listed id to fail.
  for (const QString &id : deviceIds)
    if (cameraOpens(id)) return platform::CameraAccess::authorized;
  return platform::CameraAccess::denied;
}

// Only authorized passes. The refusals are listed one by one, so a value outside the enum reaches
// the last return with its own message.
Result<void> cameraAccessResult(platform::CameraAccess access) {
  switch (access) {
    case platform::CameraAccess::authorized: return {};
    case platform::CameraAccess::notDetermined:
    case platform::CameraAccess::restricted:
    case platform::CameraAccess::denied:
      return deviceCheckFailed(QStringLiteral("Camera authorization status: ") + cameraAccessName(access));
  }
  return deviceCheckFailed(QStringLiteral("Unknown camera authorization status"));
}

// Only authorizedAlways passes; the three named refusals put their status name in the message.
Result<void> locationAccessResult(LocationAuthorizationStatus status) {
  switch (status) {
    case LocationAuthorizationStatus::authorizedAlways: return {};
    case LocationAuthorizationStatus::notDetermined:
    case LocationAuthorizationStatus::restricted:
    case LocationAuthorizationStatus::denied:
      return deviceCheckFailed(QStringLiteral("Location authorization status: ") + locationStatusName(status));
    default: return deviceCheckFailed(QStringLiteral("Unknown location authorization status"));
  }
}

// Nothing runs at installation: each lambda creates its coroutine when it is called, so a repeated
// run gets a fresh task.
void installQASmokeChecks() {
  QARunnerStore::installCheck(QStringLiteral("Keychain Token Stored"), [] { return tokenPresent(); });
  QARunnerStore::installCheck(QStringLiteral("HealthKit Access"), [] { return healthAvailable(); });
  QARunnerStore::installCheck(QStringLiteral("Camera Access"), [] { return cameraAccess(); });
  QARunnerStore::installCheck(QStringLiteral("Location Access"), [] { return locationAccess(); });
  QARunnerStore::installCheck(QStringLiteral("Offline Handling"), [] { return offlineHandling(); });
  QARunnerStore::installCheck(QStringLiteral("Auth: Sign In"), [] { return signIn(); });
  QARunnerStore::installCheck(QStringLiteral("Auth: Session Valid"), [] { return sessionValid(); });
  QARunnerStore::installCheck(QStringLiteral("Auth: Sign Out"), [] { return signOut(); });
}

}  // namespace vantry
