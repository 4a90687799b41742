// The Friends page against the fake backend: the cache restored before any
// request, then one request after another, friend after friend and only what
// each friend needs; reloads that never overlap; requests accepted, ignored and
// cancelled; removal and the empty state; and the cards' own evidence (claimed
// records, the unseen note, the device-day window).
#include "SocialTestHabits.h"
#include "Vantry/Backend/BackendTestSupport.h"
#include "fakes/backend/FakeBackend.h"

#include "Filter/FilterStatusRealtime.h"
#include "Filter/FilterUptimeService.h"
#include "Habits/HabitController.h"
#include "Habits/UserHabit.h"
#include "Social/AppPresenceService.h"
#include "Social/FriendContractService.h"
#include "Social/Screens/FriendsPageModel.h"
#include "Social/PokeService.h"
#include "Social/Screens/SharedWithMeView.h"
#include "Social/Screens/FriendContractsPage.h"
#include "Wallet/HabitBuyingStore.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"
#include "support/ClayStills.h"
#include "support/DeviceDays.h"
#include "support/ReferenceImages.h"

namespace vantry::testing {
namespace {

using vantry_testing::matchesReference;

class FriendsPageTest : public BackendTest {
 protected:
  fake::FakeRealtime realtime{server};

  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(vantry_test::loadAllClayStills());
    ASSERT_TRUE(realtime.listen());
    qputenv("VANTRY_REALTIME_URL", realtime.url().toUtf8());
    resetPageServices();
    platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 20, 15, 0));
    model = std::make_shared<FriendsPageModel>();
  }
  void TearDown() override {
    harness.reset();
    model.reset();
    EXPECT_TRUE(waitForBackgroundWork());
    resetPageServices();
    qunsetenv("VANTRY_REALTIME_URL");
    BackendTest::TearDown();
  }
  static void resetPageServices() {
    HabitController::resetSharedForTesting();
    AppPresenceService::resetSharedForTesting();
    PokeService::resetSharedForTesting();
    FriendContractService::resetSharedForTesting();
    FilterUptimeService::resetSharedForTesting();
    FilterStatusRealtime::resetSharedForTesting();
    HabitBuyingStore::resetSharedForTesting();
  }

  QString addFriend(const QString &email) {
    const QString id = server.addUser(email, QStringLiteral("pw-123456")).id;
    const QString friendship = newUuid();
    server.tables().insert(QStringLiteral("friends"),
                           QJsonObject{{"id", friendship}, {"user_id", me}, {"friend_id", id},
                                       {"user_username", "me@vantry.test"}, {"friend_username", email}});
    friendships[id] = friendship;
    return id;
  }
  void addHabit(const QString &userId, const QString &name, const QString &config = {}, bool doneToday = false) {
    server.tables().insert(QStringLiteral("habits"),
                           QJsonObject{{"id", newUuid()}, {"user_id", userId}, {"template_name", name},
                                       {"icon", "book.fill"}, {"color", "#7FB069"},
                                       {"config_value", config.isEmpty() ? QJsonValue() : QJsonValue(config)},
                                       {"is_completed_today", doneToday}, {"streak", 3},
                                       {"last_completed_date", doneToday ? "2026-03-20T08:00:00Z" : QJsonValue()}});
  }
  void addRecord(const QString &userId, const QString &habitId, const QString &at) {
    server.tables().insert(QStringLiteral("verification_records"),
                           QJsonObject{{"id", newUuid()}, {"user_id", userId}, {"habit_id", habitId},
                                       {"timestamp", at}, {"is_verified", true}});
  }
  void addDeviceDay(const QString &userId) {
    server.tables().insert(QStringLiteral("device_days"),
                           QJsonObject{{"user_id", userId}, {"device_id", "phone"}, {"platform", "ios"},
                                       {"day", "2026-03-19"}});
  }
  void show(QSizeF size = {860, 900}) {
    SharedWithMeView view;
    view.model = model;
    harness = std::make_unique<ui::testing::Harness>(ui::View(view), size);
    harness->update();
    settle();
  }
  // Until the work a change started (and the reload it may start) has ended.
  void settle() {
    ASSERT_TRUE(waitForBackgroundWork());
    harness->update();
    ASSERT_TRUE(waitForBackgroundWork());
    harness->advance(0.5);
  }
  // "path name" of the page's data reads, in order of arrival; the names
  // stand for the users' ids.
  QStringList dataReads(const std::map<QString, QString> &names) const {
    QStringList out;
    for (const fake::LoggedRequest &r : server.log()) {
      const QString path = r.request.path.mid(QStringLiteral("/rest/v1/").size());
      QString user = r.request.queryValue(QStringLiteral("user_id")).value_or(QString()).mid(3);
      if (path.startsWith(QLatin1String("rpc/filter_")))
        user = QJsonDocument::fromJson(r.request.body).object().value(QStringLiteral("target_user")).toString();
      const bool data = path == QLatin1String("habits") || path == QLatin1String("verification_records") ||
                        path == QLatin1String("day_reports") || path == QLatin1String("device_days") ||
                        path.startsWith(QLatin1String("rpc/filter_"));
      if (data && names.count(user)) out << path + u' ' + names.at(user);
    }
    return out;
  }

  QString me;
  std::map<QString, QString> friendships;  // friend user id → friendship id
  std::shared_ptr<FriendsPageModel> model;
  std::unique_ptr<ui::testing::Harness> harness;
};

