/*
 * Maps platform keys and device ids to the labels, symbols and sort order shown for filter
 * devices. Comparisons go through one normalised key, while device ids can override the platform a
 * row claims. Two process-wide stores sit behind it, each with its own mutex: the cached ids of
 * this machine and its browser guard, and a table of remembered computer names. The table must be
 * filled by rememberFilterDeviceNames before a display name can differ from the plain label. The
 * two mutexes are never held together, so they need no locking order.
 */
#include "FilterPlatforms.h"

#include "FilterDeviceID.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace vantry {

namespace platforms_detail {
// Spaces and tabs only: line breaks are not trimmed.
QString trimSpacesAndTabs(const QString &s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.mid(b, e - b);
}
QString normalizedKey(const std::optional<QString> &platform) {
  // An absent platform becomes empty text, and " macOS" with a trailing tab becomes "macos".
  return trimSpacesAndTabs(platform.value_or(QString())).toLower();
}

// Each id is filled on first request and then kept, so later calls return the same id until the
// reset.
struct Ids {
  std::mutex lock;
  std::optional<QString> thisMac;
  std::optional<QString> chromeGuard;
};
Ids &ids() {
  static Ids i;
  return i;
}

struct Names {
  std::mutex lock;
  QHash<QString, QString> table;
};
Names &names() {
  static Names n;
  return n;
}
}  // namespace platforms_detail

QString thisMacFilterDeviceID() {
  auto &i = platforms_detail::ids();
  std::lock_guard lock(i.lock);
  if (!i.thisMac) i.thisMac = FilterDeviceID::current();
  return *i.thisMac;
}

QString chromeGuardDeviceID() {
  auto &i = platforms_detail::ids();
  std::lock_guard lock(i.lock);
  // Calls FilterDeviceID::current() directly, not thisMacFilterDeviceID(): that function takes the
  // same non-recursive mutex, which is already held here.
  if (!i.chromeGuard) i.chromeGuard = sha256UUIDString(QStringLiteral("vantry.filter.chrome/") + FilterDeviceID::current());
  return *i.chromeGuard;
}

// The "chrome" key wins over the ids, and the ids win over any other key: a row with this
// machine's id and platform "linux" resolves to "macos". With no match the text returns untrimmed
// and in its own case, so " iOS " stays " iOS ".
QString resolvedFilterPlatform(const std::optional<QString> &platform, const std::optional<QString> &deviceId) {
  if (platforms_detail::normalizedKey(platform) == QLatin1String("chrome")) return QStringLiteral("chrome");
  if (deviceId && *deviceId == chromeGuardDeviceID()) return QStringLiteral("chrome");
  if (deviceId && *deviceId == thisMacFilterDeviceID()) return QStringLiteral("macos");
  return platform.value_or(QString());
}

QString filterPlatformLabel(const std::optional<QString> &platform) {
  const QString key = platforms_detail::normalizedKey(platform);
  if (key == QLatin1String("ios")) return QStringLiteral("iPhone");
  if (key == QLatin1String("macos")) return QStringLiteral("Mac");
  if (key == QLatin1String("visionos")) return QStringLiteral("Apple Vision Pro");
  if (key == QLatin1String("android")) return QStringLiteral("Android phone");
  if (key == QLatin1String("chrome")) return QStringLiteral("Chrome");
  if (key.isEmpty()) return QStringLiteral("Device");
  // An unknown key is shown with each word capitalised: "smart tv" becomes "Smart Tv".
  QString out = key;
  bool startOfWord = true;
  for (QChar &c : out) {
    if (c == u' ' || c == u'\t') {
      startOfWord = true;
      continue;
    }
    c = startOfWord ? c.toUpper() : c.toLower();
    startOfWord = false;
  }
  return out;
}

QString filterPlatformSymbol(const std::optional<QString> &platform) {
  const QString key = platforms_detail::normalizedKey(platform);
  if (key == QLatin1String("macos")) return QStringLiteral("laptopcomputer");
  if (key == QLatin1String("visionos")) return QStringLiteral("vision.pro");
  if (key == QLatin1String("ios")) return QStringLiteral("iphone");
  if (key == QLatin1String("android")) return QStringLiteral("candybarphone");
  if (key == QLatin1String("chrome")) return QStringLiteral("globe");
  return QStringLiteral("desktopcomputer");
}

