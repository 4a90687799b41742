// The daemon in a sandbox like its unit's: a private mount namespace where
// everything is read-only but the folders the unit lets it write (its state,
// its runtime folder, and the resolver file's folder, or that file alone).
// The managed resolv.conf is written and restored whole, with its mode and
// owner, and the names it captured cannot be read by another user.
#include "support/ControlTestClient.h"
#include "NamespaceDaemon.h"

#include "FilterDiagSnapshot.h"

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

}  // namespace namespace_sandbox_test
}  // namespace sievegate_test
