// E-mail codes, magic links and callback links against the fake backend.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Account/AuthLinkCallback.h"
#include "Account/AuthPkce.h"
#include "support/RawPeer.h"

#include <functional>

namespace vantry::testing {
namespace {

using AuthLinkCallback::Failure;
using AuthLinkCallback::Outcome;
using AuthLinkCallback::Pending;
using AuthLinkCallback::Session;

class AuthLinksTest : public BackendTest {
 protected:
  // Runs one callback address through the app's link handler to the end. True means that the link
  // was taken as an answer to a waiting sign-in, not that it succeeded; a failure is read from
  // linkError.
  bool handle(const QString &url) { return await(AuthLinkCallback::handle(QUrl(url), &auth())); }
};

// Checks the order in which a failed reply becomes a sentence: a known error code first, then the
// reply's own text, then the caller's fallback.
TEST_F(AuthLinksTest, AuthErrorsBecomeSentences) {
  const QString fallback = QStringLiteral("Couldn't send the link. Check the address and try again.");
  struct Row {
    const char *name;
    fake::HttpReply reply;
    int code;
    QString sentence;
    std::optional<QString> backendCode;
  };
  // With both fields present, msg "first" beats error_description "second". An empty msg does not
  // pass the turn to error "x" but gives the fallback. A 200 reply that is not JSON counts as a
  // failure with code 400. For a code without a sentence of its own, such as "something_new",
  // backendErrorCode gives nothing.
  const std::vector<Row> rows = {
      {"rate limit", fake::HttpReply::authError(429, "over_email_send_rate_limit", "email rate limit exceeded"), 429,
       "That's a few too many in a row. Wait a minute and try again.", QStringLiteral("over_email_send_rate_limit")},
      {"msg only", fake::HttpReply::json(400, QJsonObject{{"msg", "Only msg"}}), 400, "Only msg", std::nullopt},
      {"msg before error_description", fake::HttpReply::json(400, QJsonObject{{"msg", "first"}, {"error_description", "second"}}),
       400, "first", std::nullopt},
      {"an empty msg gives the fallback", fake::HttpReply::json(400, QJsonObject{{"msg", ""}, {"error", "x"}}), 400,
       fallback, std::nullopt},
      {"an unknown code keeps the text", fake::HttpReply::authError(400, "something_new", "Server says no"), 400,
       "Server says no", std::nullopt},
      {"HTML error page", fake::HttpReply::text(500, "<html>oops</html>", "text/html"), 500, fallback, std::nullopt},
      {"a success that is not the auth API", fake::HttpReply::text(200, "<html>portal</html>", "text/html"), 400,
       fallback, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    server.scriptFailure("POST", QStringLiteral("/auth/v1/otp"), row.reply);
    const platform::Result<void> result = await(auth().sendEmailLink(QStringLiteral("a@vantry.test")));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, "Auth");
    EXPECT_EQ(result.error().code, row.code);
    EXPECT_EQ(result.error().description, row.sentence);
    EXPECT_EQ(AuthManager::backendErrorCode(result.error()), row.backendCode);
    // A failed send must leave nothing waiting, or callback links would be accepted for a mail
    // that never went out.
    EXPECT_FALSE(auth().hasPendingEmailSignIn());
  }
}

// A peer that answers an auth request with something other than HTTP gets the
// caller's own fallback sentence with code 400 (a link's tokens: the expired
// link's); one that hangs up stays a transport error.
TEST_F(AuthLinksTest, AnAnswerThatIsNotHttpGivesTheCallersFallback) {
  using Answer = vantry_test::RawPeer::Answer;
  // Each closure makes its call and waits for it, so one entry can run against several peers. The
  // default request prefix fits the three POST calls; the last entry replaces it because tokens
  // are checked with a GET.
  struct Call {
    const char *name;
    std::function<platform::Result<void>()> run;
    QString fallback;
    QByteArray request = "POST /auth/v1/";
  };
  const std::vector<Call> calls = {
      {"sending the link", [this] { return await(auth().sendEmailLink(QStringLiteral("a@vantry.test"))); },
       QStringLiteral("Couldn't send the link. Check the address and try again.")},
      {"verifying a code", [this] { return await(auth().verifyEmailCode(QStringLiteral("123456"), QStringLiteral("a@vantry.test"))); },
       QStringLiteral("That code didn't work. It may have expired — send a new one.")},
      {"verifying a link", [this] { return await(auth().completeLink(Pending{QStringLiteral("hash"), QStringLiteral("magiclink")})); },
       QStringLiteral("That link has expired. Send yourself a new one.")},
      {"adopting a link's tokens", [this] { return await(auth().completeLink(Session{QStringLiteral("token"), {}, {}, {}})); },
       QStringLiteral("That link has expired. Send yourself a new one."), "GET /auth/v1/user"},
  };
  struct Peer {
    const char *name;
    Answer answer;
    bool notHttp;
  };
  // notHttp picks the expected outcome. The first two peers send bytes that cannot be read as an
  // HTTP reply, while the third closes without sending any. Three peers with four calls each make
  // twelve runs.
  const std::vector<Peer> peers = {
      {"an SSH banner", {"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", true, true}, true},
      {"a bad status line", {"HTTP/1.1 abc\r\nContent-Length: 0\r\n\r\n"}, true},
      {"a hang-up without a byte", {}, false},
  };
  for (const Peer &p : peers) {
    for (const Call &c : calls) {
      SCOPED_TRACE(std::string(p.name) + ", " + c.name);
      // Every run gets a new peer holding a single answer, and the manager is pointed at it. The
      // trailing slash is stripped so that the paths appended to the base begin with exactly
      // "/auth/v1/", as the prefix check below expects.
      vantry_test::RawPeer peer({p.answer});
      auth().supabaseURL = peer.url().toString(QUrl::StripTrailingSlash);
      const platform::Result<void> result = c.run();
      ASSERT_FALSE(result.ok());
      if (p.notHttp) {
        EXPECT_EQ(result.error().domain, "Auth");
        EXPECT_EQ(result.error().code, 400);
        EXPECT_EQ(result.error().description, c.fallback);
      } else {
        // With no bytes to judge, the error keeps the transport's own domain and code, so callers
        // can tell a lost connection from a refusal.
        EXPECT_EQ(result.error().domain, "NSURLErrorDomain");
        EXPECT_EQ(result.error().code, -1004);
      }
      EXPECT_FALSE(auth().isLoggedIn.get());
      // Shows that the request really left the app, so the error comes from the peer's answer and
      // not from a check made before sending.
      EXPECT_TRUE(peer.received.startsWith(c.request)) << peer.received.toStdString();
    }
  }
}

TEST_F(AuthLinksTest, TypedCodeSignsIn) {
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("code@vantry.test"))).ok());
  const auto otp = server.requests("POST", QStringLiteral("/auth/v1/otp"));
  ASSERT_EQ(otp.size(), 1u);
  const QJsonObject otpBody = otp[0].request.jsonObject();
  EXPECT_EQ(otpBody.value("email"), "code@vantry.test");
  EXPECT_EQ(otpBody.value("create_user"), true);
  EXPECT_EQ(otpBody.value("code_challenge_method"), "S256");
  // The challenge is a SHA-256 hash in base64url without padding: 32 bytes are 256 bits, and at 6
  // bits a character that takes 43.
  EXPECT_EQ(otpBody.value("code_challenge").toString().size(), 43);
  // The state travels inside the redirect address. It comes back with the link and is what ties a
  // callback to this request.
  EXPECT_EQ(otpBody.value("email_redirect_to").toString(),
            "vantry://auth-callback?state=" + *auth().pendingEmailSignInState());
  const auto mail = server.lastMailTo(QStringLiteral("code@vantry.test"));
  ASSERT_TRUE(mail);
  // Types the code the way a person might, so 123456 would become "123 - 456". The verify body
  // below must hold the bare code, which shows that the separators are removed before sending.
  const QString typed = mail->code.left(3) + QStringLiteral(" - ") + mail->code.mid(3);

  ASSERT_TRUE(await(auth().verifyEmailCode(typed, QStringLiteral("code@vantry.test"))).ok());
  EXPECT_TRUE(auth().isLoggedIn.get());
  const auto verify = server.requests("POST", QStringLiteral("/auth/v1/verify"));
  ASSERT_EQ(verify.size(), 1u);
  // The whole body is compared, so an extra or a missing field fails too.
  EXPECT_EQ(verify[0].request.jsonObject(),
            (QJsonObject{{"email", "code@vantry.test"}, {"token", mail->code}, {"type", "email"}}));
  EXPECT_FALSE(auth().hasPendingEmailSignIn());
}

