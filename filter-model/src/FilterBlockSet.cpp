#include "FilterBlockSet.h"

#include "FilterBuiltInTables.h"
#include "FilterCatalog.h"

#include "platform/core/HugePages.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace vantry {

namespace block_set_detail {
constexpr double kMaxStoredDelay = 86400;
constexpr double kLegacyDelay = 7200;
}  // namespace block_set_detail

const FilterBlockSet &FilterBlockSet::defaultSet() {
  static const FilterBlockSet set;
  return set;
}

QString rawValue(FilterBlockSet::DomainStatus status) {
  switch (status) {
    case FilterBlockSet::DomainStatus::allowed: return QStringLiteral("allowed");
    case FilterBlockSet::DomainStatus::blocked: return QStringLiteral("blocked");
    case FilterBlockSet::DomainStatus::none: return QStringLiteral("none");
  }
  return {};
}

// ---- JSON

namespace block_set_detail {
// Every member but the three name lists, which are left empty.
QJsonObject jsonWithoutLists(const FilterBlockSet &s, filter_json::DateForm dates) {
  QJsonObject o;
  o.insert(QLatin1String("adultFilterEnabled"), s.adultFilterEnabled);
  o.insert(QLatin1String("vpnFilterEnabled"), s.vpnFilterEnabled);
  o.insert(QLatin1String("enabledBundleIds"), QJsonArray());
  o.insert(QLatin1String("customDomains"), QJsonArray());
  o.insert(QLatin1String("monasteryAllowlist"), QJsonArray());
  o.insert(QLatin1String("lockDelaySeconds"), s.lockDelaySeconds);
  if (s.pendingLockDelaySeconds) o.insert(QLatin1String("pendingLockDelaySeconds"), *s.pendingLockDelaySeconds);
  filter_json::putDate(o, QLatin1String("lockDelayChangeAt"), s.lockDelayChangeAt, dates);
  QJsonArray edits;
  for (const FilterPendingEdit &e : s.pendingEdits) edits.append(e.toJson(dates));
  o.insert(QLatin1String("pendingEdits"), edits);
  return o;
}
}  // namespace block_set_detail

QJsonObject FilterBlockSet::toJson(filter_json::DateForm dates) const {
  QJsonObject o = block_set_detail::jsonWithoutLists(*this, dates);
  o.insert(QLatin1String("enabledBundleIds"), filter_json::stringArray(enabledBundleIds));
  o.insert(QLatin1String("customDomains"), filter_json::stringArray(customDomains));
  o.insert(QLatin1String("monasteryAllowlist"), filter_json::stringArray(allowedDomains));
  return o;
}

std::optional<FilterBlockSet> FilterBlockSet::fromJson(const QJsonObject &o, filter_json::DateForm dates) {
  using namespace block_set_detail;
  filter_json::Reader r(o, dates);
  FilterBlockSet s;
  // The switches are not read: a decoded set always filters adult sites and VPNs.
  s.adultFilterEnabled = true;
  s.vpnFilterEnabled = true;
  s.enabledBundleIds = r.strings(QLatin1String("enabledBundleIds"));
  s.customDomains = r.strings(QLatin1String("customDomains"));
  s.allowedDomains = r.optStrings(QLatin1String("monasteryAllowlist")).value_or(std::vector<QString>{});
  if (const auto delay = r.optNumber(QLatin1String("lockDelaySeconds"))) {
    s.lockDelaySeconds = std::clamp(*delay, 0.0, kMaxStoredDelay);
    s.pendingLockDelaySeconds = r.optNumber(QLatin1String("pendingLockDelaySeconds"));
    s.lockDelayChangeAt = r.optDate(QLatin1String("lockDelayChangeAt"));
  } else if (r.ok()) {
    // The older form: a delay switch and the time it was due to drop.
    s.lockDelaySeconds = r.optBool(QLatin1String("lockDelayEnabled")).value_or(false) ? kLegacyDelay : 0;
    if (const auto offAt = r.optDate(QLatin1String("lockDelayOffAt"))) {
      s.pendingLockDelaySeconds = 0;
      s.lockDelayChangeAt = offAt;
    }
  }
  if (const auto edits = r.optArray(QLatin1String("pendingEdits"))) {
    s.pendingEdits = r.list<FilterPendingEdit>(
        *edits, [dates](const QJsonObject &e) { return FilterPendingEdit::fromJson(e, dates); });
  }
  if (!r.ok()) return std::nullopt;
  return s;
}

