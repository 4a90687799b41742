// The state behind the sign-in gate: which form shows, what is typed, what the
// gate waits for, its two busy flags and its error line, and the actions its
// buttons run. The gate view renders it; nothing here draws. The gate never
// stores a session itself: it calls the session store and shows the outcome,
// and the root content swaps it for the tabs when a session is published.
//
// Main thread only. An action's request keeps running when the gate goes away;
// its result is then dropped.
#pragma once

#include "Account/AuthManager.h"
#include "Account/AuthOAuthProvider.h"

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class AuthGateState : public platform::ObservableObject {
 public:
  enum class Door { password, magicLink };
  struct Waiting {
    enum class Kind { link, confirmation } kind = Kind::link;
    QString address;  // trimmed
    bool operator==(const Waiting &) const = default;
  };
  enum class Screen { passwordForm, magicLinkForm, checkInbox, accountCreated };

  explicit AuthGateState(AuthManager &auth = AuthManager::shared());
  ~AuthGateState() override;

  platform::Published<Door> door{this, Door::password};
  platform::Published<bool> isCreating{this, false};
  platform::Published<QString> email{this};
  platform::Published<QString> password{this};
  platform::Published<QString> code{this};
  platform::Published<std::optional<Waiting>> waiting{this};
  platform::Published<bool> isLoading{this, false};
  platform::Published<std::optional<AuthOAuthProvider>> busyProvider{this};
  platform::Published<std::optional<QString>> errorMessage{this};

  // --- what the view shows ---
  Screen screen() const;
  QString mastheadTitle() const;
  // The error line: the gate's own sentence, else the failed link's; the
  // account-created screen shows only the link's.
  std::optional<QString> errorLine() const;
  bool showsLapsedNote() const;  // only on the password form
  QString lapsedNote() const;
  QString signOutLapsedTitle() const;
  QString passwordPrimaryTitle() const;       // "Sign in" / "Create account"
  QString passwordPrimaryIdentifier() const;  // "btn-submit-login" / "btn-submit-signup"
  QString toggleCreatingTitle() const;
  QString waitingNote() const;  // the note of the check-your-inbox or account-created screen
  QString trimmedEmail() const;
  bool canSubmitPassword() const;
  bool canSendLink() const;
  // An address the backend could send to: checked before any request, so a
  // typo gets a sentence at once instead of a round trip.
  static bool isEmailAddress(const QString &address);
  static constexpr const char *kMalformedEmailSentence =
      "Enter your whole email address, like name@example.com.";
  bool canSubmitCode() const;
  bool isProviderEnabled(AuthOAuthProvider provider) const;
  bool isProviderLoading(AuthOAuthProvider provider) const;

  // --- actions (buttons and Return) ---
  QCoro::Task<> submitPassword();
  QCoro::Task<> sendLink();
  QCoro::Task<> submitCode();
  QCoro::Task<> startProvider(AuthOAuthProvider provider);
  // Ends a running browser sign-in as if the user closed it.
  void cancelProvider();
  // Gives up on the password, link or code request under way (a slow or
  // silent server); the form is as before it, with no error line.
  void cancelRequest();
  void toggleCreating();
  void switchDoor(Door to);
  void signOutLapsed();
  void useDifferentEmail();
  void backToSignIn();
  // Each time the gate is shown.
  void prefillLapsedEmail();

  // --- the in-app QA sign-in test (changes of its shared state) ---
  void qaNavigateToLoginChanged(bool value);
  // True when the character was typed (the hook then clears it).
  bool qaNextCharChanged(const QString &text);
  // True when it submitted; the view shows the tap on "btn-send-magic-link" first.
  bool qaSubmitChanged(bool value);
  bool qaHooksActive() const;

 private:
  void clearErrors();
  // Shows the sentence and answers true when the address cannot be one.
  bool refuseMalformedEmail(const QString &address);
  void showError(const platform::Error &error);

  AuthManager &auth_;
  int authToken_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantry
