// The chat model store over the fake catalogue, and the texts of its entries.
#include "AIChatTestSupport.h"

#include "AIChat/ChatModelStore.h"

#include <QJsonArray>

namespace vantry::testing {
namespace {

using Phase = ModelDownloadState::Phase;

// Checks how the shared model store merges a fetched catalogue with its built-in one, which texts
// an entry shows in each state, and when a download is allowed. The tests script the fake host,
// await a refresh and then look at the store's entries. The store is one shared object, so it is
// dropped around each test and also within a test to imitate a fresh start; defaults and files on
// disk outlive that reset.
class ChatModelStoreTest : public AIChatTest {
 protected:
  void SetUp() override {
    AIChatTest::SetUp();
    // The base has already cleared defaults and folders, so the store that the next store() call
    // uses meets none of an earlier test's state.
    ChatModelStore::resetSharedForTesting();
  }
  void TearDown() override {
    ChatModelStore::resetSharedForTesting();
    AIChatTest::TearDown();
  }
  static QJsonObject record(const QString &id, const QString &name, bool published = true) {
    return CatalogModel{id, name, QStringLiteral("~1B"), QStringLiteral("MIT"), QStringLiteral("v"), 1280000000, published, {}}.toJson();
  }
  static ChatModelStore &store() { return ChatModelStore::shared(); }
};

TEST_F(ChatModelStoreTest, StartsFromTheBuiltInCatalogueAndRepairsTheChoice) {
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("LFM2.5-VL-1.6B"));
  ASSERT_EQ(store().models().size(), 11u);
  EXPECT_EQ(store().selectedModelName(), QStringLiteral("LFM2.5-VL-1.6B"));
  EXPECT_TRUE(host.requests().empty());

  ChatModelStore::resetSharedForTesting();
  // The unknown id is stored before the next store() call, so the new store meets it from its
  // start.
  defaults().set(QString::fromLatin1(ChatModelStore::kSelectedModelKey), QStringLiteral("Old-Model"));
  host.setCatalog(QJsonObject{{"models", QJsonArray{record("A", "Alpha"), record("B", "Beta")}}});
  // Before the refresh the chip falls back to the first entry's name and folder.
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("Old-Model"));
  EXPECT_EQ(store().selectedModelName(), QStringLiteral("LFM2.5-VL-1.6B"));
  const auto firstA = store().models().front();
  await(store().refresh());
  ASSERT_EQ(store().models().size(), 2u);
  EXPECT_EQ(store().selectedModelID(), QStringLiteral("A"));
  // The repair stays in memory: the store answers "A", while the defaults still hold the id that
  // was stored.
  EXPECT_EQ(defaults().string(QString::fromLatin1(ChatModelStore::kSelectedModelKey)), std::optional<QString>(QStringLiteral("Old-Model")));
  EXPECT_EQ(store().selectedModelDirectory(), ModelDownloadManager::modelDirectory(QStringLiteral("A")));

  // Same ids, a new name: the same entries (managers and progress) with the new record.
  const std::shared_ptr<DownloadableModel> a = store().models().front();
  host.setCatalog(QJsonObject{{"models", QJsonArray{record("A", "Alpha 2"), record("B", "Beta")}}});
  await(store().refresh());
  // This compares pointers, not contents. Whoever holds an entry across a refresh keeps the live
  // one and sees its new name.
  EXPECT_EQ(store().models().front(), a);
  EXPECT_EQ(a->info().name, QStringLiteral("Alpha 2"));
  EXPECT_EQ(store().selectedModelName(), QStringLiteral("Alpha 2"));
  // The built-in entries stay cached for when they come back.
  EXPECT_EQ(store().cache().size(), 13u);
  EXPECT_EQ(store().cache().at(QStringLiteral("LFM2.5-VL-1.6B")), firstA);

  // An empty list does not empty the store: it goes back to the built-in entries, with the very
  // same objects as before.
  host.setCatalog(QJsonObject{{"models", QJsonArray{}}});
  await(store().refresh());
  EXPECT_EQ(store().models().front(), firstA);
}

