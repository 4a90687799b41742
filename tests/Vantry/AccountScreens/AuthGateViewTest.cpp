// The sign-in gate as the user meets it: each screen reached through its
// buttons and Return against the fake backend, the busy flags, the error line,
// the lapsed session, a browser sign-in cancelled, and the QA hooks.
#include <functional>

#include "Account/Screens/AuthGateView.h"
#include "Account/AuthWebFlow.h"
#include "Developer/AuthTestState.h"
#include "Vantry/Backend/BackendTestSupport.h"
#include "platform/system/OpenUrl.h"
#include "platform/ui/Node.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/WindowHost.h"

#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace auth_gate_view_test {

using ui::testing::Harness;

// Each test builds an AuthGateView in a Harness, acts on it by control identifier through the
// helpers here, and reads back the rendered tree, the server's request log or the shared auth
// state. A change made on the spot needs one update of the harness; one that depends on an answer
// from the server or the browser flow goes through waitUntil, which updates on every pass. The QA
// switches, the URL handler and the browser flow live outside the fixture, so SetUp and TearDown
// put them in order around each test.
class AuthGateViewTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A switch left on by an earlier test, such as shouldSubmit, would otherwise act on the gate
    // this test builds.
    AuthTestState::resetSharedForTesting();
    // The browser "opens" and stays open until the test answers or cancels.
    previousOpenUrl_ = platform::setOpenUrlHandler([this](const QUrl &url) {
      // Each address is kept, so a test can count the openings and read the provider from the
      // query.
      openedUrls.push_back(url);
      return true;
    });
  }
  // Runs even when an ASSERT has ended a test halfway, so a browser sign-in may still be open
  // here. It undoes SetUp in reverse, with the base fixture last.
  void TearDown() override {
    AuthWebFlow::cancelCurrent();
    // The test's handler captures this fixture; left installed, it would be called after the
    // fixture is gone.
    platform::setOpenUrlHandler(previousOpenUrl_);
    AuthTestState::resetSharedForTesting();
    BackendTest::TearDown();
  }

  // Runs the event loop and the gate's passes until `done` holds.
  static bool waitUntil(Harness &h, const std::function<bool()> &done) {
    // The update comes before the check, so `done` reads a tree that already shows what the last
    // pass of the event loop changed. The result is runUntil's own, and callers assert it rather
    // than go on with a screen that never came.
    return vantry_test::runUntil([&] {
      h.update();
      return done();
    });
  }

  // Adds to what the field holds and does not replace it. The tap gives focus but may put the
  // caret inside existing text, so End moves it behind the last character before the typing
  // starts.
  static void typeInto(Harness &h, const QString &identifier, const QString &text) {
    h.tap(h.find(identifier));
    h.key(Qt::Key_End);
    h.type(text);
    h.update();
  }

  // The key goes to whatever has focus, hence the tap first. There is one update and no wait, so a
  // busy state started by Return can still be seen by the caller.
  static void pressReturnIn(Harness &h, const QString &identifier) {
    h.tap(h.find(identifier));
    h.key(Qt::Key_Return);
    h.update();
  }

  // The first view of a kit type in the tree.
  static ui::testing::Element kitView(Harness &h, const QString &type) {
    // Compares the full debug name, so "AuthErrorText" finds "vantry::AuthErrorText". Elements
    // without a node or a primitive are passed over before the name is read.
    const auto all = h.findAll([&](const ui::testing::Element &e) {
      return e.node() && e.node()->prim && e.node()->prim->debugName() == QStringLiteral("vantry::") + type;
    });
    // With no match the caller gets a default Element, not a failure.
    return all.empty() ? ui::testing::Element() : all.front();
  }
  // Tells most screens apart, but not all: the password form and the magic-link form both read
  // "Vantry", so tests look for a control to tell those two apart.
  static QString title(Harness &h) { return kitView(h, QStringLiteral("AuthMasthead")).text(); }
  // What the error line says; empty while it is blank (and unread by accessibility).
  static QString errorLine(Harness &h) {
    const ui::testing::Element line = kitView(h, QStringLiteral("AuthErrorText"));
    const QString text = line.text();
    // Checked on every call, also on each pass of a waitUntil that polls this helper: the line
    // must be hidden from accessibility exactly when it is blank. The lookup uses the untrimmed
    // text, as that is what the element holds.
    EXPECT_EQ(h.findText(text).isHidden(), text.trimmed().isEmpty()) << text.toStdString();
    return text.trimmed();
  }
  // Exists and takes presses.
  static bool isOn(Harness &h, const QString &identifier) {
    // A control that is not there counts as off, so a false result alone does not show that the
    // control exists.
    const ui::testing::Element e = h.find(identifier);
    return e.exists() && !e.hasTrait(ui::AccessibilityTrait::notEnabled);
  }

  // Starts empty in every test, because the test framework makes a new fixture object for each
  // one.
  std::vector<QUrl> openedUrls;

 private:
  platform::OpenUrlHandler previousOpenUrl_;
};

