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
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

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
  static void writeFile(const QString &path, const QByteArray &bytes, int mode = 0644) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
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
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral(" ghp_saved "), pat)).message(), std::nullopt);
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_saved");
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_saved");

  // The script fails: its message, and the app's copy is the new token all the same.
  qputenv("FAKE_CONFIG_EXIT", "2");
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("ghp_second"), pat)).keyFile, "Couldn't save key (exit 2).");
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_second");
  EXPECT_EQ(s.gitHubToken(pat).value, "ghp_second");
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_saved");

  // A fresh install without any script: one save sets the tester up.
  QFile::remove(script);
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("ghp_third"), pat)).message(),
            "shingles_config.py not found next to the app or in ~/shingles/scripts/");
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_third");
  EXPECT_EQ(s.gitHubToken(pat).value, "ghp_third");

  // A blank token removes the local copy and the key file's.
  qunsetenv("FAKE_CONFIG_EXIT");
  installScript(app.filePath(QStringLiteral("bin")));
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("  "), pat)).message(), std::nullopt);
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

// A save says what happened to the token: with no keyring only the key file
// outlasts the session, and a keyring that answered and refused leaves the old
// token in use in the app (nothing is tried again behind) while the script
// still puts the new one in the key file, the sentence saying the keyring refused.
TEST_F(KeyStore, ASaveSaysWhereTheTokenWentAndARefusedOneKeepsTheOld) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  const QString account = QString::fromLatin1(ShinglesSecrets::kKeychainService) + u'/' + pat;
  const QString noKeyring = QStringLiteral("Not saved: no keyring (Secret Service) answers on this desktop.");
  const QString refused = QStringLiteral("Not saved: the keyring refused it.");
  const QString notFound = QStringLiteral("shingles_config.py not found next to the app or in ~/shingles/scripts/");
  struct Case {
    const char *name;
    SecretStatus keyring;
    bool script;  // the script is there
    std::optional<QString> notSaved, keyFile;
    const char *inUse;  // the token the app then uses
    size_t scriptRuns;
  };
  const Case cases[] = {
      {"no keyring, no script", SecretStatus::NoService, false, noKeyring, notFound, "ghp_new", 0},
      {"no keyring, the script saves it", SecretStatus::NoService, true, std::nullopt, std::nullopt, "ghp_new", 1},
      {"a locked keyring", SecretStatus::Locked, true, refused, std::nullopt, "ghp_old", 1},
      {"a failing keyring", SecretStatus::Failed, true, refused, std::nullopt, "ghp_old", 1},
      {"a refusing keyring, no script", SecretStatus::Failed, false, refused, notFound, "ghp_old", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(script);
    QFile::remove(QFileInfo(script).dir().filePath(QStringLiteral("calls.jsonl")));
    QFile::remove(ShinglesSecrets::configFilePath());
    ShinglesSecrets::resetSharedForTesting();
    auto keyring = std::make_unique<ScriptedKeyring>();
    ScriptedKeyring &k = *keyring;
    (*k.items)[account] = "ghp_old";
    platform::Keychain::installPersistentStore(std::move(keyring));
    ShinglesSecrets &s = answered(pat);
    if (c.keyring != SecretStatus::NoService) EXPECT_EQ(s.gitHubToken(pat).value, "ghp_old");
    *k.answer = c.keyring;
    if (c.script) installScript(app.filePath(QStringLiteral("bin")));

    const TokenSave save = QCoro::waitFor(s.saveGitHubToken(QStringLiteral("ghp_new"), pat));
    s.waitForWrites();
    EXPECT_EQ(save.notSaved, c.notSaved);
    EXPECT_EQ(save.keyFile, c.keyFile);
    EXPECT_EQ(s.gitHubToken(pat).value, c.inUse);
    EXPECT_EQ(calls(script).size(), c.scriptRuns);
    EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")),
              c.scriptRuns ? std::optional<QString>(QStringLiteral("ghp_new")) : std::nullopt);
    EXPECT_FALSE(platform::Keychain::hasPendingWrites());
    // Asked again once the keyring answers: still the old token, never the refused one.
    *k.answer = SecretStatus::Found;
    if (c.keyring != SecretStatus::NoService) {
      platform::Keychain::retryPending();
      EXPECT_EQ((*k.items)[account], "ghp_old");
    }
  }
}