TEST_F(AuthLinksTest, CodeFailures) {
  // Once the separators are removed nothing is left, so the call fails on its own with code 400
  // and sends nothing.
  const auto empty = await(auth().verifyEmailCode(QStringLiteral(" - "), QStringLiteral("a@vantry.test")));
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().description, QStringLiteral("Enter the code first."));
  EXPECT_EQ(empty.error().code, 400);
  EXPECT_TRUE(server.log().empty());

  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("a@vantry.test"))).ok());
  const auto wrong = await(auth().verifyEmailCode(QStringLiteral("000000"), QStringLiteral("a@vantry.test")));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().code, 403);
  // The same sentence serves a wrong code and an expired one.
  EXPECT_EQ(wrong.error().description, QStringLiteral("That code has expired. Send yourself a new one."));

  // This reply carries neither an error code nor JSON text, so the sentence has to be
  // verifyEmailCode's own fallback. The one-digit code is sent as it is: its length is not checked
  // before the request.
  server.scriptFailure("POST", QStringLiteral("/auth/v1/verify"), fake::HttpReply::text(502, "bad gateway"));
  const auto plain = await(auth().verifyEmailCode(QStringLiteral("1"), QStringLiteral("a@vantry.test")));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().description, QStringLiteral("That code didn't work. It may have expired — send a new one."));
  EXPECT_FALSE(auth().isLoggedIn.get());
}