// Lower numbers come first. Android, unknown and absent platforms share 4, so a sort by this value
// alone leaves them tied.
int filterPlatformOrder(const std::optional<QString> &platform) {
  const QString key = platforms_detail::normalizedKey(platform);
  if (key == QLatin1String("ios")) return 0;
  if (key == QLatin1String("visionos")) return 1;
  if (key == QLatin1String("macos")) return 2;
  if (key == QLatin1String("chrome")) return 3;
  return 4;
}

bool isMobileFilterPlatform(const std::optional<QString> &platform) {
  const QString key = platforms_detail::normalizedKey(platform);
  return key == QLatin1String("ios") || key == QLatin1String("visionos") || key == QLatin1String("android");
}

void rememberFilterDeviceNames(const std::vector<FilterDeviceRow> &rows) {
  std::vector<FilterDeviceRow> macs;
  for (const FilterDeviceRow &row : rows)
    if (resolvedFilterPlatform(row.platform, row.deviceId) == QLatin1String("macos")) macs.push_back(row);
  // Enrolled computers come first, oldest leading, and those without a date follow. The device id
  // settles ties, so the numbers given below don't depend on the order of the incoming rows.
  std::stable_sort(macs.begin(), macs.end(), [](const FilterDeviceRow &a, const FilterDeviceRow &b) {
    if (a.enrolledAt.has_value() != b.enrolledAt.has_value()) return a.enrolledAt.has_value();
    if (a.enrolledAt && *a.enrolledAt != *b.enrolledAt) return *a.enrolledAt < *b.enrolledAt;
    return a.deviceId < b.deviceId;
  });
  QHash<QString, QString> entries;
  const QString thisComputer = thisMacFilterDeviceID();
  // The number is the position among all the computers, named ones included. With "Studio", an
  // unnamed one and this unnamed machine in that order, the entries are "Studio" and "Mac 2", and
  // this machine gets none. A lone unnamed computer gets none either.
  for (size_t i = 0; i < macs.size(); ++i) {
    const QString name = macs[i].name.value_or(QString()).trimmed();
    if (!name.isEmpty()) entries.insert(macs[i].deviceId, name);
    else if (macs.size() > 1 && macs[i].deviceId != thisComputer)
      entries.insert(macs[i].deviceId, QStringLiteral("Mac %1").arg(i + 1));
  }
  auto &n = platforms_detail::names();
  std::lock_guard lock(n.lock);
  // Merges into the table: a known id gets its new name, and ids absent from these rows keep their
  // entry.
  for (auto it = entries.begin(); it != entries.end(); ++it) n.table.insert(it.key(), it.value());
}

std::optional<QString> filterDeviceName(const QString &deviceId) {
  auto &n = platforms_detail::names();
  std::lock_guard lock(n.lock);
  const auto it = n.table.constFind(deviceId);
  if (it == n.table.constEnd()) return std::nullopt;
  return it.value();
}

QString filterDeviceLabel(const QString &deviceId, const std::optional<QString> &platform) {
  // Must come before the platform lookup, which resolves this machine's id to "macos" and would
  // label it "Mac".
  if (deviceId == thisMacFilterDeviceID()) return QStringLiteral("This Linux computer");
  return filterPlatformLabel(resolvedFilterPlatform(platform, deviceId));
}

QString filterDeviceDisplayName(const QString &deviceId, const std::optional<QString> &platform) {
  return filterDeviceName(deviceId).value_or(filterDeviceLabel(deviceId, platform));
}

void resetFilterPlatformsForTesting() {
  {
    auto &i = platforms_detail::ids();
    std::lock_guard lock(i.lock);
    i.thisMac.reset();
    i.chromeGuard.reset();
  }
  auto &n = platforms_detail::names();
  std::lock_guard lock(n.lock);
  n.table.clear();
}

}  // namespace vantry
