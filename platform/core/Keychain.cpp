#include "Keychain.h"

#include "Log.h"

#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform {
namespace {

enum class Backend { Unknown, Persistent, Memory };

using Key = std::pair<QString, QString>;

struct State {
  // Guards what follows; never held across a call into the store, which may
  // wait for as long as the keyring prompts.
  QMutex mutex;
  // Held by the one write (or retry of refused writes) under way: writes reach
  // the store one at a time, in order. Reads never wait for it.
  QMutex io;
  Backend backend = Backend::Unknown;
  bool forcedMemory = false;
  std::shared_ptr<PersistentSecretStore> store;
  std::map<Key, QByteArray> memory;
  // Writes the keyring refused for now: a value, or nothing for a removal.
  std::map<Key, std::optional<QByteArray>> pending;
  // The write the store is making now, read back from here meanwhile.
  std::map<Key, std::optional<QByteArray>> inflight;
  std::function<void()> onUnavailable;
  bool told = false;
  // The backend in use once known, read without the mutex.
  std::atomic<Backend> known{Backend::Unknown};
};

using Lock = QMutexLocker<QMutex>;

// Called with the mutex held, after the backend changed.
void publish(State &s) { s.known.store(s.forcedMemory ? Backend::Memory : s.backend); }

State &state() {
  static State s;
  return s;
}

// The hold of a start (holdPersistentStore), apart from State: a call waits
// here before it takes any of State's locks, so the holding thread never
// waits behind one that is held.
struct Hold {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  std::thread::id holder;
};

Hold &hold() {
  static Hold h;
  return h;
}

void waitWhileHeld() {
  Hold &h = hold();
  std::unique_lock lock(h.mutex);
  if (h.holder != std::this_thread::get_id()) h.released.wait(lock, [&h] { return !h.held; });
}

QString kindOf(SecretStatus status) {
  switch (status) {
    case SecretStatus::NoService: return QStringLiteral("no Secret Service");
    case SecretStatus::Locked: return QStringLiteral("locked");
    case SecretStatus::Failed: return QStringLiteral("failed");
    default: return QStringLiteral("ok");
  }
}

bool answered(SecretStatus status) { return status == SecretStatus::Found || status == SecretStatus::Absent; }

// Called with the mutex held. Falls back to memory and tells the user once.
void fallBackToMemory(State &s, const QString &why) {
  s.backend = Backend::Memory;
  publish(s);
  // What was waiting for the keyring, or on its way there, now lives in memory with the rest.
  for (const auto *writes : {&s.pending, &s.inflight})
    for (const auto &[key, value] : *writes)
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
  publish(s);
  return s.backend;
}

// Called with `io` and the mutex held and a persistent backend: one write or
// removal, made with the mutex let go.
SecretStatus store(State &s, Lock &lock, const Key &key, const std::optional<QByteArray> &value) {
  const std::shared_ptr<PersistentSecretStore> target = s.store;
  s.inflight[key] = value;
  lock.unlock();
  const SecretStatus status =
      value ? target->write(key.first, key.second, *value) : target->remove(key.first, key.second);
  lock.relock();
  s.inflight.erase(key);
  if (status == SecretStatus::NoService && s.backend == Backend::Persistent)
    fallBackToMemory(s, QStringLiteral("it left the bus"));
  return status;
}

// Called with `io` and the mutex held. Tries the waiting writes again, oldest key first.
void flushPending(State &s, Lock &lock) {
  while (s.backend == Backend::Persistent && !s.pending.empty()) {
    const Key key = s.pending.begin()->first;
    const std::optional<QByteArray> value = s.pending.begin()->second;
    const SecretStatus status = store(s, lock, key, value);
    if (s.backend != Backend::Persistent) return;  // moved into memory by the fall-back
    if (!answered(status)) return;                 // still refused: the rest would be too
    s.pending.erase(key);
  }
}

// What a write came to: Found once stored where it lasts, NoService when
// only memory holds it, else the keyring's refusal (held and tried again
// later when `holdRefused`, else dropped). Called without the locks.
SecretStatus put(const Key &key, const std::optional<QByteArray> &value, bool holdRefused) {
  waitWhileHeld();
  State &s = state();
  Lock io(&s.io);
  Lock lock(&s.mutex);
  if (backend(s) == Backend::Persistent) {
    flushPending(s, lock);
    if (s.backend == Backend::Persistent) {
      const SecretStatus status = store(s, lock, key, value);
      if (answered(status)) {
        s.pending.erase(key);
        return SecretStatus::Found;
      }
      if (s.backend == Backend::Persistent) {
        logOnce(QStringLiteral("keychain-write-") + kindOf(status),
                holdRefused ? QStringLiteral("the keyring refused a write (%1): kept in memory and tried again later")
                                  .arg(kindOf(status))
                            : QStringLiteral("the keyring refused a write (%1)").arg(kindOf(status)));
        if (holdRefused) s.pending[key] = value;
        return status;
      }
    }
  }
  if (value) s.memory[key] = *value;
  else s.memory.erase(key);
  // The tests' memory store stands for a keyring.
  return s.forcedMemory ? SecretStatus::Found : SecretStatus::NoService;
}

std::optional<SecretRead> waitingWrite(const std::map<Key, std::optional<QByteArray>> &writes, const Key &key) {
  const auto it = writes.find(key);
  if (it == writes.end()) return std::nullopt;
  return it->second ? SecretRead{SecretStatus::Found, *it->second} : SecretRead{};
}

}  // namespace

