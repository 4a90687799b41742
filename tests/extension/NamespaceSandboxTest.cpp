// The daemon in a sandbox like its unit's: a private mount namespace where
// everything is read-only but the folders the unit lets it write (its state,
// its runtime folder, and the resolver file's folder, or that file alone).
// The managed resolv.conf is written and restored whole, with its mode and
// owner, and the names it captured cannot be read by another user.
#include "support/ControlTestClient.h"
#include "NamespaceDaemon.h"

#include "FilterBlockSet.h"
#include "FilterDiagSnapshot.h"
#include "FilterEnforcedLists.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sievegate_test {
namespace namespace_sandbox_test {

class Sandbox : public NamespaceDaemon {
 protected:
  // Whether a user who is neither root nor the owner can open the file.
  static bool readableByNobody(const QString &path) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      ::_exit(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC) >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(Sandbox, TheManagedResolverFileIsWrittenAndRestoredAndCapturedNamesStayPrivate) {
  struct Row {
    const char *name;
    const char *writable;  // what of etc/ the sandbox lets the daemon write
  };
  for (const Row row : {Row{"the folder writable (the unit's setting)", "etc"},
                        Row{"only the file writable (a bind mount)", "etc/resolv.conf"}}) {
    SCOPED_TRACE(row.name);
    const QString home = dir_.path();
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);  // others may walk to the evidence
    const QString resolvConf = home + QStringLiteral("/etc/resolv.conf");
    QDir().mkpath(home + QStringLiteral("/etc"));
    QDir().mkpath(home + QStringLiteral("/run"));
    const QByteArray original = "search corp.example\nnameserver 192.0.2.53\n";
    {
      QFile f(resolvConf);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(original);
    }
    const QByteArray file = QFile::encodeName(resolvConf);
    ASSERT_EQ(::chmod(file.constData(), 0640), 0);
    ASSERT_EQ(::chown(file.constData(), 0, 65534), 0);
    writeBlockSet({QStringLiteral("blocked.example")});

    // Read-only everywhere (the test's folder and the root), then the islands.
    const QString script = QStringLiteral(
                               "set -e; H=\"%1\"; mount --bind \"$H\" \"$H\"; mount -o remount,bind,ro \"$H\"; "
                               "for d in state run %2; do mount --bind \"$H/$d\" \"$H/$d\"; mount -o remount,bind,rw \"$H/$d\"; done; "
                               "mount -o remount,bind,ro /; exec \"$0\" \"$@\"")
                               .arg(home, QLatin1String(row.writable));
    const QString socket = home + QStringLiteral("/run/control.sock");
    auto daemon = startDaemon({QStringLiteral("--resolver"), QStringLiteral("resolvconf"), QStringLiteral("--resolv-conf"),
                               resolvConf, QStringLiteral("--control-socket"), socket},
                              {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                               QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(daemon->started());

    // Filtering: the tunnel's servers, the original's search list, its mode and owner.
    QFile managed(resolvConf);
    ASSERT_TRUE(managed.open(QIODevice::ReadOnly));
    const QByteArray during = managed.readAll();
    managed.close();
    EXPECT_TRUE(during.contains("nameserver 10.13.37.1\n")) << during.toStdString();
    EXPECT_TRUE(during.contains("search corp.example\n")) << during.toStdString();
    EXPECT_FALSE(during.contains("192.0.2.53"));
    struct stat st {};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, 65534u);

    // A recording captures a name; the file that keeps it is root's alone.
    ControlTestClient client(socket);
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(client.request(R"({"command":"startCapture"})"));
    QString out;
    runInside({QStringLiteral("dig"), QStringLiteral("@10.13.37.1"), QStringLiteral("private-name.example"),
               QStringLiteral("+time=3"), QStringLiteral("+tries=1")},
              &out);
    const auto stopped = client.request(R"({"command":"stopCapture"})");
    ASSERT_TRUE(stopped);
    const auto snapshot = vantry::FilterDiagSnapshot::decode(*stopped);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(std::any_of(snapshot->capturedDomains.begin(), snapshot->capturedDomains.end(),
                            [](const vantry::CapturedDomain &d) { return d.domain == QStringLiteral("private-name.example"); }));
    const QString suite = state_ + QStringLiteral("/private/R7TX3MP2WQ.com.vantry.filter.json");
    ASSERT_TRUE(waitForFileContaining(suite, "networkFilter.capturedDomains"));
    EXPECT_FALSE(readableByNobody(suite));
    EXPECT_TRUE(readableByNobody(state_ + QStringLiteral("/uptime_events.jsonl")));

    daemon->signal(SIGTERM);
    EXPECT_EQ(daemon->waitExit(), std::optional<int>(0));
    QFile restored(resolvConf);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), original);
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 65534u);
    QFile::remove(suite);
  }
}

