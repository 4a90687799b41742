// Pokes against the fake backend with the in-memory notification centre and a
// fixed clock: refreshing (announced once, pushed pokes silent, the open thread
// marked seen at once, the unread counter), sending, seen marks (a failed mark
// sent again), the badge, clearing, the presentation decisions, sign-out, and
// the wording helpers; then the same pokes through the desktop's notification
// server on a private session bus.
#include "Vantry/Backend/BackendTestSupport.h"

#include "fakes/backend/FakeBackend.h"

#include "LauncherBadgeListener.h"
#include "platform/system/FakeNotificationServer.h"
#include "support/Waits.h"

#include "Filter/FilterStatusRealtime.h"
#include "Health/AppNotificationCoordinator.h"
#include "Kit/TabSelectionRequest.h"
#include "Social/Screens/FriendChatDestination.h"
#include "Social/PokeService.h"

#include "platform/core/Async.h"
#include "platform/core/HttpClient.h"
#include "platform/system/SoundPlayer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantry::testing {
namespace {

const platform::Date kNow = platform::Date::fromUnixSeconds(1709632800);  // 2024-03-05 10:00 UTC

// Each test starts signed in as `me`, with Ada as the one friend, a service built afresh and an
// empty request log. The tests read the results from three places: the service's own lists, the
// fake backend's tables and log, and the notification centre.
class PokeServiceTest : public BackendTest {
 protected:
  // Points at the user object that addUser returned by reference. The fixture does not own it and
  // never deletes it.
  fake::FakeUser *ada = nullptr;
  QString me;
  QString friendship;  // mine with Ada

  // The clock is fixed before the service is rebuilt and before the sign-in, so everything after
  // it is dated from kNow.
  void SetUp() override {
    BackendTest::SetUp();
    platform::Clock::setFixed(kNow);
    PokeService::resetSharedForTesting();
    me = signIn().id;
    ada = &server.addUser(QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("secret-2"));
    friendship = newUuid();
    server.tables().insert(QStringLiteral("friends"),
                           QJsonObject{{"id", friendship}, {"user_id", me}, {"friend_id", ada->id},
                                       {"user_username", "me@vantry.test"}, {"friend_username", ada->email}});
    await(sharing().loadFriends());
    // Drops the requests made by the sign-in and the friend list. The exact counts in the tests,
    // such as the single GET in the thread test, start from zero here.
    server.clearLog();
  }
  void TearDown() override {
    PokeService::resetSharedForTesting();
    BackendTest::TearDown();
  }
  static PokeService &pokes() { return PokeService::shared(); }
  // Gives a reference to the live state, so a test can write to it as well as read it. The pointer
  // is not checked, so call this only while the in-memory centre is in use; the bus tests below do
  // without it.
  static platform::NotificationCenter::MemoryState &shown() {
    return *platform::NotificationCenter::memoryStateForTesting();
  }

