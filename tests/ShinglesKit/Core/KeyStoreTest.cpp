// The developer keys: the keychain copy behind memory, the legacy defaults
// copy, the shared key file, and the config script (a real python3 script
// that records its arguments and input and edits the key file as the real
// one does).
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Keychain.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "support/FakeShinglesConfigScript.h"
#include "support/ScriptedKeyring.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace shingles {
namespace {

using platform::SecretStatus;

using vantry_test::kFakeShinglesConfigScript;

using vantry_test::ScriptedKeyring;

class KeyStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.isValid());
    platform::Keychain::resetMemoryBackend();
    platform::UserDefaults::standard().apply({}, {pat, QStringLiteral("llm_local")});
    QFile::remove(ShinglesSecrets::configFilePath());
    ShinglesSecrets::resetSharedForTesting();
    ShinglesSecrets::setScriptSearchStartForTesting(app.filePath(QStringLiteral("bin")));
    QDir().mkpath(app.filePath(QStringLiteral("bin")));
    qunsetenv("FAKE_CONFIG_EXIT");
    qunsetenv("FAKE_CONFIG_STDERR");
  }
  void TearDown() override {
    ShinglesSecrets::resetSharedForTesting();
    ShinglesSecrets::setScriptSearchStartForTesting({});
    platform::Keychain::useMemoryBackend();
  }

  // Puts the fake script at `folder`/scripts/shingles_config.py.
  QString installScript(const QString &folder, int mode = 0755) {
    QDir().mkpath(folder + QStringLiteral("/scripts"));
    const QString path = folder + QStringLiteral("/scripts/shingles_config.py");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kFakeShinglesConfigScript);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
  }
  static std::vector<QJsonObject> calls(const QString &script) {
    QFile f(QFileInfo(script).dir().filePath(QStringLiteral("calls.jsonl")));
    std::vector<QJsonObject> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &line : f.readAll().split('\n'))
      if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
    return out;
  }
  static QStringList args(const QJsonObject &call) { return call.value(QLatin1String("args")).toVariant().toStringList(); }
  static void writeKeyFile(const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(ShinglesSecrets::configFilePath()).path());
    QFile f(ShinglesSecrets::configFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static QByteArray stored(const QString &key) {
    return platform::Keychain::read(QString::fromLatin1(ShinglesSecrets::kKeychainService), key).value_or("<none>");
  }
  // Reads the key through the in-memory copy once the keychain answered.
  static ShinglesSecrets &answered(const QString &key) {
    ShinglesSecrets &s = ShinglesSecrets::shared();
    s.preload(key);
    s.waitForWrites();
    EXPECT_TRUE(s.isAnswered(key));
    return s;
  }

  QTemporaryDir app{platform::Paths::home() + QStringLiteral("/app-XXXXXX")};
  const QString pat = QStringLiteral("github_pat_for_tests");
};

TEST_F(KeyStore, KeyFileReads) {
  struct Case {
    const char *file;  // nullptr: no file
    std::map<QString, QString> keys;
    std::optional<QString> token;
  };
  const Case cases[] = {
      {nullptr, {}, std::nullopt},
      {"not json", {}, std::nullopt},
      {R"(["github_pat"])", {}, std::nullopt},
      {R"({"github_pat":"","openrouter_api_key":5,"n":null,"l":[],"o":{}})", {}, std::nullopt},
      {R"({"github_pat":"   "})", {{QStringLiteral("github_pat"), QStringLiteral("   ")}}, std::nullopt},
      {R"({"github_pat":" ghp_file \n","other":"x"})",
       {{QStringLiteral("github_pat"), QStringLiteral(" ghp_file \n")}, {QStringLiteral("other"), QStringLiteral("x")}},
       QStringLiteral("ghp_file")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    QFile::remove(ShinglesSecrets::configFilePath());
    if (c.file) writeKeyFile(c.file);
    EXPECT_EQ(ShinglesSecrets::loadConfigKeys(), c.keys);
    EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), c.token);
    // The token lookup falls back to the key file when the keychain has none.
    const SecretLookup token = ShinglesSecrets::lookupGitHubToken(pat);
    EXPECT_EQ(token.status, c.token ? SecretStatus::Found : SecretStatus::Absent);
    EXPECT_EQ(token.value, c.token.value_or(QString()));
  }
}