TEST_F(AuthGateViewTest, StartsOnThePasswordFormWithEveryControl) {
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  EXPECT_EQ(title(h), QStringLiteral("Vantry"));
  // The identifier is streamed into the message because all the checks of the loop share one
  // source line.
  for (const char *id :
       {"btn-continue-apple", "btn-continue-google", "field-email-login", "field-password-login",
        "button-reveal-password", "btn-submit-login", "btn-toggle-signup", "btn-goto-magic-link"})
    EXPECT_TRUE(h.find(QString::fromLatin1(id)).exists()) << id;
  // These belong to other states: a lapsed session, a browser sign-in under way, and create mode.
  for (const char *id :
       {"note-session-lapsed", "btn-signout-lapsed", "btn-cancel-provider", "btn-submit-signup"})
    EXPECT_FALSE(h.find(QString::fromLatin1(id)).exists()) << id;
  EXPECT_EQ(h.find(QStringLiteral("btn-continue-apple")).label(), QStringLiteral("Continue with Apple"));
  EXPECT_EQ(h.find(QStringLiteral("btn-continue-google")).label(), QStringLiteral("Continue with Google"));
  EXPECT_EQ(errorLine(h), QString());
  // Apple first, then Google, both above the fields.
  EXPECT_LT(h.find(QStringLiteral("btn-continue-apple")).frame().top(),
            h.find(QStringLiteral("btn-continue-google")).frame().top());
  // Bottom against top, so the button may not even overlap the field; comparing the two tops would
  // let that through.
  EXPECT_LT(h.find(QStringLiteral("btn-continue-google")).frame().bottom(),
            h.find(QStringLiteral("field-email-login")).frame().top());
}

// A 1000-pixel-high screen at twice the scale offers 500 points less its
// panel: the window takes what there is, and the gate scrolls to Sign in.
TEST_F(AuthGateViewTest, TheWindowFitsAShortScreenAtTwiceTheScaleAndScrollsToSignIn) {
  // 1000 pixels at scale 2 are 500 points; a 32-point panel at the top leaves 468.
  const QRect available(0, 32, 960, 468);
  // Each side is limited by itself: the width of 860 fits into 960 and stays, while the height of
  // 900 is cut to 468.
  const QSize size = ui::WindowHost::fittedSize({860, 900}, available);
  EXPECT_EQ(size, QSize(860, 468));
  EXPECT_EQ(ui::WindowHost::fittedSize({320, 640}, available), QSize(320, 468)) << "the minimum fits too";
  // With room on both sides the wanted size comes back unchanged.
  EXPECT_EQ(ui::WindowHost::fittedSize({860, 900}, QRect(0, 0, 1920, 1080)), QSize(860, 900));
  Harness h(AuthGateView{}, QSizeF(size));
  h.advance(0.5);
  // Makes sure there is something to scroll for. If the button already fitted into 468 points, the
  // checks after the scroll would prove nothing.
  EXPECT_GT(h.find(QStringLiteral("btn-submit-login")).frame().bottom(), size.height()) << "below the edge at first";
  // The point lies in the middle of the 860-point width, over the gate's content; the negative y
  // moves that content up.
  h.scroll({430, 300}, {0, -400}, true);
  h.advance(0.5);
  const QRectF signIn = h.find(QStringLiteral("btn-submit-login")).frame();
  EXPECT_GT(signIn.top(), 0);
  EXPECT_LE(signIn.bottom(), size.height()) << "Sign in is on screen";
  EXPECT_TRUE(h.find(QStringLiteral("btn-goto-magic-link")).exists());
  EXPECT_TRUE(matchesReference(h, "gate-short-screen", {.scale = 2}));
  h.writeArtifact("gate-short-screen", 2);
}