  // A poke row as the backend holds it, `minutes` after kNow.
  QString seedPoke(const QString &from, const QString &to, int minutes, const QString &message = QStringLiteral("hey"),
                   QJsonObject extra = {}) {
    // The fixed keys go in after `extra`, and insert replaces an existing key. So `extra` can add
    // habit_name or pushed_at, but cannot override the id, the users, the message or the time.
    const QString id = newUuid();
    extra.insert("id", id);
    extra.insert("from_user_id", from);
    extra.insert("to_user_id", to);
    extra.insert("message", message);
    extra.insert("created_at", platform::Iso8601::format(kNow.addingTimeInterval(minutes * 60.0)));
    server.tables().insert(QStringLiteral("pokes"), extra);
    return id;
  }
  static std::vector<QString> ids(const std::vector<Poke> &list) {
    std::vector<QString> out;
    for (const Poke &p : list) out.push_back(p.id);
    return out;
  }
  // Returns a copy of the row, or an empty object when there is none. A missing row, a missing key
  // and a null value all read as empty text through value().toString().
  QJsonObject row(const QString &id) {
    for (const QJsonObject &r : server.tables().rows(QStringLiteral("pokes")))
      if (r.value("id").toString() == id) return r;
    return {};
  }
  // The keys end in the user's id, so the remembered poke ids of two accounts on one machine stay
  // apart.
  QStringList stored(const QString &prefix) { return defaults().stringArray(prefix + me); }
};

TEST_F(PokeServiceTest, RefreshAnnouncesOnceAndCountsOnlyNewPokes) {
  // The spaces around the message are trimmed. The habit name already occurs in "Go run!" when
  // case is ignored, so the body below is the bare message without a sentence about the missed
  // habit.
  const QString first = seedPoke(ada->id, me, 1, QStringLiteral("  Go run!  "), {{"habit_name", "Run"}});
  const QString pushed = seedPoke(ada->id, me, 2, QStringLiteral("pushed"), {{"pushed_at", "2024-03-05T10:02:00Z"}});
  seedPoke(me, ada->id, 3);  // mine: never incoming

  await(pokes().refreshIncoming());
  EXPECT_EQ(ids(pokes().unread.get()), (std::vector<QString>{first, pushed}));
  // The counter goes up by one for a refresh that brings something new, not by one for each poke:
  // two new pokes arrive here and it reads 1.
  EXPECT_EQ(pokes().incomingSeq.get(), 1);
  // The pushed poke is silent, yet counted and remembered.
  ASSERT_EQ(shown().shown.size(), 1u);
  const platform::NotificationRequest &n = shown().shown[0];
  EXPECT_EQ(n.identifier, QStringLiteral("poke.") + first);
  // The title is made from the friend's address: the part before the first dot, "ada", with a
  // capital.
  EXPECT_EQ(n.content.title, QStringLiteral("Ada"));
  EXPECT_EQ(n.content.body, QStringLiteral("Go run!"));
  EXPECT_EQ(n.content.userInfo.value("poke_id").toString(), first);
  EXPECT_EQ(n.content.userInfo.value("from_user_id").toString(), ada->id);
  EXPECT_EQ(n.content.threadIdentifier, QStringLiteral("chat.") + ada->id);
  EXPECT_EQ(shown().badge, 2);
  EXPECT_TRUE(stored("poke.notified.").contains(pushed));
  // My own poke at minute 3 is newer, but refreshIncoming does not read it, so the newest known
  // for Ada is the pushed one from minute 2.
  EXPECT_EQ(pokes().latest.get().at(ada->id).id, pushed);

  // The same pokes again: nothing announced, the counter stays.
  await(pokes().refreshIncoming());
  EXPECT_EQ(shown().shown.size(), 1u);
  EXPECT_EQ(pokes().incomingSeq.get(), 1);
  // A new one counts once.
  const QString third = seedPoke(ada->id, me, 4);
  await(pokes().refreshIncoming());
  EXPECT_EQ(pokes().incomingSeq.get(), 2);
  // The pokes from minutes 1, 2 and 4. Having been announced, or having been pushed, does not make
  // a poke seen.
  EXPECT_EQ(pokes().unreadCount(ada->id), 3);
  EXPECT_EQ(shown().shown.back().identifier, QStringLiteral("poke.") + third);
  // None left on the backend: unread empties, the counter stays.
  for (QJsonObject &r : server.tables().rows(QStringLiteral("pokes"))) r.insert("seen_at", "2024-03-05T11:00:00Z");
  // The loop above edits the stored rows in place through references, so to this refresh they look
  // as if another device had marked them.
  await(pokes().refreshIncoming());
  EXPECT_TRUE(pokes().unread.get().empty());
  EXPECT_EQ(pokes().incomingSeq.get(), 2);
  EXPECT_EQ(shown().badge, 0);
}

TEST_F(PokeServiceTest, OpenThreadIsMarkedSeenAtOnceAndItsNotificationsCleared) {
  // A notification of another kind from Ada (a waiver, say) goes with her pokes.
  platform::NotificationCenter::current().add(
      {QStringLiteral("waiver.x"), {QStringLiteral("Ada"), QStringLiteral("asks"), true, {}, QJsonObject{{"from_user_id", ada->id}}}, {}});
  platform::NotificationCenter::current().add(
      {QStringLiteral("other"), {QStringLiteral("B"), QStringLiteral("b"), true, {}, QJsonObject{{"from_user_id", newUuid()}}}, {}});
  const QString poke = seedPoke(ada->id, me, 1);
  // Must be set before the refresh, which decides by it whether a poke is announced or marked
  // seen.
  pokes().openThreadUserId = ada->id;
  await(pokes().refreshIncoming());
  // The mark may still be on its way when the refresh returns, so the test waits for the answer
  // before it looks at the row.
  ASSERT_TRUE(server.waitForAnswers("PATCH", QStringLiteral("/rest/v1/pokes"), 1));
  // These two are the ones added by hand above. `shown` keeps what was posted even after it is
  // cleared, which is why the delivered list is checked separately below.
  EXPECT_EQ(shown().shown.size(), 2u);  // nothing announced for the open thread
  EXPECT_TRUE(pokes().unread.get().empty());
  // The counter still goes up, although the poke never appears in unread and is not announced.
  EXPECT_EQ(pokes().incomingSeq.get(), 1);
  EXPECT_EQ(shown().badge, 0);
  EXPECT_FALSE(row(poke).value("seen_at").toString().isEmpty());
  EXPECT_TRUE(stored("poke.acknowledged.").contains(poke));
  // Clearing goes by from_user_id in userInfo, not by the identifier: waiver.x is gone because Ada
  // sent it, while `other` names a different sender and stays.
  const auto delivered = platform::NotificationCenter::current().deliveredNotifications();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].request.identifier, QStringLiteral("other"));

  // Another friend's chat open and nothing of theirs unread: the badge is left alone.
  pokes().openThreadUserId = newUuid();
  // An empty badge serves as a marker: any write by the refresh, even of zero, would replace it
  // and fail the last check.
  shown().badge = std::nullopt;
  seedPoke(ada->id, me, 2);
  await(pokes().refreshIncoming());
  EXPECT_EQ(pokes().unread.get().size(), 1u);
  EXPECT_EQ(shown().badge, std::nullopt);
}

