// The installer: the host script and the nine manifests, the installed test,
// and the running-browser test against a real process.
#include "GuardHome.h"

#include "Filter/NativeHostInstaller.h"

#include "platform/system/RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantry;

TEST(NativeHostInstaller, WritesScriptAndNineManifestsAndRepairsItself) {
  vantry_test::GuardHome home;
  // Opera's folder cannot be made: the other eight are still written.
  ASSERT_TRUE(QDir().mkpath(home.config() + QStringLiteral("/opera")));
  // A plain file where a folder is needed makes creating that folder fail whatever the user's
  // rights are, so the test also works as root.
  QFile blocker(home.config() + QStringLiteral("/opera/NativeMessagingHosts"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  // The space in the path shows that the script quotes it.
  installNativeHost(QStringLiteral("/opt/My Apps/vantry"));

  const QStringList folders = nativeHostManifestFolders();
  ASSERT_EQ(folders.size(), 9);
  EXPECT_EQ(folders.first(), home.config() + QStringLiteral("/google-chrome/NativeMessagingHosts"));
  const QString script = nativeHostScriptPath();
  const QByteArray expected = nativeHostManifest(script);
  for (const QString &folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    QFile manifest(folder + QStringLiteral("/com.vantry.guard.json"));
    if (folder.endsWith(QLatin1String("/opera/NativeMessagingHosts"))) {
      EXPECT_FALSE(manifest.exists());
      continue;
    }
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(manifest.readAll(), expected);
  }
  // Keys sorted, pretty-printed, the one origin.
  const QString text = QString::fromUtf8(expected);
  EXPECT_LT(text.indexOf(QLatin1String("allowed_origins")), text.indexOf(QLatin1String("description")));
  EXPECT_LT(text.indexOf(QLatin1String("\"path\"")), text.indexOf(QLatin1String("\"type\"")));
  EXPECT_TRUE(text.contains(QLatin1String("\"chrome-extension://jdokhmfbalgnpecibhkdjmaofgplcnei/\"")));
  EXPECT_TRUE(text.contains(QLatin1Char('\n')));

  QFile s(script);
  ASSERT_TRUE(s.open(QIODevice::ReadOnly));
  EXPECT_EQ(s.readAll(), QByteArray("#!/bin/bash\nexec \"/opt/My Apps/vantry\" --browser-guard-host\n"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &st), 0);
  // The mask keeps the set-id and sticky bits too, so the mode must be exactly read, write and
  // execute for the owner.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(isNativeHostInstalled());

  // Only Google Chrome's manifest is the reference.
  QFile::remove(folders[6] + QStringLiteral("/com.vantry.guard.json"));
  EXPECT_TRUE(isNativeHostInstalled());
  QFile::remove(folders[0] + QStringLiteral("/com.vantry.guard.json"));
  EXPECT_FALSE(isNativeHostInstalled());
  installNativeHost(QStringLiteral("/opt/My Apps/vantry"));
  EXPECT_TRUE(isNativeHostInstalled());
  ::chmod(QFile::encodeName(script).constData(), 0644);
  // The script and the manifests are all present, but without its execute bit the script does not
  // count as installed. Installing again must therefore set the mode on a file that already
  // exists.
  EXPECT_FALSE(isNativeHostInstalled());
  installNativeHost(QStringLiteral("/opt/My Apps/vantry"));
  EXPECT_TRUE(isNativeHostInstalled());
}

TEST(NativeHostInstaller, ScriptQuotesEveryCharacterBashWouldExpand) {
  // Inside double quotes bash still treats the dollar sign, backquote, backslash and double quote
  // specially, so each of them gets a backslash. The space needs none there.
  EXPECT_EQ(nativeHostScript(QStringLiteral(R"(/a $b/`c`/d\e/"f")")),
            QStringLiteral("#!/bin/bash\nexec \"/a \\$b/\\`c\\`/d\\\\e/\\\"f\\\"\" --browser-guard-host\n"));
}

TEST(NativeHostInstaller, RunningBrowserIsSeenInThisUsersProcesses) {
  vantry_test::GuardHome home;
  // A program whose executable is called "msedge" stands in for the browser.
  const QString edge = home.path() + QStringLiteral("/msedge");
  // The process is recognised by the name of its executable, so a real program is copied under
  // that name.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), edge));
  QFile::setPermissions(edge, QFile::ReadOwner | QFile::ExeOwner);
  QProcess browser;
  browser.start(edge, {QStringLiteral("60")});
  ASSERT_TRUE(browser.waitForStarted());
  EXPECT_TRUE(platform::runningExecutableNames().contains(QStringLiteral("msedge")));
  EXPECT_TRUE(isChromiumBrowserRunning());
  browser.kill();
  // A killed process stays in the process table until its parent collects it, so the name may be
  // looked up again only after this wait.
  ASSERT_TRUE(browser.waitForFinished());
  // Only the name list is checked again: isChromiumBrowserRunning() may rightly stay true if a
  // real browser is open on the machine.
  EXPECT_FALSE(platform::runningExecutableNames().contains(QStringLiteral("msedge")));
}