TEST_F(FriendsPageTest, CacheFirstThenFriendAfterFriendAndOnlyWhatEachNeeds) {
  me = signIn().id;
  const QString ada = addFriend(QStringLiteral("ada@mail.test"));
  const QString bo = addFriend(QStringLiteral("bo@mail.test"));
  const QString stranger = server.addUser(QStringLiteral("cy@mail.test"), QStringLiteral("pw-123456")).id;
  addHabit(ada, QStringLiteral("Reading"));
  addRecord(ada, newUuid(), QStringLiteral("2026-03-19T09:00:00Z"));
  addHabit(bo, QStringLiteral("Sleep"), QStringLiteral("22:30-07:00"));
  addHabit(bo, QStringLiteral("Healthy Tech"));
  addDeviceDay(bo);
  addDeviceDay(stranger);

  // A first visit caches Ada's lists; a fresh page then shows her at once.
  await(model->reload());
  model = std::make_shared<FriendsPageModel>();
  SharingService::resetSharedForTesting();
  server.clearLog();
  model->restoreCachedState();
  EXPECT_TRUE(server.log().empty());
  EXPECT_EQ(sharing().friends.get().size(), 2u);
  ASSERT_TRUE(model->friendHabitsMap.get().count(friendships[ada]));
  EXPECT_EQ(model->friendHabitsMap.get().at(friendships[ada]).front().templateName, QStringLiteral("Reading"));
  // Bo's habits have no cached records (he has none), so his card still waits.
  EXPECT_FALSE(model->friendHabitsMap.get().count(friendships[bo]));
  EXPECT_EQ(model->friendDeviceDaysMap.get().at(bo).size(), 1u);

  await(model->reload());
  // Friend after friend, each friend's lists one after another, and only
  // what each needs (Ada has neither a sleep nor a tech-use habit).
  EXPECT_EQ(dataReads({{ada, "ada"}, {bo, "bo"}}),
            QStringList({"habits ada", "verification_records ada", "day_reports ada", "habits bo",
                         "verification_records bo", "day_reports bo", "device_days bo",
                         "rpc/filter_device_statuses bo", "rpc/filter_status_history bo"}));
  // The own lists come first (the habit sync, started alongside, reads some too).
  const QStringList all = dataReads({{ada, "ada"}, {bo, "bo"}, {me, "me"}});
  EXPECT_LT(all.lastIndexOf("verification_records me"), all.indexOf("habits ada"));
  EXPECT_LT(all.lastIndexOf("day_reports me"), all.indexOf("habits ada"));
  EXPECT_EQ(model->friendHabitsMap.get().at(friendships[bo]).size(), 2u);
  EXPECT_EQ(model->friendDeviceDaysMap.get().at(bo).size(), 1u);
  EXPECT_TRUE(model->friendsFetched.get());
  EXPECT_FALSE(model->isRefreshing.get());

  // A user reads their friends' device days, never a stranger's.
  EXPECT_TRUE(await(model->loadFriendDeviceDays(stranger)).empty());
  EXPECT_EQ(await(model->loadFriendDeviceDays(bo)).size(), 1u);
}

