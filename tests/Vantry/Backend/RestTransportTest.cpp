// The REST transport of the sharing service and of the habit-row service
// against the fake backend: headers, the one refresh-and-resend, the status
// check and its sentences, and what reaches the query string.
#include "BackendTestSupport.h"

#include "Backend/TransportError.h"
#include "Filter/FilterStatusRealtime.h"

namespace vantry::testing {
namespace {

// Each test follows one pattern: plant or script the server's answer, run a service call to its
// end with await(), then check both the result and the requests the server logged. The log matters
// as much as the result, since a resend that succeeds looks to the caller like a first try that
// did.
class RestTransportTest : public BackendTest {
 protected:
  // Counts only token requests whose grant_type is refresh_token, so a token request of another
  // grant is left out. The count is read from the server's log, so clearLog() sets it back to
  // zero.
  int refreshCount() const {
    int n = 0;
    for (const auto &r : server.requests("POST", QStringLiteral("/auth/v1/token")))
      if (r.request.queryValue(QStringLiteral("grant_type")) == QStringLiteral("refresh_token")) ++n;
    return n;
  }
  // The usual form of the reply: a 401 with its code and message together.
  // ExpiredMessagesInAnyCaseButNeverArrays shows that the message alone is enough.
  static fake::HttpReply expiredReply() {
    return fake::HttpReply::postgrestError(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired"));
  }
  QueryItems profileQuery() { return {{QStringLiteral("select"), QStringLiteral("id")}}; }
};

// The failure is scripted for one request, so the second GET gets the server's ordinary answer.
// The path is GET with the old token, 401, one refresh, GET with the new token, success.
TEST_F(RestTransportTest, ExpiredTokenReplyRefreshesOnceAndResends) {
  signIn();
  server.scriptFailure("GET", QStringLiteral("/rest/v1/profiles"), expiredReply());
  const auto body = await(sharing().get(QStringLiteral("profiles"), profileQuery()));
  ASSERT_TRUE(body.ok()) << body.error().description.toStdString();
  const auto gets = server.requests("GET", QStringLiteral("/rest/v1/profiles"));
  // An ASSERT, because gets[0] and gets[1] are indexed below.
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(refreshCount(), 1);
  // Different bearers show that the resend is built with the new token and is not a replay of the
  // first request. The next check shows that the same token was also stored for later calls.
  EXPECT_NE(gets[0].request.bearer(), gets[1].request.bearer());
  EXPECT_EQ(gets[1].request.bearer(), SessionTokenStore::shared().accessToken());
}

// The session is put together by hand instead of through signIn(), so that the two expiries can
// disagree: the token is made with a lifetime of -30, while the stored expiry lies 3600 seconds
// ahead. Nothing on the client's side asks for a refresh, so only the server's refusal can start
// one.
TEST_F(RestTransportTest, ATokenTheServerCallsExpiredIsRenewedOnTheFly) {
  // The stored expiry says fine, the token's own says otherwise.
  const fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  defaults().set(QStringLiteral("is_logged_in"), true);
  defaults().set(QStringLiteral("user_id"), user.id);
  SessionTokenStore::shared().setAccessToken(server.accessTokenFor(user.id, -30));
  SessionTokenStore::shared().setRefreshToken(server.issueRefreshToken(user.id));
  SessionTokenStore::shared().setExpiresAt(platform::Date::now().timeIntervalSince1970() + 3600);
  // Comes after the defaults and the token store are filled, so that a manager created from here
  // on finds the signed-in state.
  AuthManager::resetSharedForTesting();

  const auto body = await(sharing().get(QStringLiteral("profiles"), profileQuery()));
  ASSERT_TRUE(body.ok());
  // Nothing is scripted here: the server itself refuses the first GET because of the token, and
  // the second is the resend.
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/profiles")), 2);
  EXPECT_EQ(refreshCount(), 1);
}

// The script covers two requests, the first send and its resend. A transport that kept trying
// would get a good answer to its third GET, so the failure and the count of 2 together prove that
// it stops.
TEST_F(RestTransportTest, AtMostOneRefreshPerCall) {
  signIn();
  server.scriptFailure("GET", QStringLiteral("/rest/v1/profiles"), expiredReply(), 2);
  const auto body = await(sharing().get(QStringLiteral("profiles"), profileQuery()));
  ASSERT_FALSE(body.ok());
  // A refusal carries the service's own domain, unlike the offline case below, which keeps the
  // transport's.
  EXPECT_EQ(body.error().domain, "SharingService");
  EXPECT_EQ(body.error().code, -1);
  EXPECT_EQ(body.error().description, QStringLiteral("Your session expired. Please sign out and sign in again."));
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/profiles")), 2);
  EXPECT_EQ(refreshCount(), 1);
}

// Without a session the expired reply cannot lead to a resend, so the DELETE goes out once and its
// 401 becomes the result. The sentence is the same as when a refresh was tried and did not help.
TEST_F(RestTransportTest, NoTokenToBeHadJudgesTheFirstReply) {
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/friends"), expiredReply());
  const auto done = await(sharing().remove(QStringLiteral("friends"), {{QStringLiteral("id"), QStringLiteral("eq.x")}}));
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().description, QStringLiteral("Your session expired. Please sign out and sign in again."));
  EXPECT_EQ(server.count("DELETE", QStringLiteral("/rest/v1/friends")), 1);
  EXPECT_EQ(refreshCount(), 0);  // nobody is signed in: no refresh token to send
}

// The expiry is recognised by the text in a top-level object's message, whatever the status: here
// a 200 whose message has other words before it and mixed case. An array is a list of rows, and a
// row may hold that text as plain data, so it must go to the caller as it is.
TEST_F(RestTransportTest, ExpiredMessagesInAnyCaseButNeverArrays) {
  signIn();
  server.scriptFailure("GET", QStringLiteral("/rest/v1/profiles"),
                       fake::HttpReply::json(200, QJsonObject{{"message", "Token: jwt EXPIRED"}}));
  // The scripted reply is used up by the first GET, so this success belongs to the resend.
  ASSERT_TRUE(await(sharing().get(QStringLiteral("profiles"), profileQuery())).ok());
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/profiles")), 2);

  // Empties the log so that the counts below, 1 GET and 0 refreshes, belong to the array reply
  // alone.
  server.clearLog();
  server.scriptFailure("GET", QStringLiteral("/rest/v1/profiles"),
                       fake::HttpReply::json(200, QJsonArray{QJsonObject{{"message", "JWT expired"}}}));
  ASSERT_TRUE(await(sharing().get(QStringLiteral("profiles"), profileQuery())).ok());
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/profiles")), 1);
  EXPECT_EQ(refreshCount(), 0);
}

// The results are thrown away because only the requests matter. Each call leaves one log entry,
// and the order of the calls is the order of the prefer list below, so a call added here needs its
// entry there.
TEST_F(RestTransportTest, HeadersOfEveryRequest) {
  // Signed out: the anonymous key is also the bearer.
  (void)await(sharing().get(QStringLiteral("profiles"), profileQuery()));
  (void)await(sharing().patch(QStringLiteral("profiles"), {{QStringLiteral("id"), QStringLiteral("eq.x")}}, "{}"));
  (void)await(sharing().remove(QStringLiteral("profiles"), {{QStringLiteral("id"), QStringLiteral("eq.x")}}));
  (void)await(sharing().post(QStringLiteral("profiles"), R"({"id":"a2000000-0000-4000-8000-000000000001"})"));
  (void)await(sharing().post(QStringLiteral("profiles"), R"({"id":"a2000000-0000-4000-8000-000000000002"})",
                             QStringLiteral("resolution=merge-duplicates")));
  // Must stop the test on a mismatch: the loop runs over the log but indexes prefer, which has
  // five entries.
  ASSERT_EQ(server.log().size(), 5u);
  // The last entry belongs to the post with a third argument. That preference is added after the
  // default one, with a comma between, and does not replace it.
  const std::vector<QByteArray> prefer{"return=representation", "return=representation", "return=representation",
                                       "return=representation",
                                       "return=representation,resolution=merge-duplicates"};
  for (size_t i = 0; i < server.log().size(); ++i) {
    const fake::HttpRequest &r = server.log()[i].request;
    SCOPED_TRACE(r.method.toStdString());
    EXPECT_EQ(r.header("apikey"), server.anonKey().toUtf8());
    EXPECT_EQ(r.header("authorization"), "Bearer " + server.anonKey().toUtf8());
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_EQ(r.header("prefer"), prefer[i]);
  }
}

// Each row's reply is scripted for one GET, and the error's description is compared word for word,
// so a changed sentence in the service must be changed here too. The two calls after the loop use
// the server's own answers instead of scripted ones.
TEST_F(RestTransportTest, StatusesAndTheirSentences) {
  struct Row {
    const char *name;
    fake::HttpReply reply;
    std::optional<QString> sentence;  // none: the call succeeds
  };
  // The first two rows fix the border: 399 still succeeds, 400 fails. The three day_reports
  // refusals have the same status and code and differ only in the constraint's name, so the name
  // alone must lead to the sentence about length, range or size. A body that is empty or cannot be
  // read as text ends in the general "Request failed".
  const std::vector<Row> rows = {
      {"399 passes", fake::HttpReply::text(399, "fine"), std::nullopt},
      {"400 fails with the body", fake::HttpReply::text(400, "nope"), QStringLiteral("nope")},
      // Every refusal of the backend's reads as a sentence, never as its JSON.
      {"a message over its bound",
       fake::HttpReply::postgrestError(
           400, "23514", R"(new row for relation "pokes" violates check constraint "pokes_message_bound")"),
       QStringLiteral("A message keeps at most 4,000 characters. Shorten it and try again.")},
      {"a text over the bound every text has",
       fake::HttpReply::postgrestError(
           400, "23514", R"(new row for relation "day_reports" violates check constraint "day_reports_user_name_bound")"),
       QStringLiteral("That's longer than the server keeps (10,000 characters at most). Shorten it and try again.")},
      {"a value out of its range",
       fake::HttpReply::postgrestError(
           400, "23514", R"(new row for relation "day_reports" violates check constraint "day_reports_water_oz_range")"),
       QStringLiteral("That value is outside what the server accepts.")},
      {"a list past its size",
       fake::HttpReply::postgrestError(
           400, "23514", R"(new row for relation "day_reports" violates check constraint "day_reports_naps_size")"),
       QStringLiteral("That's more than the server keeps. Make it smaller and try again.")},
      // A habit's row says which of its values the backend keeps no more of.
      {"a habit's goal over its bound",
       fake::HttpReply::postgrestError(
           400, "23514", R"(new row for relation "habits" violates check constraint "habits_config_value_bound")"),
       QStringLiteral("A habit's goal keeps at most 10,000 characters. Shorten it and try again.")},
      {"a habit's step goal out of its range",
       fake::HttpReply::postgrestError(
           400, "23514", R"(new row for relation "habits" violates check constraint "habits_step_goal_range")"),
       QStringLiteral("A step goal is at most 1,000,000 steps a day.")},
      {"a habit's places past their size",
       fake::HttpReply::postgrestError(
           400, "23514", R"(new row for relation "habits" violates check constraint "habits_places_size")"),
       QStringLiteral("A habit keeps at most 100 places.")},
      {"a rule of a function", fake::HttpReply::postgrestError(400, "23514", "at most 3 days off a month"),
       QStringLiteral("A contract allows at most 3 days off a month.")},
      {"a row its rules refuse",
       fake::HttpReply::postgrestError(403, "42501", R"(new row violates row-level security policy for table "pokes")"),
       QStringLiteral("The server doesn't let this account do that.")},
      {"a duplicate", fake::HttpReply::postgrestError(409, "23505", "duplicate key"), QStringLiteral("That's there already.")},
      {"a code of no rule of ours", fake::HttpReply::postgrestError(500, "XX000", "internal error"),
       QStringLiteral("The server refused this. Try again later.")},
      {"an empty body", fake::HttpReply::empty(500), QStringLiteral("Request failed")},
      {"not UTF-8", fake::HttpReply::text(500, QByteArray("\xff\xfe\xfd", 3)), QStringLiteral("Request failed")},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    server.scriptFailure("GET", QStringLiteral("/rest/v1/profiles"), row.reply);
    const auto result = await(sharing().get(QStringLiteral("profiles"), profileQuery()));
    // An empty optional means success is expected, so the 399 row wants ok() to be true and the
    // rows with a sentence want it false.
    EXPECT_EQ(result.ok(), !row.sentence);
    if (row.sentence) EXPECT_EQ(result.error().description, *row.sentence);
  }
  const QString notYet = QStringLiteral(
      "This isn't available yet — it still needs to be enabled on the server. Please try again later.");
  // Not scripted: the server has no such table and says so itself. A missing table and a missing
  // function come back with different codes but must read the same to the user.
  const auto table = await(sharing().get(QStringLiteral("no_such_table"), {}));
  ASSERT_FALSE(table.ok());
  EXPECT_EQ(table.error().description, notYet);  // PGRST205
  const auto procedure = await(sharing().post(QStringLiteral("rpc/no_such_function"), "{}"));
  ASSERT_FALSE(procedure.ok());
  EXPECT_EQ(procedure.error().description, notYet);  // PGRST202
}

// A dropped request has no HTTP reply to judge, so the error keeps the URL domain. Callers can
// tell by it that the server was not reached, as opposed to having refused.
TEST_F(RestTransportTest, OfflineIsTheTransportsOwnError) {
  server.dropNext("GET", QStringLiteral("/rest/v1/profiles"));
  const auto result = await(sharing().get(QStringLiteral("profiles"), profileQuery()));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().domain, QLatin1String(kURLErrorDomain));
}

TEST_F(RestTransportTest, FilterValuesArriveIntact) {
  // Holds characters that have a meaning of their own in a URL. Sent unescaped, the value would
  // end at the & as "eq.a", a second item named b would begin, and the # would cut off the rest.
  // One item with the full text proves the escaping.
  const QString tricky = QStringLiteral("eq.a&b=c+d #e,(f)");
  (void)await(sharing().get(QStringLiteral("profiles"), {{QStringLiteral("username"), tricky}}));
  ASSERT_EQ(server.log().size(), 1u);
  const auto &query = server.log()[0].request.query;
  ASSERT_EQ(query.size(), 1);
  EXPECT_EQ(query[0].first, QStringLiteral("username"));
  EXPECT_EQ(query[0].second, tricky);
}

// These functions put ids into lists where commas and brackets are syntax, so text that is no UUID
// could read as a further condition. They need neither server nor session, hence no fixture.
TEST(PostgrestFilters, IdsInsideListsMustBeUuids) {
  const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(postgrest::orEq("user_id", "friend_id", id), "(user_id.eq." + id + ",friend_id.eq." + id + ")");
  EXPECT_EQ(postgrest::orEq("user_id", "friend_id", "x,friend_id.neq.0"), std::nullopt);
  // Three ids go in and two come out: the middle one is dropped, and the others keep their order
  // and their case. The upper-case spelling stays as an entry of its own, so the list is not
  // reduced to distinct ids.
  EXPECT_EQ(postgrest::inList({id, "1),id.neq.(2", id.toUpper()}), "in.(" + id + "," + id.toUpper() + ")");
  // With no valid id left there is no filter at all, rather than an empty list, and the caller has
  // to handle that.
  EXPECT_EQ(postgrest::inList({"nope"}), std::nullopt);
}

TEST_F(RestTransportTest, AUserIdThatIsNoUuidNeverReachesAFilter) {
  // The stored user id goes into the friend filters, so the check has to hold for it as well as
  // for ids passed in as arguments.
  defaults().set(QStringLiteral("user_id"), QStringLiteral("x,friend_id.neq.0"));
  await(sharing().loadFriends());
  await(sharing().loadFriendRequests());
  // An empty log covers both loads: the id is rejected before a request is sent, and the user gets
  // a message instead.
  EXPECT_TRUE(server.log().empty());
  // Guards the next line, which dereferences the optional message.
  ASSERT_TRUE(sharing().errorMessage.get());
  EXPECT_TRUE(sharing().errorMessage.get()->startsWith(QStringLiteral("Couldn't load friends: ")));
}

// The fraction and the form of the offset may vary, but a time of day is required: a bare date is
// an error, not midnight.
TEST(SharingDates, LenientIsoTimestamps) {
  struct Row {
    const char *text;
    std::optional<double> unix;
  };
  // The first three name the same second in different ways. 09:00:00.5 at +01:00 is 08:00:00.5
  // UTC, hence 1709280000.5.
  for (const Row &row : std::vector<Row>{{"2024-03-01T08:00:00.250Z", 1709280000.25},
                                         {"2024-03-01T08:00:00Z", 1709280000.0},
                                         {"2024-03-01T09:00:00.5+01:00", 1709280000.5},
                                         {"2024-03-01", std::nullopt},
                                         {"", std::nullopt}}) {
    SCOPED_TRACE(row.text);
    const auto d = SharingService::decodeISODate(QString::fromLatin1(row.text));
    ASSERT_EQ(d.ok(), row.unix.has_value());
    // The tolerance allows for floating-point rounding, yet it is far smaller than the .25 and .5
    // fractions, so a parser that dropped them would fail.
    if (row.unix) EXPECT_NEAR(d.value().timeIntervalSince1970(), *row.unix, 1e-3);
    else EXPECT_EQ(d.error().description, "Not an ISO-8601 timestamp: " + QString::fromLatin1(row.text));
  }
}

// The habit-row service has a transport of its own: the expired reply that makes the sharing
// service renew and resend is here simply a failed GET.
TEST_F(RestTransportTest, HabitRowTransportNeverRefreshes) {
  const fake::FakeUser &user = signIn();
  // Replaces only the access token. The refresh token from signIn() is still stored, so the zero
  // refreshes below are the service's behaviour and not a lack of means.
  SessionTokenStore::shared().setAccessToken(server.accessTokenFor(user.id, -30));  // the server calls it expired
  const auto result = await(SupabaseHabitService::shared().get(QStringLiteral("habits"), {}));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().domain, "SupabaseHabitService");
  EXPECT_EQ(result.error().description, QStringLiteral("GET failed"));
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/habits")), 1);
  EXPECT_EQ(refreshCount(), 0);
}

