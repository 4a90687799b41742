// Which platforms a project folder builds for, on temporary folders, and the
// developer's auto-build switches in the shared configuration file.
#include "ShinglesKit/core/ProjectBuildCatalog.h"
#include "ShinglesKit/core/SentroAutoBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace shingles {
namespace {

using P = ProjectBuildPlatform;

// Creates parent folders as needed, so "android/x" also makes the android folder. A failed ASSERT
// leaves only this helper, and the calling test goes on. The bytes are flushed when the QFile is
// destroyed at the end.
void writeFile(const QString &path, const QByteArray &bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Text that does not parse, or whose top level is no object, yields an empty object.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

TEST(ProjectBuildPlatform, NamesAndSymbols) {
  QStringList raw;
  for (P p : allProjectBuildPlatforms()) {
    raw << rawValue(p);
    // Raw values have to survive the round trip, since they are the keys under which the
    // configuration file stores a platform. The lookup is exact: "Macos" further down finds
    // nothing.
    EXPECT_EQ(projectBuildPlatform(rawValue(p)), p);
  }
  EXPECT_EQ(raw, (QStringList{"macos", "ios", "ipad", "android", "web", "testflight", "vision"}));
  EXPECT_EQ(displayName(P::ios), "iPhone");
  EXPECT_EQ(systemImage(P::web), "safari");
  EXPECT_TRUE(isIOSFamily(P::ipad));
  EXPECT_FALSE(isIOSFamily(P::macos));
  EXPECT_FALSE(projectBuildPlatform("Macos"));
}

TEST(ProjectBuildCatalog, PlatformsOfAFolder) {
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, QByteArray>> files;
    const char *config;
    QString repo;
    std::vector<P> platforms;
  };
  // This script only hands over to project_run.sh, so its presence alone does not prove that the
  // project has a macOS build.
  const QByteArray runner = "#!/bin/bash\nexec ./project_run.sh \"$@\"\n";
  // Results are compared as ordered vectors, and the order is the platforms' own, not that of the
  // files: site/index.html is written before build_macos_release.sh, yet macos precedes web. Some
  // platforms depend on others or on a second file, hence the pairs of cases that differ by a
  // single file or setting.
  const std::vector<Case> cases = {
      {"an empty folder", {}, "{}", "me/app", {}},
      {"only pubspec.yaml: iPhone alone", {{"pubspec.yaml", ""}}, "{}", "me/app", {P::ios}},
      {"a macOS script over the shared runner needs a setting", {{"build_macos.sh", runner}}, "{}", "me/app", {}},
      {"… which a SG_MACOS_ setting gives",
       {{"build_macos.sh", runner}, {"shingles-build.conf", "SG_MACOS_SCHEME=App\n"}},
       "{}",
       "me/app",
       {P::macos}},
      {"… or the tool's own repository", {{"build_macos.sh", runner}}, "{}", "Shingles-Tool/Shingles", {P::macos}},
      {"commands for the repository in other letter case",
       {},
       R"({"build_commands": {"ME/App": "make ios"}})",
       "me/app",
       {P::ios}},
      {"blank or non-text commands count for nothing",
       {},
       R"({"build_commands": {"me/app": "  ", "ME/APP": 3}, "web_build_commands": "me/app"})",
       "me/app",
       {}},
      {"a quoted scheme with blanks around '='",
       {{"shingles-build.conf", "# comment\nSG_IOS_SCHEME =  \"App\"  \n"}},
       "{}",
       "me/app",
       {P::ios}},
      {"an empty scheme and a commented one are ignored",
       {{"shingles-build.conf", "SG_IOS_SCHEME=\n#SG_IOS_SCHEME=App\n"}},
       "{}",
       "me/app",
       {}},
      {"a lone double quote is a value", {{"shingles-build.conf", "SG_IOS_SCHEME=\"\n"}}, "{}", "me/app", {P::ios}},
      {"iPad needs iPhone", {{"build_ipad.sh", "x"}}, "{}", "me/app", {}},
      {"iPad with iPhone", {{"build_ipad.sh", "x"}, {"build_local.sh", "x"}}, "{}", "me/app", {P::ios, P::ipad}},
      {"a TestFlight script that is not UTF-8 needs a scheme", {{"build_testflight.sh", "\xff\xfe"}}, "{}", "me/app", {}},
      {"… and has one",
       {{"build_testflight.sh", "\xff\xfe"}, {"shingles-build.conf", "SG_TESTFLIGHT_SCHEME=Beta"}},
       "{}",
       "me/app",
       {P::testflight}},
      {"Android needs its drop script", {{"android/x", ""}}, "{}", "me/app", {}},
      {"Android with its drop script and folder", {{"android/x", ""}, {"drop_to_phone_android.sh", ""}}, "{}", "me/app",
       {P::android}},
      {"the case order holds", {{"site/index.html", ""}, {"build_macos_release.sh", ""}}, "{}", "me/app",
       {P::macos, P::web}},
      {"Flutter in a named folder",
       {{"mobile/pubspec.yaml", ""}, {"shingles-build.conf", "SG_FLUTTER_DIR=mobile"}},
       "{}",
       "me/app",
       {P::ios}},
      {"a vision script of its own", {{"build_vision.sh", "xcodebuild"}}, "{}", "me/app", {P::vision}},
  };
  // A new temporary folder per case keeps one case's scripts from adding platforms to the next.
  for (const Case &c : cases) {
    QTemporaryDir root;
    for (const auto &[path, bytes] : c.files) writeFile(root.filePath(QString::fromLatin1(path)), bytes);
    EXPECT_EQ(ProjectBuildCatalog::availablePlatforms(root.path(), c.repo, json(c.config)), c.platforms) << c.name;
  }
}

// Reads the configuration file itself when none is given.
TEST(ProjectBuildCatalog, ReadsTheDevelopersFile) {
  // The folder stays empty, so the web platform can only come from the configuration file.
  QTemporaryDir root;
  const QString config = SentroAutoBuild::configPath();
  writeFile(config, R"({"web_build_commands": {"me/app": "npm run build"}})");
  EXPECT_EQ(ProjectBuildCatalog::availablePlatforms(root.path(), "me/app"), std::vector<P>{P::web});
  // Valid JSON, but an array at the top level: loading has to give an empty object here too.
  writeFile(config, "[1, 2]");
  EXPECT_TRUE(ProjectBuildCatalog::loadUserConfig().isEmpty());
  // The path is shared with the tests below, which expect to begin without a file.
  QFile::remove(config);
}

// Each test starts and ends without a configuration file, so flags written by one test cannot
// decide another's result.
class AutoBuild : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(path); }
  void TearDown() override { QFile::remove(path); }
  QByteArray contents() const {
    QFile file(path);
    // A missing file reads as empty bytes, the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  int mode() const {
    struct stat st {};
    // The mask drops the file type and keeps the permission and special bits, so the result
    // compares directly with 0600. The -1 for a missing file equals no real mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  }
  const QString path = SentroAutoBuild::configPath();
};

