// The sign-in gate's state machine, busy flags and error line against the
// fake backend.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Account/AuthGateState.h"
#include "Account/AuthWebFlow.h"

#include "platform/system/OpenUrl.h"

namespace vantry::testing {
namespace {

using Screen = AuthGateState::Screen;

// The URL opener is swapped for one that reports success and does nothing, so a provider sign-in
// stays pending until the test itself ends it. Each test builds its own gate, while the account
// manager and the fake server come from the base fixture.
class AuthGateStateTest : public BackendTest {
 protected:
  // The opener is replaced after the base set-up and put back before the base tear-down, so the
  // two nest. setOpenUrlHandler returns the handler it replaces, and without that value later
  // tests in the same process would keep the stub.
  void SetUp() override {
    BackendTest::SetUp();
    previous_ = platform::setOpenUrlHandler([](const QUrl &) { return true; });  // the page stays open
  }
  void TearDown() override {
    platform::setOpenUrlHandler(previous_);
    BackendTest::TearDown();
  }
  platform::OpenUrlHandler previous_;
};

TEST_F(AuthGateStateTest, BlankInputKeepsTheButtonsOff) {
  AuthGateState gate;
  gate.email.set(QStringLiteral("   "));
  gate.password.set(QStringLiteral("x"));
  EXPECT_FALSE(gate.canSubmitPassword());
  EXPECT_FALSE(gate.canSendLink());
  gate.email.set(QStringLiteral(" a@vantry.test "));
  EXPECT_TRUE(gate.canSubmitPassword());  // no length rule for the password
  gate.password.set(QString());
  EXPECT_FALSE(gate.canSubmitPassword());
  // Called directly while the button is off, submitPassword must still return without a request.
  // The empty log shows that the guard is not left to the button alone.
  await(gate.submitPassword());
  EXPECT_TRUE(server.log().empty());
}

TEST_F(AuthGateStateTest, AnAddressWithoutAnAtAndADomainIsRefusedBeforeAnyRequest) {
  const struct {
    const char *address;
    bool accepted;
  } rows[] = {
      {"me@vantry.test", true}, {"first.last+tag@mail.example.org", true}, {"me", false},
      {"me@", false},           {"@vantry.test", false},                    {"me@vantry", false},
      {"me@vantry.", false},    {"me@@vantry.test", false},                 {"m e@vantry.test", false},
  };
  // The rows amount to one "@" with something before it, a domain with a dot and text after that
  // dot, and no space inside. So "me@vantry" fails for want of a dot and "me@vantry." for want of
  // text after it.
  for (const auto &row : rows) EXPECT_EQ(AuthGateState::isEmailAddress(row.address), row.accepted) << row.address;

  const QString sentence = QString::fromUtf8(AuthGateState::kMalformedEmailSentence);
  AuthGateState gate;
  // Trimming would not rescue this address, because the domain still has no dot. The refusal is
  // therefore about its shape, not the spaces around it.
  gate.email.set(QStringLiteral(" me@vantry "));
  gate.password.set(QStringLiteral("secret-1"));
  await(gate.submitPassword());
  EXPECT_EQ(gate.errorLine(), sentence);
  EXPECT_FALSE(gate.isLoading.get());
  // Changing the door clears the line, so the sentence checked after sendLink was set by that call
  // and is not left over from the password form.
  gate.switchDoor(AuthGateState::Door::magicLink);
  EXPECT_EQ(gate.errorLine(), std::nullopt);
  await(gate.sendLink());
  EXPECT_EQ(gate.errorLine(), sentence);
  EXPECT_EQ(gate.screen(), Screen::magicLinkForm);
  EXPECT_TRUE(server.log().empty());

  // The backend refuses such an address too, as the real one does.
  EXPECT_FALSE(await(auth().signUp(QStringLiteral("me@vantry"), QStringLiteral("secret-1"))).ok());
  EXPECT_FALSE(await(auth().sendEmailLink(QStringLiteral("me"))).ok());
  // One sign-up request arrived, so AuthManager passes the address on unchecked. The shape rule
  // belongs to the gate, and callers that go round the gate rely on the backend's refusal.
  EXPECT_EQ(server.count("POST", QStringLiteral("/auth/v1/signup")), 1);
  EXPECT_EQ(server.userByEmail(QStringLiteral("me@vantry")), nullptr);
  EXPECT_TRUE(server.outbox().empty());
}

// The server has no such user, so the failed sign-in flips isCreating instead of showing an error.
// The wrong-password test below is the counterpart, where the account exists and the form must
// stay on sign-in.
TEST_F(AuthGateStateTest, NoAccountTurnsTheFormIntoSignUp) {
  AuthGateState gate;
  gate.email.set(QStringLiteral(" new@vantry.test "));
  gate.password.set(QStringLiteral("secret-1"));
  await(gate.submitPassword());
  EXPECT_TRUE(gate.isCreating.get());
  EXPECT_EQ(gate.errorLine(), std::nullopt);
  EXPECT_EQ(gate.mastheadTitle(), QStringLiteral("Create account"));
  EXPECT_EQ(gate.passwordPrimaryIdentifier(), QStringLiteral("btn-submit-signup"));
  EXPECT_EQ(gate.toggleCreatingTitle(), QStringLiteral("I already have an account"));
  EXPECT_EQ(gate.email.get(), QStringLiteral(" new@vantry.test "));
  EXPECT_FALSE(gate.isLoading.get());

  // The same press now creates the account, which waits for confirmation.
  await(gate.submitPassword());
  EXPECT_EQ(gate.screen(), Screen::accountCreated);
  EXPECT_EQ(gate.mastheadTitle(), QStringLiteral("Confirm your email"));
  EXPECT_EQ(gate.waitingNote(), QStringLiteral("Your account is made. We sent new@vantry.test a link to confirm the "
                                               "address — click it on this computer and you're in."));
  // The password is dropped once the account is made, but the address stays so that the sign-in
  // form is still filled after going back.
  EXPECT_EQ(gate.password.get(), QString());
  const auto signup = server.requests("POST", QStringLiteral("/auth/v1/signup"));
  ASSERT_EQ(signup.size(), 1u);
  EXPECT_EQ(signup[0].request.jsonObject().value("email").toString(), "new@vantry.test");

  // Going back must reset isCreating as well as the screen. Otherwise the next press would try to
  // register the same address again.
  gate.backToSignIn();
  EXPECT_EQ(gate.screen(), Screen::passwordForm);
  EXPECT_FALSE(gate.isCreating.get());
  EXPECT_EQ(gate.email.get(), QStringLiteral(" new@vantry.test "));
}

TEST_F(AuthGateStateTest, WrongPasswordShowsTheSentenceUntilTheNextAction) {
  server.addUser(QStringLiteral("a@vantry.test"), QStringLiteral("secret-1"));
  AuthGateState gate;
  gate.email.set(QStringLiteral("a@vantry.test"));
  gate.password.set(QStringLiteral("wrong"));
  await(gate.submitPassword());
  EXPECT_EQ(gate.errorLine(),
            QStringLiteral("That email and password don't go together. Check both, or email yourself a link instead."));
  EXPECT_FALSE(gate.isCreating.get());
  gate.switchDoor(AuthGateState::Door::magicLink);
  EXPECT_EQ(gate.errorLine(), std::nullopt);
}

// Follows one address through a first link, a wrong code, a second link and the right code, on a
// single gate, so state left by one step would show in the next.
TEST_F(AuthGateStateTest, CodeRoadFromLinkFormToSignedIn) {
  AuthGateState gate;
  gate.switchDoor(AuthGateState::Door::magicLink);
  gate.email.set(QStringLiteral("  code@vantry.test "));
  // A QCoro task starts running when it is called and returns at its first suspension. The busy
  // flag can therefore be checked here, before waitFor lets the event loop finish the request.
  QCoro::Task<> sending = gate.sendLink();
  EXPECT_TRUE(gate.isLoading.get());
  EXPECT_FALSE(gate.canSendLink());  // "Send another link" does nothing meanwhile
  QCoro::waitFor(sending);
  EXPECT_FALSE(gate.isLoading.get());
  EXPECT_EQ(gate.screen(), Screen::checkInbox);
  EXPECT_EQ(gate.mastheadTitle(), QStringLiteral("Check your email"));
  EXPECT_TRUE(gate.waitingNote().startsWith(QStringLiteral("We sent a link to code@vantry.test. ")));

  gate.code.set(QStringLiteral("000000"));
  await(gate.submitCode());
  EXPECT_EQ(gate.errorLine(), QStringLiteral("That code has expired. Send yourself a new one."));
  // A refused code stays in the field so that it can be corrected. Sending another link is what
  // empties it.
  EXPECT_EQ(gate.code.get(), QStringLiteral("000000"));

  // Another link empties the code field; the new code signs in.
  await(gate.sendLink());
  EXPECT_EQ(gate.code.get(), QString());
  // The mail is looked up by the trimmed address, and the latest one is taken because two have
  // been sent by now.
  gate.code.set(server.lastMailTo(QStringLiteral("code@vantry.test"))->code);
  await(gate.submitCode());
  EXPECT_EQ(gate.errorLine(), std::nullopt);
  EXPECT_TRUE(auth().isLoggedIn.get());
}

// The gate's own errorMessage and the shared manager's linkError feed the same line. On the form
// the gate's own text wins, and the link's text shows when there is none.
TEST_F(AuthGateStateTest, ALinkErrorShowsOnWhateverScreenIsUp) {
  AuthGateState gate;
  auth().linkError.set(QStringLiteral("That link has expired. Send yourself a new one."));
  EXPECT_EQ(gate.errorLine(), QStringLiteral("That link has expired. Send yourself a new one."));
  gate.errorMessage.set(QStringLiteral("own"));
  EXPECT_EQ(gate.errorLine(), QStringLiteral("own"));
  // Setting waiting moves the gate to the inbox screen. There "own" no longer wins, and the link's
  // sentence comes through again.
  gate.waiting.set(AuthGateState::Waiting{AuthGateState::Waiting::Kind::confirmation, QStringLiteral("a@b.c")});
  EXPECT_EQ(gate.errorLine(), QStringLiteral("That link has expired. Send yourself a new one."));
  // Going back clears the shared linkError too, not just the gate's text. If it stayed, it would
  // show up again at once on the sign-in form.
  gate.backToSignIn();
  EXPECT_EQ(gate.errorLine(), std::nullopt);
  EXPECT_EQ(auth().linkError.get(), std::nullopt);
}

TEST_F(AuthGateStateTest, ProviderSignInBlocksTheOtherButtonsAndCancelsQuietly) {
  AuthGateState gate;
  gate.email.set(QStringLiteral("a@vantry.test"));
  gate.password.set(QStringLiteral("secret-1"));
  QCoro::Task<> provider = gate.startProvider(AuthOAuthProvider::google);
  EXPECT_TRUE(gate.isProviderLoading(AuthOAuthProvider::google));
  EXPECT_FALSE(gate.isProviderEnabled(AuthOAuthProvider::apple));
  EXPECT_FALSE(gate.canSubmitPassword());
  // A running provider sign-in is tracked in busyProvider, apart from isLoading. It switches the
  // other buttons off without marking the form itself as loading.
  EXPECT_FALSE(gate.isLoading.get());
  gate.cancelProvider();
  // The cancelled task still has to run to its end, since that is where busyProvider is cleared. A
  // cancellation leaves no error line.
  QCoro::waitFor(provider);
  EXPECT_EQ(gate.busyProvider.get(), std::nullopt);
  EXPECT_EQ(gate.errorLine(), std::nullopt);
  EXPECT_TRUE(gate.canSubmitPassword());
}

TEST_F(AuthGateStateTest, LapsedSessionPrefillsAndOffersSignOut) {
  // These values must be stored before the manager is rebuilt, because the new one takes its
  // signed-in state from them. It finds a user but no tokens, and that makes the session lapsed.
  defaults().set(QStringLiteral("is_logged_in"), true);
  defaults().set(QStringLiteral("user_id"), QStringLiteral("u1"));
  defaults().set(QStringLiteral("user_email"), QStringLiteral("old@vantry.test"));
  AuthManager::resetSharedForTesting();  // signed in, but no token is left
  ASSERT_TRUE(auth().sessionLapsed.get());

  AuthGateState gate;
  gate.prefillLapsedEmail();
  EXPECT_EQ(gate.email.get(), QStringLiteral("old@vantry.test"));
  EXPECT_EQ(gate.mastheadTitle(), QStringLiteral("Sign in again"));
  EXPECT_TRUE(gate.showsLapsedNote());
  // No keyring kept the tokens over the restart, and the note says so.
  EXPECT_TRUE(gate.lapsedNote().contains(QStringLiteral("no keyring")));
  EXPECT_EQ(gate.signOutLapsedTitle(), QStringLiteral("Sign out of old@vantry.test"));
  // Switching to sign-up changes the title but not the note: the note follows the lapsed session,
  // not the form's mode.
  gate.toggleCreating();
  EXPECT_EQ(gate.mastheadTitle(), QStringLiteral("Create account"));
  EXPECT_TRUE(gate.showsLapsedNote());

  // Signing out drops the remembered user, so the prefilled address goes and the title falls back
  // to "this account", having no address left to name.
  gate.signOutLapsed();
  EXPECT_FALSE(auth().sessionLapsed.get());
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_EQ(gate.email.get(), QString());
  EXPECT_FALSE(gate.showsLapsedNote());
  EXPECT_EQ(gate.signOutLapsedTitle(), QStringLiteral("Sign out of this account"));
}

// Each hook's return value says whether it acted. Before the link form is up they return false and
// leave the address untouched.
TEST_F(AuthGateStateTest, QaHooksActOnlyOnTheLinkForm) {
  AuthGateState gate;
  EXPECT_FALSE(gate.qaNextCharChanged(QStringLiteral("a")));
  EXPECT_FALSE(gate.qaSubmitChanged(true));
  EXPECT_EQ(gate.email.get(), QString());

  gate.qaNavigateToLoginChanged(true);
  EXPECT_EQ(gate.screen(), Screen::magicLinkForm);
  for (const QChar c : QStringLiteral("qa@vantry.test")) EXPECT_TRUE(gate.qaNextCharChanged(QString(c)));
  // An empty string means there is no next character, so it returns false and adds nothing even on
  // the link form.
  EXPECT_FALSE(gate.qaNextCharChanged(QString()));
  EXPECT_EQ(gate.email.get(), QStringLiteral("qa@vantry.test"));
  EXPECT_TRUE(gate.qaSubmitChanged(true));
  // The submit hook hands back a bool and no task to await, so the test lets the server run until
  // the screen has changed.
  server.waitUntil([&gate] { return gate.screen() == Screen::checkInbox; });
  EXPECT_EQ(gate.screen(), Screen::checkInbox);
}

TEST_F(AuthGateStateTest, AGateGoneBeforeItsRequestEndsIsLeftAlone) {
  // The gate is on the heap so that it can be destroyed while its coroutine is suspended. When the
  // reply arrives, the coroutine has to notice this before it writes isLoading or waiting.
  auto gate = std::make_unique<AuthGateState>();
  gate->switchDoor(AuthGateState::Door::magicLink);
  gate->email.set(QStringLiteral("a@vantry.test"));
  QCoro::Task<> sending = gate->sendLink();
  gate.reset();
  QCoro::waitFor(sending);  // finishes without touching the destroyed state
  // Destroying the gate does not withdraw the request: it still reaches the backend, once.
  EXPECT_EQ(server.count("POST", QStringLiteral("/auth/v1/otp")), 1);
}

}  // namespace
}  // namespace vantry::testing
