// The browser sign-in: the authorize address, the flow through the default
// browser and the callback link, cancel and time-out.
#include "Vantry/Backend/BackendTestSupport.h"

#include "Account/AuthPkce.h"
#include "Account/AuthWebFlow.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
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
  // The handler holds this object's address, so the browser must stay where it was built for as
  // long as it is installed. The destructor puts the former handler back.
  FakeBrowser() {
    previous_ = platform::setOpenUrlHandler([this](const QUrl &url) { return open(url); });
  }
  ~FakeBrowser() { platform::setOpenUrlHandler(previous_); }

  // False makes the opener report failure, as when no browser can be started. The address is still
  // recorded.
  bool opens = true;
  bool follows = true;  // false: the user leaves the page open and does nothing
  bool holds = false;   // the page is loaded, but the link it sends back is kept, not opened
  std::vector<QUrl> opened;
  std::optional<QUrl> held;

 private:
  // Returns before the page has loaded, as a real opener does. The redirect arrives later through
  // the event loop, so a test has to keep that loop running to see the link come back.
  bool open(const QUrl &url) {
    opened.push_back(url);
    if (!opens) return false;
    if (!follows) return true;
    QNetworkRequest request(url);
    // The redirect points at a "vantry:" address, which the network classes cannot load. Handling
    // it by hand leaves the Location header to be read from the reply.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network_.get(request);
    // The reply is also the context object, so the connection goes away with it.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
      const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
      // The reply is still emitting its signal here, so it may not be deleted directly. The
      // address has been copied out before.
      reply->deleteLater();
      if (holds) held = location;
      else platform::detach(routeLink(location));
    });
    return true;
  }
  // The link is taken by value because the coroutine may outlive the slot's local variable. Being
  // static, it does not depend on the browser still existing either.
  static QCoro::Task<> routeLink(QUrl link) { co_await AuthLinkCallback::handle(link, &AuthManager::shared()); }

  // Replies are children of this manager and are deleted with it, so a page still loading cannot
  // call back into a browser that is gone.
  QNetworkAccessManager network_;
  platform::OpenUrlHandler previous_;
};

// As a member, the browser is installed before SetUp runs and removed after TearDown, so no page
// opens on the real desktop at any point of a test.
class AuthOAuthTest : public BackendTest {
 protected:
  // The callback address the authorize page was given, with its state.
  QUrl redirectOfOpenedPage() const {
    // Decoded fully because the value is an address with a query of its own. It reads the first
    // page opened, so a test that starts several flows has to empty the list between them.
    return QUrl(QUrlQuery(browser.opened.at(0)).queryItemValue("redirect_to", QUrl::FullyDecoded));
  }
  void TearDown() override {
    // Takes away the short limit a test may have set, which would otherwise cut off the sign-ins
    // of later tests.
    AuthWebFlow::setTimeoutMsForTesting(0);
    BackendTest::TearDown();
  }
  FakeBrowser browser;
};

