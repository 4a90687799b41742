// Secrets (tokens, keys, device ids, the widget snapshot) live here, never in
// user defaults or logs. A persistent store (the Secret Service, installed by
// the app from platform/keychain) backs it on a desktop; where none is
// installed or none answers, secrets are kept in memory for this session only
// and the user is told once through `onUnavailable`. Calls block on the
// keyring (D-Bus), so the app makes them off the UI thread. A read never waits
// for a write of another caller (a write may wait for as long as the keyring
// prompts): the value on its way is read back meanwhile.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// What the keyring answered. Only Absent means "there is no such secret";
// the other failures say nothing about whether one is stored.
enum class SecretStatus { Found, Absent, NoService, Locked, Failed };

struct SecretRead {
  SecretStatus status = SecretStatus::Absent;
  QByteArray secret;  // when Found
};

// A store that keeps secrets across restarts. Writes and removals come one at
// a time; a read may come from another thread while one is under way.
class PersistentSecretStore {
 public:
  virtual ~PersistentSecretStore() = default;
  // Found when the store can be reached; otherwise why not, and `why` in words.
  virtual SecretStatus connect(QString &why) = 0;
  virtual SecretRead read(const QString &service, const QString &account) = 0;
  // Found once stored (or removed: Absent counts as removed too).
  virtual SecretStatus write(const QString &service, const QString &account, const QByteArray &secret) = 0;
  virtual SecretStatus remove(const QString &service, const QString &account) = 0;
};

class Keychain {
 public:
  // service + account name one item, as generic password items do.
  static SecretRead lookup(const QString &service, const QString &account);
  // The secret when Found; nothing for every other answer.
  static std::optional<QByteArray> read(const QString &service, const QString &account);
  static bool write(const QString &service, const QString &account, const QByteArray &secret);
  static bool remove(const QString &service, const QString &account);
  // A write (or, with none, a removal) the caller reports on, so one the
  // keyring refuses is dropped rather than held and tried again: Found once
  // the keyring holds it (the tests' memory store counts as one), NoService
  // when no Secret Service answers and only this session's memory holds it,
  // else the refusal, with what was stored before left as it was.
  static SecretStatus storeNow(const QString &service, const QString &account, const std::optional<QByteArray> &secret);

  // True while secrets survive a restart (a Secret Service answered). Once
  // the backend is known this never waits, not even on a prompting keyring.
  static bool isPersistent();
  // Called once, the first time the Secret Service is found missing.
  static void setOnUnavailable(std::function<void()> callback);
  // A write the keyring refused (locked or failing) is held in memory, read
  // back from there, and tried again with the next keychain call and by
  // retryPending(). True while such writes wait.
  static bool hasPendingWrites();
  static void retryPending();

  // Makes `store` the persistent backend (before the first secret is used).
  static void installPersistentStore(std::unique_ptr<PersistentSecretStore> store);

  // A start holds the persistent store until its first frame is on screen, so
  // no keyring library loads before it: calls from other threads wait for
  // releasePersistentStore() meanwhile; the holding thread's own never do.
  static void holdPersistentStore();
  static void releasePersistentStore();

  // Tests: a fresh in-memory store, never touching the Secret Service.
  static void useMemoryBackend();
  static void resetMemoryBackend();
};

}  // namespace platform
