#include "GitHubRequestMetrics.h"

#include "platform/core/UserDefaults.h"

#include <mutex>

namespace shingles::GitHubRequestMetrics {

namespace {

std::mutex &lock() {
  static std::mutex m;
  return m;
}

// The counters change on every request and every listed item: written
// deferred, so a listing of thousands of items folds into one file write.
void bump(const char *key) {
  const QString k = QString::fromLatin1(key);
  platform::UserDefaults &d = platform::UserDefaults::standard();
  d.setSoon(k, d.integer(k) + 1);
}

}  // namespace

Category categoryOf(const QByteArray &method, const QUrl &url) {
  const QByteArray m = method.isEmpty() ? QByteArray("GET") : method;
  if (m == "PUT" || m == "POST" || m == "DELETE" || m == "PATCH") return Category::write;
  if (url.isEmpty()) return Category::read;
  return url.path().contains(QStringLiteral("/git/trees/")) ? Category::tree : Category::read;
}

void record(bool notModified, Category category) {
  std::lock_guard guard(lock());
  platform::UserDefaults &d = platform::UserDefaults::standard();
  if (!d.contains(QStringLiteral("ghReqSince")))
    d.setSoon(QStringLiteral("ghReqSince"), platform::Date::now().timeIntervalSince1970());
  bump("ghReqTotal");
  if (!notModified) {
    bump("ghReqBilled");
    bump(category == Category::tree ? "ghTreeBilled" : category == Category::write ? "ghWriteBilled" : "ghReadBilled");
  }
}

void recordRateLimit(std::optional<qint64> remaining, std::optional<qint64> limit, std::optional<platform::Date> reset) {
  std::lock_guard guard(lock());
  platform::UserDefaults &d = platform::UserDefaults::standard();
  if (remaining) d.setSoon(QStringLiteral("ghRateRemaining"), *remaining);
  if (limit) d.setSoon(QStringLiteral("ghRateLimit"), *limit);
  if (reset) d.setSoon(QStringLiteral("ghRateReset"), reset->timeIntervalSince1970());
}

void recordBlob(bool hit) {
  std::lock_guard guard(lock());
  bump(hit ? "ghBlobHit" : "ghBlobMiss");
}

}  // namespace shingles::GitHubRequestMetrics