TEST_F(FriendsPageTest, ReloadsNeverOverlapAndATriggerDuringOneAsksForOneMorePass) {
  me = signIn().id;
  addHabit(addFriend(QStringLiteral("ada@mail.test")), QStringLiteral("Reading"));
  server.holdPath(QStringLiteral("/rest/v1/friend_requests"));
  QCoro::Task<> first = model->reload();
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/friend_requests"), 1));
  EXPECT_TRUE(model->isRefreshing.get());
  // The reload's own friends load changed the list: no pass for that.
  model->friendsListChanged();
  QCoro::Task<> second = model->reload();
  QCoro::Task<> third = model->reload();
  server.releaseHeld();
  await(std::move(second));
  // Whoever asked returns only when the last pass has ended.
  EXPECT_EQ(model->completedPasses(), 2);
  EXPECT_FALSE(model->isRefreshing.get());
  await(std::move(first));
  await(std::move(third));
  EXPECT_EQ(model->completedPasses(), 2);
  EXPECT_EQ(server.maxConcurrent(QStringLiteral("/rest/v1/friend_requests")), 1);
  // Each pass reads the requests, then looks for new ones to announce.
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/friend_requests")), 4);

  // After the reload a change of the friends list starts one.
  model->friendsListChanged();
  ASSERT_TRUE(server.waitUntil([&] { return model->completedPasses() == 3; }));
}

TEST_F(FriendsPageTest, TheOwnSleepCreditsComeFromTheFetchedDeviceDays) {
  me = signIn().id;
  HabitController::shared().habits.set({socialSleepHabit(QStringLiteral("23:00-07:00"))});
  // Every quarter reported; busy until 22:45 on the 18th and from 07:00 on the 19th.
  const auto deviceDay = [this](const QString &day, int fromQuarter, int toQuarter) {
    QJsonObject json = testing_support::busyDeviceDay(day, fromQuarter, toQuarter).toJson();
    json.insert(QStringLiteral("user_id"), me);
    server.tables().insert(QStringLiteral("device_days"), json);
  };
  deviceDay(QStringLiteral("2026-03-18"), 72, 91);
  deviceDay(QStringLiteral("2026-03-19"), 28, 40);

  await(model->loadSelfSleepCredits());
  const platform::Date day = *platform::Calendar::date(2026, 3, 19);
  // The 18th: a quiet morning on a day of use. The 19th: on time (asleep 22:45,
  // up 07:00). The 20th: only an hour reported and no use since.
  EXPECT_EQ(model->selfSleepCredits.get(), (SleepCredits{{day.addingTimeInterval(-86400), 1.0}, {day, 1.0}}));
  EXPECT_EQ(model->selfSleepEdges.get(),
            (InferredNights{{day, {*platform::Calendar::date(2026, 3, 18, 22, 45), day.addingTimeInterval(7 * 3600)}}}));
}

