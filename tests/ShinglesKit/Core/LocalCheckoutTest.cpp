// The local checkout client: listings and item reads from a checkout on
// disk, and writes that go to the code host only.
#include "ShinglesKit/core/LocalShinglesClient.h"

#include "ShinglesKit/core/GitHubClientError.h"
#include "ShinglesKit/core/ShinglesSecrets.h"
#include "fakes/github/FakeCodeHost.h"

#include "platform/core/Date.h"
#include "platform/core/Paths.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace shingles {
namespace {

using fake::FakeCodeHost;

// Gives each test a fresh checkout directory, a fixed clock and a config that names both the fake
// host's repository and the checkout. Clients are built in the test bodies, not here, since some
// tests first change the environment, the secrets or the config.
class LocalCheckout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(checkout.isValid());
    // Placeholders for unreadable items are stamped with the current time, and the listing test
    // compares that stamp as exact text.
    platform::Clock::setFixed(*platform::Iso8601::parse(QStringLiteral("2025-03-04T05:06:07.890Z"), true));
    config.githubRepo = QString::fromLatin1(FakeCodeHost::kDefaultRepo);
    config.githubBranch = QString::fromLatin1(FakeCodeHost::kDefaultBranch);
    // The name under which the token is stored, not the token itself. WritesGoToTheCodeHostOnly
    // puts the fake host's token under this name.
    config.patKey = QStringLiteral("github_pat_for_checkout_tests");
    config.shinglesPath = QStringLiteral("shingles");
    config.localRepoPath = checkout.path();
  }
  // The clock is shared by the whole process, so a fixed time left here would reach tests that run
  // later.
  void TearDown() override { platform::Clock::useSystem(); }

  // Writes one file at a path relative to the checkout, creating its parent directories first. An
  // existing file is replaced, which the write test uses to turn a good item into an unreadable
  // one. The default bytes suit attachments whose content doesn't matter.
  void file(const QString &path, const QByteArray &bytes = "media") {
    const QString full = checkout.filePath(path);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Builds the bytes of an item file. Only the creation time is set, since a new record takes its
  // update time from it. The description follows from the id: "a" gives "Item a".
  static QByteArray item(const char *id, const char *updatedAt) {
    Shingle s{.id = QString::fromLatin1(id), .description = QStringLiteral("Item ") + QLatin1String(id),
              .createdAt = QString::fromLatin1(updatedAt)};
    // The encoder writes an "id" key for a record, so text with no such key has to be put together
    // by hand.
    if (!*id) return QByteArray(R"({"description":"no id","updated_at":")") + updatedAt + "\"}";
    return s.encode();
  }

  // Qt replaces the XXXXXX with a unique suffix and removes the directory when the fixture is
  // destroyed.
  QTemporaryDir checkout{platform::Paths::home() + QStringLiteral("/checkout-XXXXXX")};
  ShinglesConfig config;
};

// Each item the checkout can't give says why, not one sentence for all.
TEST_F(LocalCheckout, ARefusedItemFileSaysWhy) {
  QTemporaryDir outside;
  QFile elsewhere(outside.filePath(QStringLiteral("shingle.json")));
  ASSERT_TRUE(elsewhere.open(QIODevice::WriteOnly));
  // A readable item, so that its place outside the checkout is the one reason left to refuse it.
  elsewhere.write(item("out", "2025-01-01T00:00:00.000Z"));
  elsewhere.close();
  QDir().mkpath(checkout.filePath(QStringLiteral("shingles/queue/linked")));
  ASSERT_TRUE(QFile::link(elsewhere.fileName(), checkout.filePath(QStringLiteral("shingles/queue/linked/shingle.json"))));
  // One byte over the limit. Blanks aren't an item either, so the size reason expected below shows
  // that the size is judged before the content.
  file(QStringLiteral("shingles/queue/huge/shingle.json"), QByteArray(Shingle::kMaxFileBytes + 1, ' '));
  QDir().mkpath(checkout.filePath(QStringLiteral("shingles/queue/pipe")));
  // This item uses the other accepted file name, so the message has to name the file that was
  // found and not a fixed "shingle.json".
  ASSERT_EQ(::mkfifo(QFile::encodeName(checkout.filePath(QStringLiteral("shingles/queue/pipe/testable.json"))).constData(), 0600), 0);
  file(QStringLiteral("shingles/queue/broken/shingle.json"), "[1, 2");
  GitHubShinglesClient remote(config);
  LocalShinglesClient client(config, remote);
  const FolderListing listing = client.listFolder(ShingleFolder::queue);
  std::map<QString, QString> said;
  // An unreadable item still has an id, its directory name, so the messages can be looked up by
  // it.
  for (const Shingle &s : listing.items) {
    EXPECT_TRUE(s.loadFailed) << s.id.toStdString();
    said[s.id] = s.description;
  }
  // The reason for "broken" stops at the opening bracket: what follows is the parser's own detail,
  // which the test leaves open.
  const std::map<QString, QString> reasons = {{"linked", "⚠️ linked — shingle.json lies outside the checkout"},
                                              {"huge", "⚠️ huge — shingle.json is larger than 8 MB"},
                                              {"pipe", "⚠️ pipe — testable.json is not a regular file"},
                                              {"broken", "⚠️ broken — shingle.json isn't an item ("}};
  // Checked before the loop, because looking up a missing id in the map would add an empty entry
  // for it.
  ASSERT_EQ(said.size(), reasons.size());
  for (const auto &[id, reason] : reasons) EXPECT_TRUE(said[id].startsWith(reason)) << said[id].toStdString();
}