// The button needs an address that is not blank after trimming and a password of at least one
// character. Each row then tries both ways of submitting and counts what reached the server.
TEST_F(AuthGateViewTest, SignInButtonFollowsTheTypedAddressAndPassword) {
  struct Row {
    const char *name;
    QString email, password;
    bool enabled;
  };
  const std::vector<Row> rows{
      {"nothing typed", {}, {}, false},
      {"only spaces as the address", QStringLiteral("   "), QStringLiteral("pw"), false},
      {"no password", QStringLiteral("a@vantry.test"), {}, false},
      {"a one-character password", QStringLiteral("a@vantry.test"), QStringLiteral("x"), true},
      {"spaces around the address", QStringLiteral("  a@vantry.test "), QStringLiteral("x"), true}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new gate for each row, so no text typed for one row is left for the next.
    Harness h(AuthGateView{}, {860, 900});
    h.update();
    if (!row.email.isEmpty()) typeInto(h, QStringLiteral("field-email-login"), row.email);
    if (!row.password.isEmpty()) typeInto(h, QStringLiteral("field-password-login"), row.password);
    EXPECT_EQ(isOn(h, QStringLiteral("btn-submit-login")), row.enabled);
    // A disabled button sends nothing, by tap or by Return; an enabled one
    // sends once, as the running request holds off the Return after it.
    h.tap(h.find(QStringLiteral("btn-submit-login")));
    pressReturnIn(h, QStringLiteral("field-password-login"));
    // No user was added to the server, so an accepted press ends in create mode. Both enabled rows
    // use the same address, and it stays unknown for the second because neither submits the
    // sign-up.
    if (row.enabled) EXPECT_TRUE(waitUntil(h, [&] { return title(h) == QStringLiteral("Create account"); }));
    ASSERT_TRUE(waitForBackgroundWork());  // whatever was sent has been answered
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/v1/token")), row.enabled ? 1 : 0);
    // Stricter than the count above: a disabled button may cause no request of any kind.
    if (!row.enabled) EXPECT_TRUE(server.log().empty());
    // The log outlives the row's gate; uncleared, the second enabled row would count 2 requests
    // instead of 1.
    server.clearLog();
  }
}

// Follows one address from a refused sign-in through create mode to the confirmation screen and
// back. It is typed with spaces around it, to show that the field keeps them while the request and
// the note use the trimmed form.
TEST_F(AuthGateViewTest, UnknownAddressTurnsIntoSignUpThenAccountCreated) {
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  typeInto(h, QStringLiteral("field-email-login"), QStringLiteral(" new@vantry.test "));
  typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("secret-1"));
  // Return in the e-mail field does nothing; in the password field it submits.
  pressReturnIn(h, QStringLiteral("field-email-login"));
  // Lets a request sent by mistake reach the log first; reading the log at once could miss it.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(server.log().empty());
  pressReturnIn(h, QStringLiteral("field-password-login"));
  // The server's answer turns the form over: the submit control changes its identifier from
  // btn-submit-login to btn-submit-signup.
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("btn-submit-signup")).exists(); }))
      << h.dump().toStdString();

  EXPECT_EQ(title(h), QStringLiteral("Create account"));
  EXPECT_EQ(h.find(QStringLiteral("btn-submit-signup")).text(), QStringLiteral("Create account"));
  EXPECT_EQ(h.find(QStringLiteral("btn-toggle-signup")).text(), QStringLiteral("I already have an account"));
  EXPECT_EQ(errorLine(h), QString());
  EXPECT_EQ(h.find(QStringLiteral("field-email-login")).value(), QStringLiteral(" new@vantry.test "));
  EXPECT_TRUE(isOn(h, QStringLiteral("btn-submit-signup")));  // the password stayed

  h.tap(h.find(QStringLiteral("btn-submit-signup")));
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("btn-back-to-signin")).exists(); }));
  EXPECT_EQ(title(h), QStringLiteral("Confirm your email"));
  // The note names the trimmed address, not the field's text.
  EXPECT_TRUE(h.findText(QStringLiteral("Your account is made. We sent new@vantry.test a link to confirm the "
                                        "address — click it on this computer and you're in."))
                  .exists())
      << h.dump().toStdString();
  const auto signup = server.requests("POST", QStringLiteral("/auth/v1/signup"));
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(signup.size(), 1u);
  EXPECT_EQ(signup[0].request.jsonObject().value("email").toString(), "new@vantry.test");

  h.tap(h.find(QStringLiteral("btn-back-to-signin")));
  h.update();
  EXPECT_EQ(title(h), QStringLiteral("Vantry"));
  EXPECT_TRUE(h.find(QStringLiteral("btn-submit-login")).exists());
  EXPECT_EQ(h.find(QStringLiteral("field-email-login")).value(), QStringLiteral(" new@vantry.test "));
  EXPECT_FALSE(isOn(h, QStringLiteral("btn-submit-login")));  // the password was cleared
}

