// The browser sign-in: the authorize address, the flow through the default
// browser and the callback link, cancel and time-out.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Account/AuthPkce.h"
#include "Account/AuthWebFlow.h"

#include "platform/core/Async.h"
#include "platform/system/OpenUrl.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vantry::testing {
namespace {

// Stands in for the desktop's browser: it loads the page without following its
// redirect, and hands the "vantry:" address it is sent to the app's link
// router, as the desktop does with a registered scheme.
class FakeBrowser {
 public:
  FakeBrowser() {
    previous_ = platform::setOpenUrlHandler([this](const QUrl &url) { return open(url); });
  }
  ~FakeBrowser() { platform::setOpenUrlHandler(previous_); }

  bool opens = true;
  bool follows = true;  // false: the user leaves the page open and does nothing
  std::vector<QUrl> opened;

 private:
  bool open(const QUrl &url) {
    opened.push_back(url);
    if (!opens) return false;
    if (!follows) return true;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network_.get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
      const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
      reply->deleteLater();
      platform::detach(routeLink(location));
    });
    return true;
  }
  static QCoro::Task<> routeLink(QUrl link) { co_await AuthLinkCallback::handle(link, &AuthManager::shared()); }

  QNetworkAccessManager network_;
  platform::OpenUrlHandler previous_;
};

class AuthOAuthTest : public BackendTest {
 protected:
  // The callback address the authorize page was given, with its state.
  QUrl redirectOfOpenedPage() const {
    return QUrl(QUrlQuery(browser.opened.at(0)).queryItemValue("redirect_to", QUrl::FullyDecoded));
  }
  void TearDown() override {
    AuthWebFlow::setTimeoutMsForTesting(0);
    BackendTest::TearDown();
  }
  FakeBrowser browser;
};

TEST(AuthAuthorizeUrl, NamesTheProviderAndTheCallbackLink) {
  const auto url = AuthManager::authorizeURL(QStringLiteral("https://project.example"), AuthOAuthProvider::google);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->toString(QUrl::FullyEncoded),
            "https://project.example/auth/v1/authorize?provider=google&redirect_to=vantry://auth-callback");
  EXPECT_FALSE(AuthManager::authorizeURL(QString(), AuthOAuthProvider::apple));

  const AuthPkce pkce = AuthPkce::make();
  const auto bound = AuthManager::authorizeURL(QStringLiteral("https://project.example"), AuthOAuthProvider::google, &pkce);
  ASSERT_TRUE(bound);
  const QUrlQuery query(*bound);
  EXPECT_EQ(query.queryItemValue("provider"), "google");
  EXPECT_EQ(query.queryItemValue("redirect_to", QUrl::FullyDecoded), "vantry://auth-callback?state=" + pkce.state);
  EXPECT_EQ(query.queryItemValue("code_challenge"), pkce.challenge);
  EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
  EXPECT_EQ(AuthPkce::challengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");  // the RFC 7636 example
  EXPECT_FALSE(AuthManager::authorizeURL(QStringLiteral("not a url"), AuthOAuthProvider::apple));
}

TEST(AuthProviderNotEnabled, MatchesEitherWordingInAnyCase) {
  EXPECT_TRUE(AuthManager::isProviderNotEnabled(QStringLiteral("Unsupported provider: Provider is NOT enabled")));
  EXPECT_TRUE(AuthManager::isProviderNotEnabled(QStringLiteral("UNSUPPORTED PROVIDER")));
  EXPECT_FALSE(AuthManager::isProviderNotEnabled(QStringLiteral("access denied")));
}

TEST_F(AuthOAuthTest, BrowserSignInComesBackThroughTheCallbackLink) {
  const platform::Result<void> result = await(auth().signInWithProvider(AuthOAuthProvider::google));
  ASSERT_TRUE(result.ok()) << result.error().debugDescription().toStdString();
  ASSERT_EQ(browser.opened.size(), 1u);
  EXPECT_TRUE(browser.opened[0].toString().startsWith(server.url() + "/auth/v1/authorize?provider=google&redirect_to="));
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserEmail.get(), server.oauthUserEmail);
  // The code came back, never tokens, and was redeemed with the verifier of the challenge sent.
  const auto exchange = server.requests("POST", QStringLiteral("/auth/v1/token"));
  ASSERT_EQ(exchange.size(), 1u);
  EXPECT_EQ(exchange[0].request.queryValue("grant_type"), QStringLiteral("pkce"));
  EXPECT_EQ(AuthPkce::challengeFor(exchange[0].request.jsonObject().value("code_verifier").toString()),
            QUrlQuery(browser.opened[0]).queryItemValue("code_challenge"));
  EXPECT_EQ(AuthWebFlow::current(), nullptr);
}

TEST_F(AuthOAuthTest, ProviderNotSwitchedOn) {
  const platform::Result<void> result = await(auth().signInWithProvider(AuthOAuthProvider::apple));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 400);
  EXPECT_EQ(result.error().description,
            QStringLiteral("Continue with Apple isn't switched on for this project yet — finish the setup in plans/042 "
                           "and try again."));
  EXPECT_FALSE(auth().isLoggedIn.get());
}

TEST_F(AuthOAuthTest, CancelTimeOutAndUnopenedPage) {
  browser.follows = false;
  QCoro::Task<platform::Result<void>> cancelled = auth().signInWithProvider(AuthOAuthProvider::google);
  ASSERT_NE(AuthWebFlow::current(), nullptr);
  EXPECT_TRUE(AuthWebFlow::cancelCurrent());
  const platform::Result<void> c = QCoro::waitFor(cancelled);
  ASSERT_FALSE(c.ok());
  EXPECT_TRUE(isCancellation(c.error()));
  EXPECT_EQ(AuthWebFlow::current(), nullptr);

  AuthWebFlow::setTimeoutMsForTesting(20);
  const platform::Result<void> t = await(auth().signInWithProvider(AuthOAuthProvider::google));
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().description, QStringLiteral("That sign-in didn't finish. Try again."));

  browser.opens = false;
  const platform::Result<void> o = await(auth().signInWithProvider(AuthOAuthProvider::google));
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error().description, QStringLiteral("Couldn't open the sign-in page."));
  EXPECT_FALSE(auth().isLoggedIn.get());
}

TEST_F(AuthOAuthTest, ACallbackWithoutASession) {
  browser.follows = false;
  QCoro::Task<platform::Result<void>> flow = auth().signInWithProvider(AuthOAuthProvider::google);
  // A link without the flow's state does not reach it; then the browser comes
  // back with nothing but the state.
  const fake::FakeUser &other = server.addUser(QStringLiteral("other@vantry.test"), QStringLiteral("secret-1"));
  EXPECT_FALSE(await(AuthLinkCallback::handle(
      QUrl("vantry://auth-callback#access_token=" + server.accessTokenFor(other.id)), &auth())));
  ASSERT_NE(AuthWebFlow::current(), nullptr);
  EXPECT_TRUE(await(AuthLinkCallback::handle(redirectOfOpenedPage(), &auth())));
  const platform::Result<void> result = QCoro::waitFor(flow);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().description, QStringLiteral("Continue with Google came back without a session. Try again."));
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_TRUE(server.requests("GET", QStringLiteral("/auth/v1/user")).empty());
}

}  // namespace
}  // namespace vantry::testing
