// The QA tool's developer keys.
//
// App-local secrets (the GitHub token under the configuration's `patKey`, the
// LLM key under `openRouterKeyKey`) live in the keychain only, one item per key
// name under "com.vantry.shingles". The keychain is asked on a queue of its
// own, never on the UI thread; the main thread reads an in-memory copy, which
// is empty until the keychain answered (whenAnswered tells when). Only an
// Absent answer means "no such key": a locked or failing keyring is reported
// as such, and a copy an older build left in user defaults moves into the
// keychain only after an Absent answer, so it never overwrites a newer value.
//
// The developer's command-line tools share the keys through ".shingles/config.json"
// in the home folder. This package reads that file and never writes it:
// changes go through the external script "shingles_config.py", which takes
// "set KEY VALUE" or "unset KEY" as its arguments. A command line is readable
// by every local user (/proc/PID/cmdline), so the arguments go to a small
// python3 launcher on standard input, which sets them as the script's own;
// the script is run only when it is a regular file that, with every folder and
// link from the home folder or the app's checkout down to it, belongs to the
// user or root and no one else can write; never through a shell.
#pragma once

#include "platform/core/Keychain.h"

#include <QCoroFwd>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace shingles {

// One lookup of a secret: Found with its text, Absent, or why the keyring
// could not say (NoService, Locked, Failed).
struct SecretLookup {
  platform::SecretStatus status = platform::SecretStatus::Absent;
  QString value;  // when Found
  bool found() const { return status == platform::SecretStatus::Found; }
};

// What saving the GitHub token came to; saved when neither is set.
struct TokenSave {
  // Why the app's own copy will not be there at the next start: "Not saved: …".
  std::optional<QString> notSaved;
  // Why ~/.shingles/config.json was not updated (the script's failure).
  std::optional<QString> keyFile;
  bool saved() const { return !notSaved && !keyFile; }
  bool operator==(const TokenSave &) const = default;
  // Both in one text; none when saved.
  std::optional<QString> message() const;
};

struct ConfigScriptResult {
  int status = -1;  // the script's exit status; -1 when it did not run
  QString output;
  QString errorOutput;  // or, when it did not run, why
};

class ShinglesSecrets {
 public:
  static constexpr const char *kKeychainService = "com.vantry.shingles";
  static constexpr const char *kGitHubTokenKey = "github_pat";
  static constexpr const char *kOpenRouterKey = "openrouter_api_key";

  static ShinglesSecrets &shared();
  static void resetSharedForTesting();
  ~ShinglesSecrets();

  // --- The in-memory copy (main thread). Each starts the key's first read.
  // Starts reading the key now (the app calls it early, so the answer is in before a screen asks).
  void preload(const QString &key);
  // The stored value as last answered; none while unanswered or not Found.
  std::optional<QString> value(const QString &key);
  // What the keychain answered for the key (Absent while unanswered).
  platform::SecretStatus status(const QString &key);
  bool isAnswered(const QString &key);
  // Runs `then` on the main thread once the key's read is answered (now, when it is).
  void whenAnswered(const QString &key, std::function<void()> then);
  struct AnswerAwaiter {
    ShinglesSecrets *store;
    QString key;
    bool await_ready() const { return store->isAnswered(key); }
    void await_suspend(std::coroutine_handle<> h) const {
      store->whenAnswered(key, [h] { h.resume(); });
    }
    void await_resume() const {}
  };
  AnswerAwaiter answered(const QString &key) { return {this, key}; }
  // Reads the key again: after a locked or failing keyring was unlocked.
  void reload(const QString &key);
  // Stores the value (none removes it) here at once and in the keychain
  // behind, in order; a user-defaults copy of the key goes too.
  void set(const QString &key, const std::optional<QString> &value);
  // Waits for every keychain call handed out so far and takes their answers (tests, quit).
  void waitForWrites();

