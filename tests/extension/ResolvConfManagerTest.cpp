// The last-resort resolver integration on a resolv.conf of the test's own:
// it points the file at the tunnel, puts its entry back when another program
// rewrites it, and restores the original (contents, a symlink, or no file),
// also one a killed run left behind.
#include "extension/linux/NetworkManagerDns.h"
#include "extension/linux/ResolvConfManager.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace sievegate_test {
namespace resolv_conf_manager_test {

using platform::ResolvConfManager;

class ResolvConf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    etc_ = dir_.filePath(QStringLiteral("etc"));
    state_ = dir_.filePath(QStringLiteral("state"));
    QDir().mkpath(etc_);
    path_ = etc_ + QStringLiteral("/resolv.conf");
    platform::setLogSink([this](platform::LogLevel, const QString &line) {
      std::lock_guard lock(mutex_);
      lines_ << line;
      changed_.notify_all();
    });
  }
  void TearDown() override { platform::setLogSink({}); }
  void write(const QByteArray &bytes) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QByteArray read() {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool waitForRepair(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      return lines_.filter(QStringLiteral("by another program")).size() >= count;
    });
  }
  const std::vector<QString> servers = {QStringLiteral("10.13.37.1"), QStringLiteral("fd00:13:37::1")};

  QTemporaryDir dir_;
  QString etc_, state_, path_;
  std::mutex mutex_;
  std::condition_variable changed_;
  QStringList lines_;
};

TEST_F(ResolvConf, PointsAtTheTunnelPutsItBackAndRestoresTheOriginal) {
  write("nameserver 192.0.2.53\n");
  ResolvConfManager manager(path_, state_);
  ASSERT_EQ(manager.apply(0, QString(), servers), QString());
  const QByteArray ours = ResolvConfManager::contentsFor(servers);
  EXPECT_EQ(read(), ours);
  EXPECT_TRUE(ours.contains("nameserver 10.13.37.1\nnameserver fd00:13:37::1\n"));

  // Another program rewrites the file (in place, then by replacing it): each
  // is the system's newer file, and ours comes back over it.
  write("nameserver 198.51.100.1\n");
  ASSERT_TRUE(waitForRepair(1));
  EXPECT_EQ(read(), ours);
  {
    QFile other(etc_ + QStringLiteral("/resolv.conf.new"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("nameserver 198.51.100.2\n");
  }
  ASSERT_EQ(::rename(QFile::encodeName(etc_ + QStringLiteral("/resolv.conf.new")).constData(),
                     QFile::encodeName(path_).constData()),
            0);
  ASSERT_TRUE(waitForRepair(2));
  EXPECT_EQ(read(), ours);

  // Ours edited in place is only put back.
  write(ours + "nameserver 203.0.113.9\n");
  ASSERT_TRUE(waitForRepair(3));
  EXPECT_EQ(read(), ours);

  manager.restore();
  EXPECT_EQ(read(), QByteArray("nameserver 198.51.100.2\n"));
  EXPECT_TRUE(QDir(state_).entryList({QStringLiteral("resolv.conf.saved*")}).isEmpty());
}

// A new network's DHCP client renames its file in while the filter runs: that
// file, not the one from before, is what the machine gets back, and its search
// list is the one a blocked name may come back with.
TEST_F(ResolvConf, AFileAnotherProgramPutsThereIsTheOneRestoredAndItsSearchListCounts) {
  write("search old.example\nnameserver 192.0.2.53\n");
  ResolvConfManager manager(path_, state_);
  std::atomic<int> changes{0};
  manager.setOriginalChanged([&] { ++changes; });
  ASSERT_EQ(manager.apply(0, QString(), servers), QString());
  EXPECT_EQ(ResolvConfManager::searchDomainsBefore(path_, state_), std::vector<std::string>{"old.example"});

  const QByteArray dhcp = "# from the new network\nsearch new.example\noptions ndots:2\nnameserver 198.51.100.7\n";
  const QString incoming = etc_ + QStringLiteral("/resolv.conf.dhclient-new");
  {
    QFile f(incoming);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dhcp);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(incoming).constData(), 0640), 0);
  ASSERT_EQ(::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(path_).constData()), 0);
  ASSERT_TRUE(waitForRepair(1));
  EXPECT_EQ(changes.load(), 1);
  const QByteArray ours = read();
  EXPECT_EQ(ours, ResolvConfManager::contentsFor(servers, dhcp));
  EXPECT_TRUE(ours.contains("\nsearch new.example\noptions ndots:2\n"));
  EXPECT_FALSE(ours.contains("old.example"));
  EXPECT_FALSE(ours.contains("198.51.100.7"));
  EXPECT_EQ(ResolvConfManager::searchDomainsBefore(path_, state_), std::vector<std::string>{"new.example"});

  manager.restore();
  EXPECT_EQ(read(), dhcp);
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_TRUE(QDir(state_).entryList({QStringLiteral("resolv.conf.saved*")}).isEmpty());
}