TEST_F(FriendsPageTest, RequestsAreAcceptedIgnoredAndCancelled) {
  me = signIn().id;
  const QString ada = server.addUser(QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("pw-123456")).id;
  const QString cy = server.addUser(QStringLiteral("cy@mail.test"), QStringLiteral("pw-123456")).id;
  const QString bo = server.addUser(QStringLiteral("bo@mail.test"), QStringLiteral("pw-123456")).id;
  addHabit(ada, QStringLiteral("Reading"));
  const auto request = [&](const QString &from, const QString &to, const QString &fromName, const QString &toName) {
    server.tables().insert(QStringLiteral("friend_requests"),
                           QJsonObject{{"id", newUuid()}, {"from_user", from}, {"to_user", to},
                                       {"from_username", fromName}, {"to_username", toName},
                                       {"created_at", "2026-03-19T10:00:00Z"}});
  };
  request(ada, me, QStringLiteral("ada.lovelace@mail.test"), QStringLiteral("me@vantry.test"));
  request(me, cy, QStringLiteral("me@vantry.test"), QStringLiteral("cy@mail.test"));
  show({860, 1000});

  ASSERT_TRUE(harness->find(QStringLiteral("friends-request-incoming")).exists()) << qPrintable(harness->dump());
  EXPECT_TRUE(harness->findText(QStringLiteral("Waiting on Cy")).exists());
  EXPECT_TRUE(harness->findText(QStringLiteral("ada.lovelace@mail.test")).exists());
  EXPECT_TRUE(harness->find(QStringLiteral("friends-empty")).exists());
  EXPECT_TRUE(matchesReference(*harness, "friends-page-requests"));

  const int passes = model->completedPasses();
  harness->tap(harness->find(QStringLiteral("friends-request-accept")));
  settle();
  EXPECT_TRUE(server.tables().rows(QStringLiteral("friend_requests")).size() == 1);
  EXPECT_FALSE(harness->find(QStringLiteral("friends-request-incoming")).exists());
  EXPECT_GT(model->completedPasses(), passes);  // the new friend's lists come in
  EXPECT_TRUE(harness->find(QStringLiteral("friends-period-card")).exists());

  const int afterAccept = model->completedPasses();
  harness->tap(harness->find(QStringLiteral("friends-request-cancel")));
  settle();
  EXPECT_TRUE(server.tables().rows(QStringLiteral("friend_requests")).empty());
  EXPECT_FALSE(harness->find(QStringLiteral("friends-request-outgoing")).exists());
  EXPECT_EQ(model->completedPasses(), afterAccept);  // no reload after a cancel

  // Ignoring deletes the request the same way; a refusal keeps it and says why.
  request(bo, me, QStringLiteral("bo@mail.test"), QStringLiteral("me@vantry.test"));
  await(sharing().loadFriendRequests());
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/friend_requests"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("down")));
  harness->update();
  harness->tap(harness->find(QStringLiteral("friends-request-ignore")));
  settle();
  EXPECT_EQ(sharing().incomingRequests.get().size(), 1u);
  ASSERT_TRUE(sharing().errorMessage.get());
  EXPECT_TRUE(sharing().errorMessage.get()->startsWith(QStringLiteral("Couldn't update that request: ")));
  harness->tap(harness->find(QStringLiteral("friends-request-ignore")));
  settle();
  EXPECT_TRUE(sharing().incomingRequests.get().empty());
  EXPECT_EQ(model->completedPasses(), afterAccept);
}