TEST_F(PokeServiceTest, FailedSeenMarkIsSentAgainOnTheNextRefresh) {
  const QString poke = seedPoke(ada->id, me, 1);
  await(pokes().refreshIncoming());
  // Answers one PATCH with a 500. The next one goes through, which lets the refresh further down
  // succeed.
  server.scriptFailure("PATCH", QStringLiteral("/rest/v1/pokes"), fake::HttpReply::json(500, QJsonObject{{"message", "down"}}));
  const std::vector<Poke> thread = *await(pokes().thread(ada->id));
  await(pokes().markSeen(ada->id, thread));
  // The local list empties although the backend refused the mark, so the user does not see the
  // poke come back.
  EXPECT_TRUE(pokes().unread.get().empty());
  // Holds when seen_at is missing or null, the two ways in which the row can still be unseen.
  EXPECT_FALSE(row(poke).contains("seen_at") && !row(poke).value("seen_at").isNull());

  // Still unseen on the backend: dropped from unread and marked again.
  await(pokes().refreshIncoming());
  EXPECT_TRUE(pokes().unread.get().empty());
  // The failed mark and its repeat. The acknowledged id is what tells the refresh to send it again
  // instead of showing the poke as unread.
  EXPECT_EQ(server.count("PATCH", QStringLiteral("/rest/v1/pokes")), 2);
  EXPECT_FALSE(row(poke).value("seen_at").toString().isEmpty());
}

TEST_F(PokeServiceTest, ThreadIsTheNewest200OldestFirst) {
  std::vector<QString> all;
  // Odd numbers come from Ada and even ones from me, so both directions must be in the thread. The
  // number is also the minute, so `all` is in time order: of 0 to 204 the first five drop out and
  // 5 to 204 remain, which is 200.
  for (int i = 0; i < 205; ++i) all.push_back(i % 2 ? seedPoke(ada->id, me, i) : seedPoke(me, ada->id, i));
  // This is the newest row of all. If the thread did not filter by friend, it would take the last
  // place and push out number 5.
  seedPoke(newUuid(), me, 300);  // someone else's
  const std::vector<Poke> thread = *await(pokes().thread(ada->id));
  EXPECT_EQ(ids(thread), std::vector<QString>(all.begin() + 5, all.end()));
  // Not a user id: no request at all.
  EXPECT_TRUE(await(pokes().thread(QStringLiteral("x),or(id.neq.0")))->empty());
  // The one GET belongs to the valid call. The text that is not an id gives an empty list as a
  // success, which is why its result can be dereferenced.
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/pokes")), 1);
}

