// E-mail codes, magic links and callback links against the fake backend.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Account/AuthLinkCallback.h"

namespace vantry::testing {
namespace {

using AuthLinkCallback::Failure;
using AuthLinkCallback::Outcome;
using AuthLinkCallback::Pending;
using AuthLinkCallback::Session;

class AuthLinksTest : public BackendTest {
 protected:
  bool handle(const QString &url) { return await(AuthLinkCallback::handle(QUrl(url), &auth())); }
};

TEST_F(AuthLinksTest, AuthErrorsBecomeSentences) {
  const QString fallback = QStringLiteral("Couldn't send the link. Check the address and try again.");
  struct Row {
    const char *name;
    fake::HttpReply reply;
    int code;
    QString sentence;
    std::optional<QString> backendCode;
  };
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
    EXPECT_FALSE(auth().hasPendingEmailSignIn());
  }
}

TEST_F(AuthLinksTest, TypedCodeSignsIn) {
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("code@vantry.test"))).ok());
  const auto otp = server.requests("POST", QStringLiteral("/auth/v1/otp"));
  ASSERT_EQ(otp.size(), 1u);
  EXPECT_EQ(otp[0].request.jsonObject(),
            (QJsonObject{{"email", "code@vantry.test"}, {"create_user", true}, {"email_redirect_to", "vantry://auth-callback"}}));
  const auto mail = server.lastMailTo(QStringLiteral("code@vantry.test"));
  ASSERT_TRUE(mail);
  const QString typed = mail->code.left(3) + QStringLiteral(" - ") + mail->code.mid(3);

  ASSERT_TRUE(await(auth().verifyEmailCode(typed, QStringLiteral("code@vantry.test"))).ok());
  EXPECT_TRUE(auth().isLoggedIn.get());
  const auto verify = server.requests("POST", QStringLiteral("/auth/v1/verify"));
  ASSERT_EQ(verify.size(), 1u);
  EXPECT_EQ(verify[0].request.jsonObject(),
            (QJsonObject{{"email", "code@vantry.test"}, {"token", mail->code}, {"type", "email"}}));
  EXPECT_FALSE(auth().hasPendingEmailSignIn());
}

TEST_F(AuthLinksTest, CodeFailures) {
  const auto empty = await(auth().verifyEmailCode(QStringLiteral(" - "), QStringLiteral("a@vantry.test")));
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().description, QStringLiteral("Enter the code first."));
  EXPECT_EQ(empty.error().code, 400);
  EXPECT_TRUE(server.log().empty());

  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("a@vantry.test"))).ok());
  const auto wrong = await(auth().verifyEmailCode(QStringLiteral("000000"), QStringLiteral("a@vantry.test")));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().code, 403);
  EXPECT_EQ(wrong.error().description, QStringLiteral("That code has expired. Send yourself a new one."));

  server.scriptFailure("POST", QStringLiteral("/auth/v1/verify"), fake::HttpReply::text(502, "bad gateway"));
  const auto plain = await(auth().verifyEmailCode(QStringLiteral("1"), QStringLiteral("a@vantry.test")));
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().description, QStringLiteral("That code didn't work. It may have expired — send a new one."));
  EXPECT_FALSE(auth().isLoggedIn.get());
}

TEST(AuthLinkParse, ReadsCallbackLinks) {
  struct Row {
    const char *name;
    const char *url;
    std::optional<Outcome> outcome;
  };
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
      {"another host", "vantry://today?token_hash=H", std::nullopt},
      {"no items", "vantry://auth-callback", std::nullopt},
      {"items without values", "vantry://auth-callback?token_hash&type", std::nullopt},
      {"another scheme", "https://auth-callback/?token_hash=H", std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AuthLinkCallback::parse(QUrl(QString::fromLatin1(row.url))), row.outcome);
  }
}