TEST_F(FriendsPageTest, FriendCardsRemovalAndTheEmptyState) {
  me = signIn().id;
  const QString ada = addFriend(QStringLiteral("ada.lovelace@mail.test"));
  const QString bo = addFriend(QStringLiteral("bo@mail.test"));
  addHabit(ada, QStringLiteral("Reading"), {}, true);
  addHabit(ada, QStringLiteral("Walk"));
  addHabit(bo, QStringLiteral("Healthy Tech"));
  addHabit(bo, QStringLiteral("Sleep"), QStringLiteral("23:00-07:00"));
  HabitController::shared().habits.set(
      {socialHabit(QStringLiteral("Reading")), socialHabit(QStringLiteral("Walk"), QStringLiteral("figure.walk"))});

  // Until the first friends load ends the section shows the placeholder rows.
  server.holdPath(QStringLiteral("/rest/v1/friends"));
  SharedWithMeView view;
  view.model = model;
  harness = std::make_unique<ui::testing::Harness>(ui::View(view), QSizeF(860, 1280));
  harness->update();
  ASSERT_TRUE(server.waitForRequests("GET", QStringLiteral("/rest/v1/friends"), 1));
  harness->update();
  EXPECT_FALSE(harness->find(QStringLiteral("friends-empty")).exists());
  EXPECT_FALSE(harness->find(QStringLiteral("friends-period-card")).exists());
  EXPECT_TRUE(matchesReference(*harness, "friends-page-loading"));
  server.releaseHeld();
  settle();

  EXPECT_EQ(harness->findAllIdentified(QStringLiteral("friends-period-card")).size(), 2u);
  EXPECT_TRUE(harness->find(QStringLiteral("friends-self-period-card")).exists());
  EXPECT_TRUE(harness->findText(QStringLiteral("Ada")).exists()) << qPrintable(harness->dump());
  EXPECT_TRUE(matchesReference(*harness, "friends-page-friends"));

  // A refused removal keeps the friend and says why.
  const Friend adaRow = *sharing().friendById(friendships[ada]);
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/friends"),
                       fake::HttpReply::postgrestError(500, QStringLiteral("XX000"), QStringLiteral("down")));
  await(model->removeFriend(adaRow));
  EXPECT_EQ(sharing().friends.get().size(), 2u);
  ASSERT_TRUE(sharing().errorMessage.get());
  EXPECT_TRUE(sharing().errorMessage.get()->startsWith(QStringLiteral("Couldn't remove friend: ")));

  // Removed without confirmation; the last one gone leaves the empty state.
  await(model->removeFriend(adaRow));
  await(model->removeFriend(*sharing().friendById(friendships[bo])));
  settle();
  EXPECT_TRUE(server.tables().rows(QStringLiteral("friends")).empty());
  EXPECT_FALSE(harness->find(QStringLiteral("friends-period-card")).exists());
  ASSERT_TRUE(harness->find(QStringLiteral("friends-empty")).exists());
  EXPECT_TRUE(harness->findText(QStringLiteral("No friends yet")).exists());
  EXPECT_TRUE(matchesReference(*harness, "friends-page-empty"));

  // The empty state's button and the bar's open the same page.
  harness->tap(harness->find(QStringLiteral("friends-empty-add")));
  harness->advance(0.5);
  EXPECT_TRUE(model->showAddFriend.get());
}

// A backend that stops answering: the friends and the contracts pages keep what
// they showed, under one line that says it may be out of date, until answers come.
TEST_F(FriendsPageTest, AnUnreachableServerIsSaidAboveWhatWasShown) {
  me = signIn().id;
  addFriend(QStringLiteral("ada.lovelace@mail.test"));
  show();
  ASSERT_EQ(harness->findAllIdentified(QStringLiteral("friends-period-card")).size(), 1u);
  EXPECT_FALSE(harness->find(QStringLiteral("server-unreachable")).exists());
  ui::testing::Harness contracts(ui::NavigationStack(ui::View(FriendContractsPage{})), QSizeF(420, 700));
  contracts.update();
  settle();
  contracts.advance(0.5);
  EXPECT_TRUE(contracts.findText(QStringLiteral("You haven't made a contract with anyone yet.")).exists());
  EXPECT_FALSE(contracts.find(QStringLiteral("server-unreachable")).exists());

  bool down = true;
  server.setOverride([&down](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
    if (down && r.request.path.startsWith(u"/rest/v1/")) return fake::HttpReply::dropped();
    return std::nullopt;
  });
  await(FriendsPageModel::reloadHeld(model));
  settle();
  contracts.advance(0.5);
  EXPECT_TRUE(harness->find(QStringLiteral("server-unreachable")).exists());
  EXPECT_EQ(harness->findAllIdentified(QStringLiteral("friends-period-card")).size(), 1u) << "the friend stays";
  EXPECT_TRUE(matchesReference(*harness, "friends-page-unreachable"));
  EXPECT_TRUE(contracts.find(QStringLiteral("server-unreachable")).exists());
  EXPECT_TRUE(contracts.findText(QStringLiteral("You haven't made a contract with anyone yet.")).exists());

  down = false;
  await(FriendsPageModel::reloadHeld(model));
  settle();
  contracts.advance(0.5);
  EXPECT_FALSE(harness->find(QStringLiteral("server-unreachable")).exists());
  EXPECT_FALSE(contracts.find(QStringLiteral("server-unreachable")).exists());
  server.setOverride({});
}