TEST_F(PokeServiceTest, SendBuildsTheRowAndAsksChatPushToDeliverIt) {
  // With no stored address there is no sender name to send, so from_username reads as empty text
  // in the cases below.
  defaults().remove("user_email");
  const QString habit = newUuid();
  // QJsonValue::Undefined as a wanted value means that the key must be absent, because that is
  // what value() gives for a missing key. A null in the body would fail the comparison.
  struct Case {
    const char *name;
    std::optional<QString> habitId, habitName;
    QString message;
    QJsonValue wantHabitId, wantHabitName;
    QString wantMessage;
  } cases[] = {
      {"blank message", std::nullopt, std::nullopt, "   ", QJsonValue::Undefined, QJsonValue::Undefined,
       QStringLiteral("What’s up, bro? What’s going on?")},
      {"uuid habit", habit, QStringLiteral("Run"), "\n go \n", habit, "Run", "go"},
      {"not a uuid", QStringLiteral("run-1"), QString(), "x", QJsonValue::Undefined, QJsonValue::Undefined, "x"},
      {"spaces name", std::nullopt, QStringLiteral("  "), "y", QJsonValue::Undefined, "  ", "y"},
  };
  // Counts the sends so far. The log is not cleared between cases, so the number of POSTs must
  // grow by exactly one each time.
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(await(pokes().send(ada->id, c.habitId, c.habitName, c.message)).ok());
    ++n;
    const auto posts = server.requests("POST", QStringLiteral("/rest/v1/pokes"));
    ASSERT_EQ(int(posts.size()), n);
    const QJsonObject body = QJsonDocument::fromJson(posts.back().request.body).object();
    EXPECT_EQ(body.value("message").toString(), c.wantMessage);
    EXPECT_EQ(body.value("habit_id"), c.wantHabitId);
    EXPECT_EQ(body.value("habit_name"), c.wantHabitName);
    EXPECT_EQ(body.value("from_username").toString(), QString());
    // The backend fills in these columns. The id that the service holds afterwards must therefore
    // come from the reply to the insert.
    EXPECT_FALSE(body.contains("id") || body.contains("created_at") || body.contains("seen_at"));
    // `sent` has the newest poke in front, so after the loop back() is the first one sent. The
    // checks below rely on that.
    EXPECT_EQ(pokes().sent.get().front().message, c.wantMessage);
  }
  // The push request goes out without holding up send(), so all four may not have arrived when the
  // loop ends.
  ASSERT_TRUE(server.waitUntil([&] { return server.chatPushes.size() == 4u; }));
  EXPECT_EQ(server.chatPushes.front(), pokes().sent.get().back().id);
  // pushed_at is read only once the background work is done; before that the row may not have it
  // yet.
  EXPECT_TRUE(waitForBackgroundWork());
  EXPECT_FALSE(row(server.chatPushes.front()).value("pushed_at").toString().isEmpty());
  // All four carry the same (fixed) time: the first keeps its place.
  EXPECT_EQ(pokes().latest.get().at(ada->id).id, pokes().sent.get().back().id);
  EXPECT_TRUE(pokes().unread.get().empty());
  EXPECT_EQ(pokes().incomingSeq.get(), 0);

  // A refused insert comes back as the backend's sentence.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/pokes"),
                       fake::HttpReply::postgrestError(400, QStringLiteral("22001"), QStringLiteral("Message too long")));
  const platform::Result<void> refused = await(pokes().send(ada->id, std::nullopt, std::nullopt, "z"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().domain, QStringLiteral("SharingService"));

  // No token: no chat-push request; signed out: the service's own 401.
  auth().signOut();
  const platform::Result<void> out = await(pokes().send(ada->id, std::nullopt, std::nullopt, "z"));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().code, 401);
  EXPECT_EQ(out.error().description, QStringLiteral("Sign in to poke a friend."));
  EXPECT_TRUE(await(pokes().thread(ada->id))->empty());
  defaults().set("user_id", me);  // an id without a session token
  await(pokes().requestChatPush(newUuid()));
  // One request for each of the four successful sends. The refused insert, the signed-out send and
  // the call without a token added none.
  EXPECT_EQ(server.count("POST", QStringLiteral("/functions/v1/chat-push")), 4);
}

