#include "FilterEnforcedLists.h"

#include "FilterCatalog.h"
#include "FilterJsonReader.h"

#include <QJsonDocument>

#include <algorithm>

namespace vantry::FilterEnforcedLists {

namespace enforced_lists_detail {
// QString's order (by UTF-16 code unit). The first eight units, packed into
// two integers, settle most comparisons without following the pointers of a
// million strings spread over the heap.
std::vector<QString> sorted(const FilterNameSet &set) {
  struct Entry {
    quint64 head[2];
    const QString *name;
  };
  std::vector<Entry> entries;
  entries.reserve(std::size_t(set.size()));
  for (const QString &s : set) {
    Entry e{{0, 0}, &s};
    const char16_t *units = QStringView(s).utf16();
    const qsizetype n = std::min<qsizetype>(s.size(), 8);
    // A shorter name is padded with the lowest unit, so it still sorts first.
    for (qsizetype i = 0; i < n; ++i) e.head[i / 4] |= quint64(units[i]) << (48 - 16 * (i % 4));
    entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return *a.name < *b.name;
  });
  std::vector<QString> v;
  v.reserve(entries.size());
  for (const Entry &e : entries) v.push_back(*e.name);
  return v;
}
}  // namespace enforced_lists_detail

QJsonObject Snapshot::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("blocked"), filter_json::stringArray(blocked));
  o.insert(QLatin1String("allowed"), filter_json::stringArray(allowed));
  o.insert(QLatin1String("catalogVersion"), filter_json::intValue(catalogVersion));
  o.insert(QLatin1String("pinnedV4"), filter_json::stringArray(pinnedV4));
  o.insert(QLatin1String("pinnedV6"), filter_json::stringArray(pinnedV6));
  return o;
}

std::optional<Snapshot> Snapshot::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  Snapshot s;
  s.blocked = r.strings(QLatin1String("blocked"));
  s.allowed = r.strings(QLatin1String("allowed"));
  s.catalogVersion = r.integer(QLatin1String("catalogVersion"));
  s.pinnedV4 = r.optStrings(QLatin1String("pinnedV4")).value_or(std::vector<QString>{});
  s.pinnedV6 = r.optStrings(QLatin1String("pinnedV6")).value_or(std::vector<QString>{});
  if (!r.ok()) return std::nullopt;
  return s;
}

QByteArray Snapshot::encode() const {
  QJsonObject shell;
  for (const char *key : {"blocked", "allowed", "pinnedV4", "pinnedV6"}) shell.insert(QLatin1String(key), QJsonArray());
  shell.insert(QLatin1String("catalogVersion"), filter_json::intValue(catalogVersion));
  return filter_json::compactWithLists(shell, {{QLatin1String("blocked"), &blocked},
                                               {QLatin1String("allowed"), &allowed},
                                               {QLatin1String("pinnedV4"), &pinnedV4},
                                               {QLatin1String("pinnedV6"), &pinnedV6}});
}

std::pair<QByteArray, QByteArray> Snapshot::encodeAroundBlocked() const {
  QJsonObject shell;
  for (const char *key : {"blocked", "allowed", "pinnedV4", "pinnedV6"}) shell.insert(QLatin1String(key), QJsonArray());
  shell.insert(QLatin1String("catalogVersion"), filter_json::intValue(catalogVersion));
  return filter_json::compactAroundList(shell,
                                        {{QLatin1String("allowed"), &allowed},
                                         {QLatin1String("pinnedV4"), &pinnedV4},
                                         {QLatin1String("pinnedV6"), &pinnedV6}},
                                        QLatin1String("blocked"));
}

std::optional<Snapshot> Snapshot::decode(const QByteArray &bytes) {
  const auto o = filter_json::parseObject(bytes);
  if (!o) return std::nullopt;
  return fromJson(*o);
}

Snapshot snapshot(const FilterBlockSet &blockSet) {
  // The names are resolved once: a large set takes a while.
  const FilterNameSet blocked = blockSet.blockedDomains();
  const FilterNameSet allowed = blockSet.allowedDomainSet();
  const FilterTunneledIPs t = blockSet.tunneledIPs(blocked, allowed);
  Snapshot s;
  s.blocked = enforced_lists_detail::sorted(blocked);
  s.allowed = enforced_lists_detail::sorted(allowed);
  s.catalogVersion = FilterCatalog::current().version;
  for (const FilterIPv4Net &n : t.v4Nets) s.pinnedV4.push_back(n.cidrText());
  for (const FilterIPv6Net &n : t.v6Nets) s.pinnedV6.push_back(n.cidrText());
  return s;
}

}  // namespace vantry::FilterEnforcedLists