SecretRead Keychain::lookup(const QString &service, const QString &account) {
  waitWhileHeld();
  State &s = state();
  Lock lock(&s.mutex);
  const Key key{service, account};
  if (backend(s) == Backend::Persistent) {
    // Refused writes are tried again here unless a write is under way.
    if (s.io.tryLock()) {
      flushPending(s, lock);
      s.io.unlock();
    }
    if (s.backend == Backend::Persistent) {
      if (const auto written = waitingWrite(s.inflight, key)) return *written;
      if (const auto refused = waitingWrite(s.pending, key)) return *refused;
      const std::shared_ptr<PersistentSecretStore> source = s.store;
      lock.unlock();
      const SecretRead read = source->read(service, account);
      lock.relock();
      if (!answered(read.status))
        logOnce(QStringLiteral("keychain-read-") + kindOf(read.status),
                QStringLiteral("the keyring could not be read (%1)").arg(kindOf(read.status)));
      if (read.status == SecretStatus::NoService && s.backend == Backend::Persistent)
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
  const SecretStatus status = put({service, account}, secret, true);
  return status == SecretStatus::Found || status == SecretStatus::NoService;
}

bool Keychain::remove(const QString &service, const QString &account) {
  const SecretStatus status = put({service, account}, std::nullopt, true);
  return status == SecretStatus::Found || status == SecretStatus::NoService;
}

SecretStatus Keychain::storeNow(const QString &service, const QString &account, const std::optional<QByteArray> &secret) {
  return put({service, account}, secret, false);
}

bool Keychain::isPersistent() {
  State &s = state();
  if (const Backend known = s.known.load(); known != Backend::Unknown) return known == Backend::Persistent;
  waitWhileHeld();
  QMutexLocker lock(&s.mutex);
  return backend(s) == Backend::Persistent;
}

bool Keychain::hasPendingWrites() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  return !s.pending.empty();
}

void Keychain::retryPending() {
  waitWhileHeld();
  State &s = state();
  Lock io(&s.io);
  Lock lock(&s.mutex);
  if (backend(s) == Backend::Persistent) flushPending(s, lock);
}

void Keychain::holdPersistentStore() {
  Hold &h = hold();
  const std::lock_guard lock(h.mutex);
  h.held = true;
  h.holder = std::this_thread::get_id();
}

void Keychain::releasePersistentStore() {
  Hold &h = hold();
  {
    const std::lock_guard lock(h.mutex);
    h.held = false;
  }
  h.released.notify_all();
}

void Keychain::setOnUnavailable(std::function<void()> callback) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.onUnavailable = std::move(callback);
}

void Keychain::installPersistentStore(std::unique_ptr<PersistentSecretStore> store) {
  State &s = state();
  Lock io(&s.io);
  Lock lock(&s.mutex);
  s.store = std::move(store);
  s.backend = Backend::Unknown;
  s.forcedMemory = false;
  s.pending.clear();
  s.told = false;
  publish(s);
}

void Keychain::useMemoryBackend() {
  State &s = state();
  Lock io(&s.io);
  Lock lock(&s.mutex);
  s.forcedMemory = true;
  s.memory.clear();
  s.pending.clear();
  publish(s);
}

void Keychain::resetMemoryBackend() {
  State &s = state();
  Lock io(&s.io);
  Lock lock(&s.mutex);
  s.memory.clear();
  s.pending.clear();
}

}  // namespace platform
