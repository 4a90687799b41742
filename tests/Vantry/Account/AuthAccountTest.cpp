// Password sign-in, sign-up, the account check, the e-mail change and the
// developer flag against the fake backend.
#include "Vantry/Backend/BackendTestSupport.h"

#include "support/RawPeer.h"

#include <QProcess>

namespace vantry::testing {
namespace {

// Checks account handling from both ends: what the app holds after each call, and what the fake
// backend was asked. Most tests are tables whose rows script one reply for one path, make the call
// and compare the error or the state. Two tests go beyond the in-process fake: one points the app
// at a raw socket peer to send bytes that are not HTTP, the other starts the stand-alone backend
// program. Since rows share one fixture, the tests clear logs, scripted replies or sessions
// wherever an earlier step would show in a later one.
class AuthAccountTest : public BackendTest {};

TEST_F(AuthAccountTest, SignInStoresTheSession) {
  const fake::FakeUser &user = signIn(QStringLiteral("anna@vantry.test"), QStringLiteral("secret-1"));
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserId.get(), user.id);
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("anna@vantry.test"));
  // The id must also reach the defaults, not just the live property, and the refresh token has its
  // own store.
  EXPECT_EQ(defaults().string("user_id"), user.id);
  EXPECT_TRUE(SessionTokenStore::shared().refreshToken());
}

TEST_F(AuthAccountTest, RefusedCredentialsTellAWrongPasswordFromAMissingAccount) {
  server.addUser(QStringLiteral("anna@vantry.test"), QStringLiteral("secret-1"));
  const QString wrongPassword = QStringLiteral("That email and password don't go together. Check both, or email yourself a link instead.");
  struct Row {
    const char *name;
    QString email;
    std::optional<fake::HttpReply> lookupReply;  // scripted answer of the account check
    bool noAccount;
  };
  const std::vector<Row> rows = {
      {"wrong password", "anna@vantry.test", std::nullopt, false},
      {"no such account", "nobody@vantry.test", std::nullopt, true},
      {"account check fails", "nobody@vantry.test", fake::HttpReply::text(500, "oops"), false},
      {"account check answers an object", "nobody@vantry.test", fake::HttpReply::json(200, QJsonObject{}), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Without this the lookups of earlier rows would still be counted, and the check for exactly
    // one would fail from the second row on.
    server.clearLog();
    if (row.lookupReply)
      server.scriptFailure("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email"), *row.lookupReply);
    const platform::Result<void> result = await(auth().signIn(row.email, QStringLiteral("not-it")));
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(auth().isLoggedIn.get());
    if (row.noAccount) {
      EXPECT_TRUE(AuthManager::isNoAccount(result.error()));
    } else {
      EXPECT_EQ(result.error().domain, "Auth");
      EXPECT_EQ(result.error().code, 400);
      EXPECT_EQ(result.error().description, wrongPassword);
      // The backend's own code stays readable behind the friendly sentence, so callers need not
      // compare texts.
      EXPECT_EQ(AuthManager::backendErrorCode(result.error()), QStringLiteral("invalid_credentials"));
    }
    // The account check always goes with the anonymous key.
    const auto lookups = server.requests("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email"));
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].request.bearer(), server.anonKey());
    EXPECT_EQ(lookups[0].request.jsonObject().value("lookup_email").toString(), row.email);
  }
}