TEST_F(ChatModelStoreTest, StatusAndDetailTexts) {
  const auto entry = std::make_shared<DownloadableModel>(
      CatalogModel{QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("~1.6B"), {}, {}, 1278862368, true, {}});
  ModelDownloadState &s = *entry->downloadState;
  struct Case {
    const char *name;
    std::function<void()> set;
    QString status;
    QString detail;
  };
  // The order of the rows matters, because each one changes the same entry and keeps what earlier
  // rows set. "almost" relies on the phase begun in "downloading", and "failed" runs with
  // installed still true. Percentages are cut, not rounded: 999 of 1000 bytes is 99.9 percent and
  // reads 99. The size after "of" comes from the catalogue record, so it stays 1.28 GB even when
  // totalBytes is 1000.
  const std::vector<Case> cases{
      {"not downloaded", [] {}, "Not downloaded", "~1.6B · 1.28 GB · Not downloaded"},
      {"installed", [&] { entry->installed = true; }, "Ready", "~1.6B · 1.28 GB · Ready"},
      {"downloading", [&] { s.begin(QStringLiteral("beta"), 1248862368); s.downloadedBytes = 512000000; },
       "Downloading 40%", "Downloading 40% · 512 MB of 1.28 GB"},
      {"almost", [&] { s.totalBytes = 1000; s.downloadedBytes = 999; }, "Downloading 99%", "Downloading 99% · 0 MB of 1.28 GB"},
      {"verifying", [&] { s.phase = Phase::verifying(); s.downloadedBytes = 0; }, "Verifying…", "Verifying… · Zero KB of 1.28 GB"},
      {"ready with version", [&] { s.markReady(); }, "Ready · beta", "~1.6B · 1.28 GB · Ready · beta"},
      {"failed", [&] { s.markFailed(QStringLiteral("boom")); }, "Failed: boom", "~1.6B · 1.28 GB · Failed: boom"},
      {"unpublished though installed", [&] { s.reset(); entry->info.mutate([](CatalogModel &m) { m.published = false; }); },
       "Unavailable", "~1.6B · 1.28 GB · Unavailable"},
  };
  for (const Case &c : cases) {
    c.set();
    EXPECT_EQ(entry->statusText(), c.status) << c.name;
    EXPECT_EQ(entry->detailText(&modelByteCountText), c.detail) << c.name;
  }
  // Dots in the id turn into hyphens, so "LFM2.5" becomes "LFM2-5"; an id without dots passes
  // through unchanged.
  EXPECT_EQ(DownloadableModel::backgroundSessionIdentifier(QStringLiteral("LFM2.5-VL-1.6B")),
            QStringLiteral("com.vantry.modeldownload.chat.LFM2-5-VL-1-6B"));
  EXPECT_EQ(DownloadableModel::backgroundSessionIdentifier(QStringLiteral("Moondream2")),
            QStringLiteral("com.vantry.modeldownload.chat.Moondream2"));
}

TEST_F(ChatModelStoreTest, DownloadUpdatesInstalledAndUnpublishedEntriesIgnoreIt) {
  host.addFile(QStringLiteral("/api/model/A/a.gguf"), fake::FakeModelHost::generated(300000, 3));
  host.setManifest(QStringLiteral("A"), host.manifest(QStringLiteral("v"), {{QStringLiteral("a.gguf"), QStringLiteral("/api/model/A/a.gguf")}}));
  host.setCatalog(QJsonObject{{"models", QJsonArray{record("A", "Alpha"), record("U", "Unpub", false)}}});
  await(store().refresh());
  const auto a = store().models()[0];
  const auto u = store().models()[1];
  EXPECT_FALSE(a->installed());
  await(u->download());
  // Checked before "A" is downloaded, since that download requests a path under the same prefix.
  EXPECT_TRUE(host.requestsTo(QStringLiteral("/api/model/")).empty());
  EXPECT_EQ(u->downloadState->phase(), Phase::idle());
  await(a->download());
  EXPECT_TRUE(a->installed());
  EXPECT_EQ(a->statusText(), QStringLiteral("Ready · v"));
  // The new store has none of the old entries, so the installed flag below has to be found again
  // from the files on disk.
  ChatModelStore::resetSharedForTesting();
  await(store().refresh());
  EXPECT_TRUE(store().models()[0]->installed());
}

}  // namespace
}  // namespace vantry::testing
