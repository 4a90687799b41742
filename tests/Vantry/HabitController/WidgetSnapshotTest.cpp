// The today widget's snapshot: its keychain item is written only when
// something but the build time changed, its JSON form, and the rows built
// from the habits.
#include "HabitControllerTestSupport.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/HabitAmounts.h"
#include "Social/HabitWidgetItems.h"
#include "Habits/HabitWidgetSnapshot.h"
#include "Habits/SleepActivityAlert.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Keychain.h"
#include "platform/system/WidgetCenter.h"
#include "support/DeviceDays.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>

namespace vantry::testing {
namespace {

// Follows the widget's data from the habits to the stored snapshot and on to the reload request,
// together with the sleep alert record that publishing keeps up to date. Item building and
// snapshot writing are called directly in some tests and through the controller in others. The
// controller does its keychain work on a background queue, so those tests wait for it before they
// read the snapshot or count reloads. The keychain item, the reload counter and the alert's
// directory are shared state, which is why tests compare counts with an earlier value and clear
// away files they leave.
class WidgetSnapshotTest : public ControllerTest {
 protected:
  // A running count of requests, so it only means something as a difference from a value taken
  // earlier in the same test.
  static int reloads() { return platform::WidgetCenter::reloadRequestCount(QStringLiteral("TodayHabitsWidget")); }
  // The day is derived from the build time, so moving the time within one day changes the build
  // time alone, while moving it past midnight changes the day too. The snapshot counts as signed
  // in unless a test alters it.
  static HabitWidgetSnapshot snapshot(platform::Date when, std::vector<HabitWidgetItem> items = {}) {
    return HabitWidgetSnapshot{when, platform::Calendar::startOfDay(when), true, std::move(items)};
  }
  // The id is the same for each item made here, so two of them differ just by name until a test
  // sets more.
  static HabitWidgetItem item(const QString &name) {
    HabitWidgetItem i;
    i.id = QStringLiteral("ID");
    i.name = name;
    return i;
  }
};

TEST_F(WidgetSnapshotTest, WrittenOnlyWhenSomethingButTheBuildTimeChanged) {
  const platform::Date t = testNow();
  EXPECT_TRUE(writeWidgetSnapshot(snapshot(t, {item(QStringLiteral("Reading"))})));
  // A minute later with the same day and the same item: nothing the widget shows has changed, so
  // the write is skipped and reported as false.
  EXPECT_FALSE(writeWidgetSnapshot(snapshot(t.addingTimeInterval(60), {item(QStringLiteral("Reading"))})));
  EXPECT_EQ(readWidgetSnapshot()->generatedAt, t);  // the time of the last real change

  struct Row {
    const char *name;
    HabitWidgetSnapshot next;
  };
  HabitWidgetItem water = item(QStringLiteral("Reading"));
  // Differs from the stored item only in holding a share of 0 where the other has none. A
  // comparison that treated the two alike would skip the write.
  water.waterFraction = 0;
  HabitWidgetSnapshot signedOut = snapshot(t, {item(QStringLiteral("Reading"))});
  signedOut.isSignedIn = false;
  const std::vector<Row> rows{
      {"a new day", snapshot(t.addingTimeInterval(86400), {item(QStringLiteral("Reading"))})},
      {"a changed item", snapshot(t, {item(QStringLiteral("Writing"))})},
      {"a water share of 0 is not an absent one", snapshot(t, {water})},
      {"signed out", signedOut},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Puts the same starting snapshot back before each row, so that a row is compared with it and
    // not with what the previous row wrote. The result is not checked, because for the first row
    // this snapshot is already stored and nothing is written.
    writeWidgetSnapshot(snapshot(t, {item(QStringLiteral("Reading"))}));
    EXPECT_TRUE(writeWidgetSnapshot(row.next));
    // Compares the whole snapshot, build time included, so a real change must also bring the new
    // time with it.
    EXPECT_EQ(*readWidgetSnapshot(), row.next);
  }

  deleteWidgetSnapshot();
  EXPECT_FALSE(readWidgetSnapshot());
  // An item that cannot be read counts as none and is overwritten.
  platform::Keychain::write(QStringLiteral("com.example.Vantry.widget"), QStringLiteral("widget.todaySnapshot"), "{oops");
  EXPECT_FALSE(readWidgetSnapshot());
  // Even a snapshot without items is written here, since there is no readable one to equal it.
  EXPECT_TRUE(writeWidgetSnapshot(snapshot(t)));
}

TEST_F(WidgetSnapshotTest, JsonFormLeavesAbsentFieldsOutAndDatesAreReferenceSeconds) {
  const QJsonObject itemJson = item(QStringLiteral("Reading")).toJson();
  // Only the fields that have a value appear as keys. A new field that is always written changes
  // this count.
  EXPECT_EQ(itemJson.keys().size(), 7);
  const QJsonObject json = snapshot(testNow()).toJson();
  EXPECT_DOUBLE_EQ(json.value(QStringLiteral("generatedAt")).toDouble(), testNow().timeIntervalSinceReferenceDate());
  // Reading the JSON back must give an equal snapshot, here with an empty list of habits.
  EXPECT_EQ(HabitWidgetSnapshot::fromJson(json), snapshot(testNow()));
}

TEST_F(WidgetSnapshotTest, PublishingReloadsTheWidgetOnlyAfterARealChange) {
  // There is a habit, yet the stored snapshot must list none: while signed out, the widget is told
  // only that nobody is signed in.
  setHabits({makeHabit(QStringLiteral("Reading"))});  // signed out
  ASSERT_TRUE(waitForBackgroundWork());  // the keychain is written on the snapshot's queue
  auto stored = readWidgetSnapshot();
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->isSignedIn);
  EXPECT_TRUE(stored->habits.empty());

