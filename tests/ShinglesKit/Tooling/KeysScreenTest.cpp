// The keys editor and the token sheet over the memory keychain, a key file in
// the temporary home and the fake config script (a real python3 program that
// records its arguments).
#include "ShinglesKit/src/GitHubPATSetupView.h"
#include "ShinglesKit/src/ShinglesCredentialsView.h"

#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Keychain.h"
#include "platform/core/Paths.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Testing.h"
#include "support/FakeShinglesConfigScript.h"
#include "support/ReferenceImages.h"
#include "support/ScriptedKeyring.h"
#include "support/Waits.h"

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

using vantry_test::runUntil;

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Keychain::resetMemoryBackend();
    QFile::remove(ShinglesSecrets::configFilePath());
    ShinglesSecrets::resetSharedForTesting();
    ShinglesSecrets::setScriptSearchStartForTesting(app.filePath(QStringLiteral("bin")));
    QDir().mkpath(app.filePath(QStringLiteral("bin/scripts")));
    script = app.filePath(QStringLiteral("bin/scripts/shingles_config.py"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(vantry_test::kFakeShinglesConfigScript);
    f.close();
    ::chmod(QFile::encodeName(script).constData(), 0755);
    qunsetenv("FAKE_CONFIG_EXIT");
    qunsetenv("FAKE_CONFIG_FAIL_KEY");
    qunsetenv("FAKE_CONFIG_STDERR");
  }
  void TearDown() override {
    qunsetenv("FAKE_CONFIG_FAIL_KEY");
    ShinglesSecrets::resetSharedForTesting();
    ShinglesSecrets::setScriptSearchStartForTesting({});
    platform::Keychain::useMemoryBackend();
  }

  static void writeKeyFile(const QJsonObject &keys) {
    QDir().mkpath(QFileInfo(ShinglesSecrets::configFilePath()).path());
    QFile f(ShinglesSecrets::configFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(keys).toJson());
  }
  // The app's own store, written and answered before the screen reads it.
  void storeLocally(const QString &key, const QString &value) {
    ShinglesSecrets &s = ShinglesSecrets::shared();
    s.set(key, value);
    s.waitForWrites();
  }
  static QString storedLocally(const QString &key) {
    return QString::fromUtf8(
        platform::Keychain::read(QString::fromLatin1(ShinglesSecrets::kKeychainService), key).value_or("<none>"));
  }
  std::vector<QStringList> calls() const {
    QFile f(QFileInfo(script).dir().filePath(QStringLiteral("calls.jsonl")));
    std::vector<QStringList> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray &line : f.readAll().split('\n'))
      if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object().value("args").toVariant().toStringList());
    return out;
  }
  // A model loaded once the app's store answered for both of its keys.
  std::shared_ptr<ShinglesCredentialsModel> loadedModel() {
    auto model = std::make_shared<ShinglesCredentialsModel>(llm, pat);
    loadWhenAnswered(model);
    EXPECT_TRUE(runUntil([&] { return model->changeCount() > 0; }));
    return model;
  }

  QTemporaryDir app{platform::Paths::home() + QStringLiteral("/app-XXXXXX")};
  QString script;
  const QString pat = QStringLiteral("github_pat_for_tests");
  const QString llm = QStringLiteral("llm_for_tests");
};

TEST_F(Keys, TheAppTokenWinsOverTheFileWhileTheFilesOpenRouterKeyWinsOverTheApps) {
  writeKeyFile({{"github_pat", "ghp_file"}, {"openrouter_api_key", "sk-or-file"}, {"xai_api_key", "xai-1"}});
  storeLocally(pat, QStringLiteral(" ghp_local \n"));
  storeLocally(llm, QStringLiteral("sk-or-local"));
  auto model = loadedModel();
  EXPECT_EQ(model->field("github_pat"), "ghp_local");
  EXPECT_EQ(model->field("openrouter_api_key"), "sk-or-file");
  EXPECT_EQ(model->field("xai_api_key"), "xai-1");
  EXPECT_EQ(model->field("anthropic_api_key"), "");
  EXPECT_FALSE(model->hasChanges());

  // Only in the app: the app's OpenRouter key; neither store: the file's token.
  writeKeyFile({{"github_pat", "ghp_file"}});
  ShinglesSecrets::shared().set(pat, std::nullopt);
  model->load();
  EXPECT_EQ(model->field("openrouter_api_key"), "sk-or-local");
  EXPECT_EQ(model->field("github_pat"), "ghp_file");
}

