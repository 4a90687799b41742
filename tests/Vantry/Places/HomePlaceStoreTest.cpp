/*
 * Checks how a user's home circle and the log of crossings are kept in one JSON file per user, and
 * how questions about being home or away are answered from that log. The file tests write raw
 * bytes or call the shared store, then look at what the store reads and at what is left on disk.
 * The query tests pass a log straight to static functions and need no file. Since the store is
 * shared by the whole process, the fixture first delivers pending change events and then empties
 * the folder, so no test sees the files or notifications of another.
 */
#include "Health/HomePlaceStore.h"

#include "support/Waits.h"

#include "platform/core/Calendar.h"
#include "platform/core/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantry::home_place_store_test {
using platform::Date;

namespace {
// Counts from midnight UTC of one fixed day, so at(21, 30) equals the "2025-03-05T21:30:00Z"
// written in the files below.
Date at(int hour, int minute = 0, int second = 0) {
  return Date::fromUnixSeconds(1741132800.0 + hour * 3600 + minute * 60 + second);  // 2025-03-05 UTC
}
// Short forms for the logs below: a crossing is a moment and whether the user is home from then
// on.
HomeCrossing home(Date d) { return {d, true}; }
HomeCrossing away(Date d) { return {d, false}; }

HabitLocation place(double lat, double lon, double radius, const char *name) {
  HabitLocation l;
  l.latitude = lat;
  l.longitude = lon;
  l.radius = radius;
  l.locationName = QString::fromUtf8(name);
  return l;
}

// Creates the folder when needed, since a test may have just removed it. The truncation matters
// where one test writes the same path several times.
void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}
// A file that cannot be opened gives empty bytes, which then fail the comparison with the expected
// content.
QByteArray readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class HomePlaceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Changes posted by earlier tests' writes are heard before this one starts.
    EXPECT_TRUE(vantry_test::deliverPostedEvents());
    // Done after the events are delivered and before the test body, so every test begins with an
    // empty folder.
    QDir(dir()).removeRecursively();
    QDir().mkpath(dir());
  }
  static QString dir() { return platform::Paths::documentsDir() + QStringLiteral("/home_place"); }
  HomePlaceStore &store = HomePlaceStore::shared();
};

TEST_F(HomePlaceStoreTest, FileNamesFollowTheSanitisedUserId) {
  // Characters such as "/" and ":" become "_" and "-" stays. "//" turns into two underscores after
  // "home_", which makes three in a row. An empty id gets the name "anonymous" in place of a bare
  // "home_".
  const struct {
    const char *userId;
    const char *file;
  } cases[] = {{"", "home_anonymous.json"}, {"a/b:c", "home_a_b_c.json"}, {"u-1", "home_u-1.json"},
               {"//", "home___.json"}};
  for (const auto &c : cases)
    EXPECT_EQ(QFileInfo(store.fileFor(QString::fromUtf8(c.userId))).fileName(), QString::fromUtf8(c.file))
        << c.userId;
  EXPECT_EQ(QFileInfo(store.fileFor(QString())).absolutePath(), QFileInfo(dir()).absoluteFilePath());

  store.setHome(place(1, 2, 100, "Home"), QString());
  EXPECT_TRUE(QFile::exists(dir() + QStringLiteral("/home_anonymous.json")));
  EXPECT_TRUE(store.hasHome(QString()));
  // A home saved without a user id must not show up for a named user.
  EXPECT_FALSE(store.hasHome(QStringLiteral("someone")));
}

