// The app against the local backend a person runs: its durable store and the
// realtime socket on the backend's own port. A friend request the other
// account accepts reaches the sender's friends at once through the "changed"
// broadcast, and after both the backend and the app restart, the habit and the
// friendship are still there. The receiving side hears of a request and a
// message as they are sent, whichever screen shows.
#include "Vantry/Backend/BackendTestSupport.h"
#include "fakes/backend/FakeBackend.h"

#include "Filter/FilterStatusRealtime.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/UserHabit.h"
#include "Backend/ServerReachability.h"
#include "Habits/DelayWaiverService.h"
#include "Shell/SessionHooks.h"
#include "Social/FriendContractService.h"
#include "Social/PokeService.h"
#include "Social/Screens/FriendChatPage.h"
#include "Social/Screens/FriendContractPage.h"
#include "Social/Screens/FriendContractsPage.h"
#include "Social/Screens/FriendsPageModel.h"
#include "Social/Screens/SharedWithMeView.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vantry::testing {
namespace {

// The signed-in root's hand-over with only the realtime channels live: what
// reaches the app below comes through them, not through a refresh.
class ChannelsOnlyServices : public SessionServices {
 public:
  QCoro::Task<> refreshDevFlag() override { co_return; }
  void startJobQueue(const QString &) override {}
  QCoro::Task<> drainJobQueue() override { co_return; }
  void loadCompletionHistory(const QString &) override {}
  void recordCompletedDays() override {}
  QCoro::Task<> pushCompletionHistory() override { co_return; }
  QCoro::Task<> syncEntryLog(QString) override { co_return; }
  void loadDayReports(const QString &) override {}
  void scheduleDayReportPublish() override {}
  QCoro::Task<> startFilterController() override { co_return; }
  QCoro::Task<> stampPlatform() override { co_return; }
  void startBrowserGuard() override {}
  void refreshBrowserGuard() override {}
  void loadHourlyBuckets(platform::Date) override {}
  QCoro::Task<> refreshIncomingPokes() override { co_return; }
  QCoro::Task<> touchPresence(platform::Date) override { co_return; }
  QCoro::Task<> refreshWaiverArrivals() override { co_return; }
  QCoro::Task<> refreshWaiverDecisions() override { co_return; }
  void syncHabitsFromServer() override {}
  void updateWaterWatching() override {}
};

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
  // Ann in this app, Bob in his own, both new.
  void signUpAnnAndBob() {
    await(auth().signUp(QStringLiteral("ann@vantry.test"), QStringLiteral("secret-ann")));
    ASSERT_TRUE(waitForBackgroundWork());
    ann = local->userByEmail(QStringLiteral("ann@vantry.test"))->id;
    bobToken = asBob("POST", "/auth/v1/signup", R"({"email": "bob@vantry.test", "password": "secret-bob"})")
                   .object()
                   .value("access_token")
                   .toString();
    ASSERT_FALSE(bobToken.isEmpty());
    bob = local->userByEmail(QStringLiteral("bob@vantry.test"))->id;
  }
  void signInAnn() {
    ASSERT_TRUE(await(auth().signIn(QStringLiteral("ann@vantry.test"), QStringLiteral("secret-ann"))).ok());
    ASSERT_TRUE(waitForBackgroundWork());
  }

  // Ann's app with its channels open, as a signed-in start leaves it, and Bob
  // her friend (he accepted her request in his app).
  void friendsWithChannelsOpen() {
    signUpAnnAndBob();
    SessionHooks::firstAppearance(channelsOnly);
    ASSERT_TRUE(vantry_test::runUntil([&] { return realtime->joinedCount("friends:" + ann) == 1; }));
    ASSERT_TRUE(await(sharing().sendFriendRequest(QStringLiteral("bob@vantry.test"))).ok());
    const QJsonArray incoming = asBob("GET", "/rest/v1/friend_requests?to_user=eq." + bob).array();
    ASSERT_EQ(incoming.size(), 1);
    asBob("POST", "/rest/v1/rpc/accept_friend_request",
          QJsonDocument(QJsonObject{{"request_id", incoming[0].toObject().value("id")}}).toJson());
    ASSERT_TRUE(vantry_test::runUntil([] { return SharingService::shared().friends.get().size() == 1; }));
    friendship = sharing().friends.get()[0].id;
  }
  // Until every harness shows `identifier` (or none does, with `shown` false).
  static bool allShow(std::vector<ui::testing::Harness *> pages, const QString &identifier, bool shown = true) {
    return vantry_test::runUntil([&] {
      for (ui::testing::Harness *h : pages) {
        h->update();
        if (h->find(identifier).exists() != shown) return false;
      }
      return true;
    });
  }