TEST_F(AuthGateViewTest, WrongPasswordShowsTheSentenceUntilTheNextAction) {
  // With the address known, the refusal is about the password; without this user the same press
  // would lead to create mode.
  server.addUser(QStringLiteral("a@vantry.test"), QStringLiteral("secret-1"));
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  typeInto(h, QStringLiteral("field-email-login"), QStringLiteral("a@vantry.test"));
  typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("wrong"));
  // Nothing waits between this press and the next two checks, as the answer would end the busy
  // state they look at.
  h.tap(h.find(QStringLiteral("btn-submit-login")));
  // While the request runs the button spins and takes no second press.
  EXPECT_FALSE(isOn(h, QStringLiteral("btn-submit-login")));
  // The spinner takes the place of the title, so the text is empty until the answer brings "Sign
  // in" back.
  EXPECT_EQ(h.find(QStringLiteral("btn-submit-login")).text(), QString());
  ASSERT_TRUE(waitUntil(h, [&] { return !errorLine(h).isEmpty(); }));
  EXPECT_EQ(errorLine(h),
            QStringLiteral(
                "That email and password don't go together. Check both, or email yourself a link instead."));
  EXPECT_EQ(server.requests("POST", QStringLiteral("/auth/v1/token")).size(), 1u);
  EXPECT_EQ(h.find(QStringLiteral("btn-submit-login")).text(), QStringLiteral("Sign in"));
  EXPECT_EQ(title(h), QStringLiteral("Vantry"));

  // Changing the form counts as the next action: it drops the sentence and carries the typed
  // address over to the other field.
  h.tap(h.find(QStringLiteral("btn-goto-magic-link")));
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("field-email-magic-link")).exists());
  EXPECT_EQ(h.find(QStringLiteral("field-email-magic-link")).value(), QStringLiteral("a@vantry.test"));
  EXPECT_EQ(errorLine(h), QString());
}

// Goes the whole way from the address to a signed-in session, with a refused code and a second
// link in between. The address is typed with spaces, and the note and the mail lookup use it
// without them.
TEST_F(AuthGateViewTest, MagicLinkThenCodeSignsIn) {
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  h.tap(h.find(QStringLiteral("btn-goto-magic-link")));
  h.update();
  EXPECT_FALSE(isOn(h, QStringLiteral("btn-send-magic-link")));
  typeInto(h, QStringLiteral("field-email-magic-link"), QStringLiteral("  code@vantry.test "));
  EXPECT_TRUE(isOn(h, QStringLiteral("btn-send-magic-link")));
  pressReturnIn(h, QStringLiteral("field-email-magic-link"));
  EXPECT_FALSE(isOn(h, QStringLiteral("btn-send-magic-link")));  // busy
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("field-code-email")).exists(); }));

  EXPECT_EQ(title(h), QStringLiteral("Check your email"));
  EXPECT_TRUE(
      h.findText(QStringLiteral("We sent a link to code@vantry.test. Click it on this computer and you're in — "
                                "or type the code from the email below."))
          .exists());
  EXPECT_FALSE(isOn(h, QStringLiteral("btn-submit-email-code")));

  typeInto(h, QStringLiteral("field-code-email"), QStringLiteral("000000"));
  pressReturnIn(h, QStringLiteral("field-code-email"));
  ASSERT_TRUE(waitUntil(h, [&] { return !errorLine(h).isEmpty(); }));
  EXPECT_EQ(errorLine(h), QStringLiteral("That code has expired. Send yourself a new one."));
  // A refused code stays where it is; the resend below is what empties the field.
  EXPECT_EQ(h.find(QStringLiteral("field-code-email")).value(), QStringLiteral("000000"));

  // Another link empties the code field and clears the sentence; a second
  // press while it is on its way sends nothing more.
  h.tap(h.find(QStringLiteral("btn-resend-magic-link")));
  h.tap(h.find(QStringLiteral("btn-resend-magic-link")));
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("field-code-email")).value().isEmpty(); }));
  EXPECT_EQ(errorLine(h), QString());
  // The title coming back on the button marks the end of the resend, so the code typed next does
  // not meet a busy form.
  ASSERT_TRUE(
      waitUntil(h, [&] { return h.find(QStringLiteral("btn-submit-email-code")).text() == "Sign in"; }));
  ASSERT_TRUE(waitForBackgroundWork());  // a second send would have been answered by now
  // One from the first form and one from the resend; a second press that got through would make it
  // 3.
  EXPECT_EQ(server.requests("POST", QStringLiteral("/auth/v1/otp")).size(), 2u);

  // Read only now, after the resend has been answered, so that it is the code of the newest mail
  // and not that of the first.
  typeInto(h, QStringLiteral("field-code-email"),
           server.lastMailTo(QStringLiteral("code@vantry.test"))->code);
  h.tap(h.find(QStringLiteral("btn-submit-email-code")));
  // Success is read from the shared AuthManager, not from anything the gate shows.
  ASSERT_TRUE(waitUntil(h, [] { return AuthManager::shared().isLoggedIn.get(); }));
  EXPECT_TRUE(waitForBackgroundWork());
}

