// The launcher a person starts (bin/vantry) runs the app's program from
// <its folder>/../lib/vantry with its own arguments, streams and exit status,
// and tells the program where the launcher is.
#include "platform/core/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace launcher_test {
namespace {

QString home() { return QDir::homePath(); }

// A copy of the built launcher at <home>/<name>/bin/vantry and, unless
// `program` is empty, that script as the program it runs.
QString installLauncher(const QString &name, const QByteArray &program) {
  const QString root = home() + QLatin1Char('/') + name;
  QDir().mkpath(root + QStringLiteral("/bin"));
  QDir().mkpath(root + QStringLiteral("/lib/vantry"));
  const QString launcher = root + QStringLiteral("/bin/vantry");
  QFile::remove(launcher);
  EXPECT_TRUE(QFile::copy(QStringLiteral(VANTRY_BINARY), launcher));
  if (!program.isEmpty()) {
    const QString path = root + QStringLiteral("/lib/vantry/vantry");
    EXPECT_TRUE(platform::DocumentStore::writeAtomically(path, program));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
  }
  return launcher;
}

struct Finished {
  int status;
  QString out, err;
};

Finished run(const QString &launcher, const QStringList &arguments, const QByteArray &input) {
  QProcess p;
  p.start(launcher, arguments);
  p.write(input);
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(30000)) << launcher.toStdString();
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(Launcher, RunsTheProgramBesideItWithItsArgumentsStreamsAndStatusFromAnyLink) {
  const QString launcher = installLauncher(
      QStringLiteral("installed"),
      "#!/bin/sh\nprintf '%s|' \"$@\" \"$VANTRY_LAUNCHER\"\ncat\nprintf '|' >&2\nexit 3\n");
  // Started through a link elsewhere, it still finds the program beside itself and names itself.
  QDir().mkpath(home() + QStringLiteral("/links"));
  const QString link = home() + QStringLiteral("/links/vantry");
  QFile::remove(link);
  ASSERT_TRUE(QFile::link(launcher, link));
  const QString real = QFileInfo(launcher).canonicalFilePath();
  for (const QString &start : {launcher, link}) {
    const Finished r = run(start, {QStringLiteral("--background"), QStringLiteral("two words"), QString(),
                              QStringLiteral("vantry://habit")},
                      "from stdin");
    EXPECT_EQ(r.status, 3) << start.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("--background|two words||vantry://habit|") + real + QStringLiteral("|from stdin"))
        << start.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("|")) << start.toStdString();
  }
}

TEST(Launcher, SaysSoWhenNoProgramIsBesideIt) {
  const QString launcher = installLauncher(QStringLiteral("bare"), {});
  QFile::remove(home() + QStringLiteral("/bare/lib/vantry/vantry"));
  const Finished r = run(launcher, {}, {});
  EXPECT_EQ(r.status, 127);
  EXPECT_TRUE(r.err.contains(QStringLiteral("cannot start ") + QFileInfo(launcher).canonicalPath() +
                             QStringLiteral("/../lib/vantry/vantry")))
      << r.err.toStdString();
  EXPECT_TRUE(r.out.isEmpty());
}

}  // namespace
}  // namespace launcher_test