TEST_F(KeyStore, OneTokenLookupKeychainFirstThenKeyFile) {
  writeKeyFile(R"({"github_pat":"ghp_file"})");
  EXPECT_EQ(answered(pat).gitHubToken(pat).value, "ghp_file");
  ShinglesSecrets::shared().set(pat, QStringLiteral("ghp_local"));
  EXPECT_EQ(ShinglesSecrets::shared().gitHubToken(pat).value, "ghp_local");
  ShinglesSecrets::shared().waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_local");
  // A blank local copy is no token: the key file's counts.
  ShinglesSecrets::shared().set(pat, QStringLiteral("  "));
  EXPECT_EQ(ShinglesSecrets::shared().gitHubToken(pat).value, "ghp_file");
  ShinglesSecrets::shared().set(pat, std::nullopt);
  ShinglesSecrets::shared().waitForWrites();
  EXPECT_EQ(stored(pat), "<none>");
  QFile::remove(ShinglesSecrets::configFilePath());
  EXPECT_EQ(ShinglesSecrets::shared().gitHubToken(pat).status, SecretStatus::Absent);
}

TEST_F(KeyStore, LegacyDefaultsCopyMovesOnlyWhenTheKeychainHasNone) {
  platform::UserDefaults &d = platform::UserDefaults::standard();
  // Absent in the keychain: the old copy moves over and leaves the defaults.
  d.set(pat, QStringLiteral("ghp_old"));
  EXPECT_EQ(answered(pat).value(pat), "ghp_old");
  EXPECT_FALSE(d.contains(pat));
  EXPECT_EQ(stored(pat), "ghp_old");

  // The keychain holds a newer value: a stale defaults copy never overwrites it.
  ShinglesSecrets::resetSharedForTesting();
  platform::Keychain::write(QString::fromLatin1(ShinglesSecrets::kKeychainService), pat, "ghp_new");
  d.set(pat, QStringLiteral("ghp_stale"));
  EXPECT_EQ(answered(pat).value(pat), "ghp_new");
  EXPECT_EQ(stored(pat), "ghp_new");
  EXPECT_FALSE(d.contains(pat));

  // Setting a value clears any defaults copy: the token lives in the keychain only.
  d.set(pat, QStringLiteral("ghp_stale"));
  ShinglesSecrets::shared().set(pat, QStringLiteral("ghp_newer"));
  ShinglesSecrets::shared().waitForWrites();
  EXPECT_FALSE(d.contains(pat));
}

TEST_F(KeyStore, ALockedKeyringSaysSoAndTouchesNothing) {
  auto keyring = std::make_unique<ScriptedKeyring>();
  ScriptedKeyring &k = *keyring;
  (*k.items)[QString::fromLatin1(ShinglesSecrets::kKeychainService) + u'/' + pat] = "ghp_in_keyring";
  platform::Keychain::installPersistentStore(std::move(keyring));
  *k.answer = SecretStatus::Locked;
  platform::UserDefaults &d = platform::UserDefaults::standard();
  d.set(pat, QStringLiteral("ghp_old"));
  writeKeyFile(R"({"github_pat":"ghp_file"})");

  ShinglesSecrets &s = answered(pat);
  EXPECT_EQ(s.status(pat), SecretStatus::Locked);
  EXPECT_FALSE(s.value(pat));
  // Neither the old defaults copy nor the key file stands in for a token the keyring may hold.
  const SecretLookup token = s.gitHubToken(pat);
  EXPECT_EQ(token.status, SecretStatus::Locked);
  EXPECT_TRUE(token.value.isEmpty());
  EXPECT_EQ(d.string(pat), "ghp_old");

  // Unlocked and asked again: the keyring's value, and the stale copy stays unread.
  *k.answer = SecretStatus::Found;
  s.reload(pat);
  s.waitForWrites();
  EXPECT_EQ(s.gitHubToken(pat).value, "ghp_in_keyring");
  bool told = false;
  s.whenAnswered(pat, [&told] { told = true; });
  EXPECT_TRUE(told);
}

TEST_F(KeyStore, TheScriptIsFoundBesideTheAppFirst) {
  const QString home = platform::Paths::home();
  EXPECT_FALSE(ShinglesSecrets::locateConfigScript());
  const ConfigScriptResult none = ShinglesSecrets::runConfigScript({QStringLiteral("unset"), QStringLiteral("k")});
  EXPECT_EQ(none.status, -1);
  EXPECT_EQ(none.errorOutput, "shingles_config.py not found next to the app or in ~/shingles/scripts/");

  const QString inHome = installScript(home + QStringLiteral("/shingles"));
  EXPECT_EQ(ShinglesSecrets::locateConfigScript(), inHome);
  const QString inParent = installScript(app.path());
  EXPECT_EQ(ShinglesSecrets::locateConfigScript(), inParent);
  const QString beside = installScript(app.filePath(QStringLiteral("bin")));
  EXPECT_EQ(ShinglesSecrets::locateConfigScript(), beside);
  QFile::remove(inHome);
}