// A planned restart: the run that stops leaves ours in place and the original
// kept, and the next takes both over, so no moment has the original's servers
// (names unfiltered) or no file. What another program put there in between is
// the newer original.
TEST_F(ResolvConf, ARestartLeavesOursForTheNextRunToTakeOver) {
  write("nameserver 192.0.2.53\n");
  const QByteArray ours = ResolvConfManager::contentsFor(servers);
  {
    ResolvConfManager stopping(path_, state_);
    ASSERT_EQ(stopping.apply(0, QString(), servers), QString());
    stopping.leave();
  }
  EXPECT_EQ(read(), ours);
  {
    ResolvConfManager next(path_, state_);
    ASSERT_EQ(next.apply(0, QString(), servers), QString());
    EXPECT_EQ(read(), ours);
    next.leave();
  }
  // Between two runs a DHCP client wrote the file.
  write("search between.example\nnameserver 198.51.100.8\n");
  ResolvConfManager last(path_, state_);
  ASSERT_EQ(last.apply(0, QString(), servers), QString());
  EXPECT_EQ(read(), ResolvConfManager::contentsFor(servers, "search between.example\n"));
  last.restore();
  EXPECT_EQ(read(), QByteArray("search between.example\nnameserver 198.51.100.8\n"));
  EXPECT_TRUE(QDir(state_).entryList({QStringLiteral("resolv.conf.saved*")}).isEmpty());
}

