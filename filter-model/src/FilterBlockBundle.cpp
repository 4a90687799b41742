#include "FilterBlockBundle.h"

#include "FilterIPv4Net.h"
#include "FilterIPv6Net.h"
#include "FilterJsonReader.h"

#include "platform/core/Log.h"

#include <algorithm>

namespace vantry {

namespace block_bundle_detail {
constexpr qsizetype kMaxHostLength = 253;

bool isAcceptableHost(const QString &s) {
  if (s.trimmed().isEmpty() || s.size() > kMaxHostLength) return false;
  return std::none_of(s.begin(), s.end(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// Catalogue entries come from the network: keep only what can be a host name.
std::vector<QString> checkedHosts(std::vector<QString> hosts, int &dropped) {
  const auto end = std::remove_if(hosts.begin(), hosts.end(), [](const QString &h) { return !isAcceptableHost(h); });
  dropped += int(hosts.end() - end);
  hosts.erase(end, hosts.end());
  return hosts;
}

// Pinned networks become routes: only real addresses with a prefix that does
// not take most of the address space, and a bounded number of them.
template <class Net>
std::vector<QString> checkedNets(const std::vector<QString> &cidrs, int &dropped) {
  std::vector<QString> out;
  for (const QString &cidr : cidrs) {
    const auto net = Net::parseCIDR(cidr);
    if (!net || !net->isSafeRoute() || int(out.size()) >= FilterBlockBundle::kMaxPinnedPerFamily) {
      ++dropped;
      continue;
    }
    out.push_back(cidr);
  }
  return out;
}
}  // namespace block_bundle_detail

bool FilterBlockBundle::isTriggered(const FilterNameSet &names) const {
  FilterNameSet t;
  for (const QString &trigger : triggers) {
    QString n = normalizeFilterDomain(trigger);
    if (!n.isEmpty()) t.insert(std::move(n));
  }
  if (t.isEmpty()) return false;
  for (const QString &trigger : t)
    if (domainMatchesSuffixSet(trigger, names)) return true;
  for (const QString &name : names)
    if (domainMatchesSuffixSet(name, t)) return true;
  return false;
}

QJsonObject FilterBlockBundle::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("id"), id);
  o.insert(QLatin1String("domains"), filter_json::stringArray(domains));
  o.insert(QLatin1String("triggers"), filter_json::stringArray(triggers));
  if (note) o.insert(QLatin1String("note"), *note);
  if (region) o.insert(QLatin1String("region"), *region);
  if (category) o.insert(QLatin1String("category"), *category);
  o.insert(QLatin1String("display_name"), displayName);
  o.insert(QLatin1String("pinned_ipv4"), filter_json::stringArray(pinnedIPv4));
  o.insert(QLatin1String("pinned_ipv6"), filter_json::stringArray(pinnedIPv6));
  return o;
}

std::optional<FilterBlockBundle> FilterBlockBundle::fromJson(const QJsonObject &o) {
  using namespace block_bundle_detail;
  filter_json::Reader r(o);
  FilterBlockBundle b;
  b.id = r.string(QLatin1String("id"));
  b.displayName = r.string(QLatin1String("display_name"));
  b.domains = r.strings(QLatin1String("domains"));
  b.triggers = r.optStrings(QLatin1String("triggers")).value_or(std::vector<QString>{});
  b.pinnedIPv4 = r.optStrings(QLatin1String("pinned_ipv4")).value_or(std::vector<QString>{});
  b.pinnedIPv6 = r.optStrings(QLatin1String("pinned_ipv6")).value_or(std::vector<QString>{});
  b.note = r.optString(QLatin1String("note"));
  b.region = r.optString(QLatin1String("region"));
  b.category = r.optString(QLatin1String("category"));
  if (!r.ok()) return std::nullopt;

  int droppedHosts = 0;
  int droppedNets = 0;
  b.domains = checkedHosts(std::move(b.domains), droppedHosts);
  b.triggers = checkedHosts(std::move(b.triggers), droppedHosts);
  b.pinnedIPv4 = checkedNets<FilterIPv4Net>(b.pinnedIPv4, droppedNets);
  b.pinnedIPv6 = checkedNets<FilterIPv6Net>(b.pinnedIPv6, droppedNets);
  if (droppedHosts > 0)
    platform::logWarning(QStringLiteral("[VTYFilter] catalog bundle %1: skipped %2 unusable host name(s)")
                             .arg(b.id)
                             .arg(droppedHosts));
  if (droppedNets > 0)
    platform::logWarning(
        QStringLiteral("[VTYFilter] catalog bundle %1: skipped %2 pinned network(s) that are malformed, too wide "
                       "or too many")
            .arg(b.id)
            .arg(droppedNets));
  return b;
}

}  // namespace vantry