// The page's refresh, Ctrl+R, is named in the bar's "More" menu, on the
// friends page and on the contracts page.
TEST_F(FriendsPageTest, TheRefreshAndItsKeyAreNamedInAMenu) {
  me = signIn().id;
  addFriend(QStringLiteral("ada.lovelace@mail.test"));
  show();
  ASSERT_TRUE(harness->find(QStringLiteral("friends-more")).exists()) << qPrintable(harness->dump());
  harness->tap(harness->find(QStringLiteral("friends-more")));
  harness->advance(0.3);
  ASSERT_TRUE(harness->findText(QStringLiteral("Ctrl+R")).exists());
  EXPECT_TRUE(matchesReference(*harness, "friends-page-more-menu"));
  const int reads = server.count("GET", QStringLiteral("/rest/v1/friends"));
  harness->tap(harness->find(QStringLiteral("friends-more-refresh")));
  settle();
  EXPECT_GT(server.count("GET", QStringLiteral("/rest/v1/friends")), reads);
  EXPECT_FALSE(harness->findText(QStringLiteral("Ctrl+R")).exists()) << "the menu closed";

  ui::testing::Harness contracts(ui::NavigationStack(ui::View(FriendContractsPage{})), QSizeF(420, 700));
  contracts.update();
  settle();
  ASSERT_TRUE(contracts.find(QStringLiteral("contracts-more")).exists()) << qPrintable(contracts.dump());
  contracts.tap(contracts.find(QStringLiteral("contracts-more")));
  contracts.advance(0.3);
  const int contractReads = server.count("GET", QStringLiteral("/rest/v1/friend_contracts"));
  contracts.tap(contracts.find(QStringLiteral("contracts-more-refresh")));
  settle();
  contracts.advance(0.3);
  EXPECT_GT(server.count("GET", QStringLiteral("/rest/v1/friend_contracts")), contractReads);
}