TEST_F(LocalCheckout, HasACheckoutOnlyWithAFolderDirectory) {
  struct Case {
    const char *localRepoPath;  // nullptr: the checkout
    std::vector<const char *> dirs, files;
    bool has;
  };
  // A path that is empty or blank has no checkout. In the fourth row "to_test" is a directory but
  // doesn't count, and "agent" has the right name but is a plain file, so the answer is still no.
  const Case cases[] = {
      {"", {"shingles/done"}, {}, false},
      {nullptr, {}, {}, false},
      {nullptr, {"shingles/done"}, {}, true},
      {nullptr, {"shingles/to_test"}, {"shingles/agent"}, false},
      {"  ", {"shingles/queue"}, {}, false},
  };
  for (const Case &c : cases) {
    // A new root for each case keeps the directories of one row from answering for the next.
    QTemporaryDir root(platform::Paths::home() + QStringLiteral("/has-XXXXXX"));
    // Directories come before files: the file "shingles/agent" needs the parent that making
    // "shingles/to_test" creates.
    for (const char *d : c.dirs) QDir().mkpath(root.filePath(QString::fromLatin1(d)));
    for (const char *f : c.files) {
      QFile out(root.filePath(QString::fromLatin1(f)));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    config.localRepoPath = c.localRepoPath ? QString::fromLatin1(c.localRepoPath) : root.path();
    EXPECT_EQ(LocalShinglesClient::hasLocalCheckout(config), c.has) << (c.localRepoPath ? c.localRepoPath : root.path().toStdString());
  }
}

// Three directories of the queue hold an item file: "a", "b" and "c". The other entries are near
// misses that must not be listed: a directory with media alone, a loose JSON file, a hidden
// directory, another folder and another root.
TEST_F(LocalCheckout, ListsEveryItemDirectoryNewestFirst) {
  file(QStringLiteral("shingles/queue/a/shingle.json"), item("a", "2025-01-02T00:00:00.000Z"));
  file(QStringLiteral("shingles/queue/a/shot.png"));
  // A directory beside the item file is listed as media too, while the dot file created next is
  // left out.
  QDir().mkpath(checkout.filePath(QStringLiteral("shingles/queue/a/clips")));
  file(QStringLiteral("shingles/queue/a/.DS_Store"));
  // No "id": the directory names it, the same on every read.
  file(QStringLiteral("shingles/queue/b/testable.json"), item("", "2025-01-03T00:00:00.000Z"));
  file(QStringLiteral("shingles/queue/c/shingle.json"), "not an item");
  file(QStringLiteral("shingles/queue/d/only-media.png"));
  file(QStringLiteral("shingles/queue/flat.json"), item("flat", "2025-01-09T00:00:00.000Z"));
  file(QStringLiteral("shingles/queue/.hidden/shingle.json"), item("hidden", "2025-01-09T00:00:00.000Z"));
  file(QStringLiteral("shingles/to_test/old/shingle.json"), item("old", "2025-01-09T00:00:00.000Z"));
  file(QStringLiteral("testables/queue/twin/shingle.json"), item("twin", "2025-01-09T00:00:00.000Z"));

  FakeCodeHost host;
  ASSERT_TRUE(host.listen());
  host.addRepository();
  // Requests to the code host would arrive at the fake one, where the count at the end of the test
  // can see them.
  qputenv(GitHubShinglesClient::kApiBaseSetting, host.url().toUtf8());
  GitHubShinglesClient remote(config);
  LocalShinglesClient client(config, remote);
  const FolderListing listing = client.listFolder(ShingleFolder::queue);
  EXPECT_EQ(listing.rawCount, 3);
  ASSERT_EQ(listing.items.size(), 3u);
  // The placeholder carries the time it was made: newest.
  const Shingle &c = listing.items[0];
  EXPECT_EQ(c.id, "c");
  EXPECT_TRUE(c.loadFailed);
  EXPECT_TRUE(c.description.startsWith("⚠️ c — shingle.json isn't an item (")) << c.description.toStdString();
  // The placeholder tells the reader where the bad file lies, by the full path of the item's
  // directory.
  EXPECT_EQ(c.testInstructions, QStringList{"Failed to read this shingle. Path: " + checkout.filePath("shingles/queue/c")});
  EXPECT_EQ(c.updatedAt, "2025-03-04T05:06:07.890Z");
  EXPECT_FALSE(c.toJson().contains(QLatin1String("loadFailed")));
  EXPECT_EQ(listing.items[1].id, "b");
  EXPECT_EQ(listing.items[2].id, "a");
  QStringList media = listing.items[2].mediaURLs;
  // The order in which a directory is read isn't fixed, so the paths are sorted before they are
  // compared.
  media.sort();
  EXPECT_EQ(media, (QStringList{"shingles/queue/a/clips", "shingles/queue/a/shot.png"}));
  EXPECT_TRUE(listing.items[1].mediaURLs.isEmpty());

  // The checkout has no "agent" directory. Such a folder comes back as an empty listing and
  // doesn't fail the whole fetch.
  const FolderListings all = QCoro::waitFor(client.fetchFolders({ShingleFolder::agent, ShingleFolder::queue})).value();
  EXPECT_EQ(all.at(ShingleFolder::agent).rawCount, 0);
  EXPECT_TRUE(all.at(ShingleFolder::agent).items.empty());
  EXPECT_EQ(all.at(ShingleFolder::queue).rawCount, 3);
  // Nothing went to the code host.
  EXPECT_EQ(host.count(), 0);
  qunsetenv(GitHubShinglesClient::kApiBaseSetting);
}

TEST_F(LocalCheckout, ReadsOneItemOrNotFound) {
  file(QStringLiteral("shingles/done/a/shingle.json"), item("a", "2025-01-02T00:00:00.000Z"));
  // Both accepted item file names are present, and neither may turn up among the media.
  file(QStringLiteral("shingles/done/a/testable.json"), item("a", "2025-01-02T00:00:00.000Z"));
  file(QStringLiteral("shingles/done/a/voice.m4a"));
  // A numeric "id" alone would be passed over for the directory name; the numeric "commit_id" is
  // what makes this item fail.
  file(QStringLiteral("shingles/done/bad/shingle.json"), "{\"id\": 5, \"commit_id\": 5}");
  GitHubShinglesClient remote(config);
  LocalShinglesClient client(config, remote);
  const platform::Result<Shingle> a = QCoro::waitFor(client.fetchShingle(QStringLiteral("a"), ShingleFolder::done));
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->mediaURLs, QStringList{"shingles/done/a/voice.m4a"});
  // The first has an unreadable file and the second no directory. "../done/a" would lead to the
  // real item "a" if it were simply joined to the folder path, so an id must be one plain
  // directory name.
  for (const char *id : {"bad", "missing", "../done/a", ".", ""}) {
    const platform::Result<Shingle> r = QCoro::waitFor(client.fetchShingle(QString::fromLatin1(id), ShingleFolder::done));
    ASSERT_FALSE(r.ok()) << id;
    EXPECT_EQ(GitHubClientError::of(r.error())->kind, GitHubClientError::Kind::fileNotFound) << id;
  }
  EXPECT_FALSE(client.readItem(checkout.filePath("shingles/done/none"), QStringLiteral("none"), ShingleFolder::done));
}