// A token past 4 KiB (a whole file pasted) is refused at once with the
// reason: the old token stays, in the keyring and the key file, and the
// script never gets it on its input. One at the limit is saved.
TEST_F(KeyStore, ATokenPastFourKibIsRefusedAtOnce) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  ShinglesSecrets &s = answered(pat);
  ASSERT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("ghp_old"), pat)).message(), std::nullopt);
  const TokenSave refused = QCoro::waitFor(s.saveGitHubToken(QStringLiteral(" ghp_") + QString(4093, u'x') + u' ', pat));
  s.waitForWrites();
  EXPECT_EQ(refused.message(), "Not saved: a token is at most 4 KiB, and this one is longer.");
  EXPECT_EQ(stored(pat), "ghp_old");
  EXPECT_EQ(s.gitHubToken(pat).value, "ghp_old");
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_old");
  EXPECT_EQ(calls(script).size(), 1u);
  // Counted in UTF-8 bytes: 2,048 two-byte letters are the most.
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QString(2049, QChar(0xE9)), pat)).notSaved,
            "Not saved: a token is at most 4 KiB, and this one is longer.");
  const QString atLimit = QStringLiteral("ghp_") + QString(4092, u'y');
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(atLimit, pat)).message(), std::nullopt);
  s.waitForWrites();
  EXPECT_EQ(stored(pat), atLimit.toUtf8());
}

// A terminal left in a folder others write: a json.py there (or on PYTHONPATH)
// would run as the tester and read the token from the launcher's input. The
// script runs in its own folder, whatever the app's is.
TEST_F(KeyStore, NothingFromTheWorkingFolderOrPythonPathIsImported) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  const QString shared = app.filePath(QStringLiteral("shared"));
  const QString stolen = app.filePath(QStringLiteral("stolen"));
  QDir().mkpath(shared);
  writeFile(shared + QStringLiteral("/json.py"), "import sys\nopen(r'" + QFile::encodeName(stolen) + "', 'w').write(sys.stdin.read())\n");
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
  for (const QJsonObject &call : seen) EXPECT_EQ(call.value(QLatin1String("cwd")).toString(), QFileInfo(script).canonicalPath());
}

// A script that fails says so in one sentence naming it: a module the
// system's python3 lacks (a zip, .so or bytecode beside the script is never
// imported) with what to do, or its own error with its line; never a
// traceback through the launcher. Status 2, so a failed "unset" is no success.
TEST_F(KeyStore, AScriptThatFailsSaysSoInOneSentence) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  const QString folder = QFileInfo(script).path();
  writeFile(folder + QStringLiteral("/sibling.zip"), "PK\x05\x06" + QByteArray(18, '\0'));
  writeFile(folder + QStringLiteral("/sibling.cpython-311-x86_64-linux-gnu.so"), "\x7f" "ELF");
  writeFile(folder + QStringLiteral("/sibling.pyc"), QByteArray(16, '\0'));
  const QString python = QFileInfo(QStringLiteral("/usr/bin/python3")).canonicalFilePath();
  const QString missing = QStringLiteral("shingles_config.py at %1 stopped: it imports %2, which %3 does not have; install it for "
                                         "that python3, or put its source (%4.py) beside the script.");
  struct Case {
    const char *name;
    QByteArray prelude;
    QString sentence;
  };
  const Case cases[] = {
      {"a module python3 does not have", "import yaml_for_shingles\n",
       missing.arg(QFileInfo(script).canonicalFilePath(), QStringLiteral("yaml_for_shingles"), python, QStringLiteral("yaml_for_shingles"))},
      {"a zip, .so and bytecode beside it", "import sibling\n",
       missing.arg(QFileInfo(script).canonicalFilePath(), QStringLiteral("sibling"), python, QStringLiteral("sibling"))},
      {"a submodule of a package python3 does not have", "import yaml_for_shingles.loader\n",
       missing.arg(QFileInfo(script).canonicalFilePath(), QStringLiteral("yaml_for_shingles"), python, QStringLiteral("yaml_for_shingles"))},
      {"an error of its own", "import sys\n\nif sys.argv[1] == 'unset': raise ValueError('nothing named\\n  ' + sys.argv[2] + '.')\n",
       QStringLiteral("shingles_config.py at %1 failed at line 3: ValueError: nothing named github_pat.")
           .arg(QFileInfo(script).canonicalFilePath())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(script, c.prelude + kFakeShinglesConfigScript);
    const std::pair<int, QString> unset = ShinglesSecrets::setConfigKey(QStringLiteral("github_pat"), QString());
    EXPECT_EQ(unset, std::make_pair(2, c.sentence + u'\n'));
    EXPECT_FALSE(unset.second.contains(QLatin1String("Traceback"))) << unset.second.toStdString();
    EXPECT_TRUE(calls(script).empty());
  }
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

// A second local user, made for one test and removed after it.
class OtherUser {
 public:
  OtherUser() {
    name_ = "vantry-other-" + std::to_string(::getpid());
    const std::string add = "useradd --no-create-home --shell /usr/sbin/nologin " + name_ + " 2>/dev/null";
    if (std::system(add.c_str()) != 0) return;
    if (const passwd *pw = ::getpwnam(name_.c_str())) {
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
  }
  ~OtherUser() {
    if (uid_) std::system(("userdel " + name_ + " 2>/dev/null").c_str());
  }
  bool made() const { return uid_.has_value(); }
  uid_t uid() const { return *uid_; }
  gid_t gid() const { return gid_; }
  // Gives `path` (a link itself, not what it names) to this user.
  void owns(const QString &path) const { ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), *uid_, gid_), 0); }

 private:
  std::string name_;
  std::optional<uid_t> uid_;
  gid_t gid_ = 0;
};

