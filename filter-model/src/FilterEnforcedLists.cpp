#include "FilterEnforcedLists.h"

#include "FilterCatalog.h"
#include "FilterJsonReader.h"

#include <QJsonDocument>

#include <algorithm>

namespace vantry::FilterEnforcedLists {

namespace enforced_lists_detail {
std::vector<QString> sorted(const FilterNameSet &set) {
  std::vector<QString> v(set.begin(), set.end());
  std::sort(v.begin(), v.end());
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
