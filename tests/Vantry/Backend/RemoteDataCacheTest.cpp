// The remote row cache: one file per key and id, whole-file replacement,
// whole-second dates, unreadable files moved aside, ids kept out of paths.
#include "BackendTestSupport.h"

#include "platform/core/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QFileInfo>

namespace vantry::testing {
namespace {

// The helpers tie the cache to verification records, with encode and decode turning one record
// into JSON and back. Nothing here signs in or talks to the server.
class RemoteDataCacheTest : public BackendTest {
 protected:
  RemoteDataCache &cache() { return RemoteDataCache::shared(); }
  static QJsonValue encode(const FriendVerificationRecord &r) { return r.toJson(); }
  static std::optional<FriendVerificationRecord> decode(const QJsonValue &v) { return FriendVerificationRecord::fromJson(v); }
  // No value means that there is no usable file, while an empty list means that one was saved
  // empty.
  std::optional<std::vector<FriendVerificationRecord>> read(const QString &id) {
    return cache().readList<FriendVerificationRecord>(QStringLiteral("verification_records"), id, decode);
  }
  // The time may carry a fraction, which the date tests use. 1e9 seconds is 2001-09-09T01:46:40Z,
  // the timestamp in the hand-written rows below.
  static FriendVerificationRecord record(const char *id, double unix) {
    return {QString::fromLatin1(id), QStringLiteral("H"), platform::Date::fromUnixSeconds(unix), true};
  }
};

TEST_F(RemoteDataCacheTest, ListsRoundTripPerKeyAndId) {
  EXPECT_EQ(read(QStringLiteral("u1")), std::nullopt);
  cache().saveList(std::vector<FriendVerificationRecord>{}, QStringLiteral("verification_records"), QStringLiteral("u1"), encode);
  ASSERT_TRUE(read(QStringLiteral("u1")));
  EXPECT_TRUE(read(QStringLiteral("u1"))->empty());
  EXPECT_TRUE(QFileInfo::exists(cache().dir() + "/verification_records_u1.json"));

  cache().saveList(std::vector{record("a", 1e9), record("b", 1e9)}, QStringLiteral("verification_records"),
                   QStringLiteral("u1"), encode);
  cache().saveList(std::vector{record("c", 1e9)}, QStringLiteral("verification_records"), QStringLiteral("u1"), encode);
  cache().saveList(std::vector{record("d", 1e9)}, QStringLiteral("verification_records"), QStringLiteral("u2"), encode);
  // Record c alone is left of three: a save replaces the file and does not add to it. The save for
  // u2 went to its own file and left u1 as it was.
  EXPECT_EQ(read(QStringLiteral("u1")), (std::vector{record("c", 1e9)}));
  EXPECT_EQ(read(QStringLiteral("u2")), (std::vector{record("d", 1e9)}));

  // A fraction of a second does not survive the cache.
  cache().saveList(std::vector{record("e", 1e9 + 0.75)}, QStringLiteral("verification_records"), QStringLiteral("u1"),
                   encode);
  // The fraction is cut off, not rounded: 0.75 of a second would otherwise move the time on to the
  // next second.
  EXPECT_EQ(read(QStringLiteral("u1")), (std::vector{record("e", 1e9)}));

  cache().saveDate(platform::Date::fromUnixSeconds(1e9 + 0.5), QStringLiteral("app_presence"), QStringLiteral("anon"));
  EXPECT_EQ(cache().readDate(QStringLiteral("app_presence"), QStringLiteral("anon")), platform::Date::fromUnixSeconds(1e9));
}

TEST_F(RemoteDataCacheTest, UnreadableFilesAreMovedAsideAndBadRowsSkipped) {
  const QString path = cache().dir() + "/verification_records_u1.json";
  platform::DocumentStore::writeAtomically(path, "not json");
  // Reading is what moves the file, so the checks on the directory must come after it. The old
  // content stays under the new name.
  EXPECT_EQ(read(QStringLiteral("u1")), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(QDir(cache().dir()).entryList({"verification_records_u1.json.unreadable-*"}).size(), 1);

  // A row with a fractional date or a missing key is skipped; the others stay.
  platform::DocumentStore::writeAtomically(
      path, R"([{"id":"a","habit_id":"H","timestamp":"2001-09-09T01:46:40Z","is_verified":true},
               {"id":"b","habit_id":"H","timestamp":"2001-09-09T01:46:40.5Z","is_verified":true},
               {"id":"c","timestamp":"2001-09-09T01:46:40Z","is_verified":true}])");
  // Row b has the fraction and row c has no "habit_id". The file as a whole is valid JSON, so it
  // is read row by row and not moved aside.
  EXPECT_EQ(read(QStringLiteral("u1")), (std::vector{record("a", 1e9)}));
}

// A 2 GB sparse friends cache is set aside by its size, unread: the page starts
// with no cached friends and the next fetch writes a fresh file.
TEST_F(RemoteDataCacheTest, AnOversizedCacheIsSetAsideUnread) {
  const QString path = cache().dir() + "/friends_u1.json";
  {
    // The inner scope closes the file before the cache gets to it. Resizing sets the length
    // without writing the data.
    QFile planted(path);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    ASSERT_TRUE(planted.resize(2LL << 30));
  }
  EXPECT_EQ(cache().readValue(QStringLiteral("friends"), QStringLiteral("u1")), std::nullopt);
  const QStringList aside = QDir(cache().dir()).entryList({"friends_u1.json.unreadable-*"});
  ASSERT_EQ(aside.size(), 1);
  // 2LL << 30 is 2147483648 bytes, one more than a signed 32-bit number can hold, hence the LL.
  // The full size shows that the file was moved as it was.
  EXPECT_EQ(QFileInfo(cache().dir() + u'/' + aside.first()).size(), 2LL << 30);
  cache().saveValue(QJsonArray{}, QStringLiteral("friends"), QStringLiteral("u1"));
  EXPECT_EQ(cache().readValue(QStringLiteral("friends"), QStringLiteral("u1")), QJsonValue(QJsonArray{}));
}

TEST_F(RemoteDataCacheTest, IdsThatAreNoPlainNamesNeverReachThePath) {
  // The key is a plain name each time, so the id alone decides. Saving such an id leaves no file
  // and reading it gives no value; the empty id is treated the same way.
  for (const char *id : {"../escape", "a/b", ".hidden", ""}) {
    SCOPED_TRACE(id);
    cache().saveList(std::vector{record("x", 1e9)}, QStringLiteral("friend_habits"), QString::fromLatin1(id), encode);
    EXPECT_EQ(cache().readValue(QStringLiteral("friend_habits"), QString::fromLatin1(id)), std::nullopt);
  }
  EXPECT_TRUE(QDir(cache().dir()).entryList(QDir::Files).isEmpty());
  // Looks outside the cache directory too, where an id starting with "../" could have led.
  EXPECT_FALSE(QFileInfo::exists(platform::Paths::documentsDir() + "/escape.json"));
}

}  // namespace
}  // namespace vantry::testing