TEST_F(HomePlaceStoreTest, PayloadsThatReadAsEmpty) {
  const QString user = QStringLiteral("reader");
  const QByteArray validHome = R"("home":{"latitude":1,"longitude":2})";
  // The crossings key is required: without it even a valid home is not read. The home may be null,
  // and unknown keys do no harm. Times must have whole seconds, so "21:30:00.5Z" is refused. Empty
  // bytes stand for no file at all.
  const struct {
    const char *what;
    QByteArray bytes;
    bool hasHome;
    size_t crossings;
  } cases[] = {
      {"missing file", {}, false, 0},
      {"home and log", "{" + validHome + R"(,"crossings":[{"at":"2025-03-05T21:30:00Z","isHome":true}]})", true, 1},
      {"no crossings key", "{" + validHome + "}", false, 0},
      {"null home", R"({"home":null,"crossings":[]})", false, 0},
      {"other keys ignored", R"({"crossings":[{"at":"2025-03-05T21:30:00Z","isHome":false,"x":1}],"y":2})", false, 1},
      {"crossing without isHome", R"({"crossings":[{"at":"2025-03-05T21:30:00Z"}]})", false, 0},
      {"fractional seconds", R"({"crossings":[{"at":"2025-03-05T21:30:00.5Z","isHome":true}]})", false, 0},
      {"home without latitude", R"({"home":{"longitude":2},"crossings":[]})", false, 0},
      {"not JSON", "{nope", false, 0},
  };
  for (const auto &c : cases) {
    // Removed in every round, so that the "missing file" case holds wherever it stands in the
    // table.
    QFile::remove(store.fileFor(user));
    if (!c.bytes.isEmpty()) writeFile(store.fileFor(user), c.bytes);
    EXPECT_EQ(store.hasHome(user), c.hasHome) << c.what;
    EXPECT_EQ(store.crossings(user).size(), c.crossings) << c.what;
  }
  // Reading never moves a file aside or changes it.
  EXPECT_EQ(readFile(store.fileFor(user)), QByteArray("{nope"));
}

TEST_F(HomePlaceStoreTest, HomeAndLogRoundTrip) {
  const QString user = QStringLiteral("rt");
  // Written by hand and not through setHome, so the test fixes the format on disk, not merely that
  // the store understands its own output.
  writeFile(store.fileFor(user), R"({"home":{"id":"6A1B8C3E-0D2F-4A5B-9C7D-1E2F3A4B5C6D","latitude":52.5,)"
                                 R"("longitude":13.4,"locationName":"Flat","radius":120},)"
                                 R"("crossings":[{"at":"2025-03-05T21:30:00Z","isHome":true},)"
                                 R"({"at":"2025-03-05T08:00:00Z","isHome":false}]})");
  const auto h = store.home(user);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->locationName, QStringLiteral("Flat"));
  EXPECT_EQ(h->radius, 120);
  // File order, not sorted.
  EXPECT_EQ(store.crossings(user), (std::vector<HomeCrossing>{home(at(21, 30)), away(at(8))}));
}

TEST_F(HomePlaceStoreTest, SetHomeKeepsTheLogOnlyForTheSameCircle) {
  const QString user = QStringLiteral("setter");
  // 52.5, 13.25 and 120 have exact binary forms, so the unchanged circle compares equal after
  // passing through text.
  const QByteArray saved = R"({"home":{"id":"6A1B8C3E-0D2F-4A5B-9C7D-1E2F3A4B5C6D","latitude":52.5,)"
                           R"("longitude":13.25,"locationName":"Flat","radius":120},)"
                           R"("crossings":[{"at":"2025-03-05T21:30:00Z","isHome":true}]})";
  // The log belongs to a circle: its crossings say nothing about another one. A new name or id
  // keeps it, while the smallest change of latitude, longitude or radius clears it, as there is no
  // tolerance.
  const struct {
    const char *what;
    HabitLocation next;
    bool keepsLog;
  } cases[] = {
      {"same circle, new name and id", place(52.5, 13.25, 120, "Renamed"), true},
      {"radius a hair larger", place(52.5, 13.25, 120.000001, "Flat"), false},
      {"latitude moved", place(52.5000001, 13.25, 120, "Flat"), false},
      {"longitude moved", place(52.5, 13.2500001, 120, "Flat"), false},
  };
  for (const auto &c : cases) {
    // Restores the saved home and its one crossing, since the round before has replaced them.
    writeFile(store.fileFor(user), saved);
    store.setHome(c.next, user);
    EXPECT_EQ(store.crossings(user).size(), c.keepsLog ? 1u : 0u) << c.what;
    // The new home is stored whole, name and id included, even when the log is kept.
    EXPECT_EQ(store.home(user), c.next) << c.what;
  }
  // The first home of a user starts with an empty log.
  store.setHome(place(1, 1, 50, "First"), QStringLiteral("new"));
  EXPECT_TRUE(store.crossings(QStringLiteral("new")).empty());
  EXPECT_TRUE(store.hasHome(QStringLiteral("new")));
}