TEST_F(Keys, StatusLinesJudgeTheTextAsTyped) {
  const auto configured = [](const char *key, const QString &text) {
    for (const CredentialKey &k : credentialKeys())
      if (k.configKey == QLatin1String(key)) return k.configured(text);
    ADD_FAILURE() << key;
    return false;
  };
  EXPECT_TRUE(configured("github_pat", QStringLiteral("ghp_abc\n")));
  EXPECT_TRUE(configured("github_pat", QStringLiteral(" github_pat_abc")));
  EXPECT_FALSE(configured("github_pat", QStringLiteral("gho_abc")));
  EXPECT_FALSE(configured("openrouter_api_key", QStringLiteral(" sk-or-abc")));
  EXPECT_TRUE(configured("openrouter_api_key", QStringLiteral("sk-or-abc")));
  EXPECT_FALSE(configured("huggingface_token", QStringLiteral(" hf_abc")));
  EXPECT_TRUE(configured("shorebird_token", QStringLiteral(" ")));
  EXPECT_EQ(credentialKeys().size(), 7u);
}

TEST_F(Keys, SavingWritesEachChangedKeyAsTheScriptsArgument) {
  writeKeyFile({{"shorebird_token", "sb-old"}});
  auto model = loadedModel();
  model->setField("anthropic_api_key", QStringLiteral("sk-ant-1; rm -rf ~ $(id)"));
  model->setField("shorebird_token", QStringLiteral("  "));
  model->setField("github_pat", QStringLiteral("ghp_new\n"));
  ASSERT_TRUE(model->hasChanges());
  QCoro::waitFor(model->save());
  EXPECT_EQ(model->error.get(), std::nullopt);
  EXPECT_EQ(model->status.get(), "Saved 3 keys");
  // In table order, each value one argument, never through a shell.
  const std::vector<QStringList> seen = calls();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (QStringList{"set", "github_pat", "ghp_new"}));
  EXPECT_EQ(seen[1], (QStringList{"set", "anthropic_api_key", "sk-ant-1; rm -rf ~ $(id)"}));
  EXPECT_EQ(seen[2], (QStringList{"unset", "shorebird_token"}));
  ShinglesSecrets::shared().waitForWrites();
  EXPECT_EQ(storedLocally(pat), "ghp_new");
  // The reload shows what is stored now.
  EXPECT_EQ(model->field("shorebird_token"), "");
  EXPECT_FALSE(model->hasChanges());

  model->setField("xai_api_key", QStringLiteral("xai-2"));
  QCoro::waitFor(model->save());
  EXPECT_EQ(model->status.get(), "Saved 1 key");
}

TEST_F(Keys, AFailingKeyStopsTheSaveAndLeavesTheRestAsChanges) {
  auto model = loadedModel();
  model->setField("github_pat", QStringLiteral("ghp_kept_out"));
  model->setField("anthropic_api_key", QStringLiteral("sk-ant-2"));
  model->setField("xai_api_key", QStringLiteral("xai-3"));
  qputenv("FAKE_CONFIG_FAIL_KEY", "anthropic_api_key");
  qputenv("FAKE_CONFIG_STDERR", "  config.json is read-only\n");
  QCoro::waitFor(model->save());
  qunsetenv("FAKE_CONFIG_STDERR");
  EXPECT_EQ(model->error.get(), "anthropic_api_key: config.json is read-only");
  EXPECT_EQ(model->status.get(), std::nullopt);
  EXPECT_TRUE(model->hasChanges());
  EXPECT_EQ(calls().size(), 2u);  // xai never attempted
  EXPECT_EQ(ShinglesSecrets::configKeyValue("github_pat"), "ghp_kept_out");

}

TEST_F(Keys, EditorShowsSevenMaskedFieldsAndFollowsTyping) {
  writeKeyFile({{"xai_api_key", "xai-1"}});
  ui::testing::Harness h(ui::NavigationStack(ShinglesCredentialsView{{}, llm, pat}), {600, 1500});
  ASSERT_TRUE(runUntil([&] {
    h.update();
    return ShinglesSecrets::shared().isAnswered(pat) && ShinglesSecrets::shared().isAnswered(llm);
  }));
  h.update();
  EXPECT_FALSE(h.find("keys-save").isEnabled());
  EXPECT_FALSE(h.find("keys-revert").isEnabled());
  EXPECT_TRUE(h.findText("Reads and writes the shingles queue"));
  EXPECT_TRUE(matchesReference(h, "credentials", {.scale = 2}));

  h.tap(h.find("key-github_pat"));
  h.type(QStringLiteral("ghp_typed"));
  h.update();
  EXPECT_TRUE(h.find("keys-save").isEnabled());
  EXPECT_FALSE(h.findText("Reads and writes the shingles queue"));
  h.tap(h.find("keys-revert"));
  h.update();
  EXPECT_FALSE(h.find("keys-save").isEnabled());
  EXPECT_TRUE(h.findText("Reads and writes the shingles queue"));
}

