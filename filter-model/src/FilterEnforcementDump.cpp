/*
 * Gathers the lists and settings in force into one dump and converts it to and from JSON.
 * fromBlockSet resolves the lists itself and passes them to fromLists, which also serves callers
 * that already hold them. toJsonWithoutLists supplies the shared base: toJson replaces its empty
 * arrays with real ones, while encode has the names written into their places.
 */
#include "FilterEnforcementDump.h"

#include "FilterBuiltInTables.h"
#include "FilterJsonReader.h"

#include <algorithm>

namespace vantry {

namespace enforcement_dump_detail {
// Hash sets have no stable iteration order, so the names are sorted to make dumps of the same set
// comparable.
std::vector<QString> sortedNames(const FilterNameSet &set) {
  std::vector<QString> v(set.begin(), set.end());
  std::sort(v.begin(), v.end());
  return v;
}
}  // namespace enforcement_dump_detail

FilterEnforcementDump FilterEnforcementDump::fromBlockSet(const FilterBlockSet &blockSet) {
  return fromLists(blockSet, blockSet.sortedBlockedDomains(),
                   enforcement_dump_detail::sortedNames(blockSet.allowedDomainSet()));
}

// The lists are taken by value and moved in, so a caller that passes temporaries or moves its
// vectors avoids copying the names. They are stored in the order given and not checked against
// blockSet, which supplies only the switches and the edit count.
FilterEnforcementDump FilterEnforcementDump::fromLists(const FilterBlockSet &blockSet, std::vector<QString> blocked,
                                                       std::vector<QString> allowed) {
  FilterEnforcementDump d;
  d.blockedDomains = std::move(blocked);
  d.allowedDomains = std::move(allowed);
  d.privateRelayHosts = mandatoryBlockedHosts();
  // Sorts the dump's own copy, as the two other lists from fromBlockSet are sorted already.
  std::sort(d.privateRelayHosts.begin(), d.privateRelayHosts.end());
  d.adultFilterEnabled = blockSet.adultFilterEnabled;
  d.vpnFilterEnabled = blockSet.vpnFilterEnabled;
  // Whether loosening edits wait at all: the set has a delay in force or scheduled.
  d.lockDelayEnabled = blockSet.hasEditDelay();
  d.pendingEditCount = qint64(blockSet.pendingEdits.size());
  return d;
}

QJsonObject FilterEnforcementDump::toJson() const {
  QJsonObject o = toJsonWithoutLists();
  // insert replaces the value of an existing key, so these three calls overwrite the empty arrays
  // rather than add second entries.
  o.insert(QLatin1String("blockedDomains"), filter_json::stringArray(blockedDomains));
  o.insert(QLatin1String("allowedDomains"), filter_json::stringArray(allowedDomains));
  o.insert(QLatin1String("privateRelayHosts"), filter_json::stringArray(privateRelayHosts));
  return o;
}

QJsonObject FilterEnforcementDump::toJsonWithoutLists() const {
  QJsonObject o;
  // The keys stay even though the names are left out: fromJson requires them, and encode needs the
  // places to fill. Read back, such an object gives a dump with three empty lists, which looks the
  // same as one where nothing is listed.
  for (const char *key : {"blockedDomains", "allowedDomains", "privateRelayHosts"}) o.insert(QLatin1String(key), QJsonArray());
  o.insert(QLatin1String("adultFilterEnabled"), adultFilterEnabled);
  o.insert(QLatin1String("vpnFilterEnabled"), vpnFilterEnabled);
  o.insert(QLatin1String("lockDelayEnabled"), lockDelayEnabled);
  o.insert(QLatin1String("pendingEditCount"), filter_json::intValue(pendingEditCount));
  return o;
}

QByteArray FilterEnforcementDump::encode() const {
  QJsonObject shell = toJsonWithoutLists();
  // The pointers refer to this object's own vectors, so no name list is copied into the shell. A
  // list added to the dump must be named both here and among the empty arrays.
  return filter_json::compactWithLists(shell, {{QLatin1String("blockedDomains"), &blockedDomains},
                                               {QLatin1String("allowedDomains"), &allowedDomains},
                                               {QLatin1String("privateRelayHosts"), &privateRelayHosts}});
}

// No field is optional, so an object lacking one of the seven keys gives nothing instead of a dump
// with defaults. The single ok() check at the end covers all the reads.
std::optional<FilterEnforcementDump> FilterEnforcementDump::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterEnforcementDump d;
  d.blockedDomains = r.strings(QLatin1String("blockedDomains"));
  d.allowedDomains = r.strings(QLatin1String("allowedDomains"));
  d.privateRelayHosts = r.strings(QLatin1String("privateRelayHosts"));
  d.adultFilterEnabled = r.boolean(QLatin1String("adultFilterEnabled"));
  d.vpnFilterEnabled = r.boolean(QLatin1String("vpnFilterEnabled"));
  d.lockDelayEnabled = r.boolean(QLatin1String("lockDelayEnabled"));
  d.pendingEditCount = r.integer(QLatin1String("pendingEditCount"));
  if (!r.ok()) return std::nullopt;
  return d;
}

}  // namespace vantry
