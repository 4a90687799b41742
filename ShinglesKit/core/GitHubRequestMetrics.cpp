/*
 * Gathers counter increments and last-seen values in one mutex-guarded Pending and stores them
 * together. The recording functions take the lock, change Pending and call scheduleFlush, which
 * arms one timer on the main thread; flush then adds the increments to the stored numbers, lets
 * the values replace theirs, and empties Pending.
 */
#include "GitHubRequestMetrics.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include <map>

#include <mutex>

namespace shingles::GitHubRequestMetrics {

namespace {

constexpr int kFlushDelayMs = 1000;

struct Pending {
  std::map<QString, qint64> increments;
  QJsonObject values;
  bool scheduled = false;
  bool quitHooked = false;
};

std::mutex &lock() {
  static std::mutex m;
  return m;
}

Pending &pending() {
  static Pending p;
  return p;
}

// The caller holds the lock.
void scheduleFlush() {
  Pending &p = pending();
  if (p.scheduled) return;
  p.scheduled = true;
  // The timer needs a thread with an event loop, and a recording call may come from one without.
  // quitHooked is touched in this block alone, so it is read without the lock.
  platform::onMain([] {
    if (!pending().quitHooked) {
      pending().quitHooked = true;
      if (QCoreApplication *app = QCoreApplication::instance()) QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { flush(); });
    }
    QTimer::singleShot(kFlushDelayMs, [] { flush(); });
  });
}

void bump(const char *key) { ++pending().increments[QString::fromLatin1(key)]; }

}  // namespace

void flush() {
  std::lock_guard guard(lock());
  Pending &p = pending();
  // Cleared before the early return: a flush that finds nothing must still let the next update arm
  // a timer.
  p.scheduled = false;
  if (p.increments.empty() && p.values.isEmpty()) return;
  platform::UserDefaults &d = platform::UserDefaults::standard();
  QJsonObject changes = p.values;
  // With 120 stored and 3 gathered, 123 is written.
  for (const auto &[key, n] : p.increments) changes.insert(key, d.integer(key) + n);
  p.increments.clear();
  p.values = {};
  d.apply(changes);
}

Category categoryOf(const QByteArray &method, const QUrl &url) {
  const QByteArray m = method.isEmpty() ? QByteArray("GET") : method;
  if (m == "PUT" || m == "POST" || m == "DELETE" || m == "PATCH") return Category::write;
  if (url.isEmpty()) return Category::read;
  return url.path().contains(QStringLiteral("/git/trees/")) ? Category::tree : Category::read;
}

void record(bool notModified, Category category) {
  std::lock_guard guard(lock());
  Pending &p = pending();
  // The start stamp is written once. The look into p.values covers the second between the first
  // request and its flush.
  if (!p.values.contains(QStringLiteral("ghReqSince")) && !platform::UserDefaults::standard().contains(QStringLiteral("ghReqSince")))
    p.values.insert(QStringLiteral("ghReqSince"), platform::Date::now().timeIntervalSince1970());
  bump("ghReqTotal");
  if (!notModified) {
    bump("ghReqBilled");
    bump(category == Category::tree ? "ghTreeBilled" : category == Category::write ? "ghWriteBilled" : "ghReadBilled");
  }
  scheduleFlush();
}

void recordRateLimit(std::optional<qint64> remaining, std::optional<qint64> limit, std::optional<platform::Date> reset) {
  std::lock_guard guard(lock());
  Pending &p = pending();
  if (remaining) p.values.insert(QStringLiteral("ghRateRemaining"), *remaining);
  if (limit) p.values.insert(QStringLiteral("ghRateLimit"), *limit);
  if (reset) p.values.insert(QStringLiteral("ghRateReset"), reset->timeIntervalSince1970());
  if (remaining || limit || reset) scheduleFlush();
}

void recordBlob(bool hit, int count) {
  if (count <= 0) return;
  std::lock_guard guard(lock());
  pending().increments[QString::fromLatin1(hit ? "ghBlobHit" : "ghBlobMiss")] += count;
  scheduleFlush();
}

}  // namespace shingles::GitHubRequestMetrics