  std::unique_ptr<fake::FakeBackend> local;
  std::unique_ptr<fake::FakeRealtime> realtime;
  ChannelsOnlyServices channelsOnly;
  QString friendship;
  QNetworkAccessManager network;
  QString bobToken, ann, bob;
};

TEST_F(LocalBackendTest, AnAcceptedRequestReachesTheSenderAndEverythingSurvivesARestart) {
  // Both sign up as a new user would.
  signUpAnnAndBob();
  ASSERT_TRUE(auth().isLoggedIn.get());

  UserHabit reading;
  reading.id = QUuid::createUuid();
  reading.templateName = QStringLiteral("Reading");
  reading.icon = QStringLiteral("book.fill");
  reading.color = QStringLiteral("#7FB069");
  await(SupabaseHabitService::shared().createHabit(reading));

  // Ann's app watches her friends channel, as the home screen does, and asks Bob.
  await(FilterStatusRealtime::shared().watchFriends(ann));
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime->joinedCount("friends:" + ann) == 1; }));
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

TEST_F(LocalBackendTest, TheReceiverSeesARequestAndAMessageAsTheyAreSent) {
  // Ann's app is a new user's: no home screen has opened any channel.
  signUpAnnAndBob();
  sharing();
  const qint64 incomingBefore = PokeService::shared().incomingSeq.get();

  ChannelsOnlyServices services;
  SessionHooks::firstAppearance(services);
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime->joinedCount("friends:" + ann) == 1; }));
  EXPECT_EQ(realtime->joinedCount("filter:" + ann), 1);
  EXPECT_EQ(realtime->joinedCount("catalog"), 1);

  // Bob asks; the request is on Ann's Friends page with no action of hers.
  asBob("POST", "/rest/v1/friend_requests",
        QJsonDocument(QJsonObject{{"from_user", bob},
                                  {"to_user", ann},
                                  {"from_username", "bob@vantry.test"},
                                  {"to_username", "ann@vantry.test"}})
            .toJson());
  ASSERT_TRUE(vantry_test::runUntil([] { return SharingService::shared().incomingRequests.get().size() == 1; }));

  const auto accepted = await(sharing().acceptFriendRequest(sharing().incomingRequests.get()[0]));
  ASSERT_TRUE(accepted.ok()) << accepted.error().debugDescription().toStdString();
  ASSERT_TRUE(vantry_test::runUntil([] { return SharingService::shared().friends.get().size() == 1; }));

  // Bob's message arrives as an incoming poke, which reloads an open chat.
  asBob("POST", "/rest/v1/pokes",
        QJsonDocument(QJsonObject{{"from_user_id", bob},
                                  {"to_user_id", ann},
                                  {"from_username", "bob@vantry.test"},
                                  {"message", "Coffee at four?"}})
            .toJson());
  ASSERT_TRUE(vantry_test::runUntil([&] { return PokeService::shared().incomingSeq.get() > incomingBefore; }));
  ASSERT_EQ(PokeService::shared().unread.get().size(), 1u);
  EXPECT_EQ(PokeService::shared().unread.get()[0].message, QStringLiteral("Coffee at four?"));
}

