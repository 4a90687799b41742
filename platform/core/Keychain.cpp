#include "Keychain.h"

#include "Log.h"

#include <QMutex>

#include <map>

namespace platform {
namespace {

enum class Backend { Unknown, Persistent, Memory };

using Key = std::pair<QString, QString>;

struct State {
  QMutex mutex;
  Backend backend = Backend::Unknown;
  bool forcedMemory = false;
  std::unique_ptr<PersistentSecretStore> store;
  std::map<Key, QByteArray> memory;
  // Writes the keyring refused for now: a value, or nothing for a removal.
  std::map<Key, std::optional<QByteArray>> pending;
  std::function<void()> onUnavailable;
  bool told = false;
};

State &state() {
  static State s;
  return s;
}

QString kindOf(SecretStatus status) {
  switch (status) {
    case SecretStatus::NoService: return QStringLiteral("no Secret Service");
    case SecretStatus::Locked: return QStringLiteral("locked");
    case SecretStatus::Failed: return QStringLiteral("failed");
    default: return QStringLiteral("ok");
  }
}

// Called with the mutex held. Falls back to memory and tells the user once.
void fallBackToMemory(State &s, const QString &why) {
  s.backend = Backend::Memory;
  // What was waiting for the keyring now lives in memory with the rest.
  for (auto &[key, value] : s.pending)
    if (value) s.memory[key] = *value;
    else s.memory.erase(key);
  s.pending.clear();
  logOnce(QStringLiteral("keychain-memory"),
          QStringLiteral("no Secret Service (%1): secrets last only until the app quits").arg(why));
  if (!s.told && s.onUnavailable) {
    s.told = true;
    auto cb = s.onUnavailable;
    s.mutex.unlock();
    cb();
    s.mutex.lock();
  }
}

Backend backend(State &s) {
  if (s.forcedMemory) return Backend::Memory;
  if (s.backend != Backend::Unknown) return s.backend;
  if (!s.store) {
    fallBackToMemory(s, QStringLiteral("no secret store in this program"));
    return s.backend;
  }
  QString why;
  const SecretStatus connected = s.store->connect(why);
  if (connected == SecretStatus::NoService) {
    fallBackToMemory(s, why);
    return s.backend;
  }
  // A locked or failing keyring is still the place secrets belong: calls go
  // on asking it, and what it refuses waits in memory.
  if (connected != SecretStatus::Found)
    logOnce(QStringLiteral("keychain-connect-") + kindOf(connected),
            QStringLiteral("the keyring answered %1 (%2)").arg(kindOf(connected), why));
  s.backend = Backend::Persistent;
  return s.backend;
}

// Called with the mutex held and a persistent backend: one write or removal.
SecretStatus store(State &s, const Key &key, const std::optional<QByteArray> &value) {
  const SecretStatus status =
      value ? s.store->write(key.first, key.second, *value) : s.store->remove(key.first, key.second);
  if (status == SecretStatus::NoService) fallBackToMemory(s, QStringLiteral("it left the bus"));
  return status;
}

// Called with the mutex held. Tries the waiting writes again, oldest key first.
void flushPending(State &s) {
  for (auto it = s.pending.begin(); it != s.pending.end() && s.backend == Backend::Persistent;) {
    const SecretStatus status = store(s, it->first, it->second);
    if (s.backend != Backend::Persistent) return;  // moved into memory by the fall-back
    if (status == SecretStatus::Found || status == SecretStatus::Absent) it = s.pending.erase(it);
    else return;  // still refused: the rest would be too
  }
}

bool put(const Key &key, const std::optional<QByteArray> &value) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Persistent) {
    flushPending(s);
    if (s.backend == Backend::Persistent) {
      const SecretStatus status = store(s, key, value);
      if (status == SecretStatus::Found || status == SecretStatus::Absent) {
        s.pending.erase(key);
        return true;
      }
      if (s.backend == Backend::Persistent) {
        logOnce(QStringLiteral("keychain-write-") + kindOf(status),
                QStringLiteral("the keyring refused a write (%1): kept in memory and tried again later")
                    .arg(kindOf(status)));
        s.pending[key] = value;
        return false;
      }
    }
  }
  if (value) s.memory[key] = *value;
  else return s.memory.erase(key) > 0;
  return true;
}

}  // namespace

SecretRead Keychain::lookup(const QString &service, const QString &account) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  const Key key{service, account};
  if (backend(s) == Backend::Persistent) {
    flushPending(s);
    if (s.backend == Backend::Persistent) {
      if (const auto it = s.pending.find(key); it != s.pending.end())
        return it->second ? SecretRead{SecretStatus::Found, *it->second} : SecretRead{};
      const SecretRead read = s.store->read(service, account);
      if (read.status != SecretStatus::Found && read.status != SecretStatus::Absent)
        logOnce(QStringLiteral("keychain-read-") + kindOf(read.status),
                QStringLiteral("the keyring could not be read (%1)").arg(kindOf(read.status)));
      if (read.status != SecretStatus::NoService) return read;
      fallBackToMemory(s, QStringLiteral("it left the bus"));
      return read;
    }
  }
  const auto it = s.memory.find(key);
  if (it == s.memory.end()) return {};
  return {SecretStatus::Found, it->second};
}

std::optional<QByteArray> Keychain::read(const QString &service, const QString &account) {
  const SecretRead r = lookup(service, account);
  if (r.status != SecretStatus::Found) return std::nullopt;
  return r.secret;
}

bool Keychain::write(const QString &service, const QString &account, const QByteArray &secret) {
  return put({service, account}, secret);
}

bool Keychain::remove(const QString &service, const QString &account) { return put({service, account}, std::nullopt); }

bool Keychain::isPersistent() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  return backend(s) == Backend::Persistent;
}

bool Keychain::hasPendingWrites() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  return !s.pending.empty();
}

void Keychain::retryPending() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Persistent) flushPending(s);
}

void Keychain::setOnUnavailable(std::function<void()> callback) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.onUnavailable = std::move(callback);
}

void Keychain::installPersistentStore(std::unique_ptr<PersistentSecretStore> store) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.store = std::move(store);
  s.backend = Backend::Unknown;
  s.forcedMemory = false;
  s.pending.clear();
  s.told = false;
}

void Keychain::useMemoryBackend() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.forcedMemory = true;
  s.memory.clear();
  s.pending.clear();
}

void Keychain::resetMemoryBackend() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.memory.clear();
  s.pending.clear();
}

}  // namespace platform