TEST_F(RestTransportTest, FriendsCounterChangesReloadOnce) {
  FilterStatusRealtime &hub = FilterStatusRealtime::shared();
  hub.friendsSeq.set(hub.friendsSeq.get() + 1);  // before the service exists: not a change to it
  signIn();
  // Called only to create the service, which from then on reacts to changes of the counter.
  sharing();
  // Lets the work started so far finish, so that the empty list below means no reload happened,
  // not that it was still to come.
  ASSERT_TRUE(waitForBackgroundWork());
  // Reads the log anew on each call. The prefix without a final s matches both friends and
  // friend_requests.
  const auto friendsRequests = [this] {
    std::vector<fake::LoggedRequest> out;
    for (const auto &r : server.log())
      if (r.request.path.startsWith(QStringLiteral("/rest/v1/friend"))) out.push_back(r);
    return out;
  };
  EXPECT_TRUE(friendsRequests().empty());

  hub.friendsSeq.set(hub.friendsSeq.get() + 1);
  hub.pokesSeq.set(hub.pokesSeq.get() + 1);  // other counters do not reload friends
  ASSERT_TRUE(waitForBackgroundWork());
  // Once, in order: requests, friends, then the unseen requests for alerts.
  const auto seen = friendsRequests();
  // Exactly three, so one change of the counter starts one reload. A second reload would double
  // the list.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].request.path, QStringLiteral("/rest/v1/friend_requests"));
  EXPECT_EQ(seen[1].request.path, QStringLiteral("/rest/v1/friends"));
  // The first and the third request may both go to friend_requests, and the seen_at condition is
  // what marks the third as the one for unseen requests.
  EXPECT_TRUE(seen[2].request.queryValue(QStringLiteral("seen_at")));
}

}  // namespace
}  // namespace vantry::testing
