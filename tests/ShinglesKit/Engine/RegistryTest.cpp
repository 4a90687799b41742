// One engine per configuration key, each with its own state file, and the
// local checkout deciding which remote the engine talks to.
#include "EngineFixture.h"

#include "ShinglesKit/core/LocalShinglesClient.h"

using namespace engine_test;

namespace {

TEST(RegistryKey, OwnerNameBranchRootAndMode) {
  // The key is owner, name, branch, path and mode, joined by slashes. Owner and name are the first
  // and last parts of the repository setting: acme serves as both, a/b/c gives a and c, and an
  // empty setting leaves both empty, so the key starts with two slashes.
  const struct {
    QString repo;
    bool local;
    QString key;
  } cases[] = {
      {QStringLiteral("acme"), false, QStringLiteral("acme/acme/main/shingles/remote")},
      {QStringLiteral("a/b/c"), true, QStringLiteral("a/c/main/shingles/local")},
      {QString(), false, QStringLiteral("//main/shingles/remote")},
  };
  for (const auto &c : cases) {
    ShinglesConfig config;
    config.githubRepo = c.repo;
    config.githubBranch = QStringLiteral("main");
    config.shinglesPath = QStringLiteral("shingles");
    EXPECT_EQ(SyncEngine::registryKey(config, c.local), c.key);
  }
}

class Registry : public EngineTest {};

TEST_F(Registry, OneEnginePerKeyAndSeparateFilesForLocalAndRemote) {
  // A name used just here keeps this key away from engines that other tests may have made in the
  // same process.
  config.githubRepo = QStringLiteral("registry/one");
  SyncEngine &remote = SyncEngine::shared(config);
  EXPECT_EQ(&SyncEngine::shared(config), &remote);
  EXPECT_EQ(remote.store().path(), SyncStateStore::fileURL(SyncEngine::registryKey(config, false)));
  EXPECT_TRUE(dynamic_cast<GitHubShinglesClient *>(&remote.remote()));

  config.localRepoPath = dir.filePath(QStringLiteral("checkout"));
  // The setting alone is not enough, as the end of this test shows; the checkout has to exist on
  // disk when shared is called.
  ASSERT_TRUE(QDir().mkpath(config.localRepoPath + QStringLiteral("/shingles/human")));
  SyncEngine &local = SyncEngine::shared(config);
  EXPECT_NE(&local, &remote);
  EXPECT_NE(local.store().path(), remote.store().path());
  EXPECT_TRUE(local.store().path().endsWith(QStringLiteral(".json")));
  EXPECT_TRUE(dynamic_cast<LocalShinglesClient *>(&local.remote()));

  // The configuration still names the checkout. Since shared looks at the disk again on each call,
  // the same settings now give the remote key.
  QDir(config.localRepoPath).removeRecursively();
  EXPECT_EQ(&SyncEngine::shared(config), &remote) << "the checkout gone: the remote engine again";
  // They live for the process: keep them off the later tests' hosts.
  remote.isOnline = local.isOnline = [] { return false; };
}

}  // namespace