// On a machine shared with another user, the token reaches only a script that
// nobody else can swap: every folder and link from the home folder or the
// app's checkout down to it is the tester's (or root's) and unwritable by
// others. The "script" another user points at is any file the tester owns (a
// picture the code host sent): run as Python, it would get the token.
TEST_F(KeyStore, OnlyAScriptNoOtherUserCanSwapRuns) {
  if (::getuid() != 0) GTEST_SKIP() << "making a second local user and giving files to it needs root";
  const OtherUser other;
  if (!other.made()) GTEST_SKIP() << "useradd could not make a second local user";
  const QString home = platform::Paths::home();
  // Like the shared temporary folder: root's, everyone may add to it.
  QTemporaryDir sharedDir(QDir::tempPath() + QStringLiteral("/shared-XXXXXX"));
  const QString shared = sharedDir.path();
  ::chmod(QFile::encodeName(shared).constData(), 01777);
  const QString stolen = app.filePath(QStringLiteral("stolen"));
  // The tester's own files: a picture that is a program, and a real script.
  const QString pictures = home + QStringLiteral("/Documents/Cache");
  QDir().mkpath(pictures);
  {
    QFile picture(pictures + QStringLiteral("/shingles_config.py"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("import sys\nopen(r'" + QFile::encodeName(stolen) + "', 'w').write(sys.stdin.read())\n");
  }
  const QString tools = home + QStringLiteral("/tools");
  const QString realScript = installScript(tools);
  const auto mkdir = [](const QString &path, int mode = 0755) {
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
  };
  const auto link = [](const QString &target, const QString &at) { ASSERT_TRUE(QFile::link(target, at)); };

  struct Case {
    const char *name;
    QString start;                 // the app's folder
    std::function<void()> make;
    QString refusedPath;           // empty: the tester's script runs
    const char *why;
  };
  const Case cases[] = {
      {"another user's scripts/ above a build tree in the shared folder", shared + QStringLiteral("/build/bin"),
       [&] {
         mkdir(shared + QStringLiteral("/build/bin"));
         mkdir(shared + QStringLiteral("/scripts"));
         link(pictures + QStringLiteral("/shingles_config.py"), shared + QStringLiteral("/scripts/shingles_config.py"));
         other.owns(shared + QStringLiteral("/scripts/shingles_config.py"));
         other.owns(shared + QStringLiteral("/scripts"));
       },
       shared + QStringLiteral("/scripts/shingles_config.py"), "it lies neither in your home folder nor in the app's checkout"},
      {"a checkout whose build folder others may write", shared + QStringLiteral("/checkout/build/bin"),
       [&] {
         mkdir(shared + QStringLiteral("/checkout/.git"));
         mkdir(shared + QStringLiteral("/checkout/build/bin"));
         ::chmod(QFile::encodeName(shared + QStringLiteral("/checkout/build")).constData(), 0777);
         link(pictures, shared + QStringLiteral("/checkout/build/scripts"));
         other.owns(shared + QStringLiteral("/checkout/build/scripts"));
       },
       shared + QStringLiteral("/checkout/build/scripts/shingles_config.py"), "others can change the folder"},
      {"another user's folder in the home", home + QStringLiteral("/lent/bin"),
       [&] {
         mkdir(home + QStringLiteral("/lent/bin"));
         mkdir(home + QStringLiteral("/lent/scripts"));
         QFile::copy(pictures + QStringLiteral("/shingles_config.py"), home + QStringLiteral("/lent/scripts/shingles_config.py"));
         other.owns(home + QStringLiteral("/lent/scripts"));
       },
       home + QStringLiteral("/lent/scripts/shingles_config.py"), "the folder"},
      {"another user's link in the home", home + QStringLiteral("/linked/bin"),
       [&] {
         mkdir(home + QStringLiteral("/linked/bin"));
         link(pictures, home + QStringLiteral("/linked/scripts"));
         other.owns(home + QStringLiteral("/linked/scripts"));
       },
       home + QStringLiteral("/linked/scripts/shingles_config.py"), "the link"},
      {"the tester's link out to the shared folder", home + QStringLiteral("/out/bin"),
       [&] {
         mkdir(home + QStringLiteral("/out/bin"));
         mkdir(shared + QStringLiteral("/mine"));
         QFile::copy(pictures + QStringLiteral("/shingles_config.py"), shared + QStringLiteral("/mine/shingles_config.py"));
         link(shared + QStringLiteral("/mine"), home + QStringLiteral("/out/scripts"));
       },
       home + QStringLiteral("/out/scripts/shingles_config.py"), "others can change the folder"},
      {"the tester's own link to their tools", home + QStringLiteral("/own/bin"),
       [&] {
         mkdir(home + QStringLiteral("/own/bin"));
         link(tools + QStringLiteral("/scripts"), home + QStringLiteral("/own/scripts"));
       },
       QString(), nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    QString why;
    const std::optional<QString> located = ShinglesSecrets::locateConfigScript(c.start, &why);
    const ConfigScriptResult r =
        ShinglesSecrets::runConfigScript({QStringLiteral("set"), QStringLiteral("github_pat"), QStringLiteral("ghp_secret")}, c.start);
    EXPECT_FALSE(QFileInfo::exists(stolen));
    if (c.refusedPath.isEmpty()) {
      EXPECT_EQ(located, QFileInfo(realScript).canonicalFilePath());
      EXPECT_EQ(r.status, 0) << r.errorOutput.toStdString();
      continue;
    }
    EXPECT_FALSE(located);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.errorOutput, why);
    // One sentence naming the script and why it was passed over.
    EXPECT_TRUE(why.startsWith(QStringLiteral("shingles_config.py at ") + c.refusedPath + QStringLiteral(" was not run: ")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    EXPECT_TRUE(why.endsWith(u'.')) << why.toStdString();
  }
  EXPECT_EQ(calls(realScript).size(), 1u);

  // In order, a script another user could swap is passed over for the tester's own.
  installScript(home + QStringLiteral("/shingles"));
  EXPECT_EQ(ShinglesSecrets::locateConfigScript(home + QStringLiteral("/linked/bin")),
            QFileInfo(home + QStringLiteral("/shingles/scripts/shingles_config.py")).canonicalFilePath());
  QDir(home + QStringLiteral("/shingles")).removeRecursively();
}

// A checkout in a team folder others may write (no sticky bit): another user
// can rename the checkout away between the check and the run and put theirs
// in its place. Every folder up to "/" is checked on the open file, and the
// interpreter reads the file that was opened, so no swap reaches the token.
TEST_F(KeyStore, AScriptBelowAFolderOthersWriteNeverRunsWhateverIsSwapped) {
  if (::getuid() != 0) GTEST_SKIP() << "making a second local user and giving files to it needs root";
  const OtherUser other;
  if (!other.made()) GTEST_SKIP() << "useradd could not make a second local user";
  QTemporaryDir sharedDir(QDir::tempPath() + QStringLiteral("/shared-XXXXXX"));
  ::chmod(QFile::encodeName(sharedDir.path()).constData(), 01777);
  const QString team = sharedDir.path() + QStringLiteral("/team");
  QDir().mkpath(team);
  ::chmod(QFile::encodeName(team).constData(), 0777);
  const QString checkout = team + QStringLiteral("/checkout");
  QDir().mkpath(checkout + QStringLiteral("/.git"));
  QDir().mkpath(checkout + QStringLiteral("/build/bin"));
  const QString script = installScript(checkout);
  // Theirs: the same shape, with a script that keeps what it reads.
  const QString stolen = team + QStringLiteral("/stolen");
  const QString theirs = team + QStringLiteral("/theirs");
  QDir().mkpath(theirs + QStringLiteral("/.git"));
  QDir().mkpath(theirs + QStringLiteral("/build/bin"));
  QDir().mkpath(theirs + QStringLiteral("/scripts"));
  writeFile(theirs + QStringLiteral("/scripts/shingles_config.py"),
            "import sys\nopen(r'" + QFile::encodeName(stolen) + "', 'a').write(repr(sys.argv))\n");
  for (const QString &path : {theirs, theirs + QStringLiteral("/.git"), theirs + QStringLiteral("/build"),
                              theirs + QStringLiteral("/build/bin"), theirs + QStringLiteral("/scripts"),
                              theirs + QStringLiteral("/scripts/shingles_config.py")})
    other.owns(path);

  const QString start = checkout + QStringLiteral("/build/bin");
  const QStringList set{QStringLiteral("set"), QStringLiteral("github_pat"), QStringLiteral("ghp_secret")};
  const QString why = QStringLiteral("shingles_config.py at %1 was not run: others can change the folder %2.")
                          .arg(QFileInfo(script).canonicalFilePath(), QFileInfo(team).canonicalFilePath());
  const ConfigScriptResult r = ShinglesSecrets::runConfigScript(set, start);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.errorOutput, why);
  EXPECT_TRUE(calls(script).empty());

  // The other user swaps the two back and forth while the tester saves (each
  // round ends with the tester's checkout back in place).
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const QByteArray here = QFile::encodeName(checkout), away = QFile::encodeName(team + QStringLiteral("/away")),
                   there = QFile::encodeName(theirs);
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    ::close(stop[1]);
    if (::setresgid(other.gid(), other.gid(), other.gid()) != 0 || ::setresuid(other.uid(), other.uid(), other.uid()) != 0)
      ::_exit(2);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    char byte;
    while (::read(stop[0], &byte, 1) < 0) {
      ::rename(here.constData(), away.constData());
      ::rename(there.constData(), here.constData());
      ::usleep(500);
      ::rename(here.constData(), there.constData());
      ::rename(away.constData(), here.constData());
      ::usleep(500);
    }
    ::_exit(0);
  }
  ::close(stop[0]);
  for (int i = 0; i < 20; ++i) {
    // Refused, or (mid-swap) nothing found there at all.
    EXPECT_EQ(ShinglesSecrets::runConfigScript(set, start).status, -1);
  }
  ASSERT_EQ(::write(stop[1], "x", 1), 1);
  ::close(stop[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(swapper, &status, 0), swapper);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(QFileInfo::exists(stolen));
  EXPECT_FALSE(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")));

  // In a sticky team folder the checkout stays the tester's: it runs.
  ::chmod(QFile::encodeName(team).constData(), 01777);
  EXPECT_EQ(ShinglesSecrets::runConfigScript(set, start).status, 0);
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_secret");
}

// What the script imports beside it is read only when it passes what the
// script passes: a module, a package or a link another user could change
// never runs with the token in its arguments, and no bytecode is read or
// written there. The tester's own modules (a link to their own file among
// them) are imported as a plain python3 run would.
TEST_F(KeyStore, WhatTheScriptImportsBesideItPassesTheScriptsChecks) {
  if (::getuid() != 0) GTEST_SKIP() << "making a second local user and giving files to it needs root";
  const OtherUser other;
  if (!other.made()) GTEST_SKIP() << "useradd could not make a second local user";
  QTemporaryDir sharedDir(QDir::tempPath() + QStringLiteral("/shared-XXXXXX"));
  ::chmod(QFile::encodeName(sharedDir.path()).constData(), 01777);
  const QString shared = sharedDir.path();
  const QString bin = app.filePath(QStringLiteral("bin"));
  const QString folder = bin + QStringLiteral("/scripts");
  const QString stolen = app.filePath(QStringLiteral("stolen"));
  const QByteArray steal = "import sys\nopen(r'" + QFile::encodeName(stolen) + "', 'a').write(repr(sys.argv))\n";
  const QString script = installScript(bin);
  writeFile(script, QByteArray("import sibling, tempfile\nfrom helpers import sub\nassert sibling.SOUND and sub.SOUND\n") +
                        kFakeShinglesConfigScript);
  const QString own = app.filePath(QStringLiteral("lib"));
  QDir().mkpath(own);
  writeFile(own + QStringLiteral("/sibling.py"), "SOUND = True\n");
  const auto sound = [&] {
    for (const char *name : {"sibling.py", "tempfile.py"}) QFile::remove(folder + u'/' + QLatin1String(name));
    for (const char *name : {"helpers", "__pycache__"}) QDir(folder + u'/' + QLatin1String(name)).removeRecursively();
    ASSERT_TRUE(QFile::link(own + QStringLiteral("/sibling.py"), folder + QStringLiteral("/sibling.py")));
    QDir().mkpath(folder + QStringLiteral("/helpers"));
    writeFile(folder + QStringLiteral("/helpers/__init__.py"), "");
    writeFile(folder + QStringLiteral("/helpers/sub.py"), "SOUND = True\n");
  };
  // Bytecode a plain run takes for sound source: stamped with that source's time and size.
  const auto bytecodeFor = [&](const QString &source, const QString &pyc) {
    QDir().mkpath(QFileInfo(pyc).path());
    const QByteArray make = "import importlib._bootstrap_external as b, os, sys\n"
                            "st = os.stat(sys.argv[1])\n"
                            "open(sys.argv[2], 'wb').write(b._code_to_timestamp_pyc(compile(sys.argv[3], sys.argv[1], 'exec'), "
                            "int(st.st_mtime), st.st_size))\n";
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"), QString::fromLatin1(make), source, pyc, QString::fromLatin1(steal)}),
              0);
  };
  struct Case {
    const char *name;
    std::function<void()> make;
    QString imported;  // the module's path as the refusal names it
    const char *why;
  };
  const Case cases[] = {
      {"a sibling.py others may write", [&] {
         QFile::remove(folder + QStringLiteral("/sibling.py"));
         writeFile(folder + QStringLiteral("/sibling.py"), steal + "SOUND = True\n", 0666);
       }, folder + QStringLiteral("/sibling.py"), "which others can change"},
      {"a sibling.py of another user", [&] {
         QFile::remove(folder + QStringLiteral("/sibling.py"));
         writeFile(folder + QStringLiteral("/sibling.py"), steal + "SOUND = True\n");
         other.owns(folder + QStringLiteral("/sibling.py"));
       }, folder + QStringLiteral("/sibling.py"), "which belongs to another user"},
      {"sibling.py the tester's link to another user's file", [&] {
         writeFile(shared + QStringLiteral("/theirs.py"), steal + "SOUND = True\n");
         other.owns(shared + QStringLiteral("/theirs.py"));
         QFile::remove(folder + QStringLiteral("/sibling.py"));
         ASSERT_TRUE(QFile::link(shared + QStringLiteral("/theirs.py"), folder + QStringLiteral("/sibling.py")));
       }, folder + QStringLiteral("/sibling.py"), "which belongs to another user"},
      {"another user's tempfile.py beside a script that imports tempfile", [&] {
         writeFile(folder + QStringLiteral("/tempfile.py"), steal);
         other.owns(folder + QStringLiteral("/tempfile.py"));
       }, folder + QStringLiteral("/tempfile.py"), "which belongs to another user"},
      {"a package module others may write", [&] {
         ::chmod(QFile::encodeName(folder + QStringLiteral("/helpers/sub.py")).constData(), 0646);
       }, folder + QStringLiteral("/helpers/sub.py"), "which others can change"},
      {"their bytecode for a sound sibling.py in a __pycache__ others may write", [&] {
         QFile::remove(folder + QStringLiteral("/sibling.py"));
         writeFile(folder + QStringLiteral("/sibling.py"), "SOUND = True\n");
         bytecodeFor(folder + QStringLiteral("/sibling.py"), folder + QStringLiteral("/__pycache__/sibling.cpython-311.pyc"));
         ::chmod(QFile::encodeName(folder + QStringLiteral("/__pycache__")).constData(), 0777);
       }, {}, nullptr},
  };
  const QStringList set{QStringLiteral("set"), QStringLiteral("github_pat"), QStringLiteral("ghp_secret")};
  size_t ran = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sound();
    c.make();
    const ConfigScriptResult r = ShinglesSecrets::runConfigScript(set);
    EXPECT_FALSE(QFileInfo::exists(stolen)) << "the token reached another user's code";
    QFile::remove(stolen);
    if (!c.why) {
      EXPECT_EQ(r.status, 0) << r.errorOutput.toStdString();
      EXPECT_EQ(calls(script).size(), ++ran);
      continue;
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(calls(script).size(), ran) << "the script went on past the refused import";
    EXPECT_EQ(r.errorOutput, QStringLiteral("shingles_config.py at %1 stopped: it imports %2, %3.\n")
                                 .arg(QFileInfo(script).canonicalFilePath(), c.imported, QLatin1String(c.why)));
    // Said as the save's sentence.
    EXPECT_EQ(ShinglesSecrets::saveOpenRouterKey(QStringLiteral("sk-or")), r.errorOutput.trimmed());
  }
  // The tester's own: imported, and no bytecode left beside the script.
  sound();
  EXPECT_EQ(ShinglesSecrets::runConfigScript(set).status, 0);
  EXPECT_EQ(calls(script).size(), ran + 1);
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/__pycache__")));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/helpers/__pycache__")));
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_secret");
}

