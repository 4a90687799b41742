/*
 * Holds the state and rules behind the sign-in gate. What the view shows is computed from a few
 * observable fields and from AuthManager, whose changes are passed on as this object's own. The
 * e-mail actions share one course: test the guard, copy the input, raise isLoading, clear old
 * errors, await the manager, and stop there if the gate has gone meanwhile. Provider sign-in does
 * the same with busyProvider in place of isLoading.
 */
#include "AuthGateState.h"

#include "Account/AuthWebFlow.h"
#include "Backend/TransportError.h"

#include <algorithm>

namespace vantry {

AuthGateState::AuthGateState(AuthManager &auth) : auth_(auth) {
  // The lapsed state, the last address and a failed link all show on the gate.
  authToken_ = auth_.subscribe([this] { publishChange(); });
}

// The subscribed callback captures this, so it must not outlive the object.
AuthGateState::~AuthGateState() { auth_.unsubscribe(authToken_); }

// --- what the view shows ---

AuthGateState::Screen AuthGateState::screen() const {
  // A filled waiting wins over door, so the forms return only once it is emptied.
  if (const auto &w = waiting.get())
    return w->kind == Waiting::Kind::confirmation ? Screen::accountCreated : Screen::checkInbox;
  return door.get() == Door::magicLink ? Screen::magicLinkForm : Screen::passwordForm;
}

QString AuthGateState::mastheadTitle() const {
  if (const auto &w = waiting.get())
    return w->kind == Waiting::Kind::confirmation ? QStringLiteral("Confirm your email") : QStringLiteral("Check your email");
  if (isCreating.get()) return QStringLiteral("Create account");
  // Tested after isCreating, so a lapsed session with the create form open still reads "Create
  // account".
  if (auth_.sessionLapsed.get()) return QStringLiteral("Sign in again");
  return QStringLiteral("Vantry");
}

std::optional<QString> AuthGateState::errorLine() const {
  // This screen shows only a failed link; a leftover errorMessage stays hidden. On the others
  // errorMessage hides the link error.
  if (screen() == Screen::accountCreated) return auth_.linkError.get();
  if (errorMessage.get()) return errorMessage.get();
  return auth_.linkError.get();
}

bool AuthGateState::showsLapsedNote() const { return screen() == Screen::passwordForm && auth_.sessionLapsed.get(); }

QString AuthGateState::lapsedNote() const {
  // When the keyring, not the server, ended the session, the note says so.
  if (const auto &reason = auth_.sessionLapseReason.get()) return *reason;
  return QStringLiteral(
      "Your sign-in ran out and the server wouldn't renew it. Sign in again to pick up where you left off — your "
      "habits are still here.");
}

QString AuthGateState::signOutLapsedTitle() const {
  return QStringLiteral("Sign out of ") + auth_.currentUserEmail.get().value_or(QStringLiteral("this account"));
}

QString AuthGateState::passwordPrimaryTitle() const {
  return isCreating.get() ? QStringLiteral("Create account") : QStringLiteral("Sign in");
}

QString AuthGateState::passwordPrimaryIdentifier() const {
  return isCreating.get() ? QStringLiteral("btn-submit-signup") : QStringLiteral("btn-submit-login");
}

QString AuthGateState::toggleCreatingTitle() const {
  return isCreating.get() ? QStringLiteral("I already have an account") : QStringLiteral("Create an account");
}

QString AuthGateState::waitingNote() const {
  const auto &w = waiting.get();
  if (!w) return {};
  if (w->kind == Waiting::Kind::link)
    return QStringLiteral("We sent a link to ") + w->address +
           QStringLiteral(". Click it on this computer and you're in — or type the code from the email below.");
  return QStringLiteral("Your account is made. We sent ") + w->address +
         QStringLiteral(" a link to confirm the address — click it on this computer and you're in.");
}

QString AuthGateState::trimmedEmail() const { return email.get().trimmed(); }

bool AuthGateState::canSubmitPassword() const {
  // Only the address is trimmed, since spaces may be part of a password.
  return !trimmedEmail().isEmpty() && !password.get().isEmpty() && !isLoading.get() && !busyProvider.get();
}

bool AuthGateState::isEmailAddress(const QString &address) {
  // One "@" with something before it, a domain of dotted names after it, no spaces.
  const auto parts = address.split(u'@');
  if (parts.size() != 2 || parts[0].isEmpty()) return false;
  if (std::any_of(address.begin(), address.end(), [](QChar c) { return c.isSpace(); })) return false;
  const auto labels = parts[1].split(u'.');
  return labels.size() >= 2 && std::none_of(labels.begin(), labels.end(), [](const QString &l) { return l.isEmpty(); });
}

// True means refused, with the sentence already set, so the caller just returns.
bool AuthGateState::refuseMalformedEmail(const QString &address) {
  if (isEmailAddress(address)) return false;
  clearErrors();
  errorMessage.set(QString::fromUtf8(kMalformedEmailSentence));
  return true;
}

bool AuthGateState::canSendLink() const { return !trimmedEmail().isEmpty() && !isLoading.get(); }

bool AuthGateState::canSubmitCode() const {
  const auto &w = waiting.get();
  return w && w->kind == Waiting::Kind::link && !code.get().isEmpty() && !isLoading.get();
}

// The provider is ignored because one running sign-in blocks them all.
bool AuthGateState::isProviderEnabled(AuthOAuthProvider) const { return !busyProvider.get() && !isLoading.get(); }

bool AuthGateState::isProviderLoading(AuthOAuthProvider provider) const { return busyProvider.get() == provider; }

// --- actions ---

void AuthGateState::clearErrors() {
  errorMessage.set(std::nullopt);
  // Kept by the manager, so it needs clearing too, or errorLine would fall back to it.
  auth_.linkError.set(std::nullopt);
}

QCoro::Task<> AuthGateState::submitPassword() {
  if (!canSubmitPassword()) co_return;
  // Copied before the await, so typing during the request can't change the address that the
  // confirmation names.
  const QString address = trimmedEmail();
  const QString typedPassword = password.get();
  // Comes before isLoading is raised, because this return would not lower it.
  if (refuseMalformedEmail(address)) co_return;
  isLoading.set(true);
  clearErrors();
  // Expires together with the gate. The coroutine keeps it in its own frame because after an await
  // it may no longer touch members, not even to ask whether the gate still exists.
  const std::weak_ptr<bool> alive = alive_;
  if (isCreating.get()) {
    const platform::Result<bool> result = co_await auth_.signUp(address, typedPassword);
    if (!alive.lock()) co_return;
    if (result.ok()) {
      // True leads to the confirmation screen and drops the typed password; false leaves the form
      // as it is.
      if (result.value()) {
        password.set(QString());
        waiting.set(Waiting{Waiting::Kind::confirmation, address});
      }
    } else {
      showError(result.error());
    }
  } else {
    const platform::Result<void> result = co_await auth_.signIn(address, typedPassword);
    if (!alive.lock()) co_return;
    // No account for the address: the same press creates one next time.
    if (!result.ok() && AuthManager::isNoAccount(result.error())) isCreating.set(true);
    else if (!result.ok()) showError(result.error());
  }
  isLoading.set(false);
}

QCoro::Task<> AuthGateState::sendLink() {
  if (!canSendLink()) co_return;
  const QString address = trimmedEmail();
  if (refuseMalformedEmail(address)) co_return;
  isLoading.set(true);
  clearErrors();
  const std::weak_ptr<bool> alive = alive_;
  const platform::Result<void> result = co_await auth_.sendEmailLink(address);
  if (!alive.lock()) co_return;
  if (result.ok()) {
    // A code typed for an earlier link must not be submitted with the new one.
    code.set(QString());
    waiting.set(Waiting{Waiting::Kind::link, address});
  } else {
    showError(result.error());
  }
  isLoading.set(false);
}

QCoro::Task<> AuthGateState::submitCode() {
  if (!canSubmitCode()) co_return;
  // The code belongs to the address the link went to, which the email field need not still hold.
  // The guard above ensures that waiting is filled.
  const QString address = waiting.get()->address;
  const QString typedCode = code.get();
  isLoading.set(true);
  clearErrors();
  const std::weak_ptr<bool> alive = alive_;
  const platform::Result<void> result = co_await auth_.verifyEmailCode(typedCode, address);
  if (!alive.lock()) co_return;
  if (!result.ok()) showError(result.error());
  isLoading.set(false);
}

QCoro::Task<> AuthGateState::startProvider(AuthOAuthProvider provider) {
  if (busyProvider.get() || isLoading.get()) co_return;
  // Kept apart from isLoading so that only this provider's button shows progress, and so that
  // cancelRequest and cancelProvider each stop their own flow.
  busyProvider.set(provider);
  clearErrors();
  const std::weak_ptr<bool> alive = alive_;
  const platform::Result<void> result = co_await auth_.signInWithProvider(provider);
  if (!alive.lock()) co_return;
  if (!result.ok() && !isCancellation(result.error())) errorMessage.set(result.error().description);
  busyProvider.set(std::nullopt);
}

void AuthGateState::showError(const platform::Error &error) {
  // A request the user called off needs no sentence.
  if (error.domain == QLatin1String(kURLErrorDomain) && error.code == -999) return;
  errorMessage.set(error.description);
}

void AuthGateState::cancelRequest() {
  // The flag isn't lowered here; the waiting action does that when its call returns.
  if (isLoading.get()) auth_.cancelSignInRequests();
}

void AuthGateState::cancelProvider() {
  if (busyProvider.get()) AuthWebFlow::cancelCurrent();
}

void AuthGateState::toggleCreating() {
  clearErrors();
  isCreating.set(!isCreating.get());
}

void AuthGateState::switchDoor(Door to) {
  clearErrors();
  door.set(to);
}

void AuthGateState::signOutLapsed() {
  clearErrors();
  email.set(QString());
  password.set(QString());
  auth_.signOut();
}

void AuthGateState::useDifferentEmail() {
  // The email field is left filled, so the address can be corrected instead of typed again.
  clearErrors();
  waiting.set(std::nullopt);
  code.set(QString());
}

void AuthGateState::backToSignIn() {
  clearErrors();
  waiting.set(std::nullopt);
  // The account now exists, so the user should land on the sign-in form and not the create form.
  isCreating.set(false);
  password.set(QString());
}

void AuthGateState::prefillLapsedEmail() {
  // Fills only an empty field, so an address being typed is not overwritten.
  if (auth_.sessionLapsed.get() && email.get().isEmpty() && auth_.currentUserEmail.get())
    email.set(*auth_.currentUserEmail.get());
}

// --- QA hooks ---

bool AuthGateState::qaHooksActive() const { return door.get() == Door::magicLink && !waiting.get(); }

void AuthGateState::qaNavigateToLoginChanged(bool value) {
  // Only a change to true acts. It leads to the empty-waiting magic link form, the one state in
  // which the other two hooks respond.
  if (!value) return;
  door.set(Door::magicLink);
  waiting.set(std::nullopt);
  code.set(QString());
}

bool AuthGateState::qaNextCharChanged(const QString &text) {
  if (!qaHooksActive() || text.isEmpty()) return false;
  // Appends, so "a" and then "b" gives "ab".
  email.set(email.get() + text);
  return true;
}

// True means the send was started, not that it succeeded: a malformed address also returns true,
// with the reason in errorMessage.
bool AuthGateState::qaSubmitChanged(bool value) {
  if (!qaHooksActive() || !value || email.get().isEmpty() || isLoading.get()) return false;
  (void)sendLink();
  return true;
}

}  // namespace vantry
