// The realtime hub and its Phoenix-channel client against the fake backend's
// WebSocket endpoint, on a fixed clock so heartbeats and reconnects happen
// when the test moves time.
#include "Filter/FilterStatusRealtime.h"

#include "fakes/backend/FakeBackend.h"

#include "Vantry/Backend/BackendTestSupport.h"

#include "platform/core/RealtimeClient.h"

namespace vantry::testing {
namespace {

// Drives the shared realtime hub over a real WebSocket to the fake endpoint and checks the
// channels it joins, the counters it raises and how it recovers. The endpoint must be listening
// before its address goes into the environment, and the hub is reset after that, so the hub a test
// uses is made with that address in place. The clock stands still until a test advances it, while
// network replies arrive only as the event loop runs. Tests therefore alternate between moving the
// clock and waiting with runUntil.
class RealtimeHubTest : public BackendTest {
 protected:
  // The base class is constructed first, so server already exists when this member takes it.
  fake::FakeRealtime realtime{server};

  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(realtime.listen());
    qputenv("VANTRY_REALTIME_URL", realtime.url().toUtf8());
    FilterStatusRealtime::resetSharedForTesting();
    platform::Clock::setFixed(platform::Date::now());
  }
  void TearDown() override {
    FilterStatusRealtime::resetSharedForTesting();
    qunsetenv("VANTRY_REALTIME_URL");
    BackendTest::TearDown();
  }
  static FilterStatusRealtime &hub() { return FilterStatusRealtime::shared(); }
  // Counts the join requests received, refused ones included, over the whole test. The fake's
  // joinedCount instead tells how many sockets are in the channel now, so a refused channel can
  // show one join and a joined count of 0.
  int joins(const QString &channel) const {
    return int(realtime.received(QStringLiteral("phx_join"), QStringLiteral("realtime:") + channel).size());
  }
  // Demands exactly one receiving socket before it waits, so a channel that is not joined, or
  // joined twice, fails at once and not by timeout. The condition should be false beforehand, or
  // the wait proves nothing.
  bool broadcastReaches(const QString &channel, const QString &event, const QJsonObject &payload,
                        const std::function<bool()> &seen) {
    return realtime.broadcast(channel, event, payload) == 1 && vantry_test::runUntil(seen);
  }
};

TEST_F(RealtimeHubTest, JoinsPrivateChannelsAndCountsBroadcasts) {
  const fake::FakeUser me = signIn();
  await(hub().watch(me.id));
  await(hub().watchCatalog());
  await(hub().watchFriends(me.id));
  ASSERT_EQ(realtime.joinedCount(QStringLiteral("filter:") + me.id), 1);
  ASSERT_EQ(realtime.joinedCount(QStringLiteral("catalog")), 1);
  ASSERT_EQ(realtime.joinedCount(QStringLiteral("friends:") + me.id), 1);

  // One socket; every join private, with the user's token and a join ref.
  EXPECT_EQ(realtime.connectionsOpened(), 1);
  // Checks every join frame received so far, so all three channels must be private and carry a
  // token that the backend maps to this user.
  for (const auto &frame : realtime.received(QStringLiteral("phx_join"))) {
    const QJsonObject payload = frame.message.value(QStringLiteral("payload")).toObject();
    EXPECT_TRUE(payload.value(QStringLiteral("config")).toObject().value(QStringLiteral("private")).toBool());
    EXPECT_EQ(server.userForToken(payload.value(QStringLiteral("access_token")).toString())->id, me.id);
    EXPECT_EQ(frame.message.value(QStringLiteral("ref")), frame.message.value(QStringLiteral("join_ref")));
  }

  // Two status broadcasts for one owner give two different changes.
  ASSERT_TRUE(broadcastReaches(QStringLiteral("filter:") + me.id, QStringLiteral("status"), {},
                               [] { return hub().lastChange.get().has_value(); }));
  // Copies the change. The second wait compares against this copy, because has_value() is already
  // true by then and would end that wait at once.
  const auto first = *hub().lastChange.get();
  ASSERT_TRUE(broadcastReaches(QStringLiteral("filter:") + me.id, QStringLiteral("status"), {},
                               [&] { return hub().lastChange.get() != first; }));
  EXPECT_EQ(hub().lastChange.get()->ownerId, me.id);
  // Both broadcasts name the same owner, so the raised seq is what makes the two changes unequal
  // and lets an observer notice the second.
  EXPECT_EQ(hub().lastChange.get()->seq, first.seq + 1);

  ASSERT_TRUE(broadcastReaches(QStringLiteral("catalog"), QStringLiteral("updated"), {},
                               [] { return hub().catalogSeq.get() == 1; }));

  // Which counter a friends change raises, by its payload.
  struct Case {
    const char *name;
    QJsonObject payload;
    qint64 friends, pokes;
  };
  // The counters run on from case to case, so the numbers are totals and the order of the cases
  // matters. Only the text pokes raises the pokes counter, from 0 to 1. Another table, no table or
  // a value that is not text raises the friends counter, to 1, 2 and 3.
  const Case cases[] = {
      {"pokes table", QJsonObject{{"table", "pokes"}}, 0, 1},
      {"friends table", QJsonObject{{"table", "friends"}}, 1, 1},
      {"no table", QJsonObject{}, 2, 1},
      {"table not text", QJsonObject{{"table", 7}}, 3, 1},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(broadcastReaches(QStringLiteral("friends:") + me.id, QStringLiteral("changed"), c.payload, [&] {
      return hub().friendsSeq.get() == c.friends && hub().pokesSeq.get() == c.pokes;
    })) << c.name;
  }
  // Another event name on a watched channel is not listened to.
  realtime.broadcast(QStringLiteral("catalog"), QStringLiteral("deleted"));
  // The wait accepts 2 or more so that a count that went too far still ends it and is reported by
  // the exact check below, not as a timeout.
  ASSERT_TRUE(broadcastReaches(QStringLiteral("catalog"), QStringLiteral("updated"), {},
                               [] { return hub().catalogSeq.get() >= 2; }));
  EXPECT_EQ(hub().catalogSeq.get(), 2);
}

TEST_F(RealtimeHubTest, OwnerSetsFollowTheListAndTheBackendAuthorisesFriendsOnly) {
  const fake::FakeUser me = signIn();
  const QString friendId = server.addUser(QStringLiteral("friend@vantry.test"), QStringLiteral("pw-1")).id;
  const QString strangerId = server.addUser(QStringLiteral("stranger@vantry.test"), QStringLiteral("pw-2")).id;
  befriend(me.id, friendId);

  await(hub().watch(me.id));
  // Watching an owner who is already watched sends no second join.
  await(hub().watch(me.id));
  EXPECT_EQ(joins(QStringLiteral("filter:") + me.id), 1);

  // The list replaces the whole set. The empty id is dropped and the repeated friend counts once,
  // which leaves two owners, and me is no longer among them.
  await(hub().setWatchedOwners({friendId, QString(), friendId, strangerId}));
  QStringList open = hub().watchedOwners();
  // Both lists are sorted because only the members matter here, not the order in which the hub
  // returns them.
  open.sort();
  QStringList expected{friendId, strangerId};
  expected.sort();
  EXPECT_EQ(open, expected);
  EXPECT_EQ(joins(QStringLiteral("filter:") + friendId), 1);
  EXPECT_EQ(realtime.joinedCount(QStringLiteral("filter:") + friendId), 1);
  // The stranger's channel is refused; it stays in the set and is not retried.
  EXPECT_EQ(realtime.joinedCount(QStringLiteral("filter:") + strangerId), 0);
  // The stranger is still in the watched set after the refusal, so this call finds nothing to do
  // and the join count stays at 1.
  await(hub().watch(strangerId));
  EXPECT_EQ(joins(QStringLiteral("filter:") + strangerId), 1);
  // The owner's own channel was closed by the list that left it out.
  EXPECT_EQ(realtime.received(QStringLiteral("phx_leave"), QStringLiteral("realtime:filter:") + me.id).size(), 1u);

  await(hub().setWatchedOwners({}));
  EXPECT_TRUE(hub().watchedOwners().isEmpty());
  // The set is empty at once, but the server learns of the leave only when the event loop runs, so
  // this has to wait.
  EXPECT_TRUE(vantry_test::runUntil([&] { return realtime.joinedCount(QStringLiteral("filter:") + friendId) == 0; }));
}

// The hub keeps one friends channel at a time. The same user again changes nothing, while a
// different user makes it leave the old channel before it tries the new one. Watching the catalog
// repeatedly likewise gives a single join.
TEST_F(RealtimeHubTest, FriendsChannelIsReplacedForAnotherUserOnly) {
  const fake::FakeUser me = signIn();
  await(hub().watchFriends(me.id));
  await(hub().watchFriends(me.id));
  EXPECT_EQ(joins(QStringLiteral("friends:") + me.id), 1);
  // Someone else's friends channel is refused by the backend, but ours is left first.
  await(hub().watchFriends(QStringLiteral("other")));
  EXPECT_EQ(realtime.received(QStringLiteral("phx_leave"), QStringLiteral("realtime:friends:") + me.id).size(), 1u);
  EXPECT_EQ(realtime.joinedCount(QStringLiteral("friends:other")), 0);
  for (int i = 0; i < 3; ++i) await(hub().watchCatalog());
  EXPECT_EQ(joins(QStringLiteral("catalog")), 1);
}

TEST_F(RealtimeHubTest, HeartbeatsKeepTheSocketAndASilentServerIsDroppedAndRejoined) {
  const fake::FakeUser me = signIn();
  await(hub().watch(me.id));
  await(hub().watchCatalog());
  const auto heartbeats = [&] { return realtime.received(QStringLiteral("heartbeat"), QStringLiteral("phoenix")).size(); };

  // Seconds since the start of this test's clock: the first heartbeat goes out at 25, the second
  // at 50, the silent socket is dropped at 60 and the new connection opens at 67. Each limit is
  // tried 0.1 seconds early, then exactly.
  platform::Clock::advance(24.9);
  EXPECT_EQ(heartbeats(), 0u);
  platform::Clock::advance(0.1);
  ASSERT_TRUE(vantry_test::runUntil([&] { return heartbeats() == 1; }));
  // Answered: ten more seconds leave the socket as it is.
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub().client().isHeartbeatPending() && waitForBackgroundWork(); }));
  // The reply to the first heartbeat has been taken in before this move. Were it still pending,
  // these ten seconds would count as silence and drop the socket.
  platform::Clock::advance(10);
  EXPECT_TRUE(hub().client().isConnected());
  EXPECT_EQ(realtime.connectionsOpened(), 1);

  // A server that stops answering is dropped ten seconds after the next heartbeat.
  realtime.silent = true;
  // 25 + 10 + 15 makes 50 seconds, the time of the second heartbeat, which the server receives but
  // no longer answers.
  platform::Clock::advance(15);
  ASSERT_TRUE(vantry_test::runUntil([&] { return heartbeats() == 2; }));
  platform::Clock::advance(9.9);
  EXPECT_TRUE(hub().client().isConnected());
  platform::Clock::advance(0.1);
  // The client gives up the socket within the clock move itself. The server sees the close only
  // once the event loop runs, hence the wait that follows.
  EXPECT_FALSE(hub().client().isConnected());
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime.connectionCount() == 0; }));

  // Seven seconds later it connects again and joins both channels again.
  realtime.silent = false;
  platform::Clock::advance(6.9);
  EXPECT_EQ(realtime.connectionsOpened(), 1);
  platform::Clock::advance(0.1);
  ASSERT_TRUE(vantry_test::runUntil([&] {
    return realtime.joinedCount(QStringLiteral("filter:") + me.id) == 1 &&
           realtime.joinedCount(QStringLiteral("catalog")) == 1;
  }));
  // Both channels came back over one new socket, so two connections were opened in all.
  EXPECT_EQ(realtime.connectionsOpened(), 2);
  ASSERT_TRUE(broadcastReaches(QStringLiteral("filter:") + me.id, QStringLiteral("status"), {},
                               [] { return hub().lastChange.get().has_value(); }));
}

