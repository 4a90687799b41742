// A movie the generated camera is still encoding when its program quits: the
// encoder ends with the program instead of running on as an orphan that writes
// into a home already removed (GStreamer's plugin registry in a test's home).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <vector>

namespace {

// Processes whose command line names `text`.
std::vector<pid_t> processesNaming(const QByteArray &text) {
  std::vector<pid_t> found;
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    bool number = false;
    const pid_t pid = it.fileName().toInt(&number);
    if (!number) continue;
    QFile cmdline(it.filePath() + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text)) found.push_back(pid);
  }
  return found;
}

TEST(GeneratedCamera, AMovieStillEncodingWhenTheProgramQuitsEndsWithIt) {
  if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
    GTEST_SKIP() << "gst-launch-1.0 is not installed";
  QTemporaryDir home(QDir::homePath() + QStringLiteral("/movie-quit-XXXXXX"));
  ASSERT_TRUE(home.isValid());
  const QString movie = home.filePath(QStringLiteral("take.mov"));
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
  helper.setProcessEnvironment(env);
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(MOVIE_QUIT), {movie});
  ASSERT_TRUE(helper.waitForFinished(60000)) << helper.errorString().toStdString();
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0);
  const std::vector<pid_t> left = processesNaming(("location=" + movie).toLocal8Bit());
  EXPECT_TRUE(left.empty()) << left.size() << " encoder(s) outlived the program";
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
}

}  // namespace
