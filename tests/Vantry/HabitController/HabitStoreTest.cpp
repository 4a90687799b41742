// Where habits live: the per-user habit file, the signed-out copy in user
// defaults, the count hint with the restore state, guest habits moving into a
// user's list at sign-in, and forgetting a user at sign-out.
#include "HabitControllerTestSupport.h"

#include "Habits/HabitWidgetSnapshot.h"

#include "platform/core/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantry::testing {
namespace {

class HabitStoreTest : public ControllerTest {
 protected:
  LocalHabitStore &store() { return LocalHabitStore::shared(); }
  QJsonObject storedFile() {
    const auto bytes = platform::DocumentStore::readBytes(store().fileURL(), platform::store_limits::habits);
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject{};
  }
  QStringList asideFiles() {
    return QDir(platform::Paths::documentsDir())
        .entryList({QStringLiteral("habits_store.json.unreadable-*")}, QDir::Files);
  }
};

TEST_F(HabitStoreTest, EachUserKeepsOwnListAndOtherUsersStayUntouched) {
  EXPECT_TRUE(store().load(QStringLiteral("a")).empty());  // no file yet
  UserHabit reading = makeHabit(QStringLiteral("Reading"));
  reading.lastCompletedDate = testNow().addingTimeInterval(0.789);
  store().save({reading}, QStringLiteral("a"));
  const QJsonValue before = storedFile().value(QStringLiteral("a"));
  store().save({makeHabit(QStringLiteral("Writing"))}, QStringLiteral("b"));
  EXPECT_EQ(storedFile().value(QStringLiteral("a")), before);

  const auto loaded = store().load(QStringLiteral("a"));
  ASSERT_EQ(loaded.size(), 1u);
  // ISO-8601 in whole seconds: the fraction does not survive.
  EXPECT_EQ(*loaded[0].lastCompletedDate, testNow());
  EXPECT_TRUE(before.toArray()[0].toObject().value(QStringLiteral("lastCompletedDate")).isString());

  const QDateTime modified = QFileInfo(store().fileURL()).lastModified();
  store().remove(QStringLiteral("nobody"));
  EXPECT_EQ(QFileInfo(store().fileURL()).lastModified(), modified);
  store().remove(QStringLiteral("b"));
  EXPECT_FALSE(storedFile().contains(QStringLiteral("b")));
}

TEST_F(HabitStoreTest, UnreadableFileIsMovedAsideBeforeTheNextSave) {
  QDir().mkpath(platform::Paths::documentsDir());
  QFile f(store().fileURL());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  f.close();

  EXPECT_TRUE(store().load(QStringLiteral("a")).empty());
  store().save({makeHabit(QStringLiteral("Reading"))}, QStringLiteral("a"));
  EXPECT_EQ(storedFile().keys(), QStringList{QStringLiteral("a")});
  // The damaged file, with whatever other users it held, is kept beside.
  ASSERT_EQ(asideFiles().size(), 1);
}

TEST_F(HabitStoreTest, UnreadableHabitIsSkippedAndKeptOnSave) {
  QJsonObject good = makeHabit(QStringLiteral("Reading")).toJson(platform::json::DateForm::Iso8601);
  QJsonObject bad = good;
  bad.insert(QStringLiteral("streak"), QStringLiteral("seven"));
  platform::DocumentStore::writeJson(store().fileURL(),
                                     QJsonDocument(QJsonObject{{QStringLiteral("a"), QJsonArray{bad, good}}}));
  const auto loaded = store().load(QStringLiteral("a"));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].templateName, QStringLiteral("Reading"));

  store().save(loaded, QStringLiteral("a"));
  const QJsonArray written = storedFile().value(QStringLiteral("a")).toArray();
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[1].toObject(), bad);
  EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(HabitStoreTest, SignedOutHabitsLiveInUserDefaultsWithReferenceDates) {
  UserHabit walk = makeHabit(QStringLiteral("Walk Outside"), VerificationType::stepCount, QStringLiteral("3000 steps in 30 min"));
  walk.stepGoal = 3000;
  UserHabit sleep = makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00"));
  sleep.lastCompletedDate = testNow();
  setHabits({walk, sleep});
  const auto data = defaults().data(QStringLiteral("userHabits"));
  ASSERT_TRUE(data);
  const QJsonArray list = QJsonDocument::fromJson(*data).array();
  ASSERT_EQ(list.size(), 2);
  EXPECT_TRUE(list[1].toObject().value(QStringLiteral("lastCompletedDate")).isDouble());

  HabitController::resetSharedForTesting();
  // Restored in category order: sleep before walking.
  EXPECT_EQ(namesOf(controller().habits.get()), (std::vector<QString>{QStringLiteral("Sleep"), QStringLiteral("Walk Outside")}));
  EXPECT_FALSE(controller().isRestoringHabits.get());
  EXPECT_FALSE(QFile::exists(LocalHabitStore::shared().fileURL()));  // the per-user file is for signed-in users
}