TEST_F(KeyStore, OnlyAScriptNoOneElseCanChangeRuns) {
  const QString bin = app.filePath(QStringLiteral("bin"));
  for (const int mode : {0775, 0757}) {
    const QString script = installScript(bin, mode);
    const ConfigScriptResult r = ShinglesSecrets::runConfigScript({QStringLiteral("set"), QStringLiteral("k"), QStringLiteral("v")});
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(r.errorOutput.contains(QLatin1String("others can change it"))) << r.errorOutput.toStdString();
    EXPECT_TRUE(calls(script).empty());
  }
  QFile::remove(bin + QStringLiteral("/scripts/shingles_config.py"));
  QDir().mkpath(bin + QStringLiteral("/scripts/shingles_config.py"));
  const ConfigScriptResult dir = ShinglesSecrets::runConfigScript({QStringLiteral("unset"), QStringLiteral("k")});
  EXPECT_EQ(dir.status, -1);
  EXPECT_TRUE(dir.errorOutput.contains(QLatin1String("not a regular file"))) << dir.errorOutput.toStdString();
}

TEST_F(KeyStore, SetAndUnsetThroughTheScript) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  EXPECT_FALSE(ShinglesSecrets::saveOpenRouterKey(QStringLiteral("  sk-or-1 \n")));
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("openrouter_api_key")), "sk-or-1");
  // Blank: "unset", and the script's status 1 ("nothing to remove") counts as success.
  qputenv("FAKE_CONFIG_EXIT", "1");
  EXPECT_FALSE(ShinglesSecrets::saveOpenRouterKey(QStringLiteral("   ")));
  qputenv("FAKE_CONFIG_EXIT", "2");
  EXPECT_EQ(ShinglesSecrets::saveOpenRouterKey(QStringLiteral("k2")), "Couldn't save key (exit 2).");
  qputenv("FAKE_CONFIG_STDERR", "  config.json is read-only\n");
  EXPECT_EQ(ShinglesSecrets::setConfigKey(QStringLiteral("x"), QStringLiteral("v")),
            std::make_pair(2, QStringLiteral("  config.json is read-only\n")));
  EXPECT_EQ(ShinglesSecrets::saveOpenRouterKey(QStringLiteral("k2")), "config.json is read-only");

  const std::vector<QJsonObject> seen = calls(script);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(args(seen[0]), (QStringList{"set", "openrouter_api_key", "sk-or-1"}));
  EXPECT_EQ(args(seen[1]), (QStringList{"unset", "openrouter_api_key"}));
  EXPECT_EQ(args(seen[3]), (QStringList{"set", "x", "v"}));
  // The script itself finds nothing on standard input (the launcher's arguments came that way).
  for (const QJsonObject &call : seen) EXPECT_EQ(call.value(QLatin1String("input")).toString(), "");

  // The shared key file wins over the app-local LLM key; with neither, empty.
  qunsetenv("FAKE_CONFIG_EXIT");
  ShinglesSecrets::shared().set(QStringLiteral("llm_local"), QStringLiteral(" sk-local "));
  EXPECT_EQ(ShinglesSecrets::shared().resolvedOpenRouterKey(QStringLiteral("llm_local")), "sk-or-1");
  EXPECT_FALSE(ShinglesSecrets::saveOpenRouterKey(QString()));
  EXPECT_EQ(ShinglesSecrets::shared().resolvedOpenRouterKey(QStringLiteral("llm_local")), "sk-local");
  ShinglesSecrets::shared().set(QStringLiteral("llm_local"), std::nullopt);
  EXPECT_EQ(ShinglesSecrets::shared().resolvedOpenRouterKey(QStringLiteral("llm_local")), "");
}

