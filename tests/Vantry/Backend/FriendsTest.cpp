// Friends, friend requests, user look-up, invitations and request alerts
// against the fake backend's tables and procedures.
#include "BackendTestSupport.h"

#include <QTimer>
#include <QUuid>

#include "platform/system/NotificationCenter.h"

namespace vantry::testing {
namespace {

// Fixture whose helpers write rows straight into the fake server's tables. The service knows
// nothing of such a row until a test makes it load, so tests first set up the server's state and
// then call the service. Both row helpers return the row with its new id, which the expectations
// compare.
class FriendsTest : public BackendTest {
 protected:
  QJsonObject friendship(const QString &userId, const QString &friendId, const QString &createdAt,
                         const QJsonObject &extra = {}) {
    QJsonObject row{{"id", newUuid()}, {"user_id", userId}, {"friend_id", friendId}, {"created_at", createdAt}};
    // Extra columns go in last, and inserting an existing key replaces its value, so a caller can
    // override a base column as well as add a nickname.
    for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
    server.tables().insert(QStringLiteral("friends"), row);
    return row;
  }
  // The two names are the ids with "@mail" added, enough to fill the columns. With the default for
  // seenAt the row holds a JSON null, which is what the unseen filter in the alert test matches.
  QJsonObject request(const QString &from, const QString &to, const QString &createdAt, const QJsonValue &seenAt = QJsonValue::Null) {
    QJsonObject row{{"id", newUuid()}, {"from_user", from}, {"to_user", to}, {"from_username", from + "@mail"},
                    {"to_username", to + "@mail"}, {"created_at", createdAt}, {"seen_at", seenAt}};
    server.tables().insert(QStringLiteral("friend_requests"), row);
    return row;
  }
  // Keeps the list's order, so one comparison checks both which friends are there and how they are
  // sorted.
  std::vector<QString> ids(const std::vector<Friend> &list) {
    std::vector<QString> out;
    for (const Friend &f : list) out.push_back(f.id);
    return out;
  }
};

TEST(FriendNames, NicknameOrTheOtherPartysName) {
  // The viewer "me" is the user side of this row and "them" the friend side; every variant below
  // is a copy with one or two fields changed.
  const Friend f{"f1", "me", "them", QStringLiteral("me@x.org"), QStringLiteral("anna.berg@x.org"), std::nullopt,
                 std::nullopt};
  struct Row {
    const char *name;
    Friend row;
    std::optional<QString> viewer;
    QString display;
  };
  Friend blank = f;
  blank.friendNickname = QStringLiteral("  \t ");
  Friend spaced = f;
  spaced.friendNickname = QStringLiteral(" Bee ");
  Friend noName = f;
  noName.friendUsername.reset();
  noName.friendId = QStringLiteral("zoe.k@x.org");
  Friend emptyName = f;
  // The optional holds a value, an empty string, so this differs from the reset above: the id
  // "them" is not consulted and the plain word "friend" comes out.
  emptyName.friendUsername = QString();
  Friend other = f;
  // Seen from the friend side, the other party is the user, so userNickname is the one that
  // counts. A missing viewer is treated the same way.
  other.userNickname = QStringLiteral("Boss");
  const std::vector<Row> rows = {
      {"user side takes the friend's name", f, QStringLiteral("me"), "Anna"},
      {"a blank nickname counts as none", blank, QStringLiteral("me"), "Anna"},
      {"a nickname keeps its spaces", spaced, QStringLiteral("me"), " Bee "},
      {"no stored name: the id", noName, QStringLiteral("me"), "Zoe"},
      {"an empty name is still used", emptyName, QStringLiteral("me"), "friend"},
      {"no viewer: the friend side", other, std::nullopt, "Boss"},
      {"the friend side without a nickname", f, QStringLiteral("them"), "Me"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.row.displayName(row.viewer), row.display);
  }
}

// The signed-in user stands on the user side of one row and on the friend side of the other, so
// both halves of the "or" filter are needed to get two friends. The rows go in oldest first, so
// insertion order alone would give the wrong result.
TEST_F(FriendsTest, LoadFriendsNewestFirstAndCached) {
  const fake::FakeUser &me = signIn();
  const QJsonObject older = friendship(me.id, newUuid(), "2024-01-01T00:00:00+00:00");
  const QJsonObject newer = friendship(newUuid(), me.id, "2024-02-01T00:00:00+00:00", {{"user_nickname", "Me!"}});
  friendship(newUuid(), newUuid(), "2024-03-01T00:00:00+00:00");  // someone else's
  await(sharing().loadFriends());

  const auto gets = server.requests("GET", QStringLiteral("/rest/v1/friends"));
  // Stops the test here if the request is missing, since gets[0] is read next.
  ASSERT_EQ(gets.size(), 1u);
  const std::map<QString, QString> expected{{"or", "(user_id.eq." + me.id + ",friend_id.eq." + me.id + ")"},
                                            {"order", "created_at.desc"}};
  EXPECT_EQ(queryOf(gets[0]), expected);
  EXPECT_EQ(ids(sharing().friends.get()), (std::vector{newer["id"].toString(), older["id"].toString()}));
  EXPECT_EQ(sharing().friends.get()[0].userNickname, QStringLiteral("Me!"));

  // A new start shows the cached list before any fetch.
  SharingService::resetSharedForTesting();
  // Nothing is loaded between the reset and this call, so the list compared below can come only
  // from what loadFriends left in the cache.
  sharing().restoreCachedFriends();
  EXPECT_EQ(ids(sharing().friends.get()), (std::vector{newer["id"].toString(), older["id"].toString()}));
}

// One bad row fails the whole load: the list is neither emptied nor filled with the rows that
// could be read.
TEST_F(FriendsTest, AnUnreadableRowKeepsTheOldList) {
  const fake::FakeUser &me = signIn();
  friendship(me.id, newUuid(), "2024-01-01T00:00:00+00:00");
  await(sharing().loadFriends());
  ASSERT_EQ(sharing().friends.get().size(), 1u);
  // This row has no "friend_id" and no "created_at". The table now holds two rows for the user, so
  // a list that still has one entry is the old one.
  server.tables().insert(QStringLiteral("friends"), QJsonObject{{"id", newUuid()}, {"user_id", me.id}});
  await(sharing().loadFriends());
  EXPECT_EQ(sharing().friends.get().size(), 1u);
  ASSERT_TRUE(sharing().errorMessage.get());
  // Compares the fixed start of the sentence and leaves the reason after it open.
  EXPECT_TRUE(sharing().errorMessage.get()->startsWith(QStringLiteral("Couldn't load friends: ")));
}

// There is no sign-in here. Being signed out counts as nothing to do, not as a failure: no request
// goes out and no error message is set.
TEST_F(FriendsTest, SignedOutLoadsNothing) {
  await(sharing().loadFriends());
  await(sharing().loadFriendRequests());
  await(sharing().notifyNewFriendRequests());
  EXPECT_TRUE(server.log().empty());
  EXPECT_EQ(sharing().errorMessage.get(), std::nullopt);
}

TEST_F(FriendsTest, NicknameRemoveAndTheirFailures) {
  const fake::FakeUser &me = signIn();
  const QJsonObject row = friendship(me.id, newUuid(), "2024-01-01T00:00:00+00:00");
  await(sharing().loadFriends());
  // A copy, not a reference into the list, so the id is still at hand for the checks made after
  // the friend has been removed.
  const Friend f = sharing().friends.get().at(0);

  // The spaces around the nickname must reach the server and the list unchanged. The list has the
  // new nickname without the test calling loadFriends again.
  ASSERT_TRUE(await(sharing().setFriendNickname(QStringLiteral(" Bestie "), f)).ok());
  const auto rpc = server.requests("POST", QStringLiteral("/rest/v1/rpc/set_friend_nickname"));
  ASSERT_EQ(rpc.size(), 1u);
  EXPECT_EQ(rpc[0].request.jsonObject(), (QJsonObject{{"friendship_id", f.id}, {"nickname", " Bestie "}}));
  EXPECT_EQ(sharing().friends.get().at(0).friendNickname, QStringLiteral(" Bestie "));

  // The scripted answer serves one request, so the first removal fails and the same call succeeds
  // further down. A failed removal returns false, puts the server's text into the message and
  // leaves the friend in the list.
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/friends"), fake::HttpReply::text(500, "boom"));
  EXPECT_FALSE(await(sharing().removeFriend(f)));
  EXPECT_EQ(sharing().errorMessage.get(), QStringLiteral("Couldn't remove friend: boom"));
  EXPECT_EQ(sharing().friends.get().size(), 1u);

  EXPECT_TRUE(await(sharing().removeFriend(f)));
  const auto deletes = server.requests("DELETE", QStringLiteral("/rest/v1/friends"));
  // The failed attempt is logged too, which makes two requests; index 1 is the one that went
  // through.
  ASSERT_EQ(deletes.size(), 2u);
  EXPECT_EQ(queryOf(deletes[1]), (std::map<QString, QString>{{"id", "eq." + f.id}}));
  EXPECT_TRUE(sharing().friends.get().empty());
  EXPECT_TRUE(server.tables().rows(QStringLiteral("friends")).empty());
  // The removal must reach the cache as well, or the friend would be back in the list at the next
  // start.
  SharingService::resetSharedForTesting();
  sharing().restoreCachedFriends();
  EXPECT_TRUE(sharing().friends.get().empty());
}

TEST_F(FriendsTest, RequestsSplitIntoIncomingAndOutgoing) {
  const fake::FakeUser &me = signIn();
  const QJsonObject in = request(newUuid(), me.id, "2024-01-02T00:00:00+00:00");
  const QJsonObject out = request(me.id, newUuid(), "2024-01-03T00:00:00+00:00");
  // A request to oneself matches both sides and so appears in both lists. It is the oldest, so it
  // comes last in each: incoming is in, self and outgoing is out, self.
  const QJsonObject self = request(me.id, me.id, "2024-01-01T00:00:00+00:00");
  await(sharing().loadFriendRequests());
  const auto gets = server.requests("GET", QStringLiteral("/rest/v1/friend_requests"));
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(queryOf(gets[0]), (std::map<QString, QString>{{"or", "(from_user.eq." + me.id + ",to_user.eq." + me.id + ")"},
                                                         {"order", "created_at.desc"}}));
  ASSERT_EQ(sharing().incomingRequests.get().size(), 2u);
  EXPECT_EQ(sharing().incomingRequests.get()[0].id, in["id"].toString());
  EXPECT_EQ(sharing().incomingRequests.get()[1].id, self["id"].toString());
  ASSERT_EQ(sharing().outgoingRequests.get().size(), 2u);
  EXPECT_EQ(sharing().outgoingRequests.get()[0].id, out["id"].toString());

  // Accepting takes it out of both lists and brings the friendship in.
  const FriendRequest incoming = sharing().incomingRequests.get()[0];
  // The test never calls loadFriends, so the one friend found afterwards was brought in by the
  // acceptance. Incoming goes from two entries to one, the request to oneself.
  ASSERT_TRUE(await(sharing().acceptFriendRequest(incoming)).ok());
  const auto accept = server.requests("POST", QStringLiteral("/rest/v1/rpc/accept_friend_request"));
  ASSERT_EQ(accept.size(), 1u);
  EXPECT_EQ(accept[0].request.jsonObject(), (QJsonObject{{"request_id", incoming.id}}));
  ASSERT_EQ(sharing().friends.get().size(), 1u);
  EXPECT_EQ(sharing().incomingRequests.get().size(), 1u);

  const FriendRequest outgoing = sharing().outgoingRequests.get()[0];
  // Fails the first delete only. The server's text "no" ends the error sentence, and the second
  // try takes the request out, from two outgoing entries to one.
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/friend_requests"), fake::HttpReply::text(403, "no"));
  await(sharing().deleteFriendRequest(outgoing));
  EXPECT_EQ(sharing().errorMessage.get(), QStringLiteral("Couldn't update that request: no"));
  await(sharing().deleteFriendRequest(outgoing));
  EXPECT_EQ(sharing().outgoingRequests.get().size(), 1u);  // only the one to myself is left
}

TEST_F(FriendsTest, LookUpTrimsAndBatches) {
  signIn();
  const fake::FakeUser &anna = server.addUser(QStringLiteral("Anna@vantry.test"), QStringLiteral("pw-123456"));
  const QString lookUp = QStringLiteral("/rest/v1/rpc/find_user_by_email");
  // An address of nothing but white space is empty once trimmed. It gives a successful result with
  // no user in it, and the count below shows that no request was made.
  EXPECT_EQ(await(sharing().findUserByEmail(QStringLiteral(" \n "))).value(), std::nullopt);
  EXPECT_EQ(server.count("POST", lookUp), 0);
  const auto found = await(sharing().findUserByEmail(QStringLiteral("  Anna@vantry.test\n")));
  // Two things are checked: the call succeeded, and the optional inside it holds a user.
  ASSERT_TRUE(found.ok() && found.value());
  EXPECT_EQ(found.value()->id, anna.id);
  // Trimming removes the spaces and the line break but leaves the capital A as typed.
  EXPECT_EQ(server.requests("POST", lookUp)[0].request.jsonObject(), (QJsonObject{{"lookup_email", "Anna@vantry.test"}}));

  std::vector<QString> book;
  for (int i = 0; i < 450; ++i) book.push_back(QStringLiteral(" person%1@example.org ").arg(i));
  // The book ends up with 450 people, one blank entry and Anna, 452 in all. The blank sits among
  // the first 200, so if it were dropped only after the batches were cut, the first batch would
  // hold 199 addresses.
  book.insert(book.begin() + 10, QStringLiteral("   "));
  book.push_back(QStringLiteral("Anna@vantry.test"));
  server.clearLog();
  const auto many = await(sharing().findUsersByEmails(book));
  ASSERT_TRUE(many.ok());
  // Only Anna has an account, and she is in the last batch, so this also shows that the answers of
  // later batches are collected.
  ASSERT_EQ(many.value().size(), 1u);
  const auto calls = server.requests("POST", QStringLiteral("/rest/v1/rpc/find_users_by_emails"));
  ASSERT_EQ(calls.size(), 3u);
  // 451 addresses are left without the blank: 200 + 200 + 51.
  const std::vector<int> sizes{200, 200, 51};
  for (size_t i = 0; i < calls.size(); ++i)
    EXPECT_EQ(calls[i].request.jsonObject().value("lookup_emails").toArray().size(), sizes[i]);
  EXPECT_EQ(calls[0].request.jsonObject().value("lookup_emails").toArray().at(0).toString(), "person0@example.org");

  server.clearLog();
  // With no address left after trimming there is no batch at all, so the result is an empty list
  // and not a request with an empty array.
  EXPECT_TRUE(await(sharing().findUsersByEmails({QStringLiteral(" ")})).value().empty());
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/find_users_by_emails")), 0);
}

TEST_F(FriendsTest, SendingAFriendRequestChecksFirst) {
  // Signed out.
  auto signedOut = await(sharing().sendFriendRequest(QStringLiteral("x@vantry.test")));
  ASSERT_FALSE(signedOut.ok());
  EXPECT_EQ(signedOut.error().code, 401);
  EXPECT_EQ(signedOut.error().description, QStringLiteral("Sign in to add a friend."));

  const fake::FakeUser &me = signIn();
  const fake::FakeUser &friendUser = server.addUser(QStringLiteral("friend@vantry.test"), QStringLiteral("pw-123456"));
  const fake::FakeUser &asker = server.addUser(QStringLiteral("asker@vantry.test"), QStringLiteral("pw-123456"));
  const fake::FakeUser &asked = server.addUser(QStringLiteral("asked@vantry.test"), QStringLiteral("pw-123456"));
  friendship(me.id, friendUser.id, "2024-01-01T00:00:00+00:00");
  // The friendship is loaded into the service, while the two requests added next are only in the
  // server's tables. The test does not call loadFriendRequests for them, yet the rows below expect
  // them to be noticed.
  await(sharing().loadFriends());
  request(asker.id, me.id, "2024-01-02T00:00:00+00:00");
  request(me.id, asked.id, "2024-01-03T00:00:00+00:00");

  struct Row {
    const char *name;
    QString email;
    int code;
    QString sentence;
  };
  // Each of these attempts must be refused, so no row changes what the next one meets. The codes
  // follow HTTP usage: 404 for nobody found, 422 for oneself, 409 for a friendship or request that
  // exists already.
  const std::vector<Row> rows = {
      {"blank address", "   ", 404, "No Vantry user found with that email."},
      {"nobody", "nobody@vantry.test", 404, "No Vantry user found with that email."},
      {"myself", "me@vantry.test", 422, "You can't add yourself as a friend."},
      {"already friends", "friend@vantry.test", 409, "friend@vantry.test is already your friend."},
      {"already asked", "asked@vantry.test", 409, "You've already asked asked@vantry.test. Waiting on them to accept."},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = await(sharing().sendFriendRequest(row.email));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, "SharingService");
    EXPECT_EQ(result.error().code, row.code);
    EXPECT_EQ(result.error().description, row.sentence);
  }