// Parsing needs neither a backend nor a waiting sign-in, hence the plain TEST. No outcome means
// that the address is not an auth callback or carries nothing usable.
TEST(AuthLinkParse, ReadsCallbackLinks) {
  struct Row {
    const char *name;
    const char *url;
    std::optional<Outcome> outcome;
  };
  // Items are read from the query and the fragment, and the fragment wins: Q in the query and F in
  // the fragment give F. A missing type becomes "magiclink". A bare plus in the error text turns
  // into a space, while %2B stays a plus. An expiry that is not a number is left out without
  // spoiling the session, so "soon" gives none and 1.5e9 is kept.
  const std::vector<Row> rows = {
      {"tokens in the fragment", "vantry://auth-callback#access_token=A&refresh_token=R&expires_in=3600&type=magiclink",
       Outcome(Session{"A", QStringLiteral("R"), 3600, std::nullopt})},
      {"hash with a type", "vantry://auth-callback?token_hash=H&type=signup", Outcome(Pending{"H", "signup"})},
      {"hash without a type", "vantry://auth-callback?token_hash=H", Outcome(Pending{"H", "magiclink"})},
      {"error text with plus signs", "vantry://auth-callback#error=access_denied&error_description=Email+link+is+invalid",
       Outcome(Failure{"Email link is invalid"})},
      {"an empty description does not fail", "vantry://auth-callback#error_description=&error=x&access_token=A",
       Outcome(Session{"A", std::nullopt, std::nullopt, std::nullopt})},
      {"the fragment wins", "vantry://auth-callback?access_token=Q#access_token=F", Outcome(Session{"F", std::nullopt, {}, {}})},
      {"capitals", "VANTRY://AUTH-CALLBACK?token_hash=H", Outcome(Pending{"H", "magiclink"})},
      {"percent-encoded values", "vantry://auth-callback?token_hash=a%2Bb%3D", Outcome(Pending{"a+b=", "magiclink"})},
      {"unreadable expiry", "vantry://auth-callback#access_token=A&expires_in=soon&expires_at=1.5e9",
       Outcome(Session{"A", std::nullopt, std::nullopt, 1.5e9})},
      {"a proof-key code", "vantry://auth-callback?state=S&code=C", Outcome(AuthLinkCallback::Code{"C"})},
      {"another host", "vantry://today?token_hash=H", std::nullopt},
      {"no items", "vantry://auth-callback", std::nullopt},
      {"items without values", "vantry://auth-callback?token_hash&type", std::nullopt},
      {"another scheme", "https://auth-callback/?token_hash=H", std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AuthLinkCallback::parse(QUrl(QString::fromLatin1(row.url))), row.outcome);
  }
  // The state is percent-decoded before it is compared, so a%2Bb reads as a+b. For a foreign host
  // the result is empty, which callers must treat as no state at all.
  EXPECT_EQ(AuthLinkCallback::stateOf(QUrl("vantry://auth-callback?state=a%2Bb&code=C")), "a+b");
  EXPECT_EQ(AuthLinkCallback::stateOf(QUrl("vantry://today?state=S")), "");
}

