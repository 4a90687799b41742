/*
 * Runs the two per-user verification stores through their public calls and checks both the list in
 * memory and what lies on disk. A signed-in user's entries live in one JSON file that maps user
 * ids to lists, and an empty user id sends them to a guest key in the user defaults. The tests
 * either add records or plant file content first, then load a user, which replaces the list the
 * store shows. They rely on the fixture clearing the files before it resets the shared instances,
 * so that whatever a store reads back was written by the running test.
 */
#include "Habits/VerificationCalendarStore.h"
#include "Habits/VideoVerificationSessionStore.h"

#include "QtPrinters.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace vantry::verification_stores_test {
using platform::Date;
using platform::json::DateForm;

namespace {
QString calendarFile() {
  return platform::Paths::documentPath(QLatin1String(VerificationCalendarStore::kFileName));
}
QString sessionsFile() {
  return platform::Paths::documentPath(QLatin1String(VideoVerificationSessionStore::kFileName));
}

// A file that is missing, fails to parse or holds an array at the top gives an empty object, so a
// later check on a user's list fails with a size of 0 instead of crashing.
QJsonObject readFileObject(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}
// Returns void because ASSERT_TRUE needs that. A failed open leaves this helper but not the
// calling test. The QFile closes at the end of the scope, so the bytes are on disk before a store
// reads them.
void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
// Gives bare file names, which a caller has to join to the documents directory before opening one.
QStringList asideFiles() {
  return QDir(platform::Paths::documentsDir()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
}

// The id is random on every call, so the tests tell records apart by their task text.
VerificationRecord record(const char *task, Date at) {
  VerificationRecord r;
  r.id = QUuid::createUuid();
  r.timestamp = at;
  r.taskDescription = QString::fromLatin1(task);
  r.isVerified = true;
  r.aiResponse = QStringLiteral("ok");
  return r;
}

// Keeps the list's order, which lets one comparison check both the content and the sorting.
std::vector<QString> tasks(const std::vector<VerificationRecord> &list) {
  std::vector<QString> out;
  for (const auto &r : list) out.push_back(r.taskDescription);
  return out;
}

// Every test starts with no Documents files, no defaults and fresh stores.
class VerificationStores : public ::testing::Test {
 protected:
  // The stored data goes before the objects that read it: a store created after the resets finds
  // no file and no guest key from an earlier test.
  void SetUp() override {
    QDir(platform::Paths::documentsDir()).removeRecursively();
    QFile::remove(platform::Paths::defaultsFile(QString()));
    platform::UserDefaults::resetForTesting();
    VerificationCalendarStore::resetSharedForTesting();
    VideoVerificationSessionStore::resetSharedForTesting();
    base = Date::fromUnixSeconds(1714552200);  // 2024-05-01T08:30:00Z
  }
  Date base;
};
}  // namespace

TEST_F(VerificationStores, UsersKeepTheirOwnListsNewestFirst) {
  auto &store = VerificationCalendarStore::shared();
  // a1 lies 60 s before a2 and a3. Newest first puts a1 last, and the tie between a2 and a3 falls
  // back to the order of adding.
  store.addRecordForUser(record("a1", base), QStringLiteral("A"));
  store.addRecordForUser(record("a2", base.addingTimeInterval(60)), QStringLiteral("A"));
  store.addRecordForUser(record("a3", base.addingTimeInterval(60)), QStringLiteral("A"));
  EXPECT_EQ(tasks(store.records()),
            (std::vector<QString>{"a2", "a3", "a1"}));  // equal times keep their order

  // Adding for B also switches the visible list to B, while A's three entries must stay in the
  // file.
  store.addRecordForUser(record("b1", base), QStringLiteral("B"));
  EXPECT_EQ(tasks(store.records()), std::vector<QString>{"b1"});
  const QJsonObject file = readFileObject(calendarFile());
  EXPECT_EQ(file.value(QLatin1String("A")).toArray().size(), 3);
  EXPECT_EQ(file.value(QLatin1String("B")).toArray().size(), 1);
  // Entry 0 in the file is a1, the oldest, although the list in memory ends with it: the file
  // keeps the order of adding, and the newest-first order is made for the list.
  EXPECT_EQ(
      file.value(QLatin1String("A")).toArray()[0].toObject().value(QLatin1String("timestamp")).toString(),
      QStringLiteral("2024-05-01T08:30:00Z"));

  // With the old instance dropped, the lists checked below can come from nowhere but the file.
  VerificationCalendarStore::resetSharedForTesting();
  auto &fresh = VerificationCalendarStore::shared();
  EXPECT_TRUE(fresh.records().empty());  // nothing loads on creation
  fresh.loadForUser(QStringLiteral("A"));
  EXPECT_EQ(tasks(fresh.records()), (std::vector<QString>{"a2", "a3", "a1"}));
  // A user without an entry in the file clears the list, so A's records do not stay visible after
  // a switch.
  fresh.loadForUser(QStringLiteral("nobody"));
  EXPECT_TRUE(fresh.records().empty());
}

TEST_F(VerificationStores, SignedOutRecordsLiveInDefaultsInStoredOrder) {
  auto &store = VerificationCalendarStore::shared();
  // A null user id stands for being signed out. Both records go to the guest key, and the calendar
  // file is not even created.
  store.addRecordForUser(record("late", base.addingTimeInterval(600)), QString());
  store.addRecordForUser(record("early", base), QString());
  EXPECT_EQ(tasks(store.records()), (std::vector<QString>{"late", "early"}));
  EXPECT_FALSE(QFile::exists(calendarFile()));
  const auto data =
      platform::UserDefaults::standard().data(QLatin1String(VerificationCalendarStore::kGuestKey));
  ASSERT_TRUE(data);
  EXPECT_EQ(QJsonDocument::fromJson(*data).array().size(), 2);

  // Guest records must not show up under an account, and they come back once the user id is empty
  // again.
  store.loadForUser(QStringLiteral("A"));
  EXPECT_TRUE(store.records().empty());
  store.loadForUser(QString());
  EXPECT_EQ(tasks(store.records()), (std::vector<QString>{"late", "early"}));
}

TEST_F(VerificationStores, FractionsAreDroppedAndDaysAreLocal) {
  auto &store = VerificationCalendarStore::shared();
  const Date midnight = *platform::Calendar::date(2024, 5, 2);
  // One second before local midnight is still 1 May, while midnight itself already belongs to 2
  // May.
  store.addRecordForUser(record("before", midnight.addingTimeInterval(-1)), QStringLiteral("A"));
  store.addRecordForUser(record("at", midnight), QStringLiteral("A"));
  const Date later = platform::Calendar::addingDays(base, 5);
  // Stored times have whole seconds, so 08:30:00.75 on 6 May has to come back as 08:30:00, which
  // is `later` itself.
  store.addRecordForUser(record("fraction", later.addingTimeInterval(0.75)), QStringLiteral("A"));

  // Any moment of a day selects that day: 23:00 on 1 May finds "before", and 01:00 on 2 May finds
  // "at".
  EXPECT_EQ(tasks(store.recordsOnDay(midnight.addingTimeInterval(-3600))), std::vector<QString>{"before"});
  EXPECT_EQ(tasks(store.recordsOnDay(midnight.addingTimeInterval(3600))), std::vector<QString>{"at"});

  store.loadForUser(QStringLiteral("A"));
  const auto fraction = std::find_if(store.records().begin(), store.records().end(), [](const auto &r) {
    return r.taskDescription == QLatin1String("fraction");
  });
  ASSERT_NE(fraction, store.records().end());
  EXPECT_EQ(fraction->timestamp, later);
}

// One record that cannot be read no longer empties the file: it is skipped on
// reading, and adding for another user leaves every other list as it was.
TEST_F(VerificationStores, AnUnreadableRecordIsSkippedAndOtherUsersSurviveTheNextAdd) {
  // A's first entry lacks taskDescription and so cannot be read; its second is complete. C is
  // there to show that a user who is not loaded survives too.
  const QByteArray stored = R"({
    "A": [{"timestamp":"2024-05-01T08:30:00Z","isVerified":true,"aiResponse":"no task"},
          {"timestamp":"2024-05-01T09:30:00Z","taskDescription":"kept","isVerified":true,"aiResponse":"ok"}],
    "C": [{"timestamp":"2024-05-01T07:00:00Z","taskDescription":"c1","isVerified":false,"aiResponse":""}]
  })";
  writeFile(calendarFile(), stored);
  QStringList logged;
  const auto previous =
      platform::setLogSink([&logged](platform::LogLevel, const QString &m) { logged << m; });

  auto &store = VerificationCalendarStore::shared();
  store.loadForUser(QStringLiteral("A"));
  EXPECT_EQ(tasks(store.records()), std::vector<QString>{"kept"});
  store.addRecordForUser(record("b1", base), QStringLiteral("B"));
  // The sink holds a reference to the local `logged`, so it is put back before the test ends. The
  // checks above do not return early, which means this line is reached even when one fails.
  platform::setLogSink(previous);

  const QJsonObject before = QJsonDocument::fromJson(stored).object();
  const QJsonObject after = readFileObject(calendarFile());
  // Parsed values are compared, so spacing and key order do not matter. A's list must still
  // contain the entry that was skipped on loading: skipping hides it from the list but does not
  // delete it.
  EXPECT_EQ(after.value(QLatin1String("A")), before.value(QLatin1String("A")));
  EXPECT_EQ(after.value(QLatin1String("C")), before.value(QLatin1String("C")));
  EXPECT_EQ(after.value(QLatin1String("B")).toArray().size(), 1);
  EXPECT_FALSE(logged.filter(QStringLiteral("unreadable")).isEmpty());
}