// One address passes through the magic-link form, the inbox screen, the magic-link form again and
// the password form, though it is typed only once.
TEST_F(AuthGateViewTest, UsingADifferentEmailKeepsTheAddress) {
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  h.tap(h.find(QStringLiteral("btn-goto-magic-link")));
  typeInto(h, QStringLiteral("field-email-magic-link"), QStringLiteral("first@vantry.test"));
  h.tap(h.find(QStringLiteral("btn-send-magic-link")));
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("btn-change-email")).exists(); }));
  h.tap(h.find(QStringLiteral("btn-change-email")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("field-email-magic-link")).value(), QStringLiteral("first@vantry.test"));
  h.tap(h.find(QStringLiteral("btn-goto-password")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("field-email-login")).value(), QStringLiteral("first@vantry.test"));
  EXPECT_TRUE(h.find(QStringLiteral("btn-submit-login")).exists());
}

TEST_F(AuthGateViewTest, BrowserSignInBlocksTheOtherButtonsUntilCancelled) {
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  // Both fields are filled so that Sign in would be on by itself. When it turns out off below, the
  // browser sign-in must be the reason.
  typeInto(h, QStringLiteral("field-email-login"), QStringLiteral("a@vantry.test"));
  typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("secret-1"));
  h.tap(h.find(QStringLiteral("btn-continue-google")));
  h.update();
  // An ASSERT, as the next line reads the first entry.
  ASSERT_EQ(openedUrls.size(), 1u);
  EXPECT_TRUE(openedUrls[0].toString().contains(QStringLiteral("provider=google")));

  const auto google = h.find(QStringLiteral("btn-continue-google"));
  const auto apple = h.find(QStringLiteral("btn-continue-apple"));
  EXPECT_TRUE(google.hasTrait(ui::AccessibilityTrait::notEnabled));
  EXPECT_TRUE(apple.hasTrait(ui::AccessibilityTrait::notEnabled));
  EXPECT_FALSE(h.findText(QStringLiteral("Continue with Google")).exists());  // the spinner alone
  EXPECT_FALSE(isOn(h, QStringLiteral("btn-submit-login")));
  {
    // Lives in its own block, so the clock is fixed for the picture only and runs again before the
    // waits below.
    const FixedClock clock;  // the spinner turns with the clock
    h.advance(0.05);
    EXPECT_TRUE(matchesReference(h, "gate-provider-waiting"));
  }
  // The other provider ignores taps meanwhile.
  h.tap(apple);
  h.update();
  EXPECT_EQ(openedUrls.size(), 1u);

  ASSERT_TRUE(h.find(QStringLiteral("btn-cancel-provider")).exists());
  h.tap(h.find(QStringLiteral("btn-cancel-provider")));
  // The cancelled flow ends through the event loop, so the button may still be there right after
  // the tap.
  ASSERT_TRUE(waitUntil(h, [&] { return !h.find(QStringLiteral("btn-cancel-provider")).exists(); }));
  EXPECT_EQ(errorLine(h), QString());  // closing the browser sign-in is not an error
  EXPECT_FALSE(h.find(QStringLiteral("btn-continue-google")).hasTrait(ui::AccessibilityTrait::notEnabled));
  EXPECT_FALSE(h.find(QStringLiteral("btn-continue-apple")).hasTrait(ui::AccessibilityTrait::notEnabled));
  EXPECT_TRUE(h.findText(QStringLiteral("Continue with Google")).exists());
  // The typed address and password outlast the cancelled flow, so the button comes back on without
  // new typing.
  EXPECT_TRUE(isOn(h, QStringLiteral("btn-submit-login")));

  // A flow that times out says so in the error line.
  AuthWebFlow::setTimeoutMsForTesting(1);
  h.tap(h.find(QStringLiteral("btn-continue-apple")));
  ASSERT_TRUE(waitUntil(h, [&] { return !errorLine(h).isEmpty(); }));
  // The setting is static: left at 1, it would also cut short the browser flows of later tests.
  AuthWebFlow::setTimeoutMsForTesting(0);
  EXPECT_EQ(errorLine(h), QStringLiteral("That sign-in didn't finish. Try again."));
  EXPECT_FALSE(h.find(QStringLiteral("btn-cancel-provider")).exists());
}