TEST_F(AutoBuild, StoredFlags) {
  struct Case {
    const char *stored;
    bool enabled;
  };
  // Anything not recognised as "off" leaves the platform enabled, null and an array included.
  // Strings are trimmed and compared without regard to letter case, so a blank, a tab, OFF and a
  // blank switch it off; but "no" followed by a line break stays enabled, as the line break is not
  // trimmed.
  const std::vector<Case> cases = {
      {"false", false}, {"true", true},      {"0", false},       {"2", true},     {"\" \\tOFF \"", false},
      {"\"YES\"", true}, {"\"maybe\"", true}, {"null", true},      {"\"no\\n\"", true}, {"[]", true},
  };
  for (const Case &c : cases) {
    const QJsonObject config = json(QByteArray("{\"auto_build\": {\"ios\": ") + c.stored + "}}");
    EXPECT_EQ(SentroAutoBuild::isEnabled(P::ios, config), c.enabled) << c.stored;
    // Only ios has a stored flag, so web must keep its default of enabled whatever that value is.
    EXPECT_TRUE(SentroAutoBuild::isEnabled(P::web, config)) << c.stored;
  }
  // A plain value in place of the object holds no flag per platform, so the default applies.
  EXPECT_TRUE(SentroAutoBuild::isEnabled(P::ios, json(R"({"auto_build": true})")));
}