TEST_F(LocalCheckout, WritesGoToTheCodeHostOnly) {
  FakeCodeHost host;
  ASSERT_TRUE(host.listen());
  host.addRepository();
  qputenv(GitHubShinglesClient::kApiBaseSetting, host.url().toUtf8());
  // The secrets are shared by the process, so the test starts from a new store and drops it again
  // at its end.
  ShinglesSecrets::resetSharedForTesting();
  ShinglesSecrets::shared().set(config.patKey, QString::fromLatin1(FakeCodeHost::kDefaultToken));
  // The token must be stored before the client needs it for the write.
  ShinglesSecrets::shared().waitForWrites();
  file(QStringLiteral("shingles/queue/a/shingle.json"), item("a", "2025-01-02T00:00:00.000Z"));

  GitHubShinglesClient remote(config);
  LocalShinglesClient client(config, remote);
  Shingle changed = client.listFolder(ShingleFolder::queue).items.at(0);
  changed.description = QStringLiteral("changed remotely");
  const platform::Result<void> put = QCoro::waitFor(client.putShingle(changed, ShingleFolder::queue));
  ASSERT_TRUE(put.ok()) << put.error().localizedDescription().toStdString();
  // Read straight from the fake repository, so the check doesn't depend on the client under test.
  const std::optional<QByteArray> pushed = host.repository().readFile(QStringLiteral("shingles/queue/a/shingle.json"));
  ASSERT_TRUE(pushed);
  EXPECT_EQ(Shingle::decode(*pushed)->description, "changed remotely");
  // The checkout is untouched: the listing still shows its copy.
  EXPECT_EQ(client.listFolder(ShingleFolder::queue).items.at(0).description, "Item a");

  // The stand-in for an unreadable item is never written over the real one.
  file(QStringLiteral("shingles/queue/a/shingle.json"), "not an item");
  // The text no longer decodes, so the listing gives a placeholder under the same id "a". Writing
  // it back would replace the real item on the host.
  const Shingle placeholder = client.listFolder(ShingleFolder::queue).items.at(0);
  ASSERT_TRUE(placeholder.loadFailed);
  // The count is taken just before the attempt, so an unchanged number shows that the refusal came
  // before a PUT was sent.
  const int writes = host.count("PUT");
  EXPECT_FALSE(QCoro::waitFor(client.putShingle(placeholder, ShingleFolder::queue)).ok());
  EXPECT_EQ(host.count("PUT"), writes);
  EXPECT_EQ(Shingle::decode(*host.repository().readFile(QStringLiteral("shingles/queue/a/shingle.json")))->description,
            "changed remotely");

  qunsetenv(GitHubShinglesClient::kApiBaseSetting);
  ShinglesSecrets::resetSharedForTesting();
}

