// Model file downloads against the fake file host: checks, resumes, pauses,
// deletes and refused input.
#include "AIChatTestSupport.h"

#include "AIChat/ModelDownloadError.h"
#include "AIChat/ModelDownloadManager.h"

#include <QCryptographicHash>
#include <QFile>

namespace vantry::testing {
namespace {

using Phase = ModelDownloadState::Phase;

// Fixture with two files on the fake host and a manifest that lists them. Managers made here have
// separate states, so what one learns from another can only come from the shared model folder.
class ModelDownloadTest : public AIChatTest {
 protected:
  // This is 3145745 bytes. The second file has half of that, rounded down to 1572872, which makes
  // 4718617 for both.
  static constexpr qint64 kSize = 3 * 1024 * 1024 + 17;
  const QString id = QStringLiteral("Test-VL");
  const QString modelPath = QStringLiteral("/api/model/Test-VL/test-vl.gguf");
  const QString projPath = QStringLiteral("/api/model/Test-VL/mmproj-test-vl.gguf");

  void SetUp() override {
    // The base set-up comes first, and the files are added before the manifest that refers to them
    // is built.
    AIChatTest::SetUp();
    host.addFile(modelPath, fake::FakeModelHost::generated(kSize, 1));
    host.addFile(projPath, fake::FakeModelHost::generated(kSize / 2, 2));
    serveManifest();
  }
  // Without entries it lists the two standard files. A later call replaces the manifest under the
  // same id, which lets a test change what the next start is told to expect.
  void serveManifest(std::vector<fake::FakeModelHost::ManifestEntry> entries = {}) {
    if (entries.empty())
      entries = {{QStringLiteral("test-vl.gguf"), modelPath}, {QStringLiteral("mmproj-test-vl.gguf"), projPath}};
    host.setManifest(id, host.manifest(QStringLiteral("t1"), entries));
  }
  std::unique_ptr<ModelDownloadManager> makeManager(const QString &modelID = {}) {
    const QString m = modelID.isEmpty() ? id : modelID;
    return std::make_unique<ModelDownloadManager>(m, std::nullopt, QStringLiteral("com.vantry.modeldownload.chat.") + m,
                                                  std::make_shared<ModelDownloadState>());
  }
  QString dir() const { return ModelDownloadManager::modelDirectory(id); }
  // A missing or unreadable file gives an empty array. The host's files aren't empty, so
  // filesMatchHost then reports a difference.
  QByteArray onDisk(const QString &name) const {
    QFile f(dir() + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool filesMatchHost() {
    return onDisk(QStringLiteral("test-vl.gguf")) == host.file(modelPath).data &&
           onDisk(QStringLiteral("mmproj-test-vl.gguf")) == host.file(projPath).data;
  }
  // Starts a download and runs the loop until bytes have arrived.
  QCoro::Task<platform::Result<void>> startSlowly(ModelDownloadManager &m) {
    // The delay keeps the transfer going long enough to be interrupted. It belongs to the host's
    // file and remains after this returns, so tests set it back to 0 before a download that should
    // finish quickly.
    host.file(modelPath).chunkDelayMs = 30;
    auto task = m.start();
    EXPECT_TRUE(vantry_test::runUntil([&] { return m.state()->downloadedBytes() > 0; }));
    // The task is returned unfinished, and the caller has to await it to learn how the start
    // ended.
    return task;
  }
};

TEST_F(ModelDownloadTest, FullDownloadWithProgressThenIntactFilesAreSkipped) {
  auto manager = makeManager();
  std::vector<Phase::Kind> phases;
  std::vector<qint64> bytes;
  manager->state()->subscribe([&] {
    // Repeats of the same phase are folded into one, while the byte count is recorded at each
    // notification so that its order can be checked later.
    if (phases.empty() || phases.back() != manager->state()->phase().kind) phases.push_back(manager->state()->phase().kind);
    bytes.push_back(manager->state()->downloadedBytes());
  });
  const auto result = await(manager->start());
  ASSERT_TRUE(result.ok()) << result.error().description.toStdString();
  EXPECT_TRUE(filesMatchHost());
  EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("/test-vl.gguf.part")));
  const ModelDownloadState &s = *manager->state();
  EXPECT_EQ(s.phase(), Phase::ready());
  EXPECT_EQ(s.modelVersion(), std::optional<QString>(QStringLiteral("t1")));
  EXPECT_EQ(s.totalBytes(), kSize + kSize / 2);
  EXPECT_EQ(s.downloadedBytes(), s.totalBytes());
  EXPECT_DOUBLE_EQ(s.fraction(), 1.0);
  EXPECT_EQ(s.fileProgress().at(QStringLiteral("test-vl.gguf")), 1.0);
  EXPECT_EQ(phases.front(), Phase::Kind::downloading);
  // The test fixes only the first and last phases and requires that verifying occurs somewhere, so
  // it doesn't depend on how the phases of the two files alternate.
  EXPECT_NE(std::find(phases.begin(), phases.end(), Phase::Kind::verifying), phases.end());
  EXPECT_EQ(phases.back(), Phase::Kind::ready);
  // Progress may pause but never go back, not even when one file ends and the next begins.
  EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end()));
  EXPECT_TRUE(await(manager->isInstalled()));