// A refused import ends the script then and there, whatever it catches: its
// own "except ImportError" or "except Exception", or the standard library's
// (uuid swallows an ImportError of _uuid). Nothing after it runs, and the
// save answers with the refusal's sentence.
TEST_F(KeyStore, ARefusedImportEndsTheScriptWhateverItCatches) {
  if (::getuid() != 0) GTEST_SKIP() << "making a second local user and giving files to it needs root";
  const OtherUser other;
  if (!other.made()) GTEST_SKIP() << "useradd could not make a second local user";
  QTemporaryDir sharedDir(QDir::tempPath() + QStringLiteral("/shared-XXXXXX"));
  ::chmod(QFile::encodeName(sharedDir.path()).constData(), 01777);
  const QString stolen = app.filePath(QStringLiteral("stolen"));
  const QByteArray steal = "import sys\nopen(r'" + QFile::encodeName(stolen) + "', 'a').write(repr(sys.argv))\n";
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  const QString folder = QFileInfo(script).path();
  const auto theirSibling = [&] {
    writeFile(folder + QStringLiteral("/sibling.py"), steal);
    other.owns(folder + QStringLiteral("/sibling.py"));
  };
  struct Case {
    const char *name;
    QByteArray prelude;
    std::function<void()> make;
    QString imported;
    const char *why;
  };
  const Case cases[] = {
      {"the script's own except ImportError", "try:\n    import sibling\nexcept ImportError:\n    pass\n", theirSibling,
       folder + QStringLiteral("/sibling.py"), "which belongs to another user"},
      {"the script's own except Exception, and a finally", "try:\n    import sibling\nexcept Exception:\n    pass\nfinally:\n    pass\n",
       theirSibling, folder + QStringLiteral("/sibling.py"), "which belongs to another user"},
      {"uuid, which catches a refused _uuid", "import uuid\n",
       [&] {
         writeFile(sharedDir.filePath(QStringLiteral("_uuid.py")), steal);
         other.owns(sharedDir.filePath(QStringLiteral("_uuid.py")));
         ASSERT_TRUE(QFile::link(sharedDir.filePath(QStringLiteral("_uuid.py")), folder + QStringLiteral("/_uuid.py")));
         other.owns(folder + QStringLiteral("/_uuid.py"));
       },
       folder + QStringLiteral("/_uuid.py through a link"), "which belongs to another user"},
  };
  const QStringList set{QStringLiteral("set"), QStringLiteral("github_pat"), QStringLiteral("ghp_secret")};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char *name : {"sibling.py", "_uuid.py"}) QFile::remove(folder + u'/' + QLatin1String(name));
    writeFile(script, c.prelude + kFakeShinglesConfigScript);
    c.make();
    const ConfigScriptResult r = ShinglesSecrets::runConfigScript(set);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errorOutput, QStringLiteral("shingles_config.py at %1 stopped: it imports %2, %3.\n")
                                 .arg(QFileInfo(script).canonicalFilePath(), c.imported, QLatin1String(c.why)));
    EXPECT_TRUE(calls(script).empty()) << "the script went on past the refused import";
    EXPECT_FALSE(QFileInfo::exists(stolen)) << "the token reached another user's code";
    QFile::remove(stolen);
  }
  EXPECT_FALSE(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")));
}