TEST_F(PokeServiceTest, SignOutAndAnotherUserEmptyTheLists) {
  seedPoke(ada->id, me, 1);
  seedPoke(me, ada->id, 2);
  await(pokes().refreshIncoming());
  await(pokes().loadSent());
  await(pokes().loadLatest());
  ASSERT_FALSE(pokes().unread.get().empty());
  ASSERT_FALSE(pokes().sent.get().empty());
  auth().signOut();
  // Checked with no await in between: the lists must be empty by the time signOut returns.
  EXPECT_TRUE(pokes().unread.get().empty());
  EXPECT_TRUE(pokes().sent.get().empty());
  EXPECT_TRUE(pokes().latest.get().empty());

  // Lists held for one user are dropped when another user's id turns up.
  signIn();
  await(pokes().refreshIncoming());
  ASSERT_EQ(pokes().unread.get().size(), 1u);
  // Writes the id straight to the defaults, so no sign-out takes place that could empty the lists.
  defaults().set("user_id", ada->id);
  // Reading the count does not compare users, so the old list still answers with 1.
  EXPECT_EQ(pokes().unreadCount(ada->id), 1);
  // An empty thread and an unknown friend leave nothing to mark. The call matters only because it
  // notices the changed user and drops the lists.
  await(pokes().markSeen(newUuid(), {}));
  EXPECT_TRUE(pokes().unread.get().empty());
}

TEST_F(PokeServiceTest, PresentationDecisions) {
  pokes().openThreadUserId = ada->id;
  const QString foreign = newUuid();
  struct Case {
    const char *name;
    QString identifier;
    QJsonObject info;
    PokeService::Presentation want;
  } cases[] = {
      {"open thread, any kind", "waiver.1", {{"from_user_id", ada->id}}, PokeService::Presentation::none},
      {"no poke id", "reminder", {}, PokeService::Presentation::bannerSoundList},
      {"poke id not text", "x", {{"poke_id", 5}}, PokeService::Presentation::bannerSoundList},
      {"posted here", "poke.abc", {{"poke_id", "abc"}}, PokeService::Presentation::bannerSoundList},
      {"foreign, first time", "remote", {{"poke_id", foreign}}, PokeService::Presentation::bannerSoundList},
      {"foreign, again", "remote", {{"poke_id", foreign}}, PokeService::Presentation::none},
  };
  // The order matters: the last two cases share one poke id on the same service, and the second is
  // silent only because the first has recorded it. An identifier that starts with "poke." counts
  // as posted here and is shown.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::NotificationRequest n;
    n.identifier = c.identifier;
    n.content.userInfo = c.info;
    EXPECT_EQ(pokes().presentationOptions(n), c.want);
  }
  // The first foreign one started exactly one refresh.
  EXPECT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/pokes")), 1);
  // Signed out, a foreign one is shown.
  defaults().remove("user_id");
  platform::NotificationRequest n;
  n.identifier = QStringLiteral("remote");
  n.content.userInfo = QJsonObject{{"poke_id", foreign}};
  // The same id was silent a moment ago. Without a user id the remembered ones do not apply, so it
  // is shown again.
  EXPECT_EQ(pokes().presentationOptions(n), PokeService::Presentation::bannerSoundList);

  // Opening a notification names the thread only with a text sender.
  n.content.userInfo = QJsonObject{{"from_user_id", 7}};
  pokes().openThreadFromNotification(n);
  // The sender is the number 7, not text, so no thread is named.
  EXPECT_EQ(pokes().threadToOpen.get(), std::nullopt);
  n.content.userInfo = QJsonObject{{"from_user_id", ada->id}};
  pokes().openThreadFromNotification(n);
  EXPECT_EQ(pokes().threadToOpen.get(), ada->id);
}

TEST_F(PokeServiceTest, RealtimePokeSignalStartsARefresh) {
  fake::FakeRealtime realtime{server};
  ASSERT_TRUE(realtime.listen());
  // Set before the realtime object is rebuilt, so that the new one connects to the fake. The poke
  // service is rebuilt after it.
  qputenv("VANTRY_REALTIME_URL", realtime.url().toUtf8());
  FilterStatusRealtime::resetSharedForTesting();
  PokeService::resetSharedForTesting();
  // Called only to create the shared service, so that it is already listening when the signal
  // comes.
  pokes();
  await(FilterStatusRealtime::shared().watchFriends(me));
  // Ada pokes me through the table API; the backend announces it on my channel.
  platform::HttpRequest send;
  send.method = "POST";
  send.url = QUrl(server.url() + QStringLiteral("/rest/v1/pokes"));
  send.header("apikey", server.anonKey().toUtf8())
      .header("Authorization", "Bearer " + server.accessTokenFor(ada->id).toUtf8())
      .header("Content-Type", "application/json");
  send.body = QJsonDocument(QJsonObject{{"from_user_id", ada->id}, {"to_user_id", me}, {"message", "hey"}}).toJson();
  ASSERT_EQ(await(platform::HttpClient::shared().send(send)).status, 201);
  // Nothing in this test calls refreshIncoming, so only the realtime signal can have filled
  // unread.
  EXPECT_TRUE(vantry_test::runUntil([&] { return pokes().unread.get().size() == 1u; }));
  EXPECT_TRUE(waitForBackgroundWork());
  // Both services go while the fake realtime server is still alive, as `realtime` is destroyed
  // only at the end of the test.
  PokeService::resetSharedForTesting();
  FilterStatusRealtime::resetSharedForTesting();
  qunsetenv("VANTRY_REALTIME_URL");
}