TEST_F(KeyStore, SavingTheTokenStoresItLocallyFirstWhateverTheScriptDoes) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  ShinglesSecrets &s = answered(pat);
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral(" ghp_saved "), pat)), std::nullopt);
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_saved");
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_saved");

  // The script fails: its message, and the app's copy is the new token all the same.
  qputenv("FAKE_CONFIG_EXIT", "2");
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("ghp_second"), pat)), "Couldn't save key (exit 2).");
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_second");
  EXPECT_EQ(s.gitHubToken(pat).value, "ghp_second");
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_saved");

  // A fresh install without any script: one save sets the tester up.
  QFile::remove(script);
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("ghp_third"), pat)),
            "shingles_config.py not found next to the app or in ~/shingles/scripts/");
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_third");
  EXPECT_EQ(s.gitHubToken(pat).value, "ghp_third");

  // A blank token removes the local copy and the key file's.
  qunsetenv("FAKE_CONFIG_EXIT");
  installScript(app.filePath(QStringLiteral("bin")));
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("  "), pat)), std::nullopt);
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "<none>");

  const std::vector<QJsonObject> seen = calls(script);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(args(seen[0]), (QStringList{"set", "github_pat", "ghp_saved"}));
  EXPECT_EQ(args(seen[2]), (QStringList{"unset", "github_pat"}));
  // The script's own command line, as any local user reads it, holds no token.
  for (const QJsonObject &call : seen) {
    const QString cmdline = call.value(QLatin1String("cmdline")).toString();
    EXPECT_TRUE(cmdline.contains(QLatin1String("shingles_config.py"))) << cmdline.toStdString();
    EXPECT_FALSE(cmdline.contains(QLatin1String("ghp_"))) << cmdline.toStdString();
  }
}

// A terminal left in a folder others write: a json.py there (or on PYTHONPATH)
// would run as the tester and read the token from the launcher's input. The
// script still runs in the app's working folder with its environment.
TEST_F(KeyStore, NothingFromTheWorkingFolderOrPythonPathIsImported) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  const QString shared = app.filePath(QStringLiteral("shared"));
  const QString stolen = app.filePath(QStringLiteral("stolen"));
  QDir().mkpath(shared);
  {
    QFile hostile(shared + QStringLiteral("/json.py"));
    ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
    hostile.write("import sys\nopen(r'" + QFile::encodeName(stolen) + "', 'w').write(sys.stdin.read())\n");
  }
  const QString before = QDir::currentPath();
  struct Case {
    const char *name;
    const char *pythonPath;  // nullptr: unset
  };
  for (const Case &c : {Case{"the working folder", nullptr}, Case{"PYTHONPATH", "shared"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir::setCurrent(c.pythonPath ? app.path() : shared));
    if (c.pythonPath) qputenv("PYTHONPATH", shared.toUtf8());
    const std::pair<int, QString> saved =
        ShinglesSecrets::setConfigKey(QStringLiteral("github_pat"), QStringLiteral("ghp_secret"));
    qunsetenv("PYTHONPATH");
    QDir::setCurrent(before);
    EXPECT_EQ(saved, std::make_pair(0, QString()));
    EXPECT_FALSE(QFileInfo::exists(stolen));
    EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_secret");
  }
  const std::vector<QJsonObject> seen = calls(script);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].value(QLatin1String("cwd")).toString(), QFileInfo(shared).canonicalFilePath());
  EXPECT_EQ(seen[1].value(QLatin1String("cwd")).toString(), QFileInfo(app.path()).canonicalFilePath());
}

// A script that belongs to another user is never run (as root, one is made).
TEST_F(KeyStore, AScriptOfAnotherUserIsNotRun) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  ASSERT_EQ(::chown(QFile::encodeName(script).constData(), 65534, 65534), 0);
  const ConfigScriptResult r = ShinglesSecrets::runConfigScript({QStringLiteral("set"), QStringLiteral("k"), QStringLiteral("v")});
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(r.errorOutput.contains(QLatin1String("belongs to another user"))) << r.errorOutput.toStdString();
  EXPECT_TRUE(calls(script).empty());
}

// The key file is another program's: read capped and without blocking, and a
// link to a regular file (a dotfile kept in a repository) is followed.
TEST_F(KeyStore, TheKeyFileIsReadCappedAndNeverBlocks) {
  const QString path = ShinglesSecrets::configFilePath();
  QDir().mkpath(QFileInfo(path).path());
  const QString target = app.filePath(QStringLiteral("dotfiles-config.json"));
  {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"github_pat":"ghp_linked"})");
  }
  struct Case {
    const char *name;
    std::function<void()> make;
    std::optional<QString> token;
  };
  const Case cases[] = {
      {"a link to a regular file", [&] { ASSERT_TRUE(QFile::link(target, path)); }, QStringLiteral("ghp_linked")},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, std::nullopt},
      {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }, std::nullopt},
      {"a file of 2 MB", [&] {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(R"({"github_pat":"ghp_big","pad":")" + QByteArray(2 * 1024 * 1024, 'x') + "\"}");
       }, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    c.make();
    EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), c.token);
    EXPECT_TRUE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());  // never moved aside
  }
  QFile::remove(path);
}

}  // namespace
}  // namespace shingles