QByteArray FilterBlockSet::encode() const { return encodeWithCustomDomains(customDomains); }

QByteArray FilterBlockSet::encodeWithCustomDomains(const std::vector<QString> &names) const {
  return filter_json::compactWithLists(block_set_detail::jsonWithoutLists(*this, filter_json::DateForm::Reference),
                                       {{QLatin1String("enabledBundleIds"), &enabledBundleIds},
                                        {QLatin1String("customDomains"), &names},
                                        {QLatin1String("monasteryAllowlist"), &allowedDomains}});
}

std::pair<QByteArray, QByteArray> FilterBlockSet::encodeAroundCustomDomains() const {
  return filter_json::compactAroundList(block_set_detail::jsonWithoutLists(*this, filter_json::DateForm::Reference),
                                        {{QLatin1String("enabledBundleIds"), &enabledBundleIds},
                                         {QLatin1String("monasteryAllowlist"), &allowedDomains}},
                                        QLatin1String("customDomains"));
}

std::optional<FilterBlockSet> FilterBlockSet::decode(const QByteArray &bytes) {
  const auto o = filter_json::parseObject(bytes);
  if (!o) return std::nullopt;
  return fromJson(*o);
}

// ---- Derived sets

FilterNameSet FilterBlockSet::blockedDomains() const {
  const FilterCatalog catalog = FilterCatalog::current();
  FilterNameSet names;
  // Room for the custom names at once: a million are not rehashed as the set grows.
  names.reserve(qsizetype(customDomains.size()) + 1024);
  for (const QString &id : enabledBundleIds)
    if (const FilterBlockBundle *bundle = catalog.find(id))
      for (const QString &d : bundle->domains) names.insert(d);
  // Names given back as they were are in normal form for good; the others
  // (and the bundles' names) may change again below.
  std::vector<QString> unsure(names.begin(), names.end());
  for (const QString &d : customDomains) {
    QString n = normalizeFilterDomain(d);
    // An empty name is never blocked, whether or not triggers add names.
    if (n.isEmpty() || n.constData() != d.constData() || n.size() != d.size()) unsure.push_back(n);
    names.insert(std::move(n));
  }
  if (vpnFilterEnabled)
    for (const QString &d : vpnAndEncryptedDNSHosts()) {
      unsure.push_back(normalizeFilterDomain(d));
      names.insert(unsure.back());
    }
  const qsizetype beforeTriggers = names.size();
  names = catalog.expandingTriggers(std::move(names));
  // Every name normalized once more ("www.www.x" takes two). Most already are
  // and stay where they are: a million names are not hashed into a new set.
  // Names the triggers added are looked at too (all names, then).
  if (names.size() != beforeTriggers) unsure.assign(names.begin(), names.end());
  std::vector<QString> renamed;
  for (const QString &d : unsure)
    if (d.isEmpty() || normalizeFilterDomain(d) != d) renamed.push_back(d);
  for (const QString &d : renamed) names.remove(d);
  for (const QString &d : renamed) {
    QString n = normalizeFilterDomain(d);
    if (!n.isEmpty()) names.insert(std::move(n));
  }
  return names;
}