  freshController();
  signInAndSync();
  const int before = reloads();
  controller().addHabit(makeHabit(QStringLiteral("Reading")));
  ASSERT_TRUE(waitForBackgroundWork());
  // Adding the habit must lead to exactly one reload, although the snapshot may be published more
  // than once on the way.
  EXPECT_EQ(reloads(), before + 1);
  // Publishing again and saving unchanged habits both lead to an equal snapshot, so neither may
  // ask for another reload.
  controller().publishWidgetSnapshot();
  controller().saveHabits();
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(reloads(), before + 1);
  ASSERT_EQ(readWidgetSnapshot()->habits.size(), 1u);
}

// A keyring that notes whether the widget's item was ever asked for on the UI thread.
struct ThreadNotingKeyring final : platform::PersistentSecretStore {
  // The counters are shared pointers because the keyring is handed over to the keychain, and the
  // test still reads them after that keyring has been replaced. They are atomic because calls can
  // come from several threads.
  std::shared_ptr<std::atomic<int>> widgetCalls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> onUiThread = std::make_shared<std::atomic<int>>(0);
  std::map<QString, QByteArray> items;
  // Guards the item map only. The counters are updated before the lock is taken.
  std::mutex mutex;

  // Other services use this keyring as well, so their calls are left out of both counts. The UI
  // thread is taken to be the one that the application object lives in.
  void note(const QString &service) {
    if (service != QLatin1String(kWidgetSnapshotService)) return;
    ++*widgetCalls;
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++*onUiThread;
  }
  platform::SecretStatus connect(QString &) override { return platform::SecretStatus::Found; }
  platform::SecretRead read(const QString &service, const QString &account) override {
    note(service);
    std::lock_guard lock(mutex);
    const auto it = items.find(service + u'/' + account);
    // An item that was never written gives a default result instead of a found but empty secret.
    if (it == items.end()) return {};
    return {platform::SecretStatus::Found, it->second};
  }
  platform::SecretStatus write(const QString &service, const QString &account, const QByteArray &secret) override {
    note(service);
    std::lock_guard lock(mutex);
    items[service + u'/' + account] = secret;
    return platform::SecretStatus::Found;
  }
  platform::SecretStatus remove(const QString &service, const QString &account) override {
    note(service);
    std::lock_guard lock(mutex);
    // Erasing returns how many entries went away, so removing a missing item is reported as
    // absent.
    return items.erase(service + u'/' + account) ? platform::SecretStatus::Found : platform::SecretStatus::Absent;
  }
};

TEST_F(WidgetSnapshotTest, TheKeychainIsNeverAskedOnTheUiThread) {
  auto keyring = std::make_unique<ThreadNotingKeyring>();
  // Both pointers have to be copied before the keyring is moved into the keychain below, as the
  // local pointer is empty from then on.
  const auto calls = keyring->widgetCalls;
  const auto onUiThread = keyring->onUiThread;
  platform::Keychain::installPersistentStore(std::move(keyring));
  const int before = reloads();
  signInAndSync();
  controller().addHabit(makeHabit(QStringLiteral("Reading")));
  auth().signOut();
  // The queued work must finish while the noting keyring is still installed. If the backend were
  // switched first, late calls would go uncounted.
  ASSERT_TRUE(waitForBackgroundWork());
  platform::Keychain::useMemoryBackend();
  EXPECT_GE(*calls, 3);  // publish (read, write) and the removal at sign-out
  // Says something only together with the check above: a count of 0 on the UI thread would also
  // hold if the keychain had never been asked.
  EXPECT_EQ(*onUiThread, 0);
  EXPECT_GE(reloads(), before + 2);
}

TEST_F(WidgetSnapshotTest, ItemsFromTheHabitsOwnState) {
  defaults().set(QStringLiteral("user_id"), QStringLiteral("u1"));
  UserHabit water = makeHabit(QStringLiteral("Drink Water"), VerificationType::water, QStringLiteral("2 L"));
  // 2500 ml against a goal of 2 L is a share of 1.25, which is capped at 1.0, while the detail
  // text still gives the real amount as 2.5 of 2 L.
  water.todayWaterMilliliters = 2500;
  water.todayWaterAt = testNow();
  // "lots" cannot be read as an amount, so 2000 ml stands in as the goal, and 500 of 2000 gives
  // the 0.25 expected below.
  UserHabit unreadableGoal = makeHabit(QStringLiteral("Hydration"), VerificationType::water, QStringLiteral("lots"));
  unreadableGoal.todayWaterMilliliters = 500;
  UserHabit noId = makeHabit(QStringLiteral("Reading"), VerificationType::video, QStringLiteral("  "));
  // A habit without an id still gets a row, with an empty id text.
  noId.id.reset();
  // The goal text is the list of supplements, and here it is empty. The completed flag set next
  // must not be enough to show the row as done.
  UserHabit supplements = makeHabit(QStringLiteral("Supplements"), VerificationType::manual, QString());
  supplements.isCompletedToday = true;
  UserHabit sleep = makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00"));
  UserHabit done = makeHabit(QStringLiteral("Meal Prep"), VerificationType::video, QStringLiteral("1 day/week"));
  done.isCompletedToday = true;
  done.streak = 3;

  const auto items = buildWidgetItems({water, unreadableGoal, noId, supplements, sleep, done}, testNow());
  // The checks below go by position, so the items must come out in the order of the habits passed
  // in, with none dropped.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].waterFraction, 1.0);  // capped
  EXPECT_EQ(items[0].objectKind, QStringLiteral("water"));
  EXPECT_EQ(items[0].detail, QStringLiteral("2.5 of 2 L"));
  EXPECT_EQ(items[1].waterFraction, 0.25);  // against 2000 ml
  EXPECT_EQ(items[2].id, QString());
  EXPECT_FALSE(items[2].scheduledMinutes);
  EXPECT_EQ(items[2].detail, QStringLiteral("0 min"));  // scored: not done, no minute goal
  EXPECT_FALSE(items[3].isDone);  // an empty list is never done
  EXPECT_EQ(items[4].detail, QStringLiteral("Bed ") + localizedClockTime(QStringLiteral("22:30")));
  EXPECT_EQ(items[4].objectKind, QStringLiteral("sleep"));
  EXPECT_TRUE(items[5].isDone);
  EXPECT_EQ(items[5].streak, 3);
  EXPECT_EQ(items[5].detail, QStringLiteral("Done"));
  EXPECT_EQ(items[5].id, platform::json::uuidText(*done.id));
  EXPECT_EQ(items[5].goal, QStringLiteral("1 day/week"));
}

TEST_F(WidgetSnapshotTest, ATodaysCompletionNotYetOnTheServerCountsThroughALocalRecord) {
  UserHabit done = makeHabit(QStringLiteral("Reading"));
  done.isCompletedToday = true;
  const UserHabit open = makeHabit(QStringLiteral("Writing"));
  // Just the completed habit yields a record. Its id is the habit's own id behind "local-", which
  // keeps it apart from a record that carries the bare id.
  const auto records = widgetCompletionRecords({done, open}, QStringLiteral("u1"), testNow());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, QStringLiteral("local-") + platform::json::uuidText(*done.id));
  EXPECT_TRUE(records[0].isVerified);
}