TEST_F(HabitStoreTest, SignedInLoadEntersRestoreStateOnlyWithoutAZeroHint) {
  struct Row {
    const char *name;
    std::optional<int> hint;
    bool restores;
  };
  for (const Row &row : std::vector<Row>{{"no hint", std::nullopt, true}, {"hint 0", 0, false}, {"hint 3", 3, true}}) {
    SCOPED_TRACE(row.name);
    resetApp();
    resetHabitServices();
    fake::FakeUser &user = server.addUser(QStringLiteral("%1@vantry.test").arg(row.hint.value_or(-1) + 1),
                                          QStringLiteral("pw-123456"));
    if (row.hint) defaults().set(QStringLiteral("habitCountHint.") + user.id, *row.hint);
    HabitController::restoreWatchdogDelay = std::chrono::milliseconds(8000);
    server.holdPath(QStringLiteral("/rest/v1/habits"));
    // Straight after the session is stored, while the backend has not answered.
    ASSERT_TRUE(await(auth().signIn(user.email, QStringLiteral("pw-123456"))).ok());
    EXPECT_EQ(controller().isRestoringHabits.get(), row.restores);
    EXPECT_EQ(controller().isRestoreWatchdogRunning(), row.restores);
    server.releaseHeld();
    waitForSync();  // the first server sync ends the restore state
    EXPECT_FALSE(controller().isRestoringHabits.get());
    EXPECT_EQ(defaults().value(QStringLiteral("habitCountHint.") + user.id).toInt(-1), 0);
  }
}

TEST_F(HabitStoreTest, RestoreWatchdogEndsTheRestoreWhenTheBackendNeverAnswers) {
  HabitController::restoreWatchdogDelay = std::chrono::milliseconds(300);
  server.holdPath(QStringLiteral("/rest/v1/habits"));  // the backend never answers
  const fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  ASSERT_TRUE(await(auth().signIn(user.email, QStringLiteral("secret-1"))).ok());
  ASSERT_TRUE(controller().isRestoringHabits.get());
  // While restoring, a save of the empty list leaves the hint alone.
  controller().saveHabits();
  EXPECT_FALSE(defaults().contains(QStringLiteral("habitCountHint.") + user.id));
  EXPECT_TRUE(server.waitUntil([] { return !HabitController::shared().isRestoringHabits.get(); }));
  EXPECT_EQ(defaults().value(QStringLiteral("habitCountHint.") + user.id).toInt(-1), 0);
  HabitController::restoreWatchdogDelay = std::chrono::milliseconds(8000);
  server.releaseHeld();
}

TEST_F(HabitStoreTest, GuestHabitsWithNewNamesMoveIntoTheUsersList) {
  fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  LocalHabitStore::shared().save({makeHabit(QStringLiteral("Reading"))}, user.id);
  setHabits({makeHabit(QStringLiteral("Reading")), makeHabit(QStringLiteral("Writing"))});  // signed out
  ASSERT_TRUE(defaults().contains(QStringLiteral("userHabits")));

  signInAndSync();  // the session store merges the guest habits, then loads
  EXPECT_EQ(namesOf(LocalHabitStore::shared().load(user.id)),
            (std::vector<QString>{QStringLiteral("Reading"), QStringLiteral("Writing")}));
  EXPECT_FALSE(defaults().contains(QStringLiteral("userHabits")));
  EXPECT_EQ(namesOf(controller().habits.get()),
            (std::vector<QString>{QStringLiteral("Reading"), QStringLiteral("Writing")}));
}

