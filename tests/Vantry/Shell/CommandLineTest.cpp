// The switches a person types to learn about the program: it prints and leaves
// before anything starts (no instance lock, no window, no keyring).
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Case {
  QStringList arguments;
  const char *printed;  // a line the output must hold
};

TEST(CommandLine, HelpAndVersionPrintAndLeaveBeforeAnythingStarts) {
  const Case cases[] = {
      {{QStringLiteral("--help")}, "Usage: vantry [--background] [vantry://link]"},
      {{QStringLiteral("-h")}, "--browser-guard-host"},
      {{QStringLiteral("vantry://today"), QStringLiteral("--help")}, "See vantry(1)."},
      {{QStringLiteral("--version")}, "Vantry 0."},
  };
  for (const Case &c : cases) {
    const QString name = c.arguments.join(u' ');
    QTemporaryDir runtime(QDir::homePath() + QStringLiteral("/runtime-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VANTRY_BINARY), c.arguments);
    // Ignored, the switch would start the app, which would run until killed.
    const bool left = program.waitForFinished(30000);
    if (!left) program.kill(), program.waitForFinished();
    ASSERT_TRUE(left) << name.toStdString() << " started the app";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << name.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << name.toStdString();
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QString::fromUtf8(c.printed))) << name.toStdString() << ": " << out.toStdString();
    EXPECT_TRUE(QDir(runtime.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << name.toStdString() << " left files in the runtime folder";
  }
}

}  // namespace