TEST_F(WidgetSnapshotTest, SleepInputsComeFromTheCachedDeviceDaysOfTheLastThreeDays) {
  UserHabit sleep = makeHabit(QStringLiteral("Sleep"), VerificationType::activity);
  sleep.configValue = QStringLiteral("23:00-07:00");
  // Every quarter reported; busy 18:00-22:30 on the 4th and 07:30-10:00 on the 5th.
  using testing_support::busyDeviceDay;
  // The numbers are quarter hours since midnight: 72 is 18:00, 90 is 22:30, 30 is 07:30 and 40 is
  // 10:00. The gap between the two busy spans gives the night from 22:30 to 07:30, set against the
  // goal of 23:00 to 07:00.
  RemoteDataCache::shared().saveList(std::vector<DeviceDayRow>{busyDeviceDay(QStringLiteral("2024-03-04"), 72, 90),
                                                               busyDeviceDay(QStringLiteral("2024-03-05"), 30, 40)},
                                     QStringLiteral("device_days_calendar"), QStringLiteral("u1"),
                                     [](const DeviceDayRow &r) { return r.toJson(); });

  const WidgetSleepInputs inputs = widgetSleepInputs({sleep}, QStringLiteral("u1"), testNow());
  // The 4th: a quiet, reported night on a day with use. The 5th: asleep 30
  // minutes early but up 30 minutes late, so the inferred night fails it.
  EXPECT_EQ(inputs.credits, (SleepCredits{{at(2024, 3, 4), 1.0}, {at(2024, 3, 5), 0.0}}));
  // A night is filed under the day of waking up. The 4th has a credit but no entry here.
  EXPECT_EQ(inputs.nights, (InferredNights{{at(2024, 3, 5), {at(2024, 3, 4, 22, 30), at(2024, 3, 5, 7, 30)}}}));
  // The cache was filled for "u1", so another user must get no credits from it.
  EXPECT_TRUE(widgetSleepInputs({sleep}, QStringLiteral("u2"), testNow()).credits.empty());
}