TEST_F(AuthLinksTest, MagicLinkCodeIsRedeemedWithThisAppsVerifier) {
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("link@vantry.test"))).ok());
  const auto mail = server.lastMailTo(QStringLiteral("link@vantry.test"));
  // The mail is tested first, because reading its link when no mail was sent would be invalid.
  ASSERT_TRUE(mail && !mail->link.isEmpty());
  EXPECT_TRUE(handle(mail->link));
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("link@vantry.test"));
  const auto exchange = server.requests("POST", QStringLiteral("/auth/v1/token"));
  ASSERT_EQ(exchange.size(), 1u);
  EXPECT_EQ(exchange[0].request.queryValue("grant_type"), QStringLiteral("pkce"));
  const QJsonObject body = exchange[0].request.jsonObject();
  EXPECT_EQ(body.value("auth_code").toString(), mail->authCode);
  const QString challenge = server.requests("POST", "/auth/v1/otp")[0].request.jsonObject().value("code_challenge").toString();
  // The verifier appears in no earlier request, so it is checked through its hash: hashing it
  // again must give the challenge that was sent when the link was asked for.
  EXPECT_EQ(AuthPkce::challengeFor(body.value("code_verifier").toString()), challenge);
  EXPECT_FALSE(auth().hasPendingEmailSignIn());
  // The token store writes in the background. Reading the keychain before those writes are done
  // could still find the verifier that is about to be removed.
  SessionTokenStore::shared().waitForWrites();
  EXPECT_FALSE(platform::Keychain::read(QString::fromLatin1(SessionTokenStore::kService), "pkce_code_verifier"));

  // The same link again is no sign-in of ours any more.
  server.clearLog();
  // The first use ended the waiting sign-in, so the second is turned away inside the app and the
  // backend is not asked.
  EXPECT_FALSE(handle(mail->link));
  EXPECT_TRUE(server.log().empty());
}

TEST_F(AuthLinksTest, ForgedCallbacksAreRefusedWhileASignInWaits) {
  const fake::FakeUser &attacker = server.addUser(QStringLiteral("attacker@vantry.test"), QStringLiteral("secret-1"));
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("me@vantry.test"))).ok());
  // This address already ends in a query with the state. The rows can therefore add "#..." to open
  // a fragment or "&..." for one more query item.
  const QString ours = server.lastMailTo(QStringLiteral("me@vantry.test"))->redirectTo;  // carries our state
  // The code is genuine but was issued for the challenge of another verifier, 43 times "x". The
  // app's own verifier cannot redeem it, so the exchange has to fail at the backend.
  const QString attackerCode = server.issueAuthCode(attacker.id, AuthPkce::challengeFor(QStringLiteral("x").repeated(43)));
  struct Row {
    const char *name;
    QString url;
    bool taken;  // reached the backend (and failed there)
  };
  // Having the state is not enough: tokens and token hashes are refused even with it, and a code
  // is refused without it. Just the last row has both the state and a code, so it alone goes on to
  // the exchange.
  const std::vector<Row> rows = {
      {"tokens with our state", ours + "#access_token=" + server.accessTokenFor(attacker.id), false},
      {"a token hash with our state", ours + "&token_hash=th_1&type=magiclink", false},
      {"a code without a state", "vantry://auth-callback?code=" + attackerCode, false},
      {"a code with another state", "vantry://auth-callback?state=guess&code=" + attackerCode, false},
      {"another flow's code with our state", ours + "&code=" + attackerCode, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    server.clearLog();
    // Cleared for each row so that a sentence found afterwards was set by this link.
    auth().linkError.set(std::nullopt);
    EXPECT_EQ(handle(row.url), row.taken);
    EXPECT_FALSE(auth().isLoggedIn.get());
    EXPECT_EQ(server.count("POST", QStringLiteral("/auth/v1/token")), row.taken ? 1 : 0);
    // Tokens are adopted by asking for their user, so the absence of this request shows that those
    // in the first row were never tried.
    EXPECT_TRUE(server.requests("GET", QStringLiteral("/auth/v1/user")).empty());
    if (row.taken) EXPECT_EQ(auth().linkError.get(), QStringLiteral("That link has expired. Send yourself a new one."));
  }
  // Refused links leave the real sign-in waiting: its own link still works.
  EXPECT_TRUE(handle(server.lastMailTo(QStringLiteral("me@vantry.test"))->link));
  // Even the row whose code was exchanged and refused left the verifier and the state in place, or
  // the real link could not be redeemed now.
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("me@vantry.test"));
}