  // The GitHub token as the repository client and the screens use it: the
  // keychain item under `patKey`, else the key file's "github_pat". A keyring
  // that could not answer is reported and the key file is not consulted.
  // Unanswered reads as Absent; see whenAnswered.
  SecretLookup gitHubToken(const QString &patKey);
  // The key file's "openrouter_api_key", else the app-local key, trimmed; may be empty.
  QString resolvedOpenRouterKey(const QString &localKey);
  // Stores the app-local copy, then runs the config script with "github_pat".
  // A write the keyring answered and refused keeps the old token in use here
  // (the script still runs, and the result says the keyring refused); with no
  // keyring (none on the bus, no collection, no bus) the token lasts only
  // through the key file, so a failing script then means it was not saved.
  QCoro::Task<TokenSave> saveGitHubToken(const QString &token, const QString &patKey);

  // --- Blocking reads and script runs (any thread but the UI's).
  // The keychain item; a legacy user-defaults copy moved in on an Absent answer.
  static SecretLookup lookupLocal(const QString &key);
  // As gitHubToken(), straight from the keychain.
  static SecretLookup lookupGitHubToken(const QString &patKey);

  // --- The shared key file and the config script.
  static QString configFilePath();  // ~/.shingles/config.json
  // Every top-level entry of the key file whose value is non-empty text; empty on any failure.
  static std::map<QString, QString> loadConfigKeys();
  // The entry trimmed; none when absent or blank.
  static std::optional<QString> configKeyValue(const QString &key);
  // A user-defaults text (a number in its text form), trimmed; empty when none.
  static QString trimmedDefaultsString(const QString &key);
  // "scripts/shingles_config.py" in `startFolder` (the app's folder by
  // default) or one of its seven nearest ancestors, else ~/shingles/scripts/,
  // by its resolved path: the first that lies in the home folder or the app's
  // checkout and whose every folder, link and file from there down only the
  // user or root can change. None when there is none; `whyNone` then tells
  // why the first one found was passed over (empty when none was found).
  static std::optional<QString> locateConfigScript(const QString &startFolder = {}, QString *whyNone = nullptr);
  // Runs the script under the system's python3 (/usr/bin or /bin, root's and
  // unwritable by others; never looked up on PATH) with -I (isolated: nothing
  // from the working folder or PYTHON* variables is imported) and ARGS as its
  // arguments, handed over on standard input (no shell, 30 s). The script is
  // opened once and every folder from "/" down to it checked as opened; the
  // interpreter reads that open file, so a rename after the check changes
  // nothing that runs. It runs in the script's own checked folder, with core
  // dumps off; a refused import or any other failure ends it with one
  // sentence naming the script (status 2).
  static ConfigScriptResult runConfigScript(const QStringList &arguments, const QString &startFolder = {});
  // "set KEY VALUE" for a value not blank after trimming, else "unset KEY"
  // (whose exit status 1 counts as success too). {0, ""} on success.
  static std::pair<int, QString> setConfigKey(const QString &key, const QString &value, const QString &startFolder = {});
  // Through the script under "openrouter_api_key"; none on success, else a message.
  static std::optional<QString> saveOpenRouterKey(const QString &value, const QString &startFolder = {});
  // Tests: where the script search starts instead of the app's folder.
  static void setScriptSearchStartForTesting(const QString &folder);
  // Tests: the folders python3 is looked for in instead of /usr/bin and /bin (empty: those).
  static void setInterpreterFoldersForTesting(const QStringList &folders);

 private:
  ShinglesSecrets();
  struct Read;
  struct Slot;
  struct LegacyMove;
  Slot &slot(const QString &key);
  void startRead(const QString &key, bool retryRefusedWrites);
  void settle(const QString &key);
  void keep(const QString &key, const std::optional<QString> &value);
  SecretLookup takeAnswer(const QString &key, const platform::SecretRead &read);
  void finishMoves();

  std::unique_ptr<platform::SerialQueue> queue_;
  std::unique_ptr<platform::SerialQueue> scripts_;
  std::map<QString, std::unique_ptr<Slot>> slots_;
  std::vector<std::shared_ptr<LegacyMove>> moves_;
};

}  // namespace shingles
