/*
 * Checks that finished lessons are kept on disk as a JSON object mapping a user key to a list of
 * lesson ids. The tests mark lessons through a store, then look at both the answers of isFinished
 * and the file itself, so what is remembered and what is written must agree. Cases about existing
 * content put the file in place before the store is asked or told anything. The rest cover content
 * that cannot be used, a store given its own path, and a write that fails.
 */
#include "TutorialTestSupport.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

using ProgressStoreTest = TutorialTest;

// Returns bare file names, not paths, so a caller has to join them with the folder again. For
// progress.json it matches names such as progress.json.unreadable-1, and it gives an empty list
// when there are none.
QStringList asideFiles(const QString &path) {
  const QFileInfo info(path);
  return info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
}

TEST_F(ProgressStoreTest, MarksPerKeyOnceAndInOrder) {
  TutorialProgressStore &store = TutorialProgressStore::shared();
  EXPECT_EQ(store.filePath(), platform::Paths::documentPath(QStringLiteral("tutorial_progress.json")));
  EXPECT_FALSE(QFile::exists(store.filePath()));
  EXPECT_FALSE(store.isFinished(QStringLiteral("intro"), QStringLiteral("anon")));

  store.markFinished(QStringLiteral("method.video"), QStringLiteral("anon"));
  store.markFinished(QStringLiteral("intro"), QStringLiteral("anon"));
  // Repeats the first mark: the list for "anon" must stay method.video, intro, with the duplicate
  // neither appended nor moved to the end.
  store.markFinished(QStringLiteral("method.video"), QStringLiteral("anon"));
  store.markFinished(QStringLiteral("intro"), QStringLiteral("user-1"));

  // Compared byte for byte, so this pins the compact form without spaces as well as the order of
  // the ids.
  EXPECT_EQ(progressFile(), QByteArray(R"({"anon":["method.video","intro"],"user-1":["intro"]})"));
  EXPECT_TRUE(store.isFinished(QStringLiteral("method.video"), QStringLiteral("anon")));
  EXPECT_FALSE(store.isFinished(QStringLiteral("method.video"), QStringLiteral("user-1")));
  EXPECT_FALSE(store.isFinished(QStringLiteral("intro"), QStringLiteral("user-2")));
}

TEST_F(ProgressStoreTest, UnreadableFileIsMovedAsideBeforeTheNextMark) {
  const QString path = TutorialProgressStore::shared().filePath();
  struct Case {
    const char *name;
    QByteArray content;
  };
  // One case is valid JSON with the wrong root, one is cut off, and one is an object whose value
  // is a string instead of a list.
  const std::vector<Case> cases = {
      {"array", R"(["intro"])"},
      {"not json", "{\"anon\": [\"intro\""},
      {"value not a list", R"({"anon":"intro"})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder; a file set aside by the case before would make the
    // count below 2 instead of 1.
    QDir(QFileInfo(path).dir()).removeRecursively();
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.content);
    f.close();

    TutorialProgressStore store;
    EXPECT_FALSE(store.isFinished(QStringLiteral("intro"), QStringLiteral("anon")));
    store.markFinished(QStringLiteral("habit.sleep"), QStringLiteral("anon"));
    EXPECT_EQ(progressFile(), QByteArray(R"({"anon":["habit.sleep"]})"));
    // The old content is kept beside it, never overwritten.
    const QStringList aside = asideFiles(path);
    ASSERT_EQ(aside.size(), 1);
    QFile old(QFileInfo(path).dir().filePath(aside.front()));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), c.content);
  }
}

TEST_F(ProgressStoreTest, OtherEntriesOfAReadableFileAreKept) {
  const QString path = TutorialProgressStore::shared().filePath();
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The 7 is no lesson id, yet it sits inside a list, so the file still counts as readable and the
  // 7 must survive the rewrite.
  f.write(R"({"user-9":["intro",7],"anon":[]})");
  f.close();

  TutorialProgressStore::shared().markFinished(QStringLiteral("intro"), QStringLiteral("anon"));
  const QJsonObject map = QJsonDocument::fromJson(progressFile()).object();
  EXPECT_EQ(map.value(QStringLiteral("user-9")).toArray(), QJsonArray({QStringLiteral("intro"), 7}));
  EXPECT_EQ(map.value(QStringLiteral("anon")).toArray(), QJsonArray({QStringLiteral("intro")}));
  EXPECT_TRUE(asideFiles(path).isEmpty());
}

TEST_F(ProgressStoreTest, ExplicitPathIsTheOnlyFileTouched) {
  const QString own = platform::Paths::home() + QStringLiteral("/elsewhere/progress.json");
  TutorialProgressStore store(own);
  store.markFinished(QStringLiteral("intro"), QStringLiteral("anon"));
  EXPECT_TRUE(store.isFinished(QStringLiteral("intro"), QStringLiteral("anon")));
  EXPECT_TRUE(QFile::exists(own));
  EXPECT_FALSE(QFile::exists(TutorialProgressStore::shared().filePath()));
}

TEST_F(ProgressStoreTest, FailedWriteCountsAsNotFinished) {
  // The folder the file should go in is a plain file: every write fails.
  const QString blocker = platform::Paths::home() + QStringLiteral("/blocker");
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  TutorialProgressStore store(blocker + QStringLiteral("/tutorial_progress.json"));
  store.markFinished(QStringLiteral("intro"), QStringLiteral("anon"));
  // A mark that could not be saved must not linger in memory, or the same store would answer true
  // here.
  EXPECT_FALSE(store.isFinished(QStringLiteral("intro"), QStringLiteral("anon")));
  // The failed write must also leave the plain file in place, not swap it for a folder.
  EXPECT_TRUE(QFileInfo(blocker).isFile());
}

}  // namespace
}  // namespace vantry::testing
