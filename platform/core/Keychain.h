// Secrets (tokens, keys, device ids, the widget snapshot) live here, never in
// user defaults or logs. A persistent store (the Secret Service, installed by
// the app from platform/keychain) backs it on a desktop; where none is
// installed or none answers, secrets are kept in memory for this session only
// and the user is told once through `onUnavailable`. Reads are synchronous, as
// callers expect.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// A store that keeps secrets across restarts. Calls come under the keychain's lock.
class PersistentSecretStore {
 public:
  virtual ~PersistentSecretStore() = default;
  // Whether the store can be reached; otherwise `why` says what is missing.
  virtual bool connect(QString &why) = 0;
  virtual std::optional<QByteArray> read(const QString &service, const QString &account) = 0;
  virtual bool write(const QString &service, const QString &account, const QByteArray &secret) = 0;
  virtual bool remove(const QString &service, const QString &account) = 0;
};

class Keychain {
 public:
  // service + account name one item, as generic password items do.
  static std::optional<QByteArray> read(const QString &service, const QString &account);
  static bool write(const QString &service, const QString &account, const QByteArray &secret);
  static bool remove(const QString &service, const QString &account);

  // True while secrets survive a restart (a Secret Service answered).
  static bool isPersistent();
  // Called once, the first time the Secret Service is found missing.
  static void setOnUnavailable(std::function<void()> callback);

  // Makes `store` the persistent backend (before the first secret is used).
  static void installPersistentStore(std::unique_ptr<PersistentSecretStore> store);

  // Tests: a fresh in-memory store, never touching the Secret Service.
  static void useMemoryBackend();
  static void resetMemoryBackend();
};

}  // namespace platform