// Item files another program can write: a FIFO, a device, a link out of the
// checkout or an oversized file stand as unreadable items, and nothing blocks.
TEST_F(LocalCheckout, HostileItemFilesStandAsUnreadableWithoutBlocking) {
  QTemporaryDir outside(platform::Paths::home() + QStringLiteral("/outside-XXXXXX"));
  {
    // The block closes the file at its end, so the bytes are on disk before the listing runs.
    QFile f(outside.filePath(QStringLiteral("shingle.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(item("stolen", "2025-01-01T00:00:00.000Z"));
  }
  file(QStringLiteral("shingles/queue/fine/shingle.json"), item("fine", "2025-01-02T00:00:00.000Z"));
  file(QStringLiteral("shingles/queue/inside/shingle.json"), item("inside", "2025-01-02T00:00:00.000Z"));
  // Creates the item's directory and returns the path of its item file without creating that file,
  // so each case can put a pipe, a link or a large file there.
  const auto dir = [&](const char *id) {
    const QString d = checkout.filePath(QStringLiteral("shingles/queue/") + QLatin1String(id));
    QDir().mkpath(d);
    return d + QStringLiteral("/shingle.json");
  };
  // A plain open for reading would wait here for a writer that doesn't come, and the test would
  // hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir("fifo")).constData(), 0600), 0);
  // The device reports no useful size and its data has no end, so a reader that goes on to the end
  // of the file would not return.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir("zero")));
  ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("shingle.json")), dir("escape")));
  // A link inside the checkout is the checkout's own file.
  ASSERT_TRUE(QFile::link(checkout.filePath(QStringLiteral("shingles/queue/inside/shingle.json")), dir("linked")));
  {
    QFile f(dir("huge"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Setting the length is enough to pass the limit by one byte, with no data written.
    ASSERT_TRUE(f.resize(Shingle::kMaxFileBytes + 1));
  }

  GitHubShinglesClient remote(config);
  LocalShinglesClient client(config, remote);
  const FolderListing listing = client.listFolder(ShingleFolder::queue);
  std::map<QString, bool> failed;
  // Keyed by the id inside the item, so "linked" and "inside" fall on one key: seven listed items
  // give six entries.
  for (const Shingle &s : listing.items) failed[s.id] = s.loadFailed;
  // "linked" reads as the file it links to, the item "inside".
  ASSERT_EQ(listing.items.size(), 7u);
  const std::map<QString, bool> expected{{"escape", true}, {"fifo", true},    {"fine", false},
                                         {"huge", true},   {"inside", false}, {"zero", true}};
  EXPECT_EQ(failed, expected);
}

}  // namespace
}  // namespace shingles