  // A second start (and a new manager) finds both files intact and fetches nothing.
  host.clearRequests();
  auto again = makeManager();
  // The new manager has an empty state, so it can know about the files only from disk. Skipped
  // files still count as downloaded, or the progress would end below the total.
  ASSERT_TRUE(await(again->start()).ok());
  EXPECT_TRUE(host.fileRequests(modelPath).empty());
  EXPECT_TRUE(host.fileRequests(projPath).empty());
  EXPECT_EQ(again->state()->phase(), Phase::ready());
  EXPECT_EQ(again->state()->downloadedBytes(), again->state()->totalBytes());
}

TEST_F(ModelDownloadTest, DamagedFilesAreReplacedOrRefused) {
  // A present file of the right size with another digest is fetched again.
  QDir().mkpath(dir());
  QByteArray wrong = host.file(modelPath).data;
  // XOR with a nonzero value always changes the byte and leaves the length alone, so the size
  // check can't catch this and the digest has to.
  wrong[100] = char(wrong[100] ^ 0x55);
  QFile f(dir() + QStringLiteral("/test-vl.gguf"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(wrong);
  f.close();
  auto manager = makeManager();
  ASSERT_TRUE(await(manager->start()).ok());
  EXPECT_EQ(host.fileRequests(modelPath).size(), 1u);
  EXPECT_TRUE(filesMatchHost());

  struct Case {
    const char *name;
    fake::FakeModelHost::ManifestEntry entry;
    QString message;
  };
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(host.file(projPath).data, QCryptographicHash::Sha256).toHex());
  // The optional entry fields override what the manifest claims, while the host's data stays as it
  // is. In the second case 1572872 bytes arrive and the manifest says 1572873.
  const std::vector<Case> cases{
      {"wrong digest", {QStringLiteral("x.gguf"), projPath, std::nullopt, QString(64, u'b')},
       QStringLiteral("x.gguf failed SHA-256 verification (expected bbbbbbbbbbbb…, got ") + digest.left(12) + QStringLiteral("…).")},
      {"one byte short", {QStringLiteral("x.gguf"), projPath, kSize / 2 + 1, std::nullopt},
       QStringLiteral("x.gguf was %1 bytes, expected %2.").arg(kSize / 2).arg(kSize / 2 + 1)},
  };
  for (const Case &c : cases) {
    serveManifest({c.entry});
    auto m = makeManager();
    const auto result = await(m->start());
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().description, c.message) << c.name;
    EXPECT_EQ(m->state()->phase(), Phase::failed(c.message)) << c.name;
    // A file that fails its check must not be left under its final name, where a later start could
    // take it for a finished download.
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("/x.gguf"))) << c.name;
    EXPECT_FALSE(await(m->isInstalled())) << c.name;
  }
}

TEST_F(ModelDownloadTest, PauseKeepsThePartFileAndTheNextStartResumes) {
  auto manager = makeManager();
  auto first = startSlowly(*manager);
  // A start while one runs returns at once and adds no transfer.
  const auto second = await(manager->start());
  // The second call succeeds although the download isn't finished, so ok here means only that
  // there was nothing to start.
  EXPECT_TRUE(second.ok());
  EXPECT_EQ(host.fileRequests(modelPath).size(), 1u);

  manager->pause();
  // The phase turns idle within pause itself, before the running task has ended. That task then
  // reports a failure, which must not turn the phase into failed.
  EXPECT_EQ(manager->state()->phase(), Phase::idle());
  const auto paused = await(std::move(first));
  EXPECT_FALSE(paused.ok());
  EXPECT_FALSE(manager->isRunning());
  EXPECT_EQ(manager->state()->phase(), Phase::idle());
  // Read before the next start, because that start adds to the part file and finally removes it.
  const qint64 kept = QFile(dir() + QStringLiteral("/test-vl.gguf.part")).size();
  EXPECT_GT(kept, 0);

  host.file(modelPath).chunkDelayMs = 0;
  ASSERT_TRUE(await(manager->start()).ok());
  const auto requests = host.fileRequests(modelPath);
  ASSERT_EQ(requests.size(), 2u);
  // The request asks for everything from the first missing byte: with 65536 bytes kept, it would
  // read "bytes=65536-".
  EXPECT_EQ(requests[1].header("range"), "bytes=" + QByteArray::number(kept) + '-');
  // If-Range asks for the remainder only if the file still has this etag; otherwise the server
  // sends it whole, so pieces of two versions aren't joined.
  EXPECT_EQ(requests[1].header("if-range"), host.file(modelPath).etag);
  EXPECT_TRUE(filesMatchHost());
  EXPECT_EQ(manager->state()->phase(), Phase::ready());
}

