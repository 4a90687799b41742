/*
 * Resolves a block set into explicit name lists and pinned address ranges, and carries the result
 * as JSON. snapshot() does the resolving, and the Snapshot methods only convert. toJson builds a
 * full object, whereas the encode methods pass the lists by pointer beside a small shell object;
 * the keys have to agree across all of them and fromJson.
 */
#include "FilterEnforcedLists.h"

#include "FilterCatalog.h"
#include "FilterJsonReader.h"

#include <QJsonDocument>

#include <algorithm>

namespace vantry::FilterEnforcedLists {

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
  // A missing pinned list becomes an empty one, so the two cases cannot be told apart after
  // decoding.
  s.pinnedV4 = r.optStrings(QLatin1String("pinnedV4")).value_or(std::vector<QString>{});
  s.pinnedV6 = r.optStrings(QLatin1String("pinnedV6")).value_or(std::vector<QString>{});
  if (!r.ok()) return std::nullopt;
  return s;
}

QByteArray Snapshot::encode() const {
  QJsonObject shell;
  // Empty arrays hold the places of the lists, whose contents come from the vectors passed below.
  // This way a long list is not first turned into a QJsonArray.
  for (const char *key : {"blocked", "allowed", "pinnedV4", "pinnedV6"}) shell.insert(QLatin1String(key), QJsonArray());
  shell.insert(QLatin1String("catalogVersion"), filter_json::intValue(catalogVersion));
  return filter_json::compactWithLists(shell, {{QLatin1String("blocked"), &blocked},
                                               {QLatin1String("allowed"), &allowed},
                                               {QLatin1String("pinnedV4"), &pinnedV4},
                                               {QLatin1String("pinnedV6"), &pinnedV6}});
}

// All four keys are in the shell, but "blocked" is left out of the lists to fill and named as the
// cut point instead. The blocked names themselves are in neither half; the caller has to supply
// them between the two.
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
  // The names are resolved once, as a sorted list: a large set takes a while.
  Snapshot s;
  // Filled before the lambda below runs, because that searches s.blocked through a reference.
  // binary_search also needs the sorted order, and an unsorted list would miss names.
  s.blocked = blockSet.sortedBlockedDomains();
  const FilterNameSet allowed = blockSet.allowedDomainSet();
  // The predicate answers whether a name is blocked, by itself or through a parent: with
  // "example.com" in the list, "a.example.com" counts as blocked too.
  const FilterTunneledIPs t = filterPinnedNets(allowed, [&s](const QString &d) {
    return domainMatchesSuffixOf(d, [&s](const QString &name) {
      return std::binary_search(s.blocked.begin(), s.blocked.end(), name);
    });
  });
  s.allowed.assign(allowed.begin(), allowed.end());
  // QSet iterates in no dependable order. Sorting gives equal sets equal vectors, which the
  // defaulted operator== compares element by element.
  sortUniqueNames(s.allowed);
  // Records the catalogue version current at this moment, as the lists do not change with a later
  // catalogue.
  s.catalogVersion = FilterCatalog::current().version;
  for (const FilterIPv4Net &n : t.v4Nets) s.pinnedV4.push_back(n.cidrText());
  for (const FilterIPv6Net &n : t.v6Nets) s.pinnedV6.push_back(n.cidrText());
  return s;
}

}  // namespace vantry::FilterEnforcedLists