std::vector<QString> FilterBlockSet::sortedBlockedDomains() const {
  // As blockedDomains(): the bundles' and the custom names, the resolvers,
  // what they trigger, every name normalized once more.
  const FilterCatalog catalog = FilterCatalog::current();
  // Custom names given back as they were are in normal form for good.
  std::vector<QString> sure;
  std::vector<QString> unsure;
  sure.reserve(customDomains.size());
  platform::adviseHugePages(sure.data(), sure.capacity() * sizeof(QString));
  for (const QString &id : enabledBundleIds)
    if (const FilterBlockBundle *bundle = catalog.find(id))
      unsure.insert(unsure.end(), bundle->domains.begin(), bundle->domains.end());
  for (const QString &d : customDomains) {
    QString n = normalizeFilterDomain(d);
    if (n.isEmpty() || n.constData() != d.constData() || n.size() != d.size()) unsure.push_back(std::move(n));
    else sure.push_back(std::move(n));
  }
  if (vpnFilterEnabled)
    for (const QString &d : vpnAndEncryptedDNSHosts()) unsure.push_back(normalizeFilterDomain(d));
  sortUniqueNames(sure);
  sortUniqueNames(unsure);
  const auto listed = [&](const QString &name) {
    return std::binary_search(sure.begin(), sure.end(), name) || std::binary_search(unsure.begin(), unsure.end(), name);
  };
  std::vector<QString> again = catalog.triggeredNames(
      [&](const std::function<void(const QString &)> &visit) {
        for (const QString &d : sure) visit(d);
        for (const QString &d : unsure) visit(d);
      },
      listed);
  again.reserve(again.size() + unsure.size());
  for (QString &d : unsure) again.push_back(std::move(d));
  std::vector<QString> renamed;
  renamed.reserve(again.size());
  for (const QString &d : again) {
    QString n = normalizeFilterDomain(d);
    if (!n.isEmpty()) renamed.push_back(std::move(n));
  }
  sortUniqueNames(renamed);
  // Merged from the back into the long list, in place; a name in both is kept once.
  std::size_t i = sure.size(), j = renamed.size(), at = i + j;
  sure.resize(at);
  while (j > 0) {
    if (i > 0 && renamed[j - 1] < sure[i - 1]) sure[--at] = std::move(sure[--i]);
    else if (i > 0 && renamed[j - 1] == sure[i - 1]) --j;
    else sure[--at] = std::move(renamed[--j]);
  }
  // [i, at) is what the names kept once left over.
  sure.erase(sure.begin() + qsizetype(i), sure.begin() + qsizetype(at));
  return sure;
}

FilterNameSet FilterBlockSet::allowedDomainSet() const {
  FilterNameSet out;
  for (const QString &d : allowedDomains) out.insert(normalizeFilterDomain(d));
  for (const QString &d : alwaysAllowedDomains()) out.insert(d);
  out.remove(QString());
  return out;
}

std::pair<FilterNameSet, FilterNameSet> FilterBlockSet::allowedAndBlockedSets() const {
  FilterNameSet allowed;
  for (const QString &d : allowedDomains) allowed.insert(normalizeFilterDomain(d));
  return {allowed, blockedDomains()};
}

FilterBlockSet::DomainStatus FilterBlockSet::domainStatus(const QString &name, const FilterNameSet &allowed,
                                                          const FilterNameSet &blocked) {
  const QString n = normalizeFilterDomain(name);
  if (domainMatchesSuffixSet(normalizeFilterDomain(n), FilterBuiltInTables::alwaysAllowedDomainSet()))
    return DomainStatus::allowed;
  if (domainOverlapsSet(n, allowed)) return DomainStatus::allowed;
  if (domainOverlapsSet(n, blocked)) return DomainStatus::blocked;
  return DomainStatus::none;
}

bool FilterBlockSet::blocks(const QString &host) const {
  const QString n = normalizeFilterDomain(host);
  if (n.isEmpty()) return false;
  if (domainMatchesSuffixSet(n, FilterBuiltInTables::mandatoryBlockedHostSet())) return true;
  return domainMatchesSuffixSet(n, blockedDomains()) && !domainMatchesSuffixSet(n, allowedDomainSet());
}

QString FilterBlockSet::summaryLine() const {
  QStringList parts;
  if (adultFilterEnabled) parts << QStringLiteral("Adult sites");
  if (vpnFilterEnabled) parts << QStringLiteral("VPNs");
  const FilterCatalog catalog = FilterCatalog::current();
  for (const QString &id : enabledBundleIds)
    if (const FilterBlockBundle *bundle = catalog.find(id)) parts << bundle->displayName;
  if (!customDomains.empty()) parts << QString::number(customDomains.size()) + QStringLiteral(" custom");
  if (parts.isEmpty()) return QStringLiteral("Network filter");
  return QStringLiteral("Block: ") + parts.join(QStringLiteral(", "));
}

bool isBuiltInAlwaysAllowed(const QString &name) {
  return domainMatchesSuffixSet(normalizeFilterDomain(name), FilterBuiltInTables::alwaysAllowedDomainSet());
}

}  // namespace vantry