TEST_F(AuthAccountTest, SignUpWaitsForConfirmationOrSignsIn) {
  const platform::Result<bool> pending = await(auth().signUp(QStringLiteral("new@vantry.test"), QStringLiteral("secret-1")));
  ASSERT_TRUE(pending.ok()) << pending.error().description.toStdString();
  // True means the account waits for its e-mail link; false, as in the second half, means the
  // sign-up has already signed the user in.
  EXPECT_TRUE(pending.value());
  EXPECT_FALSE(auth().isLoggedIn.get());
  EXPECT_TRUE(auth().hasPendingEmailSignIn());
  const auto signup = server.requests("POST", QStringLiteral("/auth/v1/signup"));
  ASSERT_EQ(signup.size(), 1u);
  // The confirmation link comes back with this sign-up's state and a code for its challenge.
  EXPECT_EQ(signup[0].request.jsonObject().value("email_redirect_to").toString(),
            "vantry://auth-callback?state=" + *auth().pendingEmailSignInState());
  EXPECT_EQ(signup[0].request.jsonObject().value("code_challenge_method").toString(), "S256");
  const auto mail = server.lastMailTo(QStringLiteral("new@vantry.test"));
  ASSERT_TRUE(mail);
  // Opening the mailed link finishes the sign-up that is pending in this same `auth()` object, so
  // the user is signed in without giving the password again.
  EXPECT_TRUE(await(AuthLinkCallback::handle(QUrl(mail->link), &auth())));
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("new@vantry.test"));
  // The second half has to start signed out, or its logged-in check would pass on the session from
  // the first.
  auth().signOut();

  server.autoConfirmSignUps = true;
  const platform::Result<bool> direct = await(auth().signUp(QStringLiteral("other@vantry.test"), QStringLiteral("secret-1")));
  ASSERT_TRUE(direct.ok());
  EXPECT_FALSE(direct.value());
  EXPECT_TRUE(auth().isLoggedIn.get());
  EXPECT_EQ(defaults().string("user_email"), QStringLiteral("other@vantry.test"));
}

TEST_F(AuthAccountTest, SignUpRepliesAndErrors) {
  struct Row {
    const char *name;
    fake::HttpReply reply;
    std::optional<bool> pending;  // none: the sign-up fails
    QString sentence;
  };
  const QJsonObject user{{"id", "u-1"}, {"email", "x@vantry.test"}};
  // A success status alone is not enough. A user record, wrapped or bare, without a session means
  // the sign-up is pending; HTML or an empty object with status 200 is an unreadable reply and
  // fails. The two 422 rows show that the sentence follows the error code, not the server's
  // message.
  const std::vector<Row> rows = {
      {"a user without a session", fake::HttpReply::json(200, QJsonObject{{"user", user}}), true, {}},
      {"the bare user record", fake::HttpReply::json(200, user), true, {}},
      {"not an auth record", fake::HttpReply::text(200, "<html>welcome</html>", "text/html"), std::nullopt,
       "Couldn't read the server's reply. Try again."},
      {"an empty object", fake::HttpReply::json(200, QJsonObject{}), std::nullopt,
       "Couldn't read the server's reply. Try again."},
      {"weak password", fake::HttpReply::authError(422, "weak_password", "Password should be at least 6 characters."),
       std::nullopt, "That password is too short. Six characters or more."},
      {"taken address", fake::HttpReply::authError(422, "user_already_exists", "User already registered"),
       std::nullopt, "There's already an account for that email. Sign in instead."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Despite the method's name this scripts the good replies as well; it replaces the fake's own
    // answer for that path.
    server.scriptFailure("POST", QStringLiteral("/auth/v1/signup"), row.reply);
    const platform::Result<bool> result = await(auth().signUp(QStringLiteral("x@vantry.test"), QStringLiteral("secret-1")));
    // Holds for all rows, since none of the replies carries a session.
    EXPECT_FALSE(auth().isLoggedIn.get());
    if (row.pending) {
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(result.value(), *row.pending);
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().description, row.sentence);
    }
  }
}