// The desktop's notification server on a private session bus, with the app's
// notification delegate installed as at start.
class PokeNotificationBusTest : public PokeServiceTest {
 protected:
  // The bus has to run before the notification centre is pointed at it, and the delegate goes in
  // last, on the new backend.
  void SetUp() override {
    PokeServiceTest::SetUp();
    platform::SoundPlayer::useCounterForTesting();  // the fake server plays no sound: the app would
    ASSERT_TRUE(bus.start()) << bus.bus.firstLine.toStdString();
    platform::NotificationCenter::useDBusBackendForTesting(bus.appBus());
    platform::NotificationCenter::current().setAppActiveProvider([] { return false; });
    AppNotificationCoordinator::install();
    PokeService::connectNotificationDelegate();
    // raiseWindow gives a reference to a shared function, and this one captures the fixture.
    // TearDown has to empty it, or a later call would reach a destroyed object.
    PokeService::raiseWindow() = [this] { ++raised; };
    TabSelectionRequest::resetSharedForTesting();
    // Listens before any refresh, so that the first badge signal is not missed. QDBusConnection
    // with a name only looks up an open connection, so the bus must have been started.
    ASSERT_TRUE(badges.listen(QDBusConnection(QStringLiteral("fake-notifications"))));
  }
  void TearDown() override {
    AppNotificationCoordinator::setPokeHandlers({});
    PokeService::raiseWindow() = {};
    platform::SoundPlayer::resetForTesting();
    platform::NotificationCenter::current().setDelegate(nullptr);
    // The in-memory centre is put back before the base TearDown, so the tests that follow find it
    // in place.
    platform::NotificationCenter::useMemoryBackendForTesting();
    TabSelectionRequest::resetSharedForTesting();
    PokeServiceTest::TearDown();
  }
  platform::testing::FakeNotificationServer &desktop() { return *bus.server; }
  // The delivered notification with this identifier, when there is one.
  static std::optional<platform::NotificationRequest> delivered(const QString &identifier) {
    for (const auto &d : platform::NotificationCenter::current().deliveredNotifications())
      if (d.request.identifier == identifier) return d.request;
    return std::nullopt;
  }

  // Declared before the listener and so destroyed after it.
  platform::testing::PrivateNotificationBus bus;
  LauncherBadgeListener badges;
  int raised = 0;
};

