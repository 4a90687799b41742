// The activation helper against a temporary root (it needs root for the owners
// it sets; skipped otherwise), and the daemon's unit as systemd reads it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry::testing {
namespace {

int runHelper(const QStringList &arguments, const QProcessEnvironment &environment, QString *errors) {
  QProcess helper;
  helper.setProcessEnvironment(environment);
  helper.start(QStringLiteral(SIEVEGATE_ACTIVATE_HELPER), arguments);
  if (!helper.waitForFinished(60000)) return -1;
  *errors = QString::fromLocal8Bit(helper.readAllStandardError());
  return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A temporary root holding the daemon's unit as configured.
bool withTheUnit(const QTemporaryDir &root) {
  const QString units = root.filePath(QStringLiteral("lib/systemd/system"));
  return root.isValid() && QDir().mkpath(units) &&
         QFile::copy(QStringLiteral(SIEVEGATE_UNIT_FILE), units + QStringLiteral("/sievegate.service"));
}

TEST(FilterActivationHelper, ActivatesOneUserForOneUnitInATemporaryRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  QTemporaryDir root;
  ASSERT_TRUE(withTheUnit(root));
  // polkit's own folder, as Debian makes it (0700, its own user): left as it is.
  const QString rulesDir = root.filePath(QStringLiteral("etc/polkit-1/rules.d"));
  QDir().mkpath(rulesDir);
  ASSERT_EQ(::chown(QFile::encodeName(rulesDir).constData(), 65534, 0), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(rulesDir).constData(), 0700), 0);

  QString errors;
  // 65534: "nobody", a user every system has.
  ASSERT_EQ(runHelper({QStringLiteral("--uid"), QStringLiteral("65534"), QStringLiteral("--root"), root.path()},
                      QProcessEnvironment::systemEnvironment(), &errors),
            0)
      << errors.toStdString();
  // The uid with the account's name and home.
  const passwd *nobody = ::getpwuid(65534);
  ASSERT_TRUE(nobody);
  EXPECT_EQ(readAll(root.filePath(QStringLiteral("etc/sievegate/owner"))),
            QByteArray("65534\n") + nobody->pw_name + '\n' + nobody->pw_dir + '\n');
  const QFileInfo owner(root.filePath(QStringLiteral("etc/sievegate/owner")));
  EXPECT_EQ(owner.ownerId(), 0u);
  EXPECT_FALSE(owner.permissions() & (QFile::WriteGroup | QFile::WriteOther));
  const QFileInfo flags(root.filePath(QStringLiteral("var/lib/sievegate/app")));
  EXPECT_TRUE(flags.isDir());
  EXPECT_EQ(flags.ownerId(), 65534u);
  const QByteArray rule = readAll(root.filePath(QStringLiteral("etc/polkit-1/rules.d/49-sievegate.rules")));
  EXPECT_TRUE(rule.contains("subject.user == \"nobody\" && subject.local && subject.active"));
  const QFileInfo rules(rulesDir);
  EXPECT_EQ(rules.ownerId(), 65534u);
  EXPECT_EQ(rules.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                     QFile::WriteUser | QFile::ExeUser);
  EXPECT_TRUE(rule.contains("action.lookup(\"unit\") == \"sievegate.service\""));
  // Start, stop and restart of the unit only: never enabling or editing units.
  EXPECT_TRUE(rule.contains("org.freedesktop.systemd1.manage-units\""));
  EXPECT_FALSE(rule.contains("manage-unit-files"));
  EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("etc/systemd/system/multi-user.target.wants/sievegate.service")))
                  .isSymLink());

  // Under pkexec the arguments are the user's: refused, nothing written elsewhere.
  QTemporaryDir elsewhere;
  QProcessEnvironment asUser = QProcessEnvironment::systemEnvironment();
  asUser.insert(QStringLiteral("PKEXEC_UID"), QStringLiteral("65534"));
  EXPECT_NE(runHelper({QStringLiteral("--root"), elsewhere.path()}, asUser, &errors), 0);
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// Activated for a second account, the switches the first left in the folder
// become the new owner's to set; a link planted there is changed itself, not
// the file it points at.
TEST(FilterActivationHelper, TheSwitchesAnEarlierOwnerLeftPassToTheNewOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  QTemporaryDir root;
  ASSERT_TRUE(withTheUnit(root));
  const QString flags = root.filePath(QStringLiteral("var/lib/sievegate/app"));
  QDir().mkpath(flags);
  const QString target = root.filePath(QStringLiteral("kept-by-root"));
  { QFile(target).open(QIODevice::WriteOnly); }
  for (const char *flag : {"installed", "enabled", "on-demand"}) {
    const QString path = flags + QLatin1Char('/') + QLatin1String(flag);
    { QFile(path).open(QIODevice::WriteOnly); }
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65533, 65533), 0);
  }
  ASSERT_TRUE(QFile::link(target, flags + QStringLiteral("/planted")));
  ASSERT_EQ(::lchown(QFile::encodeName(flags + QStringLiteral("/planted")).constData(), 65533, 65533), 0);

  QString errors;
  ASSERT_EQ(runHelper({QStringLiteral("--uid"), QStringLiteral("65534"), QStringLiteral("--root"), root.path()},
                      QProcessEnvironment::systemEnvironment(), &errors),
            0)
      << errors.toStdString();
  for (const char *name : {"installed", "enabled", "on-demand", "planted"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(flags + QLatin1Char('/') + QLatin1String(name)).constData(), &st), 0) << name;
    EXPECT_EQ(st.st_uid, 65534u) << name;
  }
  EXPECT_EQ(QFileInfo(target).ownerId(), 0u);
}