// The token sheet presented over a page, as the settings screen does.
struct SheetHost : ui::Component<SheetHost> {
  QString key;
  std::shared_ptr<int> saved;
  ui::View body(ui::Context &ctx) const {
    const ui::State<bool> shown = ctx.state(true);
    const QString k = key;
    const std::shared_ptr<int> count = saved;
    return ui::Text("host").accessibilityIdentifier("sheet-host").sheet(shown.binding(), [k, count] {
      return GitHubPATSetupView{{}, k, [count] { ++*count; }};
    });
  }
};

// Waits for the sheet's prefill, which follows the app store's answer; with
// `prefilled`, until the stored token is in the field (a masked field shows
// nothing to read, but Save turns on).
bool sheetReady(ui::testing::Harness &h, bool prefilled) {
  const QString key = QStringLiteral("github_pat_for_tests");
  const bool ready = runUntil([&] {
    h.advance(0.05);
    return h.find("pat-setup-field") && ShinglesSecrets::shared().isAnswered(key) &&
           (!prefilled || h.find("pat-setup-save").isEnabled());
  });
  h.advance(0.05);
  return ready;
}

bool sheetCloses(ui::testing::Harness &h) {
  return runUntil([&] {
    h.advance(0.05);
    return !h.find("pat-setup-field");
  });
}

TEST_F(Keys, TokenSheetPrefillsTheStoredTokenAppFirstAndSavesIt) {
  writeKeyFile({{"github_pat", "ghp_file"}});
  storeLocally(pat, QStringLiteral("ghp_local"));
  auto saved = std::make_shared<int>(0);
  {
    ui::testing::Harness h(SheetHost{{}, pat, saved}, {700, 700});
    ASSERT_TRUE(sheetReady(h, true));
    h.advance(1);
    EXPECT_TRUE(matchesReference(h, "token-sheet", {.scale = 2}));
    h.tap(h.find("pat-setup-save"));
    ASSERT_TRUE(sheetCloses(h));
    EXPECT_EQ(*saved, 1);
  }
  // Only the key file holds one: that one.
  ShinglesSecrets::shared().set(pat, std::nullopt);
  ShinglesSecrets::shared().waitForWrites();
  writeKeyFile({{"github_pat", "ghp_file"}});
  {
    ui::testing::Harness h(SheetHost{{}, pat, saved}, {700, 700});
    ASSERT_TRUE(sheetReady(h, true));
    h.tap(h.find("pat-setup-save"));
    ASSERT_TRUE(sheetCloses(h));
  }
  const std::vector<QStringList> seen = calls();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (QStringList{"set", "github_pat", "ghp_local"}));
  EXPECT_EQ(seen[1], (QStringList{"set", "github_pat", "ghp_file"}));
  EXPECT_EQ(*saved, 2);
}

TEST_F(Keys, TokenSheetWarnsOnAStrangeTokenAndPastesTrimmed) {
  const QString warning = QStringLiteral("That doesn't look like a token — GitHub PATs start with ghp_ or github_pat_.");
  auto saved = std::make_shared<int>(0);
  {
    // Only spaces: nothing to save and nothing to warn about.
    ui::testing::Harness h(SheetHost{{}, pat, saved}, {700, 700});
    ASSERT_TRUE(sheetReady(h, false));
    h.tap(h.find("pat-setup-field"));
    h.type(QStringLiteral("   "));
    h.key(Qt::Key_Return);
    h.update();
    EXPECT_FALSE(h.find("pat-setup-save").isEnabled());
    EXPECT_FALSE(h.findText(warning));
    EXPECT_TRUE(calls().empty());
  }
  ui::testing::Harness h(SheetHost{{}, pat, saved}, {700, 700});
  ASSERT_TRUE(sheetReady(h, false));
  (void)platform::Pasteboard::setString(QStringLiteral("token-123\n"));
  h.tap(h.find("pat-setup-paste"));
  h.update();
  EXPECT_TRUE(h.findText(warning));
  EXPECT_TRUE(h.find("pat-setup-save").isEnabled());
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "token-sheet-warning", {.scale = 2}));

  // A clipboard without text leaves the field as it was.
  QGuiApplication::clipboard()->clear();
  h.tap(h.find("pat-setup-paste"));
  h.update();
  EXPECT_TRUE(h.findText(warning));

  // The warning does not stop a save: the text goes to the script trimmed.
  h.tap(h.find("pat-setup-save"));
  ASSERT_TRUE(sheetCloses(h));
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0], (QStringList{"set", "github_pat", "token-123"}));
}