TEST_F(RealtimeHubTest, ALostConnectionAndARefusedRejoin) {
  const fake::FakeUser me = signIn();
  await(hub().watch(me.id));
  // Set before the connections are dropped, so that the first join was accepted and the one after
  // the reconnect is refused.
  realtime.refuseJoins = true;
  realtime.dropConnections();
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub().client().isConnected(); }));
  platform::Clock::advance(7);
  // The second join is the hub's own attempt after seven seconds, as the test calls watch only
  // once.
  ASSERT_TRUE(vantry_test::runUntil([&] { return joins(QStringLiteral("filter:") + me.id) == 2; }));
  ASSERT_TRUE(vantry_test::runUntil([&] { return waitForBackgroundWork(); }));
  EXPECT_EQ(realtime.joinedCount(QStringLiteral("filter:") + me.id), 0);
  // Zero receivers: the refused channel is not joined on the server, so no change can reach the
  // hub.
  EXPECT_EQ(realtime.broadcast(QStringLiteral("filter:") + me.id, QStringLiteral("status")), 0);
  EXPECT_FALSE(hub().lastChange.get().has_value());
}

TEST_F(RealtimeHubTest, ARefreshedTokenIsPushedToEveryJoinedChannel) {
  const fake::FakeUser me = signIn();
  await(hub().watch(me.id));
  await(hub().watchCatalog());
  const auto joinToken = realtime.received(QStringLiteral("phx_join")).front().message.value("payload").toObject().value(
      "access_token");
  // The token is refreshed: the channels get it (at the latest with the next heartbeat).
  const auto refreshed = await(auth().refreshAccessToken());
  // Two things are checked before the value is used: the call succeeded, and it did return a
  // token.
  ASSERT_TRUE(refreshed.ok() && refreshed.value());
  // With an unchanged token there would be nothing to push, and the waits below would fail for the
  // wrong reason.
  ASSERT_NE(QJsonValue(*refreshed.value()), joinToken);
  platform::Clock::advance(25);
  // One push for each joined channel, the owner's and the catalog, so two frames.
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime.received(QStringLiteral("access_token")).size() == 2; }));
  for (const auto &frame : realtime.received(QStringLiteral("access_token"))) {
    EXPECT_EQ(frame.message.value("payload").toObject().value("access_token").toString(), *refreshed.value());
    // The push carries the join_ref, which in the Phoenix protocol ties a message to one
    // particular join of the channel.
    EXPECT_FALSE(frame.message.value("join_ref").toString().isEmpty());
  }
  // Unchanged at the next heartbeat: nothing more is pushed.
  ASSERT_TRUE(vantry_test::runUntil([&] { return !hub().client().isHeartbeatPending() && waitForBackgroundWork(); }));
  // Moves on to the second heartbeat, at 50 seconds. The background work is then allowed to finish
  // before counting, so a late third push would still be seen.
  platform::Clock::advance(25);
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime.received(QStringLiteral("heartbeat")).size() >= 2; }));
  ASSERT_TRUE(vantry_test::runUntil([&] { return waitForBackgroundWork(); }));
  EXPECT_EQ(realtime.received(QStringLiteral("access_token")).size(), 2u);
}

