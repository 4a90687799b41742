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

TEST(FilterActivationHelper, ActivatesOneUserForOneUnitInATemporaryRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString units = root.filePath(QStringLiteral("lib/systemd/system"));
  QDir().mkpath(units);
  ASSERT_TRUE(QFile::copy(QStringLiteral(SIEVEGATE_UNIT_FILE), units + QStringLiteral("/sievegate.service")));

  QString errors;
  // 65534: "nobody", a user every system has.
  ASSERT_EQ(runHelper({QStringLiteral("--uid"), QStringLiteral("65534"), QStringLiteral("--root"), root.path()},
                      QProcessEnvironment::systemEnvironment(), &errors),
            0)
      << errors.toStdString();
  EXPECT_EQ(readAll(root.filePath(QStringLiteral("etc/sievegate/owner"))), QByteArray("65534\n"));
  const QFileInfo owner(root.filePath(QStringLiteral("etc/sievegate/owner")));
  EXPECT_EQ(owner.ownerId(), 0u);
  EXPECT_FALSE(owner.permissions() & (QFile::WriteGroup | QFile::WriteOther));
  const QFileInfo flags(root.filePath(QStringLiteral("var/lib/sievegate/app")));
  EXPECT_TRUE(flags.isDir());
  EXPECT_EQ(flags.ownerId(), 65534u);
  const QByteArray rule = readAll(root.filePath(QStringLiteral("etc/polkit-1/rules.d/49-sievegate.rules")));
  EXPECT_TRUE(rule.contains("subject.user == \"nobody\""));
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

TEST(FilterActivationHelper, RefusesRootAndNamesThatAreNotUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  QTemporaryDir root;
  for (const QString &uid : {QStringLiteral("0"), QStringLiteral("65534;rm"), QString()}) {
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
  // The installed paths do not exist here: the unit names the built daemon
  // instead, quoted as systemd reads a word (the checkout's path may hold a
  // space or a '%').
  QByteArray unit = readAll(QStringLiteral(SIEVEGATE_UNIT_TEMPLATE));
  ASSERT_FALSE(unit.isEmpty());
  QByteArray daemon = SIEVEGATE_BINARY;
  daemon.replace('\\', "\\\\").replace('"', "\\\"").replace('%', "%%");
  unit.replace("@CMAKE_INSTALL_FULL_SBINDIR@/sievegate", '"' + daemon + '"');
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sievegate.service"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(unit);
  f.close();
  QProcess verify;
  verify.setProcessChannelMode(QProcess::MergedChannels);
  verify.start(analyze, {QStringLiteral("verify"), path});
  ASSERT_TRUE(verify.waitForFinished(60000));
  EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();
}

}  // namespace
}  // namespace vantry::testing
