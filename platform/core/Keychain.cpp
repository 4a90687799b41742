#include "Keychain.h"

#include "Log.h"

#include <QMutex>

#include <map>

namespace platform {
namespace {

enum class Backend { Unknown, Persistent, Memory };

struct State {
  QMutex mutex;
  Backend backend = Backend::Unknown;
  bool forcedMemory = false;
  std::unique_ptr<PersistentSecretStore> store;
  std::map<std::pair<QString, QString>, QByteArray> memory;
  std::function<void()> onUnavailable;
  bool told = false;
};

State &state() {
  static State s;
  return s;
}

// Called with the mutex held. Falls back to memory and tells the user once.
void fallBackToMemory(State &s, const QString &why) {
  s.backend = Backend::Memory;
  logWarning(QStringLiteral("no Secret Service (%1): secrets last only until the app quits").arg(why));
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
  if (!s.store->connect(why)) {
    fallBackToMemory(s, why);
    return s.backend;
  }
  s.backend = Backend::Persistent;
  return s.backend;
}

}  // namespace

std::optional<QByteArray> Keychain::read(const QString &service, const QString &account) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Memory) {
    auto it = s.memory.find({service, account});
    if (it == s.memory.end()) return std::nullopt;
    return it->second;
  }
  return s.store->read(service, account);
}

bool Keychain::write(const QString &service, const QString &account, const QByteArray &secret) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Memory) {
    s.memory[{service, account}] = secret;
    return true;
  }
  return s.store->write(service, account, secret);
}

bool Keychain::remove(const QString &service, const QString &account) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Memory) return s.memory.erase({service, account}) > 0;
  return s.store->remove(service, account);
}

bool Keychain::isPersistent() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  return backend(s) == Backend::Persistent;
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
}

void Keychain::useMemoryBackend() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.forcedMemory = true;
  s.memory.clear();
}

void Keychain::resetMemoryBackend() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.memory.clear();
}

}  // namespace platform