TEST_F(WidgetSnapshotTest, PublishingKeepsTheSleepAlertRecordInLine) {
  const fake::FakeUser &user = signInAndSync();
  const QString dir = *SleepActivityAlert::directoryURL();
  const QString config = dir + QStringLiteral("/config.json");
  controller().addHabit(makeHabit(QStringLiteral("Sleep"), VerificationType::activity, QStringLiteral("22:30-07:00")));
  // Checked without waiting for background work, so the alert record has to be on disk by the time
  // addHabit returns, unlike the widget's keychain item.
  ASSERT_TRUE(QFile::exists(config));
  // The habit's goal "22:30-07:00" is split into a bedtime and a wake time, and the record also
  // carries the id of the signed-in user.
  EXPECT_EQ(SleepActivityAlert::Config::fromJson(
                QJsonDocument::fromJson(*platform::DocumentStore::readBytes(config, platform::store_limits::smallFile)).object()),
            (SleepActivityAlert::Config{user.id, QStringLiteral("22:30"), QStringLiteral("07:00")}));

  // The user's switch withholds it.
  platform::DocumentStore::writeJson(dir + QStringLiteral("/prefs.json"), QJsonDocument(QJsonObject{{user.id, false}}));
  // The switch takes effect with the next publish, which must remove the existing record and not
  // just stop updating it.
  controller().publishWidgetSnapshot();
  EXPECT_FALSE(QFile::exists(config));
}