TEST(FilterActivationHelper, RefusesRootAndNamesThatAreNotUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  QTemporaryDir root;
  // Not a uid, root, a number getent would wrap to another user, one past
  // the range, leading zeros, and a uid nobody has.
  for (const QString &uid : {QStringLiteral("0"), QStringLiteral("65534;rm"), QString(), QStringLiteral("4294967296000"),
                             QStringLiteral("4294967361534"), QStringLiteral("4294967295"), QStringLiteral("065534"),
                             QStringLiteral("3999999999")}) {
    QString errors;
    EXPECT_NE(runHelper({QStringLiteral("--uid"), uid, QStringLiteral("--root"), root.path()},
                        QProcessEnvironment::systemEnvironment(), &errors),
              0)
        << uid.toStdString();
  }
  EXPECT_TRUE(QDir(root.path()).isEmpty());
}

TEST(FilterServiceUnit, SystemdAcceptsTheUnit) {
  const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (analyze.isEmpty()) GTEST_SKIP() << "no systemd-analyze";
  // The installed paths do not exist here: the units name the built daemon
  // instead, through a link in the temporary folder (systemd takes no
  // executable whose name holds a quote, as a checkout's path may), quoted as
  // systemd reads a word (that folder may hold a space or a '%'). The
  // daemon's unit and the one its failure starts are verified together.
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("sievegate"));
  ASSERT_TRUE(QFile::link(QStringLiteral(SIEVEGATE_BINARY), link));
  QByteArray daemon = link.toUtf8();
  daemon.replace('\\', "\\\\").replace('"', "\\\"").replace('%', "%%");
  QStringList paths;
  for (const char *name : {"sievegate", "sievegate-failed"}) {
    QByteArray unit = readAll(QStringLiteral(SIEVEGATE_UNIT_TEMPLATE_DIR "/%1.service.in").arg(QLatin1String(name)));
    ASSERT_FALSE(unit.isEmpty()) << name;
    unit.replace("@CMAKE_INSTALL_FULL_SBINDIR@/sievegate", '"' + daemon + '"');
    paths << dir.filePath(QStringLiteral("%1.service").arg(QLatin1String(name)));
    QFile f(paths.back());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(unit);
  }
  QProcess verify;
  verify.setProcessChannelMode(QProcess::MergedChannels);
  verify.start(analyze, QStringList{QStringLiteral("verify")} + paths);
  ASSERT_TRUE(verify.waitForFinished(60000));
  EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();
}

}  // namespace
}  // namespace vantry::testing