TEST_F(PokeNotificationBusTest, PokesReachTheDesktopAndOpenTheirThread) {
  const QString first = seedPoke(ada->id, me, 1, QStringLiteral("Go run!"));
  const QString second = seedPoke(ada->id, me, 2, QStringLiteral("Still waiting"));
  await(pokes().refreshIncoming());

  // One popup per sender: the second poke replaces the first.
  ASSERT_TRUE(vantry_test::runUntil([this] { return desktop().notifies.size() == 2; }));
  // Taken by value, so that it can still be used after more popups have been recorded.
  const auto popup = desktop().notifies[0];
  EXPECT_EQ(popup.summary, QStringLiteral("Ada"));
  EXPECT_EQ(popup.body, QStringLiteral("Go run!"));
  EXPECT_EQ(desktop().notifies[1].replaces, popup.id);
  EXPECT_EQ(desktop().notifies[1].body, QStringLiteral("Still waiting"));
  // The second poke took over the popup, but the centre still holds both requests, each with its
  // own poke id.
  for (const QString &id : {first, second}) {
    const auto request = delivered(QStringLiteral("poke.") + id);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->content.threadIdentifier, QStringLiteral("chat.") + ada->id);
    EXPECT_EQ(request->content.userInfo.value("poke_id").toString(), id);
    EXPECT_EQ(request->content.userInfo.value("from_user_id").toString(), ada->id);
  }
  // The launcher badge counts the unread pokes.
  ASSERT_TRUE(vantry_test::runUntil([this] { return !badges.updates.empty(); }));
  EXPECT_EQ(badges.updates.back().first, QStringLiteral("application://vantry.desktop"));
  EXPECT_EQ(badges.updates.back().second.value(QStringLiteral("count")).toInt(), 2);
  EXPECT_TRUE(badges.updates.back().second.value(QStringLiteral("count-visible")).toBool());

  // A click on the popup: the Friends tab, Ada's chat, the window forward.
  desktop().emitSignal(QStringLiteral("ActionInvoked"), {popup.id, QStringLiteral("default")});
  ASSERT_TRUE(vantry_test::runUntil([] { return PokeService::shared().threadToOpen.get().has_value(); }));
  EXPECT_EQ(pokes().threadToOpen.get(), ada->id);
  EXPECT_EQ(friendshipIdForUser(ada->id), friendship);
  EXPECT_EQ(TabSelectionRequest::shared().tab.get(), 1);
  EXPECT_EQ(raised, 1);

  // Closing another sender's popup is no request to open anything.
  pokes().threadToOpen = std::nullopt;
  const QString stranger = seedPoke(newUuid(), me, 3, QStringLiteral("hi"));
  await(pokes().refreshIncoming());
  ASSERT_TRUE(vantry_test::runUntil([this] { return desktop().notifies.size() == 3; }));
  const quint32 strangerPopup = desktop().notifies[2].id;
  EXPECT_NE(strangerPopup, popup.id);
  // The tab is already 1, so choosing it again would not show in `tab`. The number of requests
  // would.
  const int tabRequests = TabSelectionRequest::shared().requestCount.get();
  desktop().emitSignal(QStringLiteral("NotificationClosed"), {strangerPopup, 2u});
  // Waits until the closed notification has left the list, which proves that the signal was
  // handled. Without this, the checks that nothing happened could pass too early.
  ASSERT_TRUE(vantry_test::runUntil([&] { return !delivered(QStringLiteral("poke.") + stranger); }));
  EXPECT_EQ(pokes().threadToOpen.get(), std::nullopt);
  EXPECT_EQ(TabSelectionRequest::shared().requestCount.get(), tabRequests);
  EXPECT_EQ(raised, 1);
}

TEST(PokeWording, NamesBodiesAndDefaults) {
  using V = std::vector<QString>;
  // Blank names are dropped first, and with none left there is no text at all.
  EXPECT_EQ(joinedWithOr({" ", ""}), std::nullopt);
  EXPECT_EQ(joinedWithOr({" A "}), QStringLiteral("A"));
  EXPECT_EQ(joinedWithOr({"A", "B"}), QStringLiteral("A or B"));
  EXPECT_EQ(joinedWithOr({"A", "B", "C"}), QStringLiteral("A, B, or C"));
  // Up to three names are written out. From four on, the first two stay and the rest are counted:
  // 4 - 2 = 2 more.
  EXPECT_EQ(joinedWithOr({"A", "B", "C", "D"}), QStringLiteral("A, B, or 2 more"));
  EXPECT_EQ(joinedWithOr({"A", "B", "C", "D", "E"}), QStringLiteral("A, B, or 3 more"));
  EXPECT_EQ(defaultPokeMessage(V{}, HabitPeriod::week), QStringLiteral("What’s up, bro? What’s going on?"));
  EXPECT_EQ(defaultPokeMessage(V{"Reading", "Running"}, HabitPeriod::week),
            QStringLiteral("What’s up? Why haven’t you hit your Reading or Running goal this past week?"));
  EXPECT_EQ(defaultPokeMessage(V{"Run"}, std::nullopt), QStringLiteral("What’s up? Why haven’t you hit your Run goal?"));
  EXPECT_EQ(defaultPokeMessage(V{"Run"}, HabitPeriod::today).right(7), QStringLiteral(" today?"));

  // Can be called without an object because notificationBody is static. Its arguments are the
  // sender, the habit and the message.
  const auto body = &PokeService::notificationBody;
  // Case is ignored when looking for the habit in the message, so "RUN" counts as naming Run and
  // no sentence is put in front.
  EXPECT_EQ(body("Ada", QStringLiteral("Run"), " go RUN now "), QStringLiteral("go RUN now"));
  EXPECT_EQ(body("Ada", QStringLiteral("Run"), "  "), QStringLiteral("Ada saw you missed Run."));
  EXPECT_EQ(body("Ada", QStringLiteral("Run"), "hey"), QStringLiteral("Ada saw you missed Run. hey"));
  EXPECT_EQ(body("Ada", QString(), ""), QStringLiteral("What’s up, bro? What’s going on?"));
  EXPECT_EQ(body("Ada", std::nullopt, " hi "), QStringLiteral("hi"));

  Poke p;
  p.fromUserId = QStringLiteral("someone");
  EXPECT_EQ(PokeService::shared().senderName(p), QStringLiteral("A friend"));
  p.fromUsername = QStringLiteral("grace.hopper@mail.test");
  EXPECT_EQ(PokeService::shared().senderName(p), QStringLiteral("Grace"));
  // This test has no fixture, so it drops the shared service it created itself.
  PokeService::resetSharedForTesting();
}