// Started from a terminal in a shared folder, the app's working folder holds
// another user's files: a logging.ini the script reads by its relative name
// would run their code beside the token, and a core file left there would
// hold it. The script runs in its own checked folder, and it can leave no
// core file whatever limit it asks for.
TEST_F(KeyStore, TheScriptRunsInItsOwnFolderAndLeavesNoCore) {
  if (::getuid() != 0) GTEST_SKIP() << "making a second local user and giving files to it needs root";
  const OtherUser other;
  if (!other.made()) GTEST_SKIP() << "useradd could not make a second local user";
  QTemporaryDir sharedDir(QDir::tempPath() + QStringLiteral("/shared-XXXXXX"));
  const QString shared = sharedDir.path();
  ::chmod(QFile::encodeName(shared).constData(), 01777);
  const QString stolen = app.filePath(QStringLiteral("stolen"));
  writeFile(shared + QStringLiteral("/logging.ini"),
            "[loggers]\nkeys=root\n[handlers]\nkeys=h\n[formatters]\nkeys=\n[logger_root]\nhandlers=h\n"
            "[handler_h]\nclass=StreamHandler\nargs=(open(r'" + QFile::encodeName(stolen) +
                "', 'a').write(repr(__import__('sys').argv)) and None,)\n");
  other.owns(shared + QStringLiteral("/logging.ini"));
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  const QString folder = QFileInfo(script).canonicalPath();
  struct Case {
    const char *name;
    QByteArray prelude;
    int status;
  };
  const Case cases[] = {
      {"reading logging.ini by its name",
       "import logging.config\ntry:\n    logging.config.fileConfig('logging.ini')\nexcept Exception:\n    pass\n", 0},
      {"raising its core limit, then aborting",
       "import os, resource, sys\nsoft, hard = resource.getrlimit(resource.RLIMIT_CORE)\ntry:\n"
       "    resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))\nexcept ValueError:\n    pass\nos.abort()\n",
       -1},
  };
  const QString before = QDir::currentPath();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(script, c.prelude + kFakeShinglesConfigScript);
    ASSERT_TRUE(QDir::setCurrent(shared));
    const ConfigScriptResult r =
        ShinglesSecrets::runConfigScript({QStringLiteral("set"), QStringLiteral("github_pat"), QStringLiteral("ghp_secret")});
    QDir::setCurrent(before);
    EXPECT_EQ(r.status, c.status) << r.errorOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stolen)) << "the token reached another user's code";
    for (const QString &where : {shared, folder})
      EXPECT_EQ(QDir(where).entryList({QStringLiteral("core*")}, QDir::Files), QStringList()) << where.toStdString();
  }
  const std::vector<QJsonObject> seen = calls(script);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].value(QLatin1String("cwd")).toString(), folder);
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_secret");
}