TEST_F(AuthAccountTest, AccountCheckReadsOnlyArrays) {
  struct Row {
    const char *name;
    fake::HttpReply reply;
    std::optional<bool> exists;
  };
  // Three outcomes: an empty array is a definite no, an array with an element a yes, and anything
  // else is unknown. The 404 row carries an empty array on purpose: with an error status even that
  // must not be read as "no such account".
  const std::vector<Row> rows = {
      {"empty array", fake::HttpReply::json(200, QJsonArray{}), false},
      {"one element", fake::HttpReply::json(200, QJsonArray{QJsonObject{{"id", "x"}}}), true},
      {"an object", fake::HttpReply::json(200, QJsonObject{{"id", "x"}}), std::nullopt},
      {"an error status", fake::HttpReply::json(404, QJsonArray{}), std::nullopt},
      {"offline", fake::HttpReply::dropped(), std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A dropped connection may be retried by the network layer, so the drop is scripted several
    // times; with a single one the retry could get a real answer and the row would not test being
    // offline.
    server.scriptFailure("POST", QStringLiteral("/rest/v1/rpc/find_user_by_email"), row.reply,
                         row.reply.drop ? fake::FakeBackend::kDropTimes : 1);
    EXPECT_EQ(await(auth().accountExists(QStringLiteral("a@vantry.test"))), row.exists);
    // Drops that were not used up would otherwise answer the next row.
    server.clearScriptedFailures();
  }
}

TEST_F(AuthAccountTest, EmailChangeWaitsForConfirmationOrAppliesAtOnce) {
  signIn();
  const auto pending = await(auth().changeEmail(QStringLiteral("new@vantry.test")));
  ASSERT_TRUE(pending.ok());
  EXPECT_EQ(pending.value().address, QStringLiteral("new@vantry.test"));
  EXPECT_TRUE(pending.value().pendingConfirmation);
  // Until the new address is confirmed the app goes on showing the old one, although the result
  // already carries the new one.
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("me@vantry.test"));
  const auto put = server.requests("PUT", QStringLiteral("/auth/v1/user"));
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0].request.jsonObject().value("email").toString(), "new@vantry.test");
  EXPECT_FALSE(put[0].userId.isEmpty());  // sent with the user's own token

  server.secureEmailChange = false;
  // The first change is still waiting on the fake's record; it is cleared so that the second one
  // starts from an account with nothing pending.
  server.userByEmail(QStringLiteral("me@vantry.test"))->pendingEmail.reset();
  const auto applied = await(auth().changeEmail(QStringLiteral("now@vantry.test")));
  ASSERT_TRUE(applied.ok());
  EXPECT_EQ(applied.value().address, QStringLiteral("now@vantry.test"));
  EXPECT_FALSE(applied.value().pendingConfirmation);
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("now@vantry.test"));
  // An applied change has to be written to the defaults as well as to the live property.
  EXPECT_EQ(defaults().string("user_email"), QStringLiteral("now@vantry.test"));

  // A reply with neither address keeps the requested one.
  server.scriptFailure("PUT", QStringLiteral("/auth/v1/user"), fake::HttpReply::json(200, QJsonObject{{"id", "x"}}));
  const auto bare = await(auth().changeEmail(QStringLiteral("third@vantry.test")));
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("third@vantry.test"));
}