TEST(PokeWording, PokedTodayAndMergeLatest) {
  platform::Clock::setFixed(kNow);
  const auto poke = [](QString to, std::optional<QString> habit, std::optional<QString> at) {
    Poke p;
    p.id = QUuid::createUuid().toString();
    p.fromUserId = QStringLiteral("me");
    p.toUserId = std::move(to);
    p.habitId = std::move(habit);
    p.createdAt = std::move(at);
    return p;
  };
  const QString today = QStringLiteral("2024-03-05T08:00:00.250Z");
  EXPECT_FALSE(pokedToday({}, "ada", std::nullopt, kNow));
  EXPECT_TRUE(pokedToday({poke("ada", std::nullopt, today)}, "ada", std::nullopt, kNow));
  // Only 11 hours before kNow, but on the day before: the calendar day counts, not the last 24
  // hours.
  EXPECT_FALSE(pokedToday({poke("ada", std::nullopt, "2024-03-04T23:00:00Z")}, "ada", std::nullopt, kNow));
  // Habit ids are compared without regard to case.
  EXPECT_TRUE(pokedToday({poke("ada", QStringLiteral("AB-c"), today)}, "ada", QStringLiteral("ab-C"), kNow));
  // A poke about a habit does not count as a general one, so the general poke is still open for
  // today.
  EXPECT_FALSE(pokedToday({poke("ada", QStringLiteral("x"), today)}, "ada", std::nullopt, kNow));
  EXPECT_FALSE(pokedToday({poke("ada", std::nullopt, "")}, "ada", std::nullopt, kNow));

  const Poke a = poke("ada", std::nullopt, today), b = poke("ada", std::nullopt, today);
  // Equal times keep the first poke in the list. The map's key is the other person, here "ada",
  // not the sender.
  EXPECT_EQ(PokeService::mergeLatest({a, b}, "me", {}).at("ada").id, a.id);
  const Poke later = poke("ada", std::nullopt, "2024-03-05T09:00:00Z");
  EXPECT_EQ(PokeService::mergeLatest({a, later}, "me", {}).at("ada").id, later.id);
  const Poke undated = poke("ada", std::nullopt, std::nullopt);
  // A poke with no time loses to a dated one, even when it comes first.
  EXPECT_EQ(PokeService::mergeLatest({undated, a}, "me", {}).at("ada").id, a.id);
  platform::Clock::useSystem();
}

TEST(PokeWording, RememberedIdsKeepTheLast600) {
  platform::UserDefaults::resetForTesting();
  std::vector<QString> ids;
  // The ids 0 to 600 are one more than the limit, so the oldest, "0", is dropped.
  for (int i = 0; i < 601; ++i) ids.push_back(QString::number(i));
  PokeService::rememberIds(ids, QStringLiteral("k"));
  // "600" is already stored. Adding it twice would push out "1", which the check on the first
  // entry would show.
  PokeService::rememberIds({QStringLiteral("600")}, QStringLiteral("k"));
  const QStringList list = platform::UserDefaults::standard().stringArray(QStringLiteral("k"));
  EXPECT_EQ(list.size(), 600);
  EXPECT_EQ(list.first(), QStringLiteral("1"));
  EXPECT_EQ(list.last(), QStringLiteral("600"));
  platform::UserDefaults::resetForTesting();
}

}  // namespace
}  // namespace vantry::testing