TEST_F(ModelDownloadTest, CutTransfersResumeInANewManagerOrStartOver) {
  // The second round uses a host that answers a range request with the entire file.
  for (const bool ignoreRanges : {false, true}) {
    // The first round ends with both files complete, and the next start would skip them if they
    // weren't removed.
    QDir(dir()).removeRecursively();
    host.clearRequests();
    fake::FakeModelHost::File &file = host.file(modelPath);
    file.cutAfter = 1024 * 1024;
    file.cuts = 1;
    file.ignoreRanges = ignoreRanges;
    {
      // The manager is destroyed at the end of this block, so the one that follows has just the
      // part file to resume from.
      auto first = makeManager();
      const auto cut = await(first->start());
      ASSERT_FALSE(cut.ok());
      EXPECT_EQ(first->state()->phase().kind, Phase::Kind::failed);
    }
    EXPECT_EQ(QFile(dir() + QStringLiteral("/test-vl.gguf.part")).size(), 1024 * 1024);
    // Qt may send the cut request again on its own before it gives up.
    const size_t before = host.fileRequests(modelPath).size();
    auto next = makeManager();
    const auto resumed = await(next->start());
    ASSERT_TRUE(resumed.ok()) << resumed.error().description.toStdString();
    const auto requests = host.fileRequests(modelPath);
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().header("range"), "bytes=1048576-");
    // When the range is ignored, the 1048576 bytes already kept must be discarded. Appending the
    // full 3145745 bytes to them would give 4194321 and a wrong digest.
    EXPECT_TRUE(filesMatchHost()) << "ignoreRanges " << ignoreRanges;
  }
}

TEST_F(ModelDownloadTest, DeleteDuringAStartEndsIt) {
  auto manager = makeManager();
  auto running = startSlowly(*manager);
  // Deleting has to stop the running transfer as well, or it could write its files back into the
  // folder just removed.
  await(manager->cancelAndDelete());
  EXPECT_TRUE(vantry_test::runUntil([&] { return running.isReady(); }));
  const auto ended = await(std::move(running));
  EXPECT_FALSE(ended.ok());
  EXPECT_FALSE(manager->isRunning());
  EXPECT_EQ(manager->state()->phase(), Phase::idle());
  EXPECT_EQ(manager->state()->totalBytes(), 0);
  // Only this model's folder goes; the parent that holds the other models stays.
  EXPECT_FALSE(QDir(dir()).exists());
  EXPECT_TRUE(QDir(platform::Paths::appSupportDir() + QStringLiteral("/Models")).exists());

  // A later start runs normally.
  host.file(modelPath).chunkDelayMs = 0;
  ASSERT_TRUE(await(manager->start()).ok());
  EXPECT_TRUE(filesMatchHost());
}

TEST_F(ModelDownloadTest, HostileIdsAndUnreachableManifests) {
  // The file lies one level above the Models folder, which is where an id of ".." would lead. If a
  // delete followed that id, this file would be lost.
  const QString outside = platform::Paths::appSupportDir() + QStringLiteral("/keep.txt");
  // The folder has to exist for the hostile paths to resolve at all; otherwise the check could
  // pass for the wrong reason.
  QDir().mkpath(platform::Paths::appSupportDir() + QStringLiteral("/Models"));
  QFile keep(outside);
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("mine");
  keep.close();
  for (const QString &hostile : {QStringLiteral(".."), QStringLiteral("../.."), QStringLiteral(".hidden")}) {
    auto m = makeManager(hostile);
    EXPECT_FALSE(await(m->start()).ok()) << hostile.toStdString();
    await(m->cancelAndDelete());
    EXPECT_FALSE(await(m->isInstalled()));
  }
  EXPECT_TRUE(QFile::exists(outside));

  // The host was given no manifest for this id, so the start fails before any file is requested,
  // and the phase carries the cause after a general prefix.
  auto unknown = makeManager(QStringLiteral("No-Such-Model"));
  EXPECT_FALSE(await(unknown->isInstalled()));
  const auto result = await(unknown->start());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(unknown->state()->phase(),
            Phase::failed(QStringLiteral("Could not load the model manifest: The model manifest was malformed.")));
}

TEST_F(ModelDownloadTest, FractionRules) {
  // With no total known the fraction is 0, unless the state is ready, which counts as 1 whatever
  // the sizes. After begin it is a plain quotient, 999 / 1000 = 0.999, and 2000 / 1000 is capped
  // at 1.
  ModelDownloadState s;
  EXPECT_EQ(s.fraction(), 0.0);
  s.markReady();
  EXPECT_EQ(s.fraction(), 1.0);
  s.begin(QStringLiteral("v"), 1000);
  s.downloadedBytes = 999;
  EXPECT_DOUBLE_EQ(s.fraction(), 0.999);
  s.downloadedBytes = 2000;
  EXPECT_EQ(s.fraction(), 1.0);
}

}  // namespace
}  // namespace vantry::testing