// A save that cannot reach the disk is refused with why, and the set in force
// stays whole (the arrival that went in force beside the write goes back);
// once there is room the same save is kept.
TEST_F(Sandbox, ASaveOnAFullDiskIsRefusedAndTheSetInForceStays) {
  const QString home = dir_.path();
  const QString socket = home + QStringLiteral("/control.sock");
  // The state folder is a small tmpfs of the daemon's own mount namespace.
  const QString script =
      QStringLiteral("set -e; mount -t tmpfs -o size=256k,mode=0755 tmpfs \"%1\"; exec \"$0\" \"$@\"").arg(state_);
  auto daemon = startDaemon({QStringLiteral("--control-socket"), socket},
                            {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                             QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), script});
  ASSERT_TRUE(daemon->started());
  ControlTestClient client(socket);
  ASSERT_TRUE(client.isConnected());
  const auto save = [&](const std::vector<QString> &names) {
    vantry::FilterBlockSet set;
    set.customDomains = names;
    vantry::FilterEnforcedLists::Snapshot lists;
    lists.blocked = names;
    const QJsonObject whole{{QStringLiteral("blockSet"), QString::fromLatin1(set.encode().toBase64())},
                            {QStringLiteral("enforcedLists"), QString::fromLatin1(lists.encode().toBase64())}};
    const auto reply = client.request(
        QJsonDocument(QJsonObject{{QStringLiteral("providerConfiguration"), whole}}).toJson(QJsonDocument::Compact));
    return reply ? vantry::FilterDiagSnapshot::decode(*reply) : std::nullopt;
  };
  const auto waitFor = [&](const std::string &name, int rcode) {
    for (int i = 0; i < 300; ++i) {
      if (rcodeFor(name) == rcode) return true;
      QThread::msleep(100);
    }
    return false;
  };
  const auto first = save({QStringLiteral("first.example")});
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->configurationError);
  ASSERT_TRUE(waitFor("first.example", 3));

  std::vector<QString> large = {QStringLiteral("second.example")};
  for (int i = 0; i < 20000; ++i) large.push_back(QStringLiteral("filler%1.second.example").arg(i));
  const auto full = save(large);
  ASSERT_TRUE(full);
  ASSERT_TRUE(full->configurationError);
  EXPECT_TRUE(full->configurationError->contains(QLatin1String("No space left on device")))
      << full->configurationError->toStdString();
  // The refused set may have gone in force beside the write: the set before
  // comes back once the daemon learns the write failed.
  EXPECT_TRUE(waitFor("first.example", 3));
  EXPECT_TRUE(waitFor("second.example", 0));

  // Room again (the tmpfs grows): the app sends the pending change again.
  ASSERT_EQ(run(QStringLiteral("nsenter"), {QStringLiteral("--mount"), QStringLiteral("--target"),
                                             QString::number(daemon->pid()), QStringLiteral("mount"), QStringLiteral("-o"),
                                             QStringLiteral("remount,size=16m"), state_}),
            0);
  const auto again = save(large);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->configurationError);
  EXPECT_TRUE(waitFor("second.example", 3));
  EXPECT_EQ(rcodeFor("first.example"), 0);
  daemon->signal(SIGTERM);
  EXPECT_EQ(daemon->waitExit(), std::optional<int>(0));
}

}  // namespace namespace_sandbox_test
}  // namespace sievegate_test
