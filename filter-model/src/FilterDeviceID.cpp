/*
 * Finds or creates this machine's id and keeps its copies in step. current() stops at the first
 * source that has an id and then brings the other store in line with it. Keychain writes and
 * checks run on a serial queue, while the Keychain read made when the suite has no id runs on the
 * caller's thread. A process-wide State remembers whether the Keychain was already checked and how
 * the last work on it ended.
 */
#include "FilterDeviceID.h"

#include "FilterAppGroupStore.h"

#include "platform/core/Hash.h"
#include "platform/core/Json.h"
#include "platform/core/Keychain.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaultsDate.h"

#include <QFile>
#include <QStringDecoder>
#include <QUuid>

#include <mutex>

namespace vantry {

namespace device_id_detail {
struct State {
  std::mutex lock;  // guards the once-per-process Keychain check
  bool keychainSynced = false;
  // Guarded by statusLock(), not by lock.
  std::optional<qint32> keychainStatus;
  // Read and changed under lock, like keychainSynced.
  QString machineIdPath = QStringLiteral("/etc/machine-id");
};
State &state() {
  static State s;
  return s;
}
std::mutex &statusLock() {
  static std::mutex m;
  return m;
}
void setStatus(std::optional<qint32> status) {
  std::lock_guard lock(statusLock());
  state().keychainStatus = status;
}
QString service() { return QString::fromLatin1(FilterDeviceID::kKeychainService); }
QString account() { return QString::fromLatin1(FilterDeviceID::kKeychainAccount); }
QString suiteKey(const char *k) { return QString::fromLatin1(k); }
// The keychain copy is kept on a queue of its own: a keyring may prompt for
// as long as the user leaves it, and the id is asked for on the UI thread.
platform::SerialQueue &keychainQueue() {
  // The keychain's state is made first so it outlives the queue's last write at exit.
  [[maybe_unused]] static const bool keychainFirst = (platform::Keychain::hasPendingWrites(), true);
  // Must stay below keychainFirst: function-local statics are destroyed in reverse order of
  // construction, so the queue goes first.
  static platform::SerialQueue queue(QStringLiteral("device-id-keychain"));
  return queue;
}
}  // namespace device_id_detail

QString sha256UUIDString(const QString &text) {
  return platform::Hash::uuidTextFromDigest(platform::Hash::sha256(text.toUtf8()), 0, false, true);
}

QString rawValue(FilterDeviceID::Origin origin) {
  switch (origin) {
    case FilterDeviceID::Origin::restoredFromKeychain: return QStringLiteral("restoredFromKeychain");
    case FilterDeviceID::Origin::mintedFromHardwareAnchor: return QStringLiteral("mintedFromHardwareAnchor");
    case FilterDeviceID::Origin::mintedRandom: return QStringLiteral("mintedRandom");
  }
  return {};
}

template <>
std::optional<FilterDeviceID::Origin> fromRaw<FilterDeviceID::Origin>(const QString &raw) {
  // The texts are spelled only in rawValue. A new origin must join this list too, or its stored
  // text would read back as nothing.
  for (auto o : {FilterDeviceID::Origin::restoredFromKeychain, FilterDeviceID::Origin::mintedFromHardwareAnchor,
                 FilterDeviceID::Origin::mintedRandom})
    if (rawValue(o) == raw) return o;
  return std::nullopt;
}

namespace FilterDeviceID {

QString current() {
  using namespace device_id_detail;
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  if (suite) {
    if (const auto stored = suite->string(suiteKey(FilterAppGroupKeys::kDeviceId))) {
      syncKeychainOnce(*stored);
      return *stored;
    }
  }
  if (const auto fromKeychain = readKeychain()) {
    // Copying the id into the suite lets later calls stop at the first lookup.
    if (suite) suite->set(suiteKey(FilterAppGroupKeys::kDeviceId), *fromKeychain);
    recordOrigin(Origin::restoredFromKeychain);
    {
      std::lock_guard lock(state().lock);
      // The id has just come from the Keychain, so a later suite hit need not compare the two
      // again.
      state().keychainSynced = true;
    }
    setStatus(0);
    return *fromKeychain;
  }
  QString id;
  Origin origin = Origin::mintedFromHardwareAnchor;
  if (const auto anchored = hardwareAnchorID()) {
    id = *anchored;
  } else {
    // Each random id is different, so without a machine id its stability rests on the copies
    // stored below.
    id = platform::json::uuidText(QUuid::createUuid());
    origin = Origin::mintedRandom;
  }
  if (suite) suite->set(suiteKey(FilterAppGroupKeys::kDeviceId), id);
  recordOrigin(origin);
  // The job owns a copy of the id because it may run after this function returns. keychainSynced
  // stays false, so the next call that finds the id in the suite queues one check, which runs
  // behind this write.
  keychainQueue().async([id] { writeKeychain(id); });
  return id;
}

std::optional<std::pair<Origin, platform::Date>> storedOrigin() {
  using namespace device_id_detail;
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  if (!suite) return std::nullopt;
  const auto text = suite->string(suiteKey(FilterAppGroupKeys::kDeviceIdOrigin));
  if (!text) return std::nullopt;
  const auto origin = fromRaw<Origin>(*text);
  if (!origin) return std::nullopt;
  const auto at = platform::defaults::date(*suite, suiteKey(FilterAppGroupKeys::kDeviceIdOriginAt));
  // An unknown origin text gives nothing, but a missing time does not: the origin is still
  // returned, dated distantPast.
  return std::make_pair(*origin, at.value_or(platform::Date::distantPast()));
}

std::optional<QString> readKeychain() {
  const auto data = platform::Keychain::read(device_id_detail::service(), device_id_detail::account());
  if (!data) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(*data);
  // Bytes that are not valid UTF-8 count as no item, so current() goes on to mint and the check in
  // syncKeychainOnce writes the id again.
  if (decoder.hasError()) return std::nullopt;
  return text;
}

void writeKeychain(const QString &id) {
  using namespace device_id_detail;
  // The removal's result is ignored, since having no item yet is normal; the status comes from the
  // write alone.
  platform::Keychain::remove(service(), account());
  const bool ok = platform::Keychain::write(service(), account(), id.toUtf8());
  // errSecSuccess on success; the Keychain layer gives no code, so a failure is -1.
  setStatus(ok ? 0 : -1);
}

void syncKeychainOnce(const QString &id) {
  using namespace device_id_detail;
  {
    std::lock_guard lock(state().lock);
    if (state().keychainSynced) return;
    // Set before the job is queued, so callers racing here queue one check between them.
    state().keychainSynced = true;
  }
  keychainQueue().async([id] {
    const auto item = readKeychain();
    // The suite's id wins: an item that is absent, unreadable or different is replaced.
    if (item && *item == id) setStatus(0);
    else writeKeychain(id);
  });
}

// The empty job has its turn only after the jobs queued before it, so returning means those are
// done.
void waitForKeychain() { device_id_detail::keychainQueue().sync([] {}); }

void recordOrigin(Origin origin) {
  using namespace device_id_detail;
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  if (!suite) return;
  QJsonObject changes;
  changes.insert(suiteKey(FilterAppGroupKeys::kDeviceIdOrigin), rawValue(origin));
  changes.insert(suiteKey(FilterAppGroupKeys::kDeviceIdOriginAt), platform::defaults::dateValue(platform::Date::now()));
  // Both keys go in one apply call, so the origin is handed over together with its time.
  suite->apply(changes);
}

std::optional<QString> hardwareAnchorID() {
  QString path;
  {
    std::lock_guard lock(device_id_detail::state().lock);
    // Only the path is copied under the lock; the file is read after its release.
    path = device_id_detail::state().machineIdPath;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Trimming drops the file's final newline, so "abc" with or without one gives the same id.
  const QString machineId = QString::fromUtf8(f.read(4096)).trimmed();
  // Hashing the bare prefix would give every machine with an empty file the same id.
  if (machineId.isEmpty()) return std::nullopt;
  // Changing the prefix changes the id minted for every machine whose stored copies are gone.
  return sha256UUIDString(QStringLiteral("vantry.filter.device/") + machineId);
}

std::optional<qint32> keychainStatus() {
  std::lock_guard lock(device_id_detail::statusLock());
  return device_id_detail::state().keychainStatus;
}

void setMachineIdPath(const QString &path) {
  std::lock_guard lock(device_id_detail::state().lock);
  device_id_detail::state().machineIdPath = path;
}

void resetForTesting() {
  // Waiting comes first, or a job still queued could set the status again after it is cleared. The
  // machine id path is left as it is.
  waitForKeychain();
  {
    std::lock_guard lock(device_id_detail::state().lock);
    device_id_detail::state().keychainSynced = false;
  }
  device_id_detail::setStatus(std::nullopt);
}

}  // namespace FilterDeviceID
}  // namespace vantry