TEST_F(RealtimeHubTest, SigningOutLeavesEveryChannelOfThatUser) {
  const fake::FakeUser me = signIn();
  await(hub().watch(me.id));
  await(hub().watchCatalog());
  await(hub().watchFriends(me.id));
  auth().signOut();
  // Three leaves for three channels: the owner's, the catalog and the friends channel. The test
  // makes no call to the hub here, so sign-out alone must set them off.
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime.received(QStringLiteral("phx_leave")).size() == 3; }));
  EXPECT_TRUE(hub().watchedOwners().isEmpty());
  // With no channel left the socket is closed too, so the next user's channels open on a new
  // connection.
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime.connectionCount() == 0; }));

  // The next user starts from nothing: their own channels, opened afresh.
  const fake::FakeUser other = signIn(QStringLiteral("other@vantry.test"));
  await(hub().watch(other.id));
  await(hub().watchFriends(other.id));
  EXPECT_EQ(realtime.joinedCount(QStringLiteral("friends:") + other.id), 1);
  // Checked after the new user's joins, so the reconnect did not bring the former user's channel
  // back.
  EXPECT_EQ(realtime.joinedCount(QStringLiteral("filter:") + me.id), 0);
  ASSERT_TRUE(broadcastReaches(QStringLiteral("friends:") + other.id, QStringLiteral("changed"), {},
                               [] { return hub().friendsSeq.get() == 1; }));
}

// The scheme follows the base address, https to wss and http to ws, so a local backend works
// without TLS. The first address ends in a slash, which must not become a double slash before the
// path, and the second has a port, which must be kept.
TEST(RealtimeClientURL, WebSocketAddressFromTheBackendBase) {
  EXPECT_EQ(platform::RealtimeClient::websocketURL(QStringLiteral("https://abc.example.co/"), QStringLiteral("k"))
                .toString(),
            QStringLiteral("wss://abc.example.co/realtime/v1/websocket?apikey=k&vsn=1.0.0"));
  EXPECT_EQ(platform::RealtimeClient::websocketURL(QStringLiteral("http://127.0.0.1:5400"), QStringLiteral("k"))
                .toString(),
            QStringLiteral("ws://127.0.0.1:5400/realtime/v1/websocket?apikey=k&vsn=1.0.0"));
}

}  // namespace
}  // namespace vantry::testing