TEST_F(LocalBackendTest, FilterUploadsAndANewCatalogueAreBroadcastAsTheBackendDoes) {
  signUpAnnAndBob();
  local->tables().insert(QStringLiteral("friends"), QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                               {"user_id", ann},
                                                               {"friend_id", bob},
                                                               {"user_username", "ann@vantry.test"},
                                                               {"friend_username", "bob@vantry.test"}});
  FilterStatusRealtime &hub = FilterStatusRealtime::shared();
  await(hub.watch(ann));
  await(hub.watchCatalog());
  await(hub.setWatchedOwners({ann, bob}));
  ASSERT_TRUE(vantry_test::runUntil([&] { return realtime->joinedCount("filter:" + bob) == 1; }));

  // Each write that changes someone's filter status is one "status" on their channel.
  struct Case {
    const char *name;
    bool byBob;
    const char *table;
    QJsonObject row;
  };
  const Case cases[] = {
      {"a friend's device enrols", true, "filter_devices",
       QJsonObject{{"user_id", bob}, {"device_id", "bob-laptop"}, {"platform", "linux"}}},
      {"a friend's filter stops", true, "filter_uptime_events",
       QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                   {"user_id", bob},
                   {"device_id", "bob-laptop"},
                   {"platform", "linux"},
                   {"kind", "tunnelStopped"},
                   {"client_at", "2026-03-01T08:00:00Z"}}},
      {"the user's own device enrols", false, "filter_devices",
       QJsonObject{{"user_id", ann}, {"device_id", "ann-desk"}, {"platform", "linux"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<FilterStatusRealtime::Change> before = hub.lastChange.get();
    const QString path = QStringLiteral("/rest/v1/") + QLatin1String(c.table);
    if (c.byBob) {
      asBob("POST", path, QJsonDocument(c.row).toJson());
    } else {
      const auto posted = await(sharing().post(QLatin1String(c.table), QJsonDocument(c.row).toJson()));
      ASSERT_TRUE(posted.ok()) << posted.error().debugDescription().toStdString();
    }
    ASSERT_TRUE(vantry_test::runUntil([&] { return hub.lastChange.get() != before; }));
    EXPECT_EQ(hub.lastChange.get()->ownerId, c.byBob ? bob : ann);
  }

  // Nobody publishes a catalogue through the table API; the maintainers' new one is "updated".
  const QJsonObject catalog{{"version", 7}, {"bundles", QJsonArray{}}};
  QNetworkRequest write(QUrl(local->url() + "/rest/v1/filter_catalog"));
  write.setRawHeader("apikey", local->anonKey().toUtf8());
  write.setRawHeader("Authorization", "Bearer " + bobToken.toUtf8());
  write.setRawHeader("Content-Type", "application/json");
  QNetworkReply *refused =
      network.post(write, QJsonDocument(QJsonObject{{"version", 7}, {"catalog", catalog}}).toJson());
  ASSERT_TRUE(vantry_test::runUntil([refused] { return refused->isFinished(); }));
  EXPECT_EQ(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
  refused->deleteLater();
  EXPECT_EQ(hub.catalogSeq.get(), 0);
  NetworkFilterController::shared().followCatalogUpdates();
  local->clearLog();
  fake::publishCatalog(*local, 7, catalog);
  ASSERT_TRUE(vantry_test::runUntil([&] { return hub.catalogSeq.get() == 1; }));
  // The filter reads the new catalogue at once.
  EXPECT_TRUE(local->waitForAnswers("GET", QStringLiteral("/rest/v1/filter_catalog"), 1));
  EXPECT_EQ(asBob("GET", "/rest/v1/filter_catalog?select=version&order=version.desc&limit=1").array(),
            (QJsonArray{QJsonObject{{"version", 7}}}));
}

// The backend stops while nothing is being sent: the open chat and the
// Friends page say so at once, from the realtime socket's loss; the contracts
// page, first opened then, shows that line alone, claiming no empty list; and
// the line goes when the backend is back.
TEST_F(LocalBackendTest, AStoppedBackendIsSaidAtOnceAndTheLineGoesWhenItIsBack) {
  friendsWithChannelsOpen();
  ui::testing::Harness chat(ui::NavigationStack(ui::View(FriendChatPage{{}, friendship, {}, std::nullopt})),
                            QSizeF(420, 760));
  SharedWithMeView friendsView;
  friendsView.model = std::make_shared<FriendsPageModel>();
  ui::testing::Harness friendsPage{ui::View(friendsView)};
  // Both loaded, and nothing more on its way.
  for (int pass = 0; pass < 2; ++pass) {
    chat.update();
    friendsPage.update();
    ASSERT_TRUE(waitForBackgroundWork());
  }
  const QString line = QStringLiteral("server-unreachable");
  EXPECT_TRUE(allShow({&chat, &friendsPage}, line, false));

  const quint16 port = quint16(QUrl(local->url()).port());
  const qint64 failedBefore = ServerReachability::shared().failures();
  realtime.reset();
  local.reset();
  EXPECT_TRUE(allShow({&chat, &friendsPage}, line)) << "the loss was not said";
  EXPECT_EQ(ServerReachability::shared().failures(), failedBefore) << "said only once a request failed";

  // The contracts as an app that never read them opens them now.
  FriendContractService::resetSharedForTesting();
  ui::testing::Harness contracts(ui::NavigationStack(ui::View(FriendContractsPage{})), QSizeF(420, 700));
  contracts.update();
  ASSERT_TRUE(waitForBackgroundWork());
  contracts.advance(0.5);
  EXPECT_TRUE(contracts.find(line).exists());
  EXPECT_FALSE(FriendContractService::shared().loadedMine());
  for (const char *claim : {"You haven't made a contract with anyone yet.", "No habit of yours has money on it right now.",
                            "Reading your contracts…"})
    EXPECT_FALSE(contracts.findText(QString::fromUtf8(claim)).exists()) << claim;
  EXPECT_TRUE(vantry_testing::matchesReference(contracts, "contracts-never-read-unreachable"));

  start(port);
  EXPECT_TRUE(allShow({&chat, &friendsPage}, line, false)) << "the line stayed after the backend came back";
  EXPECT_FALSE(ServerReachability::shared().unreachable.get());
}

// What Bob does in his app reaches Ann's open pages while hers runs, with no
// refresh: his signature turns her contract page from "waiting on" to live,
// his proposal, his day-off request and his ask to skip a delay show in her
// open chat, and his
// completed habit reloads her Friends page. Her refresh reloads the contract
// page she is on.
TEST_F(LocalBackendTest, WhatAFriendDoesReachesTheOtherSidesOpenPages) {
  friendsWithChannelsOpen();
  const platform::Date today = platform::Date::now();
  FriendContractService &contracts = FriendContractService::shared();
  const FriendContractService::DraftLine line{ann, std::nullopt, QStringLiteral("Read"), std::nullopt, std::nullopt, 150,
                                              std::nullopt};
  const auto proposed = await(contracts.propose(bob, {line}, today, platform::Calendar::addingDays(today, 6),
                                                QStringLiteral("Deal"), FriendContractService::newProposalId()));
  ASSERT_TRUE(proposed.ok());
  ASSERT_TRUE(await(contracts.sign(*proposed, {{{0.1, 0.2}}})).ok());
  ASSERT_TRUE(await(contracts.hold(*proposed)).ok());
  const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

  ui::testing::Harness contractPage(
      ui::NavigationStack(ui::View(FriendContractPage(QStringLiteral("Bob"), *proposed))), QSizeF(420, 900));
  ui::testing::Harness chat(ui::NavigationStack(ui::View(FriendChatPage{{}, friendship, {}, std::nullopt})),
                            QSizeF(420, 2600));
  SharedWithMeView friendsView;
  friendsView.model = std::make_shared<FriendsPageModel>();
  ui::testing::Harness friendsPage{ui::View(friendsView)};
  for (ui::testing::Harness *h : {&contractPage, &chat, &friendsPage}) h->update();
  ASSERT_TRUE(waitForBackgroundWork());
  ASSERT_TRUE(allShow({&contractPage}, QStringLiteral("contract-end"))) << "Ann's side offers to withdraw";

  struct Row {
    const char *name;
    std::function<void()> bobDoes;
    std::function<bool()> annSees;
  };
  QString bobsContract = newUuid();
  const QString habit = newUuid();
  asBob("POST", "/rest/v1/habits", QJsonDocument(QJsonObject{{"id", habit}, {"user_id", bob}, {"template_name", "Walk"},
                                                               {"icon", "figure.walk"}, {"color", "green"},
                                                               {"is_completed_today", false}, {"streak", 0}}).toJson());
  ASSERT_TRUE(waitForBackgroundWork());
  const int passesBefore = friendsView.model->completedPasses();
  const auto bobsHabitShows = [&] {
    const auto &all = friendsView.model->friendHabitsMap.get();
    const auto his = all.find(friendship);
    return his != all.end() &&
           std::ranges::any_of(his->second, [&](const FriendHabit &h) { return h.id == habit; });
  };
  const std::vector<Row> rows{
      {"his signature makes her contract live",
       [&] {
         asBob("POST", "/rest/v1/friend_contract_signatures",
               QJsonDocument(QJsonObject{{"contract_id", proposed->id()}, {"user_id", bob}, {"strokes", QJsonArray()},
                                         {"signed_at", stamp}, {"held_at", stamp}})
                   .toJson());
       },
       [&] { return allShow({&contractPage}, QStringLiteral("contract-end"), false); }},
      {"his proposal shows in her open chat",
       [&] {
         asBob("POST", "/rest/v1/friend_contracts",
               QJsonDocument(QJsonObject{{"id", bobsContract}, {"proposer_id", bob}, {"signer_id", ann},
                                         {"proposer_username", "bob@vantry.test"},
                                         {"period_start", proposed->row.periodStart},
                                         {"period_end", proposed->row.periodEnd}})
                   .toJson());
       },
       [&] { return allShow({&chat}, QStringLiteral("friend-chat-contract-") + bobsContract); }},
      {"his day-off request shows in her open chat",
       [&] {
         asBob("POST", "/rest/v1/friend_contract_exceptions",
               QJsonDocument(QJsonObject{{"contract_id", proposed->id()}, {"asker_id", bob},
                                         {"asker_username", "bob@vantry.test"},
                                         {"day", proposed->row.periodStart}})
                   .toJson());
       },
       [&] {
         return vantry_test::runUntil([&] {
           chat.update();
           return chat.findText(QStringLiteral("Give the day")).exists();
         });
       }},
      {"his ask to skip a delay shows in her open chat",
       [&] {
         asBob("POST", "/rest/v1/delay_waivers",
               QJsonDocument(QJsonObject{{"from_user_id", bob}, {"to_user_id", ann}, {"from_username", "bob@vantry.test"},
                                         {"target", "habit.edit:" + habit + ":goal"},
                                         {"subject", "Change Walk's goal"}, {"approved", false}})
                   .toJson());
       },
       [&] {
         return vantry_test::runUntil([&] {
           chat.update();
           return chat.findText(QStringLiteral("Let it through")).exists();
         });
       }},
      {"his completed habit reloads her Friends page",
       [&] {
         asBob("PATCH", "/rest/v1/habits?id=eq." + habit,
               QJsonDocument(QJsonObject{{"is_completed_today", true}, {"last_completed_date", stamp}}).toJson());
       },
       [&] {
         return vantry_test::runUntil([&] {
           friendsPage.update();
           return friendsView.model->completedPasses() > passesBefore;
         });
       }},
      {"his deleted habit leaves her open Friends page",
       [&] {
         ASSERT_TRUE(vantry_test::runUntil([&] {
           friendsPage.update();
           return bobsHabitShows() && !friendsView.model->isRefreshing.get();
         })) << "his habit is on her Friends page before, and it reads nothing more";
         asBob("DELETE", "/rest/v1/habits?id=eq." + habit);
       },
       [&] {
         return vantry_test::runUntil([&] {
           friendsPage.update();
           return !bobsHabitShows();
         });
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    row.bobDoes();
    EXPECT_TRUE(row.annSees());
  }

  // A change no broadcast told of: her refresh (Ctrl+R) reloads the contract page she is on.
  const qint64 heard = FilterStatusRealtime::shared().friendsDataSeq.get();
  for (QJsonObject &c : local->tables().rows(QStringLiteral("friend_contracts")))
    if (c.value("id").toString() == proposed->id()) c.insert(QStringLiteral("withdrawn_at"), stamp);
  contractPage.key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(vantry_test::runUntil([&] {
    contractPage.update();
    return contractPage.findText(QStringLiteral("Withdrawn")).exists();
  })) << qPrintable(contractPage.dump());
  EXPECT_EQ(FilterStatusRealtime::shared().friendsDataSeq.get(), heard);
}

// An ask to skip a delay reaches the asked friend while her app runs on any
// page, as her next refresh would bring it (and its notice): "They'll see it
// now if their app is open".
TEST_F(LocalBackendTest, AnAskToSkipADelayReachesTheAskedFriendsRunningApp) {
  friendsWithChannelsOpen();
  DelayWaiverService &waivers = DelayWaiverService::shared();
  ASSERT_TRUE(waitForBackgroundWork());
  ASSERT_TRUE(waivers.arrivals.get().empty());
  asBob("POST", "/rest/v1/delay_waivers",
        QJsonDocument(QJsonObject{{"from_user_id", bob}, {"to_user_id", ann}, {"from_username", "bob@vantry.test"},
                                  {"target", "habit.edit:" + newUuid() + ":goal"}, {"subject", "Change Walk's goal"},
                                  {"approved", false}})
            .toJson());
  ASSERT_TRUE(vantry_test::runUntil([&] { return waivers.arrivals.get().size() == 1; }));
  EXPECT_EQ(waivers.arrivals.get()[0].waiver.subject, QStringLiteral("Change Walk's goal"));
}

}  // namespace
}  // namespace vantry::testing