  // They asked first: theirs is accepted and nothing is inserted.
  server.clearLog();
  const auto accepted = await(sharing().sendFriendRequest(QStringLiteral("asker@vantry.test")));
  ASSERT_TRUE(accepted.ok());
  // True means that a waiting request from the other person was accepted; false, as for the
  // stranger below, means that a new request was sent.
  EXPECT_TRUE(accepted.value());
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/friend_requests")), 0);
  EXPECT_EQ(server.count("POST", QStringLiteral("/rest/v1/rpc/accept_friend_request")), 1);

  // A new request carries both names; without a stored address "from_username" is empty.
  defaults().remove(QStringLiteral("user_email"));
  const fake::FakeUser &stranger = server.addUser(QStringLiteral("stranger@vantry.test"), QStringLiteral("pw-123456"));
  const auto sent = await(sharing().sendFriendRequest(QStringLiteral("stranger@vantry.test")));
  ASSERT_TRUE(sent.ok());
  EXPECT_FALSE(sent.value());
  const auto inserts = server.requests("POST", QStringLiteral("/rest/v1/friend_requests"));
  // The log was cleared before the asker's case, so this single insert belongs to the stranger.
  ASSERT_EQ(inserts.size(), 1u);
  // The whole body is compared, so the insert must not carry "id", "created_at" or "seen_at". The
  // missing sender name is sent as an empty string, not as null and not left out.
  EXPECT_EQ(inserts[0].request.jsonObject(), (QJsonObject{{"from_user", me.id},
                                                          {"to_user", stranger.id},
                                                          {"from_username", ""},
                                                          {"to_username", "stranger@vantry.test"}}));
  EXPECT_EQ(sharing().outgoingRequests.get().size(), 2u);
}

TEST_F(FriendsTest, RequestAlertsTwentyAtATimeThenMarkedSeen) {
  const fake::FakeUser &me = signIn();
  std::vector<QString> alerted;
  // Stands in for the desktop notifications and reports each outcome through done. The service has
  // to cope with answers that come during the call and with answers that come after it.
  sharing().setNotificationPoster([&alerted](const QString &id, const QString &title, const QString &body,
                                              std::function<void(bool)> done) {
    alerted.push_back(id);
    EXPECT_TRUE(title.endsWith(QStringLiteral(" wants to be friends")));
    EXPECT_EQ(body, QStringLiteral("Open Friends to accept, and you'll see each other's habits."));
    // The size is read after the push, so the first alert fails and the second is shown. Of twenty
    // alerts ten fail, yet all twenty ids are expected in the update below: a request is marked
    // seen even if its alert did not show.
    const bool shown = alerted.size() % 2 == 0;  // every other alert fails to show
    // Alerts 3, 6, 9 and so on answer from the event loop, after the poster has returned; done and
    // shown are therefore captured by value.
    if (alerted.size() % 3 == 0) QTimer::singleShot(0, [done, shown] { done(shown); });  // some answer later
    else done(shown);
  });
  std::vector<QString> ids;
  // The seconds run from 10 to 34, so every request has its own time and ids[0] is the oldest.
  for (int i = 0; i < 25; ++i)
    ids.push_back(request(newUuid(), me.id, QStringLiteral("2024-01-01T00:00:%1+00:00").arg(10 + i, 2, 10, QChar(u'0')))["id"].toString());
  // Older than all the others, so it would be the first alert if the filter on "seen_at" did not
  // hold it back.
  request(newUuid(), me.id, "2023-12-31T00:00:00+00:00", "2024-01-01T00:00:00Z");  // seen already

  // This second is 2024-03-09T16:00:00Z, the exact text expected in "seen_at" below.
  platform::Clock::setFixed(platform::Date::fromUnixSeconds(1710000000));
  await(sharing().notifyNewFriendRequests());
  const auto gets = server.requests("GET", QStringLiteral("/rest/v1/friend_requests"));
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(queryOf(gets[0]), (std::map<QString, QString>{{"to_user", "eq." + me.id},
                                                         {"seen_at", "is.null"},
                                                         {"order", "created_at.asc"},
                                                         {"limit", "20"}}));
  ASSERT_EQ(alerted.size(), 20u);
  EXPECT_EQ(alerted[0], "friendrequest." + ids[0]);
  const auto patches = server.requests("PATCH", QStringLiteral("/rest/v1/friend_requests"));
  // One update covers the whole batch, with the ids listed oldest first, as they were fetched.
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].request.jsonObject(), (QJsonObject{{"seen_at", "2024-03-09T16:00:00Z"}}));
  QStringList first20(ids.begin(), ids.begin() + 20);
  EXPECT_EQ(queryOf(patches[0]), (std::map<QString, QString>{{"id", "in.(" + first20.join(',') + ")"}}));

  alerted.clear();
  // The first twenty no longer match the filter, so the next call gets the remaining 25 - 20 = 5,
  // starting at ids[20]. The third call finds none.
  await(sharing().notifyNewFriendRequests());
  ASSERT_EQ(alerted.size(), 5u);
  EXPECT_EQ(alerted[0], "friendrequest." + ids[20]);
  alerted.clear();
  await(sharing().notifyNewFriendRequests());
  EXPECT_TRUE(alerted.empty());
}

// No poster is set in this test, so the alert takes the service's default way to the notification
// centre, whose in-memory state is read back.
TEST_F(FriendsTest, RequestAlertsGoToTheDesktopNotifications) {
  const fake::FakeUser &me = signIn();
  const fake::FakeUser &anna = server.addUser(QStringLiteral("anna.berg@vantry.test"), QStringLiteral("pw-123456"));
  QJsonObject row = request(anna.id, me.id, "2024-01-01T00:00:00+00:00");
  // The helper stored the id with "@mail" as the sender's name; this puts Anna's address into the
  // stored row. The local copy keeps the old name, but only its id is used below.
  server.tables().rows(QStringLiteral("friend_requests")).back().insert(QStringLiteral("from_username"), anna.email);
  await(sharing().notifyNewFriendRequests());
  const auto &shown = platform::NotificationCenter::memoryStateForTesting()->shown;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].identifier, "friendrequest." + row["id"].toString());
  EXPECT_EQ(shown[0].content.title, QStringLiteral("Anna wants to be friends"));
  EXPECT_FALSE(shown[0].trigger);
}

}  // namespace
}  // namespace vantry::testing