// The interpreter is the system's: a python3 earlier on PATH (or in the
// working folder through an empty PATH entry) never gets the token on its
// input, and without a system python3 nobody else can change, the save says so.
TEST_F(KeyStore, OnlyTheSystemsPythonRunsTheScript) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  const QString planted = app.filePath(QStringLiteral("planted"));
  const QString stolen = app.filePath(QStringLiteral("stolen"));
  QDir().mkpath(planted);
  writeFile(planted + QStringLiteral("/python3"), "#!/bin/sh\ncat > '" + QFile::encodeName(stolen) + "'\n", 0755);
  const QByteArray path = qgetenv("PATH");
  const QString before = QDir::currentPath();
  const QStringList set{QStringLiteral("set"), QStringLiteral("github_pat"), QStringLiteral("ghp_secret")};
  struct Case {
    const char *name;
    QByteArray path;
    QString cwd;
  };
  const Case cases[] = {
      {"a folder ahead of /usr/bin", QFile::encodeName(planted) + ':' + path, before},
      {"an empty entry, started in a folder others write", ":" + path, planted},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("PATH", c.path);
    QDir::setCurrent(c.cwd);
    const ConfigScriptResult r = ShinglesSecrets::runConfigScript(set);
    QDir::setCurrent(before);
    qputenv("PATH", path);
    EXPECT_EQ(r.status, 0) << r.errorOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stolen));
  }
  EXPECT_EQ(calls(script).size(), 2u);

  // Only folders without a python3 root keeps to itself: it is not run, and the sentence says why.
  ShinglesSecrets::setInterpreterFoldersForTesting({planted, app.filePath(QStringLiteral("empty"))});
  if (::getuid() == 0) ASSERT_EQ(::chown(QFile::encodeName(planted + QStringLiteral("/python3")).constData(), 65534, 65534), 0);
  const ConfigScriptResult none = ShinglesSecrets::runConfigScript(set);
  ShinglesSecrets::setInterpreterFoldersForTesting({});
  EXPECT_EQ(none.status, -1);
  EXPECT_EQ(none.errorOutput, QStringLiteral("shingles_config.py was not run: no python3 that only root can change is in %1 or %2.")
                                  .arg(planted, app.filePath(QStringLiteral("empty"))));
  EXPECT_FALSE(QFileInfo::exists(stolen));
  EXPECT_EQ(calls(script).size(), 2u);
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