TEST_F(AuthAccountTest, EmailChangeFailures) {
  // Must come before `signIn` below: this is the signed-out case, which fails with 401 and its own
  // sentence.
  const auto signedOut = await(auth().changeEmail(QStringLiteral("x@vantry.test")));
  ASSERT_FALSE(signedOut.ok());
  EXPECT_EQ(signedOut.error().code, 401);
  EXPECT_EQ(signedOut.error().description, QStringLiteral("You need to be signed in to change your email."));

  signIn();
  struct Row {
    const char *name;
    fake::HttpReply reply;
    QString sentence;
  };
  // The message is looked for in a fixed order, and the first field present ends the search even
  // when it is empty. So {"msg": "", "error": "bad"} gives the HTTP 422 sentence and not "bad",
  // and where both are present "error" wins over "error_description".
  const std::vector<Row> rows = {
      {"an empty msg ends the search", fake::HttpReply::json(422, QJsonObject{{"msg", ""}, {"error", "bad"}}),
       "Couldn't change your email (HTTP 422)."},
      {"not JSON", fake::HttpReply::text(500, "<html>", "text/html"), "Couldn't change your email (HTTP 500)."},
      {"error before error_description", fake::HttpReply::json(400, QJsonObject{{"error_description", "b"}, {"error", "a"}}),
       "a"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    server.scriptFailure("PUT", QStringLiteral("/auth/v1/user"), row.reply);
    const auto result = await(auth().changeEmail(QStringLiteral("x@vantry.test")));
    ASSERT_FALSE(result.ok());
    // The HTTP status is passed on as the error code, for the HTML reply too.
    EXPECT_EQ(result.error().code, row.reply.status);
    EXPECT_EQ(result.error().description, row.sentence);
  }
}

// The change sent to a peer that answers with something other than HTTP, one
// that hangs up, and one that answers with an HTTP error.
TEST_F(AuthAccountTest, EmailChangeToldFromAnAnswerThatIsNotHttp) {
  signIn();
  using Answer = vantry_test::RawPeer::Answer;
  const QString notHttp = QStringLiteral("Invalid response while changing your email.");
  struct Row {
    const char *name;
    Answer answer;
    QString domain;
    int code;
    QString sentence;
  };
  // Bytes that cannot be read as HTTP give an "Auth" error with code 500, though no server sent
  // that status. A peer that closes without a byte is a transport failure instead, with -1004, the
  // cannot-connect code of the URL error domain. A well-formed 503 keeps its own status.
  const std::vector<Row> rows = {
      {"an SSH banner", {"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", true, true}, "Auth", 500, notHttp},
      {"a bad status line", {"HTTP/1.1 abc\r\nContent-Length: 0\r\n\r\n"}, "Auth", 500, notHttp},
      {"a hang-up without a byte", {}, "NSURLErrorDomain", -1004,
       "Can't reach the Vantry server. Check your connection and try again."},
      {"an HTTP error", {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"}, "Auth", 503,
       "Couldn't change your email (HTTP 503)."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    vantry_test::RawPeer peer({row.answer});
    // Only the address changes. The session from the fake backend stays, so the call gets past the
    // signed-in check and reaches the peer.
    auth().supabaseURL = peer.url().toString(QUrl::StripTrailingSlash);
    const auto result = await(auth().changeEmail(QStringLiteral("x@vantry.test")));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, row.domain);
    EXPECT_EQ(result.error().code, row.code);
    EXPECT_EQ(result.error().description, row.sentence);
    // None of these failures may touch the address the app holds.
    EXPECT_EQ(auth().currentUserEmail.get(), QStringLiteral("me@vantry.test"));
    // Proves that the request really arrived, so the error comes from the peer's answer and not
    // from a connection that was never made.
    EXPECT_TRUE(peer.received.startsWith("PUT /auth/v1/user HTTP/1.1")) << peer.received.toStdString();
  }
}

TEST_F(AuthAccountTest, DeveloperFlagReadsTheProfileRow) {
  await(auth().refreshDevFlag());
  EXPECT_TRUE(server.log().empty());  // signed out: nothing is asked

  const fake::FakeUser &user = signIn();
  // The loop edits the fake's table in place, and only the row with this user's id, so a read of
  // the wrong row would not see the flag.
  for (QJsonObject &row : server.tables().rows(QStringLiteral("profiles")))
    if (row.value("id").toString() == user.id) row.insert(QStringLiteral("is_dev"), true);
  await(auth().refreshDevFlag());
  const auto reads = server.requests("GET", QStringLiteral("/rest/v1/profiles"));
  ASSERT_EQ(reads.size(), 1u);
  const std::map<QString, QString> expected{
      {"id", "eq." + user.id}, {"select", "is_dev"}, {"limit", "1"}};
  // The whole query is compared: one row, filtered by the user's id, with no column besides
  // `is_dev`.
  EXPECT_EQ(queryOf(reads[0]), expected);
  EXPECT_TRUE(auth().isDevAccount.get());
  EXPECT_TRUE(defaults().boolValue(QStringLiteral("is_dev_account")));

  // The flag is true at this point, so this also shows that a null turns it off again and does not
  // leave the old value standing.
  for (QJsonObject &row : server.tables().rows(QStringLiteral("profiles")))
    if (row.value("id").toString() == user.id) row.insert(QStringLiteral("is_dev"), QJsonValue::Null);
  await(auth().refreshDevFlag());
  EXPECT_FALSE(auth().isDevAccount.get());
}

TEST_F(AuthAccountTest, DeveloperFlagOfAnEndedSessionIsDropped) {
  const fake::FakeUser &user = signIn();
  for (QJsonObject &row : server.tables().rows(QStringLiteral("profiles")))
    if (row.value("id").toString() == user.id) row.insert(QStringLiteral("is_dev"), true);
  // The delay keeps the profile read under way while the sign-out below runs. Without it the reply
  // could come first and the test would not cover a late one.
  server.delayPath(QStringLiteral("/rest/v1/profiles"), 40);
  // A QCoro task runs at once up to its first suspension, so the refresh has already begun as the
  // signed-in user when `signOut` is called.
  QCoro::Task<> flag = auth().refreshDevFlag();
  auth().signOut();
  // The late reply says `is_dev` is true, so waiting for the task to end is what gives it the
  // chance to do harm; checking earlier would prove nothing.
  QCoro::waitFor(flag);
  EXPECT_FALSE(auth().isDevAccount.get());
  EXPECT_FALSE(defaults().boolValue(QStringLiteral("is_dev_account"), true));
}

// The fake backend a person runs by hand: with --developer its account is a
// developer's to the app, without it not (its first profile row decides).
TEST_F(AuthAccountTest, TheFakeBackendToolsDeveloperFlagMakesADeveloperAccount) {
  // Both runs use the same account and differ only in the flag, so the expected value is simply
  // the loop variable.
  for (const bool developer : {false, true}) {
    SCOPED_TRACE(developer ? "--developer" : "no flag");
    QStringList args{QStringLiteral("--user"), QStringLiteral("tool@vantry.test"), QStringLiteral("secret-1")};
    if (developer) args << QStringLiteral("--developer");
    QProcess tool;
    QString printed;
    // Output arrives in pieces of any length, so it is gathered into one string and searched as a
    // whole.
    QObject::connect(&tool, &QProcess::readyReadStandardOutput,
                     [&] { printed += QString::fromUtf8(tool.readAllStandardOutput()); });
    tool.start(QStringLiteral(VANTRY_FAKE_BACKEND), args);
    // Finds the line that begins with "export NAME=" and returns the rest, trimmed. An empty
    // result means the line has not been printed yet, which is what the wait below polls for.
    const auto setting = [&printed](const QString &name) {
      const QString head = QStringLiteral("export ") + name + u'=';
      for (const QString &line : printed.split(u'\n'))
        if (line.startsWith(head)) return line.mid(head.size()).trimmed();
      return QString();
    };
    // Also ends when the program is no longer running, so a failed start shows up at once in the
    // next check, along with whatever was printed, and not after the full wait.
    ASSERT_TRUE(vantry_test::runUntil([&] {
      return !setting(QStringLiteral("VANTRY_BACKEND_ANON_KEY")).isEmpty() || tool.state() == QProcess::NotRunning;
    }));
    ASSERT_FALSE(setting(QStringLiteral("VANTRY_BACKEND_ANON_KEY")).isEmpty()) << printed.toStdString();
    qputenv("VANTRY_BACKEND_URL", setting(QStringLiteral("VANTRY_BACKEND_URL")).toUtf8());
    qputenv("VANTRY_BACKEND_ANON_KEY", setting(QStringLiteral("VANTRY_BACKEND_ANON_KEY")).toUtf8());
    // Comes after both variables are set, so that the app starts afresh with the program's address
    // and key and not with those of the fixture's fake.
    resetApp();

    const platform::Result<void> signedIn =
        await(auth().signIn(QStringLiteral("tool@vantry.test"), QStringLiteral("secret-1")));
    ASSERT_TRUE(signedIn.ok()) << signedIn.error().debugDescription().toStdString();
    await(auth().refreshDevFlag());
    EXPECT_EQ(auth().isDevAccount.get(), developer);
    // Requests still under way must finish while the program can answer them, since it is killed
    // next.
    ASSERT_TRUE(waitForBackgroundWork());
    tool.kill();
    // Waiting here makes sure the process is gone before its QProcess is destroyed and the next
    // round starts another.
    EXPECT_TRUE(tool.waitForFinished());
  }
}

}  // namespace
}  // namespace vantry::testing