// The record is written only when it differs: an equal one (however it is
// spelled) is left as it is, an unreadable one is replaced, and none removes a
// stored record; a malformed file counts as no record and is left alone, byte
// for byte, and one past the store's limit is set aside whole beside it.
TEST(SleepActivityAlertRecord, WrittenOnlyWhenItDiffers) {
  using Config = SleepActivityAlert::Config;
  const QString dir = *SleepActivityAlert::directoryURL();
  const QString file = dir + QStringLiteral("/config.json");
  const Config night{QStringLiteral("u1"), QStringLiteral("22:30"), QStringLiteral("07:00")};
  const QByteArray nightBytes = R"({"userId":"u1","bedtime":"22:30","wakeTime":"07:00"})";
  // A record the store will not read: past its limit.
  const QByteArray oversized = nightBytes + QByteArray(int(platform::store_limits::sleepAlert.maxBytes), ' ');
  // A time far in the past: a file that is written again gets a current time, so any rewrite
  // shows, even one with the same bytes.
  const QDateTime stamp(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
  const struct {
    const char *name;
    std::optional<QByteArray> stored;  // none: no file
    std::optional<Config> config;
    bool written;                  // the file was replaced
    std::optional<Config> after;   // none: no record in the file
    bool left = false;             // a file that holds no record stays
    bool setAside = false;         // the stored bytes were moved to config.json.unreadable-<time>
  } cases[] = {
      {"equal", nightBytes, night, false, night},
      {"equal, spelled otherwise", QByteArray(R"({ "wakeTime": "07:00", "bedtime": "22:30", "userId": "u1", "x": 1 })"),
       night, false, night},
      {"another bedtime", QByteArray(R"({"userId":"u1","bedtime":"23:00","wakeTime":"07:00"})"), night, true, night},
      {"another user", QByteArray(R"({"userId":"u2","bedtime":"22:30","wakeTime":"07:00"})"), night, true, night},
      {"not JSON", QByteArray("{not json"), night, true, night},
      {"not an object", QByteArray("[1,2]"), night, true, night},
      {"a field missing", QByteArray(R"({"userId":"u1","bedtime":"22:30"})"), night, true, night},
      {"a field of another kind", QByteArray(R"({"userId":"u1","bedtime":"22:30","wakeTime":7})"), night, true, night},
      {"none yet", std::nullopt, night, true, night},
      {"none wanted", nightBytes, std::nullopt, false, std::nullopt},
      {"none wanted, unreadable", QByteArray("{not json"), std::nullopt, false, std::nullopt, true},
      {"too large to read", oversized, night, true, night, false, true},
      {"none wanted, too large to read", oversized, std::nullopt, false, std::nullopt, false, true},
      {"none either way", std::nullopt, std::nullopt, false, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, so that a case with nothing stored really starts without
    // a file.
    QFile::remove(file);
    if (c.stored) {
      ASSERT_TRUE(platform::DocumentStore::writeAtomically(file, *c.stored));
      QFile f(file);
      // Backdates the file after writing it, because the write itself sets a current time. The
      // handle closes at the end of this block, before the sync runs.
      ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    SleepActivityAlert::syncConfig(c.config, dir);
    const QStringList aside = QDir(dir).entryList({QStringLiteral("config.json.unreadable-*")}, QDir::Files);
    // Ends the test on a wrong count, because the name of the first file is used right after.
    ASSERT_EQ(aside.size(), c.setAside ? 1 : 0);
    if (c.setAside) {
      QFile kept(dir + u'/' + aside.front());
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), *c.stored) << "set aside byte for byte";
      // Removed so that the next case counts only the files it set aside itself.
      kept.remove();
    }
    // What is on disk, past the store's limit too.
    QFile written(file);
    const std::optional<QByteArray> bytes =
        written.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(written.readAll()) : std::nullopt;
    // A file must remain when a record is expected or when a malformed one is to be left alone,
    // and must be gone otherwise.
    ASSERT_EQ(bytes.has_value(), c.after.has_value() || c.left);
    // Without a file there is no time or content left to compare.
    if (!bytes) continue;
    if (c.after) EXPECT_EQ(SleepActivityAlert::Config::fromJson(QJsonDocument::fromJson(*bytes).object()), c.after);
    // For the case with nothing stored there was no backdated file, but the new one has a current
    // time and so counts as written too.
    EXPECT_EQ(QFileInfo(file).lastModified() != stamp, c.written);
    if (!c.written) EXPECT_EQ(bytes, c.stored);
  }
  // The directory is also used by the controller tests, so the last case must not leave a record
  // behind.
  QFile::remove(file);
}

}  // namespace
}  // namespace vantry::testing