TEST_F(FriendsPageTest, ClaimsUnseenNotesAndTheRequestedThread) {
  me = signIn().id;
  const QString ada = addFriend(QStringLiteral("ada@mail.test"));
  await(sharing().loadFriends());
  const Friend row = *sharing().friendById(friendships[ada]);
  const platform::Date now = platform::Date::now();

  // A habit marked done today without a verified record of today is claimed;
  // a record whose habit id differs only in case, or a done day of yesterday, is not.
  FriendHabit done, recorded, stale;
  done.id = QStringLiteral("aaaa-1");
  recorded.id = QStringLiteral("BBBB-2");
  stale.id = QStringLiteral("cccc-3");
  for (FriendHabit *h : {&done, &recorded, &stale}) h->isCompletedToday = true;
  done.lastCompletedDate = QStringLiteral("2026-03-20T00:10:00.000Z");
  recorded.lastCompletedDate = QStringLiteral("2026-03-20T09:00:00Z");
  stale.lastCompletedDate = QStringLiteral("2026-03-19T21:00:00Z");
  FriendVerificationRecord verified;
  verified.id = newUuid();
  verified.habitId = QStringLiteral("bbbb-2");
  verified.timestamp = now.addingTimeInterval(-3600);
  verified.isVerified = true;
  model->updateFriendMaps(ada, {verified}, {}, std::nullopt, std::nullopt, std::nullopt, row, {done, recorded, stale});
  const auto records = model->friendRecordsWithClaims({done, recorded, stale}, ada);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].id, QStringLiteral("claimed-aaaa-1"));
  EXPECT_EQ(records[1].habitId, QStringLiteral("aaaa-1"));
  EXPECT_EQ(records[1].timestamp, now);

  // The unseen note: last seen before the day's end (before today began, today).
  const platform::Date today = platform::Calendar::startOfDay(now);
  const struct {
    platform::Date seen;
    int selectedDaysAgo;
    bool unseen;
  } cases[] = {
      {today.addingTimeInterval(8 * 3600), 0, false},
      {today.addingTimeInterval(-3 * 3600), 0, true},
      {today.addingTimeInterval(-3 * 3600), 2, false},
      {today.addingTimeInterval(-3 * 86400), 2, true},
  };
  for (const auto &c : cases) {
    AppPresenceService::shared().lastSeen = std::map<QString, platform::Date>{{ada, c.seen}};
    model->selectedDay = platform::Calendar::addingDays(today, -c.selectedDaysAgo);
    EXPECT_EQ(model->unseenSince(ada).has_value(), c.unseen) << c.selectedDaysAgo;
  }
  model->selectedDay = today;
  EXPECT_EQ(FriendsPageModel::asOfMoment(platform::Calendar::addingDays(today, -1)), today.addingTimeInterval(-1));
  EXPECT_EQ(FriendsPageModel::asOfMoment(today), now);

  // The other party of a request, and the device-day window in UTC keys.
  FriendRequest r;
  r.fromUser = me;
  r.toUser = QStringLiteral("u-2");
  r.fromUsername = QStringLiteral("me@vantry.test");
  EXPECT_EQ(FriendsPageModel::requestOtherParty(r, me), QStringLiteral("u-2"));
  EXPECT_EQ(FriendsPageModel::requestOtherParty(r, std::nullopt), QStringLiteral("me@vantry.test"));
  EXPECT_EQ(FriendsPageModel::deviceDayWindow(now),
            (FriendsPageModel::DeviceDayWindow{QStringLiteral("2026-01-15"), QStringLiteral("2026-03-20")}));
  EXPECT_EQ(FriendsPageModel::reportWindowStartKey(), QStringLiteral("2026-01-16"));

  // A requested thread opens the friend's chat; an unknown id, after the
  // friends were loaded again, opens nothing; both clear the request.
  int cleared = 0;
  await(model->openRequestedThread(ada, [&] { ++cleared; }));
  EXPECT_EQ(model->notifiedChat.get(), friendships[ada]);
  model->notifiedChat = std::nullopt;
  server.clearLog();
  await(model->openRequestedThread(newUuid(), [&] { ++cleared; }));
  EXPECT_EQ(model->notifiedChat.get(), std::nullopt);
  EXPECT_EQ(server.count("GET", QStringLiteral("/rest/v1/friends")), 1);
  EXPECT_EQ(cleared, 2);
}

// The page reads the poke service: the friend who poked last comes first, and a
// tapped poke notification (the service's thread request) opens that friend's
// chat once the page is on screen, then the request is cleared.
TEST_F(FriendsPageTest, ThePokedFriendComesFirstAndATappedPokeOpensTheirThread) {
  me = signIn().id;
  const QString ada = addFriend(QStringLiteral("ada@mail.test"));
  const QString bob = addFriend(QStringLiteral("bob@mail.test"));
  server.tables().insert(QStringLiteral("pokes"),
                         QJsonObject{{"id", newUuid()}, {"from_user_id", bob}, {"to_user_id", me},
                                     {"message", "Come on"}, {"created_at", "2026-03-20T08:00:00Z"}});
  show();
  const std::vector<Friend> order = model->sortedFriends();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].id, friendships[bob]);
  EXPECT_EQ(order[1].id, friendships[ada]);

  EXPECT_EQ(model->notifiedChat.get(), std::nullopt);
  PokeService::shared().threadToOpen = ada;
  settle();
  EXPECT_EQ(model->notifiedChat.get(), friendships[ada]);
  EXPECT_EQ(PokeService::shared().threadToOpen.get(), std::nullopt);
}

}  // namespace
}  // namespace vantry::testing