TEST(AuthAuthorizeUrl, NamesTheProviderAndTheCallbackLink) {
  const auto url = AuthManager::authorizeURL(QStringLiteral("https://project.example"), AuthOAuthProvider::google);
  ASSERT_TRUE(url);
  // Without a proof key the callback address is bare: no state and no challenge.
  EXPECT_EQ(url->toString(QUrl::FullyEncoded),
            "https://project.example/auth/v1/authorize?provider=google&redirect_to=vantry://auth-callback");
  EXPECT_FALSE(AuthManager::authorizeURL(QString(), AuthOAuthProvider::apple));

  const AuthPkce pkce = AuthPkce::make();
  // Given a proof key, the address gains its challenge and method, and the state goes inside the
  // callback address rather than beside it.
  const auto bound = AuthManager::authorizeURL(QStringLiteral("https://project.example"), AuthOAuthProvider::google, &pkce);
  ASSERT_TRUE(bound);
  const QUrlQuery query(*bound);
  EXPECT_EQ(query.queryItemValue("provider"), "google");
  EXPECT_EQ(query.queryItemValue("redirect_to", QUrl::FullyDecoded), "vantry://auth-callback?state=" + pkce.state);
  EXPECT_EQ(query.queryItemValue("code_challenge"), pkce.challenge);
  EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
  // A fixed pair checks the hash and its encoding on their own. The comparisons with a freshly
  // made key would still agree if both sides were computed wrongly in the same way.
  EXPECT_EQ(AuthPkce::challengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");  // the RFC 7636 example
  EXPECT_FALSE(AuthManager::authorizeURL(QStringLiteral("not a url"), AuthOAuthProvider::apple));
}

TEST(AuthProviderNotEnabled, MatchesEitherWordingInAnyCase) {
  EXPECT_TRUE(AuthManager::isProviderNotEnabled(QStringLiteral("Unsupported provider: Provider is NOT enabled")));
  // This text has just the one phrase and none of the other, so a single match is enough.
  EXPECT_TRUE(AuthManager::isProviderNotEnabled(QStringLiteral("UNSUPPORTED PROVIDER")));
  EXPECT_FALSE(AuthManager::isProviderNotEnabled(QStringLiteral("access denied")));
}

TEST_F(AuthOAuthTest, BrowserSignInComesBackThroughTheCallbackLink) {
  // The wait runs the whole round: the page is opened and loaded, its redirect is handed to the
  // link handler, and the code is exchanged, all on this thread's event loop.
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
  // Hashing the verifier that was sent must give the challenge in the opened address, which ties
  // the exchange to this very page.
  EXPECT_EQ(AuthPkce::challengeFor(exchange[0].request.jsonObject().value("code_verifier").toString()),
            QUrlQuery(browser.opened[0]).queryItemValue("code_challenge"));
  // A finished flow must unregister itself, or the next callback would be matched against it.
  EXPECT_EQ(AuthWebFlow::current(), nullptr);
}

// The fake backend refuses Apple, unlike Google in the test before. Its refusal becomes a sentence
// that names the provider instead of the raw text.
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
  // With the page left open no link comes back, so the first two sign-ins can end solely by the
  // cancel and by the timer.
  browser.follows = false;
  QCoro::Task<platform::Result<void>> cancelled = auth().signInWithProvider(AuthOAuthProvider::google);
  // The call runs up to its first wait before it returns, so the flow is already registered and
  // cancelCurrent has something to end.
  ASSERT_NE(AuthWebFlow::current(), nullptr);
  EXPECT_TRUE(AuthWebFlow::cancelCurrent());
  const platform::Result<void> c = QCoro::waitFor(cancelled);
  ASSERT_FALSE(c.ok());
  // A cancellation has its own kind of error, which lets a caller tell it from a failure and stay
  // quiet.
  EXPECT_TRUE(isCancellation(c.error()));
  EXPECT_EQ(AuthWebFlow::current(), nullptr);

  AuthWebFlow::setTimeoutMsForTesting(20);
  const platform::Result<void> t = await(auth().signInWithProvider(AuthOAuthProvider::google));
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().description, QStringLiteral("That sign-in didn't finish. Try again."));

  // The 20 ms limit is still set, so the sentence is what shows that the unopened page ended this
  // one and not the timer.
  browser.opens = false;
  const platform::Result<void> o = await(auth().signInWithProvider(AuthOAuthProvider::google));
  ASSERT_FALSE(o.ok());
  EXPECT_EQ(o.error().description, QStringLiteral("Couldn't open the sign-in page."));
  EXPECT_FALSE(auth().isLoggedIn.get());
}