TEST_F(AuthGateViewTest, ASilentServerCanBeGivenUpOnAndNothingIsStored) {
  server.addUser(QStringLiteral("a@vantry.test"), QStringLiteral("secret-1"));
  // Holds the answer back, so the request stays under way until releaseHeld.
  server.holdPath(QStringLiteral("/auth/v1/token"));
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  typeInto(h, QStringLiteral("field-email-login"), QStringLiteral("a@vantry.test"));
  typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("secret-1"));
  EXPECT_FALSE(h.find(QStringLiteral("btn-cancel-request")).exists());
  pressReturnIn(h, QStringLiteral("field-password-login"));
  // The request must have reached the server before Escape is pressed. Given up any earlier, it
  // might never be sent, and the late answer checked below would not exist.
  ASSERT_TRUE(server.waitForRequests("POST", QStringLiteral("/auth/v1/token"), 1));
  // Escape gives up on it: the form is as before, with no error line.
  h.update();
  ASSERT_TRUE(h.find(QStringLiteral("btn-cancel-request")).exists());
  h.key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil(h, [&] { return !h.find(QStringLiteral("btn-cancel-request")).exists(); }));
  EXPECT_EQ(errorLine(h), QString());
  EXPECT_TRUE(isOn(h, QStringLiteral("btn-submit-login")));
  // The server answering later stores no session.
  server.releaseHeld();
  // The order carries the proof: release, wait until the answer is out, then let the work behind
  // it finish. The address and password are right, so this answer would sign the user in if it
  // were still listened to.
  ASSERT_TRUE(server.waitForAnswers("POST", QStringLiteral("/auth/v1/token"), 1));
  ASSERT_TRUE(vantry_test::waitForBackgroundWork());
  EXPECT_FALSE(auth().isLoggedIn());

  // The same with the button, on the magic-link form.
  server.holdPath(QStringLiteral("/auth/v1/otp"));
  h.tap(h.find(QStringLiteral("btn-goto-magic-link")));
  h.update();
  // Nothing needs typing here, as the address came over from the password form.
  pressReturnIn(h, QStringLiteral("field-email-magic-link"));
  ASSERT_TRUE(server.waitForRequests("POST", QStringLiteral("/auth/v1/otp"), 1));
  h.update();
  h.tap(h.find(QStringLiteral("btn-cancel-request")));
  ASSERT_TRUE(waitUntil(h, [&] { return !h.find(QStringLiteral("btn-cancel-request")).exists(); }));
  EXPECT_EQ(errorLine(h), QString());
  EXPECT_EQ(title(h), QStringLiteral("Vantry"));  // still the form, not "Check your email"
  // Lets the held request go, so the server is not left holding it when the test ends.
  server.releaseHeld();
}

// The two rows differ in whether the account's address is known. It fills the e-mail field and
// names the account on the sign-out button; without it the field is empty and the button says
// "this account".
TEST_F(AuthGateViewTest, LapsedSessionOffersSignInAgainOrSignOut) {
  struct Row {
    const char *name;
    std::optional<QString> lastEmail;
    QString signOutTitle;
  };
  for (const Row &row : std::vector<Row>{
           {"known address", QStringLiteral("me@vantry.test"), QStringLiteral("Sign out of me@vantry.test")},
           {"no address", std::nullopt, QStringLiteral("Sign out of this account")}}) {
    SCOPED_TRACE(row.name);
    // Set before the gate is built, because it takes its prefilled address when it appears.
    // Setting both again in each row also undoes the sign-out of the row before.
    auth().sessionLapsed.set(true);
    auth().currentUserEmail.set(row.lastEmail);
    Harness h(AuthGateView{}, {860, 900});
    h.update();
    EXPECT_EQ(title(h), QStringLiteral("Sign in again"));
    EXPECT_TRUE(h.find(QStringLiteral("note-session-lapsed")).exists());
    EXPECT_EQ(h.find(QStringLiteral("field-email-login")).value(), row.lastEmail.value_or(QString()));
    EXPECT_EQ(h.find(QStringLiteral("btn-signout-lapsed")).text(), row.signOutTitle);

    // Create mode keeps the note under its own title.
    h.tap(h.find(QStringLiteral("btn-toggle-signup")));
    h.update();
    EXPECT_EQ(title(h), QStringLiteral("Create account"));
    EXPECT_TRUE(h.find(QStringLiteral("note-session-lapsed")).exists());
    // A second press returns from create mode to the sign-in form, where the password is typed
    // next.
    h.tap(h.find(QStringLiteral("btn-toggle-signup")));

    typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("pw"));
    h.tap(h.find(QStringLiteral("btn-signout-lapsed")));
    h.update();
    // Sign-out clears the shared flag, and the gate follows it: the title, the note and the extra
    // button all go back to the plain form.
    EXPECT_FALSE(auth().sessionLapsed.get());
    EXPECT_EQ(title(h), QStringLiteral("Vantry"));
    EXPECT_FALSE(h.find(QStringLiteral("note-session-lapsed")).exists());
    EXPECT_FALSE(h.find(QStringLiteral("btn-signout-lapsed")).exists());
    EXPECT_EQ(h.find(QStringLiteral("field-email-login")).value(), QString());
    EXPECT_FALSE(isOn(h, QStringLiteral("btn-submit-login")));
  }
}