// No mail has been requested here, so even a genuine access token in a well-formed link must not
// sign anyone in.
TEST_F(AuthLinksTest, LinksNobodyAskedForAreIgnored) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("victim@vantry.test"), QStringLiteral("secret-1"));
  const QString forged = QStringLiteral("vantry://auth-callback#access_token=%1").arg(server.accessTokenFor(user.id));
  // A sentence is planted first to show that an ignored link neither clears nor replaces what is
  // on display.
  auth().linkError.set(QStringLiteral("earlier"));
  EXPECT_FALSE(handle(forged));
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_TRUE(server.log().empty());
  EXPECT_EQ(auth().linkError.get(), QStringLiteral("earlier"));

  // A link sent more than an hour ago is no longer waited for.
  platform::Clock::setFixed(platform::Date::now());
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("me@vantry.test"))).ok());
  // One second past the hour, 3601 against 3600. The clock was fixed before sending, so the step
  // is exact and the test does not wait.
  platform::Clock::advance(3601);
  // Sending the mail was itself logged. With the log cleared, an empty one afterwards speaks for
  // the link alone.
  server.clearLog();
  EXPECT_FALSE(handle(forged));
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_TRUE(server.log().empty());

  // Another host of the scheme is not an auth link at all.
  EXPECT_FALSE(handle(QStringLiteral("vantry://today?token_hash=x")));
}

TEST_F(AuthLinksTest, AFailedLinkLeavesItsSentence) {
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("me@vantry.test"))).ok());
  // Links built on this address carry the right state, so they get past that check and fail for
  // what follows it.
  const QString ours = server.lastMailTo(QStringLiteral("me@vantry.test"))->redirectTo;
  // The result is true although the sign-in failed, because the link did answer the waiting
  // request. Its text is shown as it came, with the pluses read as spaces.
  EXPECT_TRUE(handle(ours + QStringLiteral("#error=access_denied&error_description=Email+link+is+invalid+or+has+expired")));
  EXPECT_EQ(auth().linkError.get(), QStringLiteral("Email link is invalid or has expired"));

  // The provider's error did not end the wait: a second link with the same state is still taken,
  // and its unknown code replaces the first sentence.
  EXPECT_TRUE(handle(ours + QStringLiteral("&code=unknown")));
  EXPECT_EQ(auth().linkError.get(), QStringLiteral("That link has expired. Send yourself a new one."));
  EXPECT_FALSE(auth().isLoggedIn.get());

  // A stored session clears it.
  signIn(QStringLiteral("someone@vantry.test"));
  // Storing a session by any road, here a sign-in unrelated to the link, removes the old sentence
  // so that it does not outlive the problem.
  EXPECT_EQ(auth().linkError.get(), std::nullopt);
}

}  // namespace
}  // namespace vantry::testing

namespace vantry::testing {
namespace {

TEST(AuthFriendlyMessages, EveryKnownCodeHasItsSentence) {
  struct Row {
    const char *code;
    std::optional<QString> sentence;
  };
  const QString tooMany = QStringLiteral("That's a few too many in a row. Wait a minute and try again.");
  const QString taken = QStringLiteral("There's already an account for that email. Sign in instead.");
  // Codes are compared exactly, so "Weak_Password" finds nothing although "weak_password" does. No
  // sentence tells the caller to go on to the reply's own text or its fallback. Two pairs of codes
  // share a sentence.
  const std::vector<Row> rows = {
      {"over_email_send_rate_limit", tooMany},
      {"over_request_rate_limit", tooMany},
      {"otp_expired", QStringLiteral("That code has expired. Send yourself a new one.")},
      {"invalid_credentials",
       QStringLiteral("That email and password don't go together. Check both, or email yourself a link instead.")},
      {"email_not_confirmed", QStringLiteral("Confirm your email first — the link is in your inbox.")},
      {"user_already_exists", taken},
      {"email_exists", taken},
      {"weak_password", QStringLiteral("That password is too short. Six characters or more.")},
      {"Weak_Password", std::nullopt},
      {"something_else", std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(AuthManager::friendlyMessage(QString::fromLatin1(row.code)), row.sentence);
  }
  EXPECT_EQ(AuthManager::friendlyMessage(std::nullopt), std::nullopt);
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class AuthUnconfirmedTest : public BackendTest {};

TEST_F(AuthUnconfirmedTest, AnUnconfirmedAddressIsToldToConfirmFirst) {
  // The last argument creates the account with its address still unconfirmed.
  server.addUser(QStringLiteral("pending@vantry.test"), QStringLiteral("secret-1"), false);
  const platform::Result<void> result = await(auth().signIn(QStringLiteral("pending@vantry.test"), QStringLiteral("secret-1")));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().description, QStringLiteral("Confirm your email first — the link is in your inbox."));
  EXPECT_EQ(AuthManager::backendErrorCode(result.error()), QStringLiteral("email_not_confirmed"));
  // The backend's code already says what is wrong, so no lookup follows to find out whether the
  // address has an account.
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email")), 0);
}

}  // namespace
}  // namespace vantry::testing