// The flow's state stands on the browser's command line, so any local program
// can send a link that carries it. Only a code or the provider's error ends the
// sign-in; every other shape is logged and ignored, and the real code still
// completes it afterwards.
TEST_F(AuthOAuthTest, ALinkWithTheStateButNoCodeLeavesTheSignInWaiting) {
  browser.holds = true;
  QCoro::Task<platform::Result<void>> flow = auth().signInWithProvider(AuthOAuthProvider::google);
  // Lets the page load and stops once its link has been caught. The sign-in then waits with a
  // genuine answer in hand, to be delivered after the false ones.
  ASSERT_TRUE(vantry_test::runUntil([this] { return browser.held.has_value(); }));
  const QUrl real = *browser.held;
  const QString state = AuthLinkCallback::stateOf(real);
  ASSERT_FALSE(state.isEmpty());
  ASSERT_TRUE(QUrlQuery(real).hasQueryItem(QStringLiteral("code")));
  const fake::FakeUser &other = server.addUser(QStringLiteral("other@vantry.test"), QStringLiteral("secret-1"));
  // These tokens belong to a real user of the fake server. If a row were accepted, the app would
  // end up signed in as that user, which the checks below would notice.
  const QString tokens = "access_token=" + server.accessTokenFor(other.id) +
                         "&refresh_token=r1&expires_in=3600&token_type=bearer";

  struct Row {
    const char *name;
    QString link;
  };
  // The rows vary one thing at a time: the right state without a usable code, a code spoiled by
  // tokens beside it, a wrong, empty or absent state, and links without items or of another
  // scheme. An empty value counts the same as a missing one.
  const Row rows[] = {
      {"the state alone", "vantry://auth-callback?state=" + state},
      {"tokens in the fragment", "vantry://auth-callback?state=" + state + "#" + tokens},
      {"state and tokens in the fragment", "vantry://auth-callback#state=" + state + "&" + tokens},
      {"tokens beside a code", "vantry://auth-callback?state=" + state + "&code=ac_1#" + tokens},
      {"a token hash", "vantry://auth-callback?state=" + state + "&token_hash=th_1&type=magiclink"},
      {"an empty code", "vantry://auth-callback?state=" + state + "&code="},
      {"a code without a value", "vantry://auth-callback?state=" + state + "&code"},
      {"an empty error", "vantry://auth-callback?state=" + state + "&error=&error_description="},
      {"scheme and host in capitals", "VANTRY://AUTH-CALLBACK?state=" + state + "#" + tokens},
      {"a wrong state with a code", "vantry://auth-callback?state=x" + state + "&code=ac_1"},
      {"an empty state with a code", "vantry://auth-callback?state=&code=ac_1"},
      {"a code without a state", "vantry://auth-callback?code=ac_1"},
      {"an error without a state", "vantry://auth-callback#error=access_denied&error_description=no"},
      {"an empty query", "vantry://auth-callback?"},
      {"no items at all", "vantry://auth-callback"},
      {"another scheme", "other://auth-callback?state=" + state + "&code=ac_1"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int warnings = 0;
    // The sink writes to a counter local to this round, so it is taken off again before the
    // counter goes out of scope.
    const platform::LogSink previous = platform::setLogSink([&warnings](platform::LogLevel level, const QString &) {
      if (level == platform::LogLevel::Warning) ++warnings;
    });
    EXPECT_FALSE(await(AuthLinkCallback::handle(QUrl(row.link), &auth())));
    platform::setLogSink(previous);
    // Whatever the link may have set going is allowed to finish first. Otherwise the checks below
    // could pass merely because they came too early.
    EXPECT_TRUE(waitForBackgroundWork());
    EXPECT_FALSE(flow.isReady());
    EXPECT_NE(AuthWebFlow::current(), nullptr);
    // A warning is expected for the app's own scheme, and nothing is asked of the "other:" row.
    // Case is ignored because one row is written in capitals.
    if (row.link.startsWith(QLatin1String("vantry:"), Qt::CaseInsensitive)) {
      EXPECT_GE(warnings, 1);
    }
  }
  EXPECT_TRUE(server.requests("POST", QStringLiteral("/auth/v1/token")).empty());
  EXPECT_TRUE(server.requests("GET", QStringLiteral("/auth/v1/user")).empty());
  EXPECT_FALSE(auth().isLoggedIn.get());

  // The held link completes the same flow, so none of the refused ones used up its state or its
  // verifier.
  EXPECT_TRUE(await(AuthLinkCallback::handle(real, &auth())));
  const platform::Result<void> result = QCoro::waitFor(flow);
  ASSERT_TRUE(result.ok()) << result.error().debugDescription().toStdString();
  EXPECT_EQ(auth().currentUserEmail.get(), server.oauthUserEmail);
  EXPECT_EQ(server.requests("POST", QStringLiteral("/auth/v1/token")).size(), 1u);
  EXPECT_EQ(AuthWebFlow::current(), nullptr);
}

TEST_F(AuthOAuthTest, ACodeOrTheProvidersErrorWithTheStateEndsTheSignIn) {
  // The browser sends nothing back, so each flow can be ended only by the link built here.
  browser.follows = false;
  struct Row {
    const char *name;
    QString items;  // after the state
    QString error;  // the sign-in's error; empty: the backend's own sentence
  };
  // The items follow the state directly: "#" opens a fragment and "&" continues the query. Without
  // a description the error's own value becomes the text, so the second row expects
  // "server_error".
  const Row rows[] = {
      {"the provider's error", "#error=access_denied&error_description=The+user+said+no", "The user said no"},
      {"the provider's error in the query", "&error=server_error", "server_error"},
      // The backend refuses a code it never issued for this challenge.
      {"a code the backend never issued", "&code=ac_forged", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Each sign-in makes its own state, and it is read from the first page in the list. Left
    // uncleared, the list would give the second row the state of the first.
    browser.opened.clear();
    QCoro::Task<platform::Result<void>> flow = auth().signInWithProvider(AuthOAuthProvider::google);
    const QString state = AuthLinkCallback::stateOf(redirectOfOpenedPage());
    // True in each row although the sign-in fails, since the link did end the flow that was
    // waiting.
    EXPECT_TRUE(await(AuthLinkCallback::handle(QUrl("vantry://auth-callback?state=" + state + row.items), &auth())));
    const platform::Result<void> result = QCoro::waitFor(flow);
    ASSERT_FALSE(result.ok());
    // For the refused code the wording is the backend's, so the test asks merely that the sign-in
    // failed.
    if (!row.error.isEmpty()) {
      EXPECT_EQ(result.error().description, row.error);
    }
    EXPECT_FALSE(auth().isLoggedIn.get());
    EXPECT_EQ(AuthWebFlow::current(), nullptr);
  }
  // None of these links led to a user lookup, the request that would come with adopting tokens.
  EXPECT_TRUE(server.requests("GET", QStringLiteral("/auth/v1/user")).empty());
}

}  // namespace
}  // namespace vantry::testing