TEST_F(AuthGateViewTest, EachShowingStartsFreshAndPrefillsTheLapsedAddress) {
  auth().sessionLapsed.set(true);
  auth().currentUserEmail.set(QStringLiteral("me@vantry.test"));
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  h.tap(h.find(QStringLiteral("btn-goto-magic-link")));
  h.tap(h.find(QStringLiteral("field-email-magic-link")));
  h.key(Qt::Key_A, int(Qt::ControlModifier), QStringLiteral("a"));
  h.type(QStringLiteral("other@vantry.test"));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("field-email-magic-link")).value(), QStringLiteral("other@vantry.test"));

  // The gate goes away and comes back: nothing of it was kept.
  h.setRoot(ui::Text(QStringLiteral("elsewhere")));
  h.update();
  h.setRoot(AuthGateView{});
  h.update();
  EXPECT_TRUE(h.find(QStringLiteral("btn-submit-login")).exists());
  // The address comes from the auth state, which still holds the lapsed account, and not from what
  // was typed into the gate before.
  EXPECT_EQ(h.find(QStringLiteral("field-email-login")).value(), QStringLiteral("me@vantry.test"));
}

TEST_F(AuthGateViewTest, LinkErrorShowsOnEveryScreenAndGoesWithTheNextAction) {
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  const QString sentence = QStringLiteral("That link has expired. Send yourself a new one.");
  // Set on the shared auth object, not through the gate, which picks it up at the next update.
  auth().linkError.set(sentence);
  h.update();
  EXPECT_EQ(errorLine(h), sentence);
  h.tap(h.find(QStringLiteral("btn-toggle-signup")));
  h.update();
  EXPECT_EQ(errorLine(h), QString());
  // The action clears the source and not just the line; a value left there would bring the
  // sentence back on a later screen.
  EXPECT_EQ(auth().linkError.get(), std::nullopt);

  // The account-created screen shows only the link's sentence.
  h.tap(h.find(QStringLiteral("btn-toggle-signup")));
  typeInto(h, QStringLiteral("field-email-login"), QStringLiteral("fresh@vantry.test"));
  typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("secret-1"));
  h.tap(h.find(QStringLiteral("btn-submit-login")));
  // The server does not know this address, so signing in leads to create mode, and from there to
  // the account-created screen.
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("btn-submit-signup")).exists(); }));
  h.tap(h.find(QStringLiteral("btn-submit-signup")));
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("btn-back-to-signin")).exists(); }));
  EXPECT_EQ(errorLine(h), QString());
  auth().linkError.set(sentence);
  h.update();
  EXPECT_EQ(errorLine(h), sentence);
}

// The hooks are shared switches that the gate watches. The test first shows that the password form
// leaves them alone, then opens the magic-link form, types an address one character at a time and
// submits it.
TEST_F(AuthGateViewTest, QaHooksTypeAndSubmitOnlyOnTheMagicLinkForm) {
  AuthTestState &qa = AuthTestState::shared();
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  // On the password form nothing is typed and nothing sent.
  qa.nextCharToType.setIfChanged(QStringLiteral("x"));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("field-email-login")).value(), QString());
  // The character is still waiting, which shows that the password form did not take it.
  EXPECT_EQ(qa.nextCharToType.get(), QStringLiteral("x"));
  qa.nextCharToType.setIfChanged(QString());
  h.update();

  qa.shouldNavigateToLogin.setIfChanged(true);
  h.update();
  ASSERT_TRUE(h.find(QStringLiteral("field-email-magic-link")).exists());
  for (const QChar c : QStringLiteral("qa@vantry.test")) {
    qa.nextCharToType.setIfChanged(QString(c));
    h.update();
    h.update();
    // The gate blanks the value once it has typed the character. Without that, setIfChanged would
    // see no change when the same letter came twice in a row.
    EXPECT_EQ(qa.nextCharToType.get(), QString());
  }
  EXPECT_EQ(h.find(QStringLiteral("field-email-magic-link")).value(), QStringLiteral("qa@vantry.test"));
  EXPECT_TRUE(qa.shouldNavigateToLogin.get());  // the hooks never reset the test's switches

  qa.shouldSubmit.setIfChanged(true);
  ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("field-code-email")).exists(); }));
  // The switch stays on through every update of the wait, yet it causes a single send.
  EXPECT_EQ(server.requests("POST", QStringLiteral("/auth/v1/otp")).size(), 1u);
  EXPECT_TRUE(qa.shouldSubmit.get());
}

