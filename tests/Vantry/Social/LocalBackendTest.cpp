// The app against the local backend a person runs: its durable store and the
// realtime socket on the backend's own port. A friend request the other
// account accepts reaches the sender's friends at once through the "changed"
// broadcast, and after both the backend and the app restart, the habit and the
// friendship are still there.
#include "Vantry/Backend/BackendTestSupport.h"
#include "backend/local/FakeRealtime.h"

#include "Filter/FilterStatusRealtime.h"
#include "Habits/UserHabit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vantry::testing {
namespace {

class LocalBackendTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    FilterStatusRealtime::resetSharedForTesting();
    start(0);
  }
  void TearDown() override {
    FilterStatusRealtime::resetSharedForTesting();
    EXPECT_TRUE(waitForBackgroundWork());
    realtime.reset();
    local.reset();
    qunsetenv("VANTRY_REALTIME_URL");
    BackendTest::TearDown();
  }
  // The local backend on its database, with realtime where the app looks for it.
  void start(quint16 port) {
    local = std::make_unique<fake::FakeBackend>();
    local->autoConfirmSignUps = true;
    const QString db =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/local/backend.sqlite3";
    const auto error = local->useDurableStore({db, QByteArray(32, 's'), fake::PasswordCost::Minimum});
    ASSERT_FALSE(error) << error->toStdString();
    fake::stateSharedRowRules(*local);
    local->requireLocalHost = true;
    realtime = std::make_unique<fake::FakeRealtime>(*local);
    realtime->serveOnBackendPort();
    ASSERT_TRUE(local->listen(port));
    qputenv("VANTRY_BACKEND_URL", local->url().toUtf8());
    qputenv("VANTRY_BACKEND_ANON_KEY", local->anonKey().toUtf8());
    qunsetenv("VANTRY_REALTIME_URL");  // the backend's own address
  }
  void restart() {
    const quint16 port = quint16(QUrl(local->url()).port());
    FilterStatusRealtime::resetSharedForTesting();
    ASSERT_TRUE(waitForBackgroundWork());
    realtime.reset();
    local.reset();
    resetApp();
    start(port);
  }
  // The other account's app, as far as this test needs it: its own requests.
  QJsonDocument asBob(const QByteArray &method, const QString &path, const QByteArray &body = {}) {
    QNetworkRequest r(QUrl(local->url() + path));
    r.setRawHeader("apikey", local->anonKey().toUtf8());
    r.setRawHeader("Content-Type", "application/json");
    if (!bobToken.isEmpty()) r.setRawHeader("Authorization", "Bearer " + bobToken.toUtf8());
    QNetworkReply *reply = network.sendCustomRequest(r, method, body);
    EXPECT_TRUE(vantry_test::runUntil([reply] { return reply->isFinished(); }));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    EXPECT_LT(status, 300) << method.constData() << ' ' << path.toStdString() << ": " << status;
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll());
  }
  void signInAnn() {
    ASSERT_TRUE(await(auth().signIn(QStringLiteral("ann@vantry.test"), QStringLiteral("secret-ann"))).ok());
    ASSERT_TRUE(waitForBackgroundWork());
  }

  std::unique_ptr<fake::FakeBackend> local;
  std::unique_ptr<fake::FakeRealtime> realtime;
  QNetworkAccessManager network;
  QString bobToken;
};

TEST_F(LocalBackendTest, AnAcceptedRequestReachesTheSenderAndEverythingSurvivesARestart) {
  // Both sign up as a new user would.
  await(auth().signUp(QStringLiteral("ann@vantry.test"), QStringLiteral("secret-ann")));
  ASSERT_TRUE(waitForBackgroundWork());
  ASSERT_TRUE(auth().isLoggedIn.get());
  const QString ann = local->userByEmail(QStringLiteral("ann@vantry.test"))->id;
  bobToken = asBob("POST", "/auth/v1/signup", R"({"email": "bob@vantry.test", "password": "secret-bob"})")
                 .object()
                 .value("access_token")
                 .toString();
  ASSERT_FALSE(bobToken.isEmpty());

  UserHabit reading;
  reading.id = QUuid::createUuid();
  reading.templateName = QStringLiteral("Reading");
  reading.icon = QStringLiteral("book.fill");
  reading.color = QStringLiteral("#7FB069");
  await(SupabaseHabitService::shared().createHabit(reading));

  // Ann's app watches her friends channel, as the home screen does, and asks Bob.
  await(FilterStatusRealtime::shared().watchFriends(ann));
  ASSERT_TRUE(realtime->waitUntil([&] { return realtime->joinedCount("friends:" + ann) == 1; }));
  const auto sent = await(sharing().sendFriendRequest(QStringLiteral("bob@vantry.test")));
  ASSERT_TRUE(sent.ok()) << sent.error().debugDescription().toStdString();
  EXPECT_FALSE(*sent);  // a new request, not theirs accepted
  await(sharing().loadFriendRequests());
  ASSERT_EQ(sharing().outgoingRequests.get().size(), 1u);
  EXPECT_TRUE(sharing().friends.get().empty());

  // Bob accepts in his app; Ann's friends come in with no action of hers.
  const QJsonArray incoming = asBob("GET", "/rest/v1/friend_requests?to_user=eq." +
                                               local->userByEmail(QStringLiteral("bob@vantry.test"))->id)
                                  .array();
  ASSERT_EQ(incoming.size(), 1);
  asBob("POST", "/rest/v1/rpc/accept_friend_request",
        QJsonDocument(QJsonObject{{"request_id", incoming[0].toObject().value("id")}}).toJson());
  ASSERT_TRUE(vantry_test::runUntil([] {
    return SharingService::shared().friends.get().size() == 1 &&
           SharingService::shared().outgoingRequests.get().empty();
  }));
  EXPECT_EQ(sharing().friends.get()[0].friendUsername, QStringLiteral("bob@vantry.test"));

  // Both restart: the backend from its database, the app from a fresh start.
  restart();
  signInAnn();
  await(sharing().loadFriends());
  ASSERT_EQ(sharing().friends.get().size(), 1u);
  const auto habits = await(SupabaseHabitService::shared().fetchHabits());
  ASSERT_TRUE(habits);
  ASSERT_EQ(habits->size(), 1u);
  EXPECT_EQ(habits->front().templateName, QStringLiteral("Reading"));
  EXPECT_EQ(asBob("GET", "/rest/v1/friends").array().size(), 1);  // Bob's token still holds
}

}  // namespace
}  // namespace vantry::testing