TEST_F(ResolvConf, TheOriginalsSearchOptionsModeAndOwnerStay) {
  const QByteArray original = "# from DHCP\nsearch corp.example lab.example\noptions edns0 trust-ad\nnameserver 192.0.2.53\n";
  write(original);
  const QByteArray file = QFile::encodeName(path_);
  ASSERT_EQ(::chmod(file.constData(), 0640), 0);
  // As root the owner is moved too, so keeping it means something.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.constData(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(file.constData(), &before), 0);

  ResolvConfManager manager(path_, state_);
  ASSERT_EQ(manager.apply(0, QString(), servers), QString());
  const QByteArray ours = read();
  EXPECT_TRUE(ours.contains("nameserver 10.13.37.1\n"));
  EXPECT_TRUE(ours.contains("\nsearch corp.example lab.example\n"));
  EXPECT_TRUE(ours.contains("\noptions edns0 trust-ad\n"));
  EXPECT_FALSE(ours.contains("192.0.2.53"));
  struct stat during {};
  ASSERT_EQ(::stat(file.constData(), &during), 0);
  EXPECT_EQ(during.st_mode & 07777, 0640u);
  EXPECT_EQ(during.st_uid, before.st_uid);

  manager.restore();
  EXPECT_EQ(read(), original);
  struct stat after {};
  ASSERT_EQ(::stat(file.constData(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_TRUE(QDir(state_).entryList({QStringLiteral("resolv.conf.saved*")}).isEmpty());
}

TEST_F(ResolvConf, ASymlinkComesBackAsTheSameSymlink) {
  // The file the daemon makes in place of a link or of none is root's.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ASSERT_TRUE(QFile::link(QStringLiteral("../run/stub-resolv.conf"), path_));
  ResolvConfManager manager(path_, state_);
  ASSERT_EQ(manager.apply(0, QString(), servers), QString());
  EXPECT_FALSE(QFileInfo(path_).isSymLink());
  manager.restore();
  ASSERT_TRUE(QFileInfo(path_).isSymLink());
  char target[256] = {};
  ASSERT_GT(::readlink(QFile::encodeName(path_).constData(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "../run/stub-resolv.conf");
}

TEST_F(ResolvConf, AnOriginalLeftByAKilledRunIsTheOneRestored) {
  write("nameserver 192.0.2.53\n");
  {
    ResolvConfManager killed(path_, state_);
    ASSERT_EQ(killed.apply(0, QString(), servers), QString());
    // The process dies here: no restore. (The manager's destructor only stops watching.)
  }
  EXPECT_EQ(read(), ResolvConfManager::contentsFor(servers));
  ResolvConfManager next(path_, state_);
  ASSERT_EQ(next.apply(0, QString(), servers), QString());
  next.restore();
  EXPECT_EQ(read(), QByteArray("nameserver 192.0.2.53\n"));
}

// A run killed (ours left for the restart), then a new network's file renamed
// in while no run watches: the search domains are that file's from the start
// on, and the cleanup once the restarts are given up leaves it, dropping the
// older original. Ours still there, or gone, is what gets the original back.
TEST_F(ResolvConf, WhileNoRunWatchesOnlyOursIsReplacedByTheOriginal) {
  const QByteArray before = "search home.example\nnameserver 192.0.2.53\n";
  const QByteArray newer = "search lab3.example\nnameserver 198.51.100.7\n";
  const struct {
    const char *name;
    std::optional<QByteArray> meanwhile;  // the file renamed in while down; none: removed
    bool oursStays;
    QByteArray restored;
    std::vector<std::string> domains;
  } rows[] = {
      {"ours stays", std::nullopt, true, before, {"home.example"}},
      {"a new network's file", newer, false, newer, {"lab3.example"}},
      // No network's file: the original kept stays, and so does its search list.
      {"ours removed", std::nullopt, false, before, {"home.example"}},
      {"cut empty by a program writing in place", QByteArray(), false, before, {"home.example"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QFile::remove(path_);
    QDir(state_).removeRecursively();
    write(before);
    {
      ResolvConfManager killed(path_, state_);
      ASSERT_EQ(killed.apply(0, QString(), servers), QString());
      killed.leave();
    }
    if (!row.oursStays) {
      QFile::remove(path_);
      if (row.meanwhile) {
        const QString incoming = etc_ + QStringLiteral("/resolv.conf.new");
        QFile f(incoming);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*row.meanwhile);
        f.close();
        ASSERT_TRUE(QFile::rename(incoming, path_));
      }
    }
    EXPECT_EQ(ResolvConfManager::searchDomainsBefore(path_, state_), row.domains);
    ResolvConfManager(path_, state_).restoreLeftBehind();
    EXPECT_EQ(read(), row.restored);
    EXPECT_TRUE(QDir(state_).entryList({QStringLiteral("resolv.conf.saved*")}).isEmpty());
  }
}

TEST_F(ResolvConf, NoFileBeforeMeansNoFileAfter) {
  // The file the daemon makes in place of a link or of none is root's.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  ResolvConfManager manager(path_, state_);
  ASSERT_EQ(manager.apply(0, QString(), servers), QString());
  EXPECT_TRUE(QFile::exists(path_));
  manager.restore();
  EXPECT_FALSE(QFile::exists(path_));
}

// NetworkManager's global DNS from before ours is kept in the state folder
// so the cleanup after a kill can set it back; what can be checked without a
// NetworkManager: the file and what it reads back as, and which configuration
// counts as ours (only that one is ever replaced).
TEST(NetworkManagerDns, TheConfigurationBeforeOursIsKeptInTheTypesItIsSetWith) {
  using platform::NetworkManagerDns;
  const QVariantMap corp{{QStringLiteral("servers"), QStringList{QStringLiteral("10.0.0.53")}},
                         {QStringLiteral("options"), QStringList()}};
  const QVariantMap before{{QStringLiteral("searches"), QStringList{QStringLiteral("corp.example")}},
                           {QStringLiteral("options"), QStringList{QStringLiteral("edns0")}},
                           {QStringLiteral("domains"), QVariantMap{{QStringLiteral("corp.example"), corp}}}};
  const auto back = NetworkManagerDns::decodeKept(NetworkManagerDns::encodeKept(before));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, before);
  // D-Bus needs "as" and "a{sv}": a list read back as a variant list would be refused.
  EXPECT_EQ(back->value(QStringLiteral("searches")).metaType(), QMetaType::fromType<QStringList>());
  const QVariant domain = back->value(QStringLiteral("domains")).toMap().value(QStringLiteral("corp.example"));
  EXPECT_EQ(domain.metaType(), QMetaType::fromType<QVariantMap>());
  EXPECT_EQ(domain.toMap().value(QStringLiteral("servers")).metaType(), QMetaType::fromType<QStringList>());
  EXPECT_FALSE(NetworkManagerDns::decodeKept("not json").has_value());
  EXPECT_EQ(NetworkManagerDns::decodeKept("{}"), QVariantMap());

  const std::vector<QString> ours = {QStringLiteral("10.13.37.1"), QStringLiteral("fd00:13:37::1")};
  const auto everyName = [](QStringList servers) {
    return QVariantMap{{QStringLiteral("domains"),
                        QVariantMap{{QStringLiteral("*"), QVariantMap{{QStringLiteral("servers"), servers}}}}}};
  };
  EXPECT_TRUE(NetworkManagerDns::isOurs(everyName({ours[0], ours[1]}), ours));
  EXPECT_FALSE(NetworkManagerDns::isOurs(everyName({ours[0]}), ours));
  EXPECT_FALSE(NetworkManagerDns::isOurs(everyName({QStringLiteral("192.0.2.53")}), ours));
  EXPECT_FALSE(NetworkManagerDns::isOurs(before, ours));
  EXPECT_FALSE(NetworkManagerDns::isOurs(QVariantMap(), ours));

  // Without a NetworkManager to give it to, the kept configuration stays for
  // a later cleanup.
  QTemporaryDir state;
  ASSERT_TRUE(state.isValid());
  if (NetworkManagerDns::isRunning()) GTEST_SKIP() << "a NetworkManager runs here: not touched by tests";
  QFile kept(NetworkManagerDns::keptPath(state.path()));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.write(NetworkManagerDns::encodeKept(before));
  kept.close();
  NetworkManagerDns::restoreLeftBehind(state.path(), ours);
  EXPECT_TRUE(QFile::exists(NetworkManagerDns::keptPath(state.path())));
}

}  // namespace resolv_conf_manager_test
}  // namespace sievegate_test