TEST_F(Keys, AFailedScriptStillSavesTheTokenForTheAppSaysSoAndStaysOpen) {
  storeLocally(pat, QStringLiteral("ghp_before"));
  auto saved = std::make_shared<int>(0);
  ui::testing::Harness h(SheetHost{{}, pat, saved}, {700, 700});
  ASSERT_TRUE(sheetReady(h, true));
  (void)platform::Pasteboard::setString(QStringLiteral("ghp_after"));
  h.tap(h.find("pat-setup-paste"));
  qputenv("FAKE_CONFIG_EXIT", "2");
  h.tap(h.find("pat-setup-save"));
  ASSERT_TRUE(runUntil([&] {
    h.advance(0.05);
    return bool(h.findText("Couldn't save key (exit 2)."));
  }));
  ShinglesSecrets::shared().waitForWrites();
  EXPECT_EQ(*saved, 1);
  EXPECT_EQ(storedLocally(pat), "ghp_after");
  EXPECT_TRUE(h.findText("Saved for Vantry. ~/.shingles/config.json was not updated:"));
  EXPECT_TRUE(h.find("pat-setup-field"));
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, "token-sheet-error", {.scale = 2}));

  // Then the script takes it: the callback again, the sheet closes, the key file has it too.
  qunsetenv("FAKE_CONFIG_EXIT");
  h.tap(h.find("pat-setup-save"));
  ASSERT_TRUE(sheetCloses(h));
  ShinglesSecrets::shared().waitForWrites();
  EXPECT_EQ(*saved, 2);
  EXPECT_EQ(storedLocally(pat), "ghp_after");
  EXPECT_EQ(ShinglesSecrets::configKeyValue("github_pat"), "ghp_after");
}

// The sheet never says "Saved" for a token no start after this one will find.
TEST_F(Keys, TokenSheetSaysWhenTheKeyringDidNotKeepTheToken) {
  const QString account = QString::fromLatin1(ShinglesSecrets::kKeychainService) + u'/' + pat;
  struct Case {
    const char *name;
    platform::SecretStatus keyring;
    const char *said;
    const char *inUse;
  };
  const Case cases[] = {
      {"no keyring and no script", platform::SecretStatus::NoService,
       "Not saved: no keyring (Secret Service) answers on this desktop.", "ghp_after"},
      {"a refused write", platform::SecretStatus::Locked, "Not saved: the keyring refused it.", "ghp_before"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShinglesSecrets::resetSharedForTesting();
    auto keyring = std::make_unique<vantry_test::ScriptedKeyring>();
    const std::shared_ptr<platform::SecretStatus> answer = keyring->answer;
    (*keyring->items)[account] = "ghp_before";
    platform::Keychain::installPersistentStore(std::move(keyring));
    ShinglesSecrets::shared().preload(pat);
    ShinglesSecrets::shared().waitForWrites();
    *answer = c.keyring;
    if (c.keyring == platform::SecretStatus::NoService) QFile::remove(script);
    auto saved = std::make_shared<int>(0);
    ui::testing::Harness h(SheetHost{{}, pat, saved}, {700, 700});
    ASSERT_TRUE(sheetReady(h, c.keyring != platform::SecretStatus::NoService));
    h.tap(h.find("pat-setup-field"));
    h.key(Qt::Key_A, Qt::ControlModifier);
    h.type(QStringLiteral("ghp_after"));
    h.tap(h.find("pat-setup-save"));
    ASSERT_TRUE(runUntil([&] {
      h.advance(0.05);
      return bool(h.findText(QString::fromUtf8(c.said)));
    }));
    EXPECT_FALSE(h.findText("Saved for Vantry. ~/.shingles/config.json was not updated:"));
    EXPECT_TRUE(h.find("pat-setup-field"));
    EXPECT_EQ(*saved, 1);
    EXPECT_EQ(ShinglesSecrets::shared().gitHubToken(pat).value, c.inUse);
    if (c.keyring == platform::SecretStatus::NoService) {
      h.advance(1);
      EXPECT_TRUE(matchesReference(h, "token-sheet-not-saved", {.scale = 2}));
    }
  }
}

TEST_F(Keys, CloseNeverSaves) {
  auto saved = std::make_shared<int>(0);
  ui::testing::Harness h(SheetHost{{}, pat, saved}, {700, 700});
  ASSERT_TRUE(sheetReady(h, false));
  h.tap(h.find("pat-setup-field"));
  h.type(QStringLiteral("ghp_unsaved"));
  h.tap(h.findLabel("Close"));
  h.advance(1);
  EXPECT_FALSE(h.find("pat-setup-field"));
  EXPECT_EQ(*saved, 0);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace shingles