TEST_F(AuthLinksTest, MagicLinkCompletesThePendingSignIn) {
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("link@vantry.test"))).ok());
  const auto mail = server.lastMailTo(QStringLiteral("link@vantry.test"));
  ASSERT_TRUE(mail);
  EXPECT_TRUE(handle(QStringLiteral("vantry://auth-callback?token_hash=%1&type=magiclink").arg(mail->tokenHash)));
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("link@vantry.test"));
  const auto verify = server.requests("POST", QStringLiteral("/auth/v1/verify"));
  ASSERT_EQ(verify.size(), 1u);
  EXPECT_EQ(verify[0].request.jsonObject(), (QJsonObject{{"token_hash", mail->tokenHash}, {"type", "magiclink"}}));
}

TEST_F(AuthLinksTest, LinkWithTokensIsAdoptedAfterTheUserLookUp) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("t@vantry.test"), QStringLiteral("secret-1"));
  ASSERT_TRUE(await(auth().sendEmailLink(user.email)).ok());
  const QString access = server.accessTokenFor(user.id, 3600);
  const QString refresh = server.issueRefreshToken(user.id);
  EXPECT_TRUE(handle(QStringLiteral("vantry://auth-callback#access_token=%1&refresh_token=%2&expires_in=soon")
                         .arg(access, refresh)));
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserId.get(), user.id);
  EXPECT_EQ(server.count("GET", QStringLiteral("/auth/v1/user")), 1);
  EXPECT_EQ(SessionTokenStore::shared().accessToken(), access);
  EXPECT_EQ(SessionTokenStore::shared().refreshToken(), refresh);
}

TEST_F(AuthLinksTest, LinksNobodyAskedForAreIgnored) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("victim@vantry.test"), QStringLiteral("secret-1"));
  const QString forged = QStringLiteral("vantry://auth-callback#access_token=%1").arg(server.accessTokenFor(user.id));
  auth().linkError.set(QStringLiteral("earlier"));
  EXPECT_FALSE(handle(forged));
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_TRUE(server.log().empty());
  EXPECT_EQ(auth().linkError.get(), QStringLiteral("earlier"));

  // A link sent more than an hour ago is no longer waited for.
  platform::Clock::setFixed(platform::Date::now());
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("me@vantry.test"))).ok());
  platform::Clock::advance(3601);
  server.clearLog();
  EXPECT_FALSE(handle(forged));
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_TRUE(server.log().empty());

  // Another host of the scheme is not an auth link at all.
  EXPECT_FALSE(handle(QStringLiteral("vantry://today?token_hash=x")));
}

TEST_F(AuthLinksTest, AFailedLinkLeavesItsSentence) {
  ASSERT_TRUE(await(auth().sendEmailLink(QStringLiteral("me@vantry.test"))).ok());
  EXPECT_TRUE(handle(QStringLiteral("vantry://auth-callback#error=access_denied&error_description=Email+link+is+invalid+or+has+expired")));
  EXPECT_EQ(auth().linkError.get(), QStringLiteral("Email link is invalid or has expired"));

  EXPECT_TRUE(handle(QStringLiteral("vantry://auth-callback?token_hash=unknown")));
  EXPECT_EQ(auth().linkError.get(), QStringLiteral("That code has expired. Send yourself a new one."));

  EXPECT_TRUE(handle(QStringLiteral("vantry://auth-callback#access_token=not-a-token")));
  EXPECT_EQ(auth().linkError.get(), QStringLiteral("That link has expired. Send yourself a new one."));
  EXPECT_FALSE(auth().isLoggedIn.get());

  // A stored session clears it.
  signIn(QStringLiteral("someone@vantry.test"));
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

class AuthUnconfirmedTest : public BackendTest {};

TEST_F(AuthUnconfirmedTest, AnUnconfirmedAddressIsToldToConfirmFirst) {
  server.addUser(QStringLiteral("pending@vantry.test"), QStringLiteral("secret-1"), false);
  const platform::Result<void> result = await(auth().signIn(QStringLiteral("pending@vantry.test"), QStringLiteral("secret-1")));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().description, QStringLiteral("Confirm your email first — the link is in your inbox."));
  EXPECT_EQ(AuthManager::backendErrorCode(result.error()), QStringLiteral("email_not_confirmed"));
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email")), 0);
}

}  // namespace
}  // namespace vantry::testing
