/*
 * Serves settings from an in-memory cache of one JSON file, checking the file's time and size
 * before a read and reloading when either moved. Immediate writes go through apply(); deferred
 * ones wait in a pending map that a writer queue drains, and reload() lays that map over the
 * file's values so reads keep seeing them. Both write paths take writeMutex, then the file lock,
 * re-read the file and merge into it. Each compares the old cache with the new one to decide which
 * keys observers hear about, and notify() brings those calls to the application's thread.
 */
#include "UserDefaults.h"

#include "DocumentStore.h"
#include "Json.h"
#include "Log.h"
#include "Paths.h"
#include "SerialQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QPointer>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <set>
#include <utility>

namespace platform {

struct UserDefaults::Impl {
  // Recursive because refreshIfChanged() holds it while reload() locks it again; mutable, like the
  // cache fields, because const reads refresh them.
  mutable std::recursive_mutex mutex;
  mutable QJsonObject cache;
  mutable QDateTime stamp;
  // -1 stands for a missing file, which keeps it apart from an empty one of size 0.
  mutable qint64 size = -1;
  mutable bool loaded = false;
  std::map<int, Observer> observers;
  int nextToken = 1;
  QPointer<QFileSystemWatcher> watcher;
  // Deferred values not yet on disk (undefined: remove); `generation` tells a
  // value changed during its write from the one written.
  struct Pending {
    QJsonValue value;
    quint64 generation = 0;
  };
  std::map<QString, Pending> pending;
  quint64 nextGeneration = 1;
  bool writeQueued = false;
  bool failedSinceFlush = false;
  // One file write at a time, so an older value never lands after a newer one.
  std::mutex writeMutex;
  std::unique_ptr<SerialQueue> writer;  // made on the first deferred write
};

namespace {
const QString kDataTag = QStringLiteral("$data");

std::mutex &registryMutex() {
  static std::mutex m;
  return m;
}
std::map<QString, std::unique_ptr<UserDefaults>> &registry() {
  static std::map<QString, std::unique_ptr<UserDefaults>> r;
  return r;
}

// Every object alive, cached or not, so a quit flushes them all. Never
// destroyed: cached objects go at exit, after statics made later than them.
std::mutex &liveMutex() {
  static auto *m = new std::mutex;
  return *m;
}
std::set<UserDefaults *> &live() {
  static auto *s = new std::set<UserDefaults *>;
  return *s;
}

// Exclusive lock on a side file for the span of one read-change-write. A link
// planted at the lock's path is not followed (nothing is created where it points).
class FileLock {
 public:
  explicit FileLock(const QString &path) {
    Paths::ensureDir(QFileInfo(path).absolutePath());
    // A write replaces the data file by rename, so a lock on that file would stay with the old
    // inode while the next process locked the new one. The side file keeps its inode.
    fd_ = ::open((path + QStringLiteral(".lock")).toLocal8Bit().constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A signal can interrupt the wait, so EINTR tries again; other errors end the loop.
    if (fd_ >= 0) while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
  }
  ~FileLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
 private:
  int fd_ = -1;
};

// The stored values; `sound` tells whether they are the file's (not a file
// missing, unreadable or damaged).
QJsonObject readFile(const QString &path, bool *sound = nullptr) {
  const auto r = DocumentStore::readJson(path, store_limits::settings, [](const QJsonDocument &d) { return d.isObject(); });
  if (sound) *sound = r.state == DocumentStore::ReadState::Ok;
  return r.state == DocumentStore::ReadState::Ok ? r.document.object() : QJsonObject{};
}

// A template because Impl is private to UserDefaults, so a free function cannot name its Pending
// type.
template <class PendingMap>
void overlay(QJsonObject &values, const PendingMap &pending) {
  for (const auto &[key, p] : pending) {
    if (p.value.isUndefined()) values.remove(key);
    else values.insert(key, p.value);
  }
}

// An absent key reads as undefined, which differs from a stored value, so the first loop finds
// added and altered keys and the second finds removed ones. From {a:1, b:2} to {b:3, c:4} the
// result is b, c, a.
QStringList changedKeys(const QJsonObject &before, const QJsonObject &after) {
  QStringList changed;
  for (auto it = after.begin(); it != after.end(); ++it)
    if (before.value(it.key()) != it.value()) changed << it.key();
  for (auto it = before.begin(); it != before.end(); ++it)
    if (!after.contains(it.key())) changed << it.key();
  return changed;
}
}  // namespace

// Keyed by the resolved path, not the name, so names that lead to the same file share one object
// with its cache and pending writes.
UserDefaults &UserDefaults::suite(const QString &name) {
  const QString path = Paths::defaultsFile(name);
  std::lock_guard lock(registryMutex());
  auto &slot = registry()[path];
  if (!slot) slot = std::make_unique<UserDefaults>(path);
  return *slot;
}
UserDefaults &UserDefaults::standard() { return suite(QString()); }
UserDefaults &UserDefaults::appGroup() { return suite(QString::fromLatin1(kAppGroupSuite)); }

// Destroys the cached objects, each flushing as it goes, so references obtained from suite()
// earlier must not be used afterwards.
void UserDefaults::resetForTesting() {
  std::lock_guard lock(registryMutex());
  registry().clear();
}

UserDefaults::UserDefaults(QString filePath) : path_(std::move(filePath)), d_(std::make_unique<Impl>()) {
  std::lock_guard lock(liveMutex());
  live().insert(this);
}

UserDefaults::~UserDefaults() {
  {
    // Leaving the live set comes first: flushAll() holds the same mutex for its whole walk, so it
    // has either finished with this object or will not find it.
    std::lock_guard lock(liveMutex());
    live().erase(this);
  }
  flush();
  // Queued jobs use this object, so the writer goes while the rest of Impl still exists.
  d_->writer.reset();
  if (d_->watcher) {
    // A change notice already on its way must not reach this object once it is gone.
    QObject::disconnect(d_->watcher, nullptr, nullptr, nullptr);
    // The watcher belongs to the main thread, while this destructor may run on another one;
    // deleteLater() lets it die on its own.
    d_->watcher->deleteLater();
  }
}

void UserDefaults::refreshIfChanged() const {
  std::lock_guard lock(d_->mutex);
  const QFileInfo info(path_);
  const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
  const qint64 size = info.exists() ? info.size() : -1;
  // Two checks of a missing file compare equal (invalid time, size -1), so an absent file is not
  // read again on each call.
  if (d_->loaded && stamp == d_->stamp && size == d_->size) return;
  reload();
}

void UserDefaults::reload() const {
  QStringList changed;
  {
    std::lock_guard lock(d_->mutex);
    const QFileInfo info(path_);
    QJsonObject fresh = readFile(path_);
    d_->stamp = info.exists() ? info.lastModified() : QDateTime();
    d_->size = info.exists() ? info.size() : -1;
    // Values still on their way to the file stay what reads see.
    overlay(fresh, d_->pending);
    // The first load has nothing to compare with, so it tells observers nothing.
    if (d_->loaded) changed = changedKeys(d_->cache, fresh);
    d_->cache = std::move(fresh);
    d_->loaded = true;
  }
  if (!changed.isEmpty()) notify(changed);
}

QJsonValue UserDefaults::value(const QString &key) const {
  refreshIfChanged();
  std::lock_guard lock(d_->mutex);
  return d_->cache.value(key);
}

bool UserDefaults::contains(const QString &key) const { return !value(key).isUndefined(); }

std::optional<QString> UserDefaults::string(const QString &key) const {
  const QJsonValue v = value(key);
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const {
  const QJsonValue v = value(key);
  if (v.isBool()) return v.toBool();
  // Numbers count as flags: 0 is false, 0.5 is true. Strings and other types give the fallback.
  if (v.isDouble()) return v.toDouble() != 0;
  return fallback;
}

qint64 UserDefaults::integer(const QString &key, qint64 fallback) const {
  const QJsonValue v = value(key);
  // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
  if (v.isDouble()) return qint64(v.toDouble());
  if (v.isBool()) return v.toBool() ? 1 : 0;
  return fallback;
}

double UserDefaults::doubleValue(const QString &key, double fallback) const {
  const QJsonValue v = value(key);
  if (v.isDouble()) return v.toDouble();
  return fallback;
}

// Bytes are stored as a tagged object, as setData() writes it: {"$data": "aGk="} reads back as the
// two bytes "hi". A plain string under the key is not taken for data.
std::optional<QByteArray> UserDefaults::data(const QString &key) const {
  const QJsonValue v = value(key);
  if (!v.isObject()) return std::nullopt;
  const QJsonValue tagged = v.toObject().value(kDataTag);
  if (!tagged.isString()) return std::nullopt;
  return QByteArray::fromBase64(tagged.toString().toLatin1());
}

QStringList UserDefaults::stringArray(const QString &key) const {
  QStringList out;
  for (const QJsonValue &v : value(key).toArray())
    if (v.isString()) out << v.toString();
  return out;
}

QStringList UserDefaults::keys() const {
  refreshIfChanged();
  std::lock_guard lock(d_->mutex);
  return d_->cache.keys();
}

bool UserDefaults::set(const QString &key, const QJsonValue &value) {
  if (value.isUndefined() || value.isNull()) return remove(key);
  return apply(QJsonObject{{key, value}});
}

bool UserDefaults::setData(const QString &key, const QByteArray &data) {
  return apply(QJsonObject{{key, QJsonObject{{kDataTag, QString::fromLatin1(data.toBase64())}}}});
}

bool UserDefaults::remove(const QString &key) { return apply({}, {key}); }

bool UserDefaults::apply(const QJsonObject &changes, const QStringList &removals) {
  QStringList changed;
  {
    // Both writers take writeMutex before mutex; the opposite order in one of them could deadlock
    // with the other.
    std::lock_guard writing(d_->writeMutex);
    std::lock_guard lock(d_->mutex);
    FileLock fileLock(path_);
    // Re-read under the lock: another process may have written other keys.
    bool sound = false;
    const QJsonObject onDisk = readFile(path_, &sound);
    QJsonObject merged = onDisk;
    // Deferred values go out with this write, so none can land after it.
    overlay(merged, d_->pending);
    // Applied after the deferred values, so the newer call wins: with 5 pending for a key and 7
    // passed here, 7 is written.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
      if (it.value().isNull() || it.value().isUndefined()) merged.remove(it.key());
      else merged.insert(it.key(), it.value());
    }
    for (const QString &k : removals) merged.remove(k);
    // Nothing changed on disk: readers and observers must not hear otherwise.
    // A file that already holds these values is left alone: a write is a
    // synchronous flush (tens of ms on a busy disk), often on the main thread.
    if (!(sound && merged == onDisk) &&
        !DocumentStore::writeAtomically(path_, QJsonDocument(merged).toJson(QJsonDocument::Compact)))
      return false;
    // The mutex has been held since before the overlay, so no setSoon() can have slipped in a
    // value that this write did not carry.
    d_->pending.clear();
    const QFileInfo info(path_);
    // Compared with the cache, not with the file: keys another process changed are reported too,
    // and values setSoon() already announced are not reported twice.
    changed = changedKeys(d_->cache, merged);
    d_->cache = std::move(merged);
    d_->stamp = info.lastModified();
    d_->size = info.size();
    d_->loaded = true;
  }
  if (!changed.isEmpty()) notify(changed);
  return true;
}

void UserDefaults::setSoon(const QString &key, const QJsonValue &value) {
  // Brings the cache up to date first, so the comparison below does not announce a change against
  // stale or unloaded values.
  refreshIfChanged();
  const QJsonValue stored = value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
  QStringList changed;
  bool queue = false;
  {
    std::lock_guard lock(d_->mutex);
    // A later value replaces the earlier one for its key, so 100 slider steps before the job runs
    // leave one entry to write.
    d_->pending[key] = {stored, d_->nextGeneration++};
    if (d_->cache.value(key) != stored) {
      if (stored.isUndefined()) d_->cache.remove(key);
      else d_->cache.insert(key, stored);
      changed << key;
    }
    if (!d_->writeQueued) {
      d_->writeQueued = queue = true;
      if (!d_->writer) d_->writer = std::make_unique<SerialQueue>(QStringLiteral("UserDefaults"));
    }
  }
  if (queue) {
    static std::once_flag quitHook;
    // The once flag is used up only when an application exists, so a first call made before that
    // still leaves the hook to a later one.
    if (QCoreApplication *app = QCoreApplication::instance())
      std::call_once(quitHook, [app] { QObject::connect(app, &QCoreApplication::aboutToQuit, app, &flushAll); });
    d_->writer->async([this] { writePending(); });
  }
  if (!changed.isEmpty()) notify(changed);
}

// On the writer: everything deferred so far in one locked read-change-write.
void UserDefaults::writePending() {
  std::lock_guard writing(d_->writeMutex);
  std::map<QString, Impl::Pending> taken;
  {
    std::lock_guard lock(d_->mutex);
    // Cleared together with the copy: a setSoon() after this point queues another job, and its
    // value is not stranded in the map.
    d_->writeQueued = false;
    // Copied, not moved, so a reload during the write still finds these values to overlay.
    taken = d_->pending;
  }
  // An apply() that ran first may have written and cleared everything.
  if (taken.empty()) return;
  bool ok = false;
  QJsonObject onDisk;
  {
    FileLock fileLock(path_);
    onDisk = readFile(path_);
    QJsonObject merged = onDisk;
    overlay(merged, taken);
    ok = DocumentStore::writeAtomically(path_, QJsonDocument(merged).toJson(QJsonDocument::Compact));
    // On success onDisk becomes what was written; on failure it stays the file's content, and the
    // cache goes back to that below.
    if (ok) onDisk = std::move(merged);
  }
  if (!ok) {
    QStringList keys;
    for (const auto &[key, p] : taken) keys << key;
    logWarning(QStringLiteral("%1 could not be written; %2 keep their stored values").arg(path_, keys.join(u',')));
  }
  QStringList changed;
  {
    std::lock_guard lock(d_->mutex);
    for (const auto &[key, p] : taken) {
      const auto it = d_->pending.find(key);
      // Say generation 7 was taken and the key was set again during the write as 8: the entry
      // stays for the next job. Untouched entries go even after a failed write, so a failed value
      // is not retried.
      if (it != d_->pending.end() && it->second.generation == p.generation) d_->pending.erase(it);
    }
    if (!ok) d_->failedSinceFlush = true;
    const QFileInfo info(path_);
    d_->stamp = info.exists() ? info.lastModified() : QDateTime();
    d_->size = info.exists() ? info.size() : -1;
    overlay(onDisk, d_->pending);
    changed = changedKeys(d_->cache, onDisk);
    d_->cache = std::move(onDisk);
    d_->loaded = true;
  }
  if (!changed.isEmpty()) notify(changed);
}

bool UserDefaults::flush() {
  SerialQueue *writer = nullptr;
  {
    std::lock_guard lock(d_->mutex);
    writer = d_->writer.get();
  }
  // Waits without holding the mutex, since writePending() needs it to finish.
  if (writer) writer->sync([] {});
  std::lock_guard lock(d_->mutex);
  // Reading the failure also clears it, so one failure is reported by one flush.
  return !std::exchange(d_->failedSinceFlush, false);
}

void UserDefaults::flushAll() {
  std::lock_guard lock(liveMutex());
  for (UserDefaults *defaults : live()) defaults->flush();
}

int UserDefaults::addObserver(Observer observer) {
  std::lock_guard lock(d_->mutex);
  const int token = d_->nextToken++;
  d_->observers[token] = std::move(observer);
  // The watcher needs the main thread's event loop. An observer added elsewhere creates none, and
  // then hears of outside changes when a read or write notices them, until a later call on the
  // main thread sets one up.
  if (!d_->watcher && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    // Watch the folder: an atomic rename replaces the file, which a file watch loses.
    Paths::ensureDir(QFileInfo(path_).absolutePath());
    d_->watcher = new QFileSystemWatcher(QStringList{QFileInfo(path_).absolutePath()});
    QObject::connect(d_->watcher, &QFileSystemWatcher::directoryChanged, d_->watcher,
                     [this](const QString &) { refreshIfChanged(); });
  }
  return token;
}

void UserDefaults::removeObserver(int token) {
  std::lock_guard lock(d_->mutex);
  d_->observers.erase(token);
}

void UserDefaults::notify(const QStringList &keys) const {
  // Works on a copy, so an observer may add or remove observers while being called. A queued
  // notice keeps its copy too, so it still reaches one removed in the meantime.
  std::vector<Observer> observers;
  {
    std::lock_guard lock(d_->mutex);
    for (auto &[token, o] : d_->observers) observers.push_back(o);
  }
  if (observers.empty()) return;
  auto deliver = [observers, keys] {
    for (const auto &o : observers) o(keys);
  };
  QCoreApplication *app = QCoreApplication::instance();
  // On the main thread observers run before the caller gets control back; from other threads the
  // call is queued. Without an application they run on the calling thread.
  if (!app || QThread::currentThread() == app->thread()) deliver();
  else QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
}

}  // namespace platform