TEST_F(HabitStoreTest, GuestKeyStaysWhenNothingIsNewToTheUser) {
  const fake::FakeUser &user = signInAndSync();
  LocalHabitStore::shared().save({makeHabit(QStringLiteral("Reading"))}, user.id);
  defaults().setData(QStringLiteral("userHabits"),
                     platform::json::compact(QJsonArray{
                         makeHabit(QStringLiteral("Reading")).toJson(platform::json::DateForm::ReferenceSeconds)}));
  EXPECT_EQ(controller().mergeGuestHabits(), 0);
  EXPECT_TRUE(defaults().contains(QStringLiteral("userHabits")));
}

TEST_F(HabitStoreTest, SignOutWithTheBackendDownKeepsWhatNeverWentAndSendsItAtTheNextSignIn) {
  const QString userId = signInAndSync().id;
  HabitCompletionHistory &history = HabitCompletionHistory::shared();
  history.loadForUser(userId);
  auto verificationRows = [this] { return server.tables().rows(QStringLiteral("verification_records")); };
  auto storedDays = [&userId] {
    const auto read = platform::DocumentStore::readJson(HabitCompletionHistory::storeFilePath(), platform::store_limits::completionDays);
    return read.document.object().value(userId).toArray();
  };

  // Days checked off by hand (a recorded habit's day would need the backend's grading verdict).
  // Sent while the backend answers, and confirmed by a sync.
  const UserHabit sent = makeHabit(QStringLiteral("Reading"), VerificationType::manual);
  controller().addHabit(sent);
  history.recordCompletion(*sent.id, testNow());
  ASSERT_TRUE(waitForBackgroundWork());
  await(controller().runServerSync());
  ASSERT_EQ(verificationRows().size(), 1u);

  // The backend's data API goes down: a new habit and its day go nowhere.
  server.scriptFailure("", QStringLiteral("/rest/v1/"), fake::HttpReply::dropped(), 100000);
  const UserHabit unsent = makeHabit(QStringLiteral("Meditation"), VerificationType::manual);
  controller().addHabit(unsent);
  history.recordCompletion(*unsent.id, testNow());
  ASSERT_TRUE(waitForBackgroundWork());

  await(auth().signOutAfterPushing(std::chrono::seconds(20)));
  ASSERT_FALSE(auth().isLoggedIn.get());
  EXPECT_EQ(namesOf(LocalHabitStore::shared().load(userId)), std::vector<QString>{"Meditation"});
  const QJsonArray days = storedDays();
  ASSERT_EQ(days.size(), 1);
  EXPECT_EQ(days.at(0).toObject().value("habitId").toString(), lowerId(unsent));
  EXPECT_EQ(habitRows().size(), 1u);
  EXPECT_EQ(verificationRows().size(), 1u);

  // Up again: the same user's next sign-in sends the outbox (the app root
  // loads and pushes the history when the signed-in app shows).
  server.clearScriptedFailures();
  signInAndSync();
  history.loadForUser(userId);
  await(history.pushToServer());
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(habitRows().size(), 2u);
  EXPECT_EQ(verificationRows().size(), 2u);
}

TEST_F(HabitStoreTest, SignOutForgetsTheUsersLocalStateButNotTheBackendRows) {
  const fake::FakeUser &user = signInAndSync();
  const QString userId = user.id;
  controller().addHabit(makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00")));
  ASSERT_TRUE(server.waitForRequests("POST", QStringLiteral("/rest/v1/habits"), 1));
  ASSERT_TRUE(waitForBackgroundWork());
  ASSERT_TRUE(readWidgetSnapshot());
  ASSERT_TRUE(AlarmManager::shared().habitSleepTimes.get());
  ASSERT_EQ(habitRows().size(), 1u);
  // A sync sees the row: the habit counts as sent, so sign-out keeps no outbox of it.
  await(controller().runServerSync());
  ASSERT_EQ(controller().habits.get().at(0).syncedWithServer, true);

  auth().signOut();
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(controller().habits.get().empty());
  EXPECT_TRUE(LocalHabitStore::shared().load(userId).empty());
  EXPECT_FALSE(defaults().contains(QStringLiteral("habitCountHint.") + userId));
  EXPECT_FALSE(controller().lastKnownHabitCount.get());
  EXPECT_FALSE(readWidgetSnapshot());
  EXPECT_FALSE(AlarmManager::shared().habitSleepTimes.get());
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(habitRows().size(), 1u);
  EXPECT_EQ(server.count("DELETE", QStringLiteral("/rest/v1/habits")), 0);
}

}  // namespace
}  // namespace vantry::testing