TEST_F(VerificationStores, AFileThatIsNotAUserMapIsMovedAsideBeforeTheNextWrite) {
  struct Row {
    const char *name;
    QByteArray content;
  };
  // Three ways to miss the expected shape: text cut off in the middle, a valid document of the
  // wrong type, and a map whose value for A is an object where a list belongs.
  const std::vector<Row> rows = {
      {"not JSON", "{\"A\": [ {\"timestamp\""},
      {"an array at the top", "[]"},
      {"a user value that is no list", R"({"A": {"records": []}})"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Clearing the folder for each row keeps the count of set-aside files at exactly one. The
    // shared store is not reset, so the next load also has to drop the record left from the row
    // before.
    QDir(platform::Paths::documentsDir()).removeRecursively();
    writeFile(calendarFile(), row.content);
    auto &store = VerificationCalendarStore::shared();
    store.loadForUser(QStringLiteral("A"));
    EXPECT_TRUE(store.records().empty());
    // Loading only yields an empty list; the add needs to write, and the old content has to be out
    // of the way by then. The new file therefore holds B alone.
    store.addRecordForUser(record("new", base), QStringLiteral("B"));
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    QFile kept(platform::Paths::documentsDir() + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The set-aside copy must match byte for byte, so that nothing of the damaged data is lost.
    EXPECT_EQ(kept.readAll(), row.content);
    EXPECT_EQ(readFileObject(calendarFile()).keys(), QStringList{"B"});
  }
}

TEST_F(VerificationStores, AnUnreadableGuestCopyIsKeptAside) {
  auto &defaults = platform::UserDefaults::standard();
  // The guest list gets the same care as the file: the bad bytes move to a new defaults key that
  // starts with the guest key's name, and the new record takes their place.
  defaults.setData(QLatin1String(VerificationCalendarStore::kGuestKey), QByteArray("not json"));
  auto &store = VerificationCalendarStore::shared();
  store.addRecordForUser(record("guest", base), QString());
  EXPECT_EQ(tasks(store.records()), std::vector<QString>{"guest"});
  const QStringList aside = defaults.keys().filter(QStringLiteral("verification_records_guest.unreadable-"));
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(defaults.data(aside.first()), QByteArray("not json"));
}

TEST_F(VerificationStores, SessionsAreReadPerUserAndByStartDay) {
  VideoVerificationSession early, late;
  early.startedAt = base;
  early.endedAt = base.addingTimeInterval(300);
  early.summary = QStringLiteral("early");
  late.startedAt = base.addingTimeInterval(3600);
  late.endedAt = base.addingTimeInterval(3900);
  // Sessions are written oldest first, followed by an entry with nothing but a malformed id.
  // Loading has to sort the two good ones newest first and skip the third.
  const QJsonObject file{
      {QStringLiteral("A"), QJsonArray{early.toJson(DateForm::Iso8601), late.toJson(DateForm::Iso8601),
                                       QJsonObject{{QStringLiteral("id"), QStringLiteral("broken")}}}}};
  writeFile(sessionsFile(), QJsonDocument(file).toJson());

  auto &store = VideoVerificationSessionStore::shared();
  store.loadForUser(QStringLiteral("A"));
  ASSERT_EQ(store.sessions().size(), 2u);
  EXPECT_EQ(store.sessions()[0], late);
  EXPECT_EQ(store.sessions()[1], early);
  EXPECT_EQ(store.sessionsOnDay(base).size(), 2u);
  EXPECT_TRUE(store.sessionsOnDay(platform::Calendar::addingDays(base, 1)).empty());

  store.loadForUser(QStringLiteral("B"));
  EXPECT_TRUE(store.sessions().empty());

  // The guest key holds a bare array, without the map by user id that the file has.
  platform::UserDefaults::standard().setData(
      QLatin1String(VideoVerificationSessionStore::kGuestKey),
      platform::json::compact(QJsonArray{early.toJson(DateForm::Iso8601)}));
  store.loadForUser(QString());
  ASSERT_EQ(store.sessions().size(), 1u);
  EXPECT_EQ(store.sessions()[0], early);
}

TEST_F(VerificationStores, ObserversHearEveryLoad) {
  auto &store = VerificationCalendarStore::shared();
  int changes = 0;
  store.subscribe([&changes] { ++changes; });
  store.loadForUser(QStringLiteral("A"));
  store.addRecordForUser(record("a", base), QStringLiteral("A"));
  // One call for the load and one for the add. The exact count also catches a store that notifies
  // twice for a single add.
  EXPECT_EQ(changes, 2);
}

}  // namespace vantry::verification_stores_test