TEST_F(AutoBuild, AFirstWriteMakesAnOwnerOnlyFile) {
  for (P p : allProjectBuildPlatforms()) EXPECT_TRUE(SentroAutoBuild::isEnabled(p));
  SentroAutoBuild::setEnabled(false, P::android);
  EXPECT_FALSE(SentroAutoBuild::isEnabled(P::android));
  EXPECT_TRUE(SentroAutoBuild::isEnabled(P::ios));
  // Only the platform that was set is stored; the others stay absent and go on using the default.
  EXPECT_EQ(QJsonDocument::fromJson(contents()).object(), json(R"({"auto_build": {"android": false}})"));
  EXPECT_TRUE(contents().endsWith("}\n"));
  EXPECT_FALSE(contents().endsWith("\n\n"));
  EXPECT_TRUE(contents().contains("\n    "));  // pretty-printed
  EXPECT_EQ(mode(), 0600);
  // Enabling writes an explicit true and does not remove the key.
  SentroAutoBuild::setEnabled(true, P::android);
  EXPECT_EQ(QJsonDocument::fromJson(contents()).object(), json(R"({"auto_build": {"android": true}})"));
}

// Other keys stay, sorted; a plain "auto_build" value becomes an object; a
// file shared too widely is brought to owner-only.
TEST_F(AutoBuild, AWriteKeepsTheOtherKeys) {
  // The keys are deliberately out of order, with zeta first, so that the order checks below can
  // tell a sorted write from one that keeps the old order.
  writeFile(path, R"({"zeta": 1, "github_pat": "ghp_x", "auto_build": true, "build_commands": {"me/app": "make"}})");
  // Asserted, because if the mode were not widened here, the final check for 0600 would prove
  // nothing.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  SentroAutoBuild::setEnabled(false, P::web);
  EXPECT_EQ(QJsonDocument::fromJson(contents()).object(),
            json(R"({"zeta": 1, "github_pat": "ghp_x", "auto_build": {"web": false}, "build_commands": {"me/app": "make"}})"));
  const QByteArray text = contents();
  // indexOf gives -1 for a missing key, which would satisfy "less than" by accident; the object
  // comparison above has already shown that the keys are present.
  EXPECT_LT(text.indexOf("auto_build"), text.indexOf("build_commands"));
  EXPECT_LT(text.indexOf("github_pat"), text.indexOf("zeta"));
  EXPECT_EQ(mode(), 0600);
}

TEST_F(AutoBuild, AFileThatIsNoObjectIsLeftAlone) {
  // One text that does not parse and two that parse to something other than an object. Writing a
  // flag would mean replacing the developer's content, so the request is dropped and the bytes
  // stay identical.
  for (const QByteArray bad : {QByteArray("{\"github_pat\": \"ghp_x\",,}"), QByteArray("[\"a\"]"), QByteArray("\"x\"")}) {
    writeFile(path, bad);
    SentroAutoBuild::setEnabled(false, P::ios);
    EXPECT_EQ(contents(), bad);
    // The dropped request leaves ios at its default, enabled.
    EXPECT_TRUE(SentroAutoBuild::isEnabled(P::ios));
  }
}

}  // namespace
}  // namespace shingles