TEST_F(HomePlaceStoreTest, RemoveHomeLeavesOnlyAnEmptyLog) {
  const QString user = QStringLiteral("remover");
  store.setHome(place(1, 2, 100, "Home"), user);
  store.removeHome(user);
  // The home key is left out, not written as null, and the empty crossings list stays, because a
  // file without that key does not read as a valid one.
  EXPECT_EQ(readFile(store.fileFor(user)), QByteArray(R"({"crossings":[]})"));
  EXPECT_FALSE(store.hasHome(user));
}

TEST_F(HomePlaceStoreTest, AnUndecodableFileIsMovedAsideBeforeAWrite) {
  const QString user = QStringLiteral("damaged");
  // This is valid JSON whose time cannot be decoded, so the damage lies in the content and not in
  // the syntax.
  const QByteArray damaged = R"({"crossings":[{"at":"yesterday","isHome":true}]})";
  // Both kinds of write must save the damaged file first, as either would otherwise overwrite it.
  for (const bool remove : {false, true}) {
    // Clears the copy set aside in the round before, so that exactly one is expected each time.
    QDir(dir()).removeRecursively();
    writeFile(store.fileFor(user), damaged);
    if (remove)
      store.removeHome(user);
    else
      store.setHome(place(1, 2, 100, "Home"), user);
    const QStringList aside = QDir(dir()).entryList({QStringLiteral("home_damaged.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << remove;
    // The copy must match byte for byte, so that whatever it holds can still be recovered.
    EXPECT_EQ(readFile(dir() + u'/' + aside.front()), damaged);
    EXPECT_EQ(store.hasHome(user), !remove);
  }
}

TEST_F(HomePlaceStoreTest, WritesPostTheChangeOnTheMainThread) {
  int heard = 0;
  const auto token = store.subscribe([&] { ++heard; });
  store.setHome(place(1, 2, 100, "Home"), QStringLiteral("poster"));
  EXPECT_EQ(heard, 0);  // never from inside the write
  // The event loop has to run for the notice to arrive. Waiting for the first before the second
  // write ties each count to its own write.
  ASSERT_TRUE(vantry_test::runUntil([&] { return heard == 1; }));
  store.removeHome(QStringLiteral("poster"));
  ASSERT_TRUE(vantry_test::runUntil([&] { return heard == 2; }));
  // The callback refers to a local variable and the store outlives this test, so a later write
  // would otherwise call into a dead frame.
  store.unsubscribe(token);
  EXPECT_EQ(HomePlaceStore::didChangeName(), QStringLiteral("HomePlaceStoreDidChange"));
}

TEST(HomePlaceQueries, IsHomeAt) {
  // Deliberately out of order. By time it reads home at 9, home and then away at 12, away at 18;
  // the two entries at 12 keep their log order, so the later one decides.
  const std::vector<HomeCrossing> log{away(at(18)), home(at(9)), home(at(12)), away(at(12))};
  // A crossing counts from its own moment on. Before the first one the answer is nullopt, meaning
  // unknown, which must not be taken for away.
  const struct {
    const char *what;
    std::vector<HomeCrossing> log;
    Date moment;
    std::optional<bool> expected;
  } cases[] = {
      {"empty log", {}, at(10), std::nullopt},
      {"before the first crossing", log, at(8, 59, 59), std::nullopt},
      {"exactly at a crossing", log, at(9), true},
      {"between crossings (sorted by time)", log, at(11), true},
      {"same moment: home then away is away", log, at(12), false},
      {"after the last", log, at(23), false},
  };
  for (const auto &c : cases) EXPECT_EQ(HomePlaceStore::isHomeAt(c.moment, c.log), c.expected) << c.what;
}

TEST(HomePlaceQueries, SegmentsAndAwayIntervals) {
  using S = HomeAwaySegment;
  // The window includes its start and excludes its end: a crossing at 8 sets the state, one at 12
  // changes nothing. The last crossing before the window gives the opening state. Without one, the
  // time up to the first crossing inside is left out, so a single home at 10 yields just 10 to 12.
  // Repeated states merge into one segment.
  const struct {
    const char *what;
    Date start, end;
    std::vector<HomeCrossing> log;
    std::vector<HomeAwaySegment> expected;
  } cases[] = {
      {"start equals end", at(8), at(8), {away(at(7)), home(at(8))}, {}},
      {"empty log", at(8), at(12), {}, {}},
      {"away before, home inside", at(8), at(12), {away(at(7)), home(at(10))},
       {S{at(8), at(10), false}, S{at(10), at(12), true}}},
      {"only a home crossing inside", at(8), at(12), {home(at(10))}, {S{at(10), at(12), true}}},
      {"away, away, home merge", at(8), at(12), {away(at(7)), away(at(9)), away(at(10)), home(at(11))},
       {S{at(8), at(11), false}, S{at(11), at(12), true}}},
      {"crossing exactly at end has no effect", at(8), at(12), {home(at(7)), away(at(12))},
       {S{at(8), at(12), true}}},
      {"crossing exactly at start sets the state", at(8), at(12), {home(at(7)), away(at(8))},
       {S{at(8), at(12), false}}},
      {"all crossings after the window", at(8), at(12), {home(at(13))}, {}},
      {"unsorted log", at(8), at(12), {home(at(11)), away(at(9))},
       {S{at(9), at(11), false}, S{at(11), at(12), true}}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(HomePlaceStore::homeAwaySegments(c.start, c.end, c.log), c.expected) << c.what;
    // The expected away intervals are derived from the same table: the segments that are not home,
    // with the same ends.
    std::vector<AwayInterval> away;
    for (const auto &s : c.expected)
      if (!s.isHome) away.push_back({s.start, s.end});
    EXPECT_EQ(HomePlaceStore::awayIntervals(c.start, c.end, c.log), away) << c.what;
  }
}

TEST_F(HomePlaceStoreTest, AwayQuarterMidpoints) {
  const QString user = QStringLiteral("mid");
  EXPECT_TRUE(store.awayQuarterMidpoints(at(0), at(23), user).empty());  // no file
  // A stretch is cut into pieces of 900 s from its start, and each piece gives its midpoint. 1000
  // s make one full piece with midpoint 450 and a rest of 100 s with midpoint 900 + 50 = 950. A
  // short piece is not dropped, so 100 s alone give 50.
  const struct {
    const char *what;
    double awaySeconds;
    std::vector<double> offsets;
  } cases[] = {
      {"100 s", 100, {50}},
      {"900 s", 900, {450}},
      {"1000 s", 1000, {450, 950}},
  };
  for (const auto &c : cases) {
    // Away at 10:00 (from the window's own start), home again after the stretch.
    const Date back = at(10).addingTimeInterval(c.awaySeconds);
    // The user left at 9:00, an hour before the window opens, so the stretch must be clipped to
    // 10:00. Measured from 9:00, the first midpoint would be 9:07:30, outside the window.
    writeFile(store.fileFor(user), QJsonDocument(QJsonObject{
                                                     {"crossings", QJsonArray{
                                                                       QJsonObject{{"at", "2025-03-05T09:00:00Z"}, {"isHome", false}},
                                                                       QJsonObject{{"at", platform::Iso8601::format(back)}, {"isHome", true}},
                                                                   }}})
                                       .toJson());
    std::vector<Date> expected;
    for (double o : c.offsets) expected.push_back(at(10).addingTimeInterval(o));
    EXPECT_EQ(store.awayQuarterMidpoints(at(10), at(12), user), expected) << c.what;
  }
}

}  // namespace vantry::home_place_store_test
