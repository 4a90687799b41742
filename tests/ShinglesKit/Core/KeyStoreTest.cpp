// The developer keys: the keychain copy behind memory, the legacy defaults
// copy, the shared key file, and the config script (a real python3 script
// that records its arguments and input and edits the key file as the real
// one does).
#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Keychain.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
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

namespace shingles {
namespace {

using platform::SecretStatus;

// Records each call as a JSON line beside itself; "set"/"unset" edit the key
// file; FAKE_CONFIG_EXIT and FAKE_CONFIG_STDERR script a failure.
const char *kFakeScript = R"(#!/usr/bin/env python3
import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "calls.jsonl"), "a") as f:
    f.write(json.dumps({"args": sys.argv[1:], "input": sys.stdin.read()}) + "\n")
code = int(os.environ.get("FAKE_CONFIG_EXIT", "0"))
if code == 0:
    path = os.path.expanduser("~/.shingles/config.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    keys = json.load(open(path)) if os.path.exists(path) else {}
    if sys.argv[1] == "set":
        keys[sys.argv[2]] = sys.argv[3]
    else:
        keys.pop(sys.argv[2], None)
    json.dump(keys, open(path, "w"))
sys.stderr.write(os.environ.get("FAKE_CONFIG_STDERR", ""))
sys.exit(code)
)";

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
    f.write(kFakeScript);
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
  // Nothing is handed over on standard input.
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

TEST_F(KeyStore, SavingTheTokenStoresItLocallyOnlyOnceTheScriptTookIt) {
  const QString script = installScript(app.filePath(QStringLiteral("bin")));
  ShinglesSecrets &s = answered(pat);
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral(" ghp_saved "), pat)), std::nullopt);
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_saved");
  EXPECT_EQ(ShinglesSecrets::configKeyValue(QStringLiteral("github_pat")), "ghp_saved");

  // The script fails: the message, and the token saved before stays the one in use.
  qputenv("FAKE_CONFIG_EXIT", "2");
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("ghp_second"), pat)), "Couldn't save key (exit 2).");
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_saved");
  EXPECT_EQ(s.gitHubToken(pat).value, "ghp_saved");

  // No script anywhere: the not-found message, and nothing removed.
  QFile::remove(script);
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QString(), pat)),
            "shingles_config.py not found next to the app or in ~/shingles/scripts/");
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "ghp_saved");

  // A blank token that the script removed removes the local copy too.
  qunsetenv("FAKE_CONFIG_EXIT");
  installScript(app.filePath(QStringLiteral("bin")));
  EXPECT_EQ(QCoro::waitFor(s.saveGitHubToken(QStringLiteral("  "), pat)), std::nullopt);
  s.waitForWrites();
  EXPECT_EQ(stored(pat), "<none>");

  const std::vector<QJsonObject> seen = calls(script);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(args(seen[0]), (QStringList{"set", "github_pat", "ghp_saved"}));
  EXPECT_EQ(args(seen[2]), (QStringList{"unset", "github_pat"}));
}

}  // namespace
}  // namespace shingles