TEST_F(AuthGateViewTest, RevealingThePasswordKeepsTheCaretAndTheText) {
  Harness h(AuthGateView{}, {860, 900});
  h.update();
  typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("sec"));
  // A masked field reports an empty value, so the text itself can be checked only while it is
  // revealed.
  EXPECT_EQ(h.find(QStringLiteral("field-password-login")).value(), QString());  // dots only
  EXPECT_EQ(h.find(QStringLiteral("button-reveal-password")).label(), QStringLiteral("Show password"));
  h.tap(h.find(QStringLiteral("button-reveal-password")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("button-reveal-password")).label(), QStringLiteral("Hide password"));
  EXPECT_EQ(h.find(QStringLiteral("field-password-login")).value(), QStringLiteral("sec"));
  // No tap on the field comes first, so this works only if the field kept its focus and the caret
  // its place behind "sec".
  h.type(QStringLiteral("ret"));  // still typing into the password
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("field-password-login")).value(), QStringLiteral("secret"));
  h.tap(h.find(QStringLiteral("button-reveal-password")));
  // Typed while the field is masked again; the next reveal shows that it was added at the end,
  // "secret" plus "-1".
  h.type(QStringLiteral("-1"));
  h.tap(h.find(QStringLiteral("button-reveal-password")));
  h.update();
  EXPECT_EQ(h.find(QStringLiteral("field-password-login")).value(), QStringLiteral("secret-1"));
}

TEST_F(AuthGateViewTest, EveryScreenSitsInTheCentredColumn) {
  // The column is 420 points wide with 28-point insets on a wide window, and
  // the whole width less the insets on a narrow one.
  struct Row {
    const char *name;
    QSizeF window;
    double contentWidth;
  };
  // The wide window gives 420 - 2 * 28 = 364; the narrow one is below 420, so its own width
  // counts: 320 - 2 * 28 = 264.
  for (const Row &row :
       std::vector<Row>{{"main window", {860, 900}, 364}, {"narrowest window", {320, 640}, 264}}) {
    SCOPED_TRACE(row.name);
    Harness h(AuthGateView{}, row.window);
    h.update();
    // The window's width goes into the picture's name, as in "gate-password-860", so each size has
    // its own reference.
    const QString tag = QString::number(int(row.window.width()));
    // Checks the screen now showing: each control must fill the content width and have its centre
    // at half the window's width, 430 or 160. Then the whole screen is compared with its picture.
    const auto checkColumn = [&](const QString &screen, const QStringList &ids) {
      SCOPED_TRACE(screen.toStdString());
      for (const QString &id : ids) {
        const QRectF f = h.find(id).frame();
        EXPECT_NEAR(f.width(), row.contentWidth, 0.5) << id.toStdString();
        EXPECT_NEAR(f.center().x(), row.window.width() / 2, 0.5) << id.toStdString();
      }
      // Made inside the lambda, so the clock is fixed for the picture only and runs again for the
      // waits between screens.
      const FixedClock clock;
      h.advance(0.3);  // the primary button's fade has run
      EXPECT_TRUE(matchesReference(h, QStringLiteral("gate-") + screen + u'-' + tag));
    };
    checkColumn(QStringLiteral("password"),
                {QStringLiteral("btn-continue-apple"), QStringLiteral("btn-continue-google"),
                 QStringLiteral("btn-submit-login"), QStringLiteral("btn-toggle-signup")});
    h.tap(h.find(QStringLiteral("btn-goto-magic-link")));
    h.update();
    typeInto(h, QStringLiteral("field-email-magic-link"), QStringLiteral("look@vantry.test"));
    checkColumn(QStringLiteral("magic-link"),
                {QStringLiteral("btn-send-magic-link"), QStringLiteral("btn-goto-password")});
    h.tap(h.find(QStringLiteral("btn-send-magic-link")));
    ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("field-code-email")).exists(); }));
    checkColumn(QStringLiteral("check-inbox"),
                {QStringLiteral("btn-submit-email-code"), QStringLiteral("btn-change-email")});
    // Goes back through both forms to reach create mode. The address comes along from the
    // magic-link form, so only a password is missing for the sign-up.
    h.tap(h.find(QStringLiteral("btn-change-email")));
    h.tap(h.find(QStringLiteral("btn-goto-password")));
    h.tap(h.find(QStringLiteral("btn-toggle-signup")));
    typeInto(h, QStringLiteral("field-password-login"), QStringLiteral("secret-1"));
    h.tap(h.find(QStringLiteral("btn-submit-signup")));
    ASSERT_TRUE(waitUntil(h, [&] { return h.find(QStringLiteral("btn-back-to-signin")).exists(); }));
    checkColumn(QStringLiteral("account-created"), {QStringLiteral("btn-back-to-signin")});
    // Work started by this row ends here, before its harness goes away and the next row builds
    // another gate.
    EXPECT_TRUE(waitForBackgroundWork());
  }
}

}  // namespace auth_gate_view_test
}  // namespace vantry::testing
