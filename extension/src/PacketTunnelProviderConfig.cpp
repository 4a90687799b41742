// Which block set the tunnel enforces, and installing it: the provider
// configuration first, then the app-group suite, then the default set; the
// enforced-lists snapshot the app computed wins over the daemon's own
// derivation unless the daemon's catalogue is newer.
#include "PacketTunnelProvider.h"

#include "FilterAppGroupStore.h"
#include "FilterCatalog.h"
#include "FilterDomainRules.h"

#include "platform/core/UserDefaults.h"

#include <QCryptographicHash>

#include <algorithm>

#include <malloc.h>

namespace vantry {
namespace provider_config_detail {

std::vector<std::string> utf8Names(const FilterNameSet &set) {
  std::vector<std::string> out;
  out.reserve(size_t(set.size()));
  for (const QString &n : set) out.push_back(n.toStdString());
  return out;
}

// The app sends the snapshot's names normalized; one that is not (upper case,
// a trailing dot, Unicode) would never match a query, so it is normalized here.
bool needsNormalizing(const QString &name) {
  if (name.endsWith(u'.')) return true;
  for (QChar c : name)
    if (c.unicode() > 0x7f || (c >= u'A' && c <= u'Z')) return true;
  return false;
}

std::vector<std::string> utf8Names(const std::vector<QString> &list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const QString &n : list) out.push_back((needsNormalizing(n) ? normalizeFilterDomain(n) : n).toStdString());
  return out;
}

}  // namespace provider_config_detail

namespace pcfg = provider_config_detail;

void PacketTunnelProvider::loadConfig() {
  std::lock_guard apply(applyLock_);
  const QString suiteName = QString::fromLatin1(platform::UserDefaults::kAppGroupSuite);
  platform::UserDefaults *suite = openFilterAppGroupSuite();
  const std::optional<QByteArray> suiteBytes =
      suite ? suite->data(QString::fromLatin1(FilterAppGroupKeys::kBlockSet)) : std::nullopt;
  const bool suiteHasBlockSet = suiteBytes.has_value();

  if (!suiteHasBlockSet && !hasWarnedAppGroupUnreadable) {
    hasWarnedAppGroupUnreadable = true;
    log(QStringLiteral("APP GROUP UNREADABLE — no block set at ") + suiteName + QStringLiteral(". ") + memoryStatus() +
        QStringLiteral(". On iOS this means the tunnel cannot see the list the app saved; on macOS it is expected "
                       "(the daemon reads root's container and the app pushes config over IPC)."));
  }

  const bool reloaded = FilterCatalog::reloadIfChanged();
  const qint64 version = FilterCatalog::current().version;
  if (reloaded || (lastAppliedCatalogVersion && *lastAppliedCatalogVersion != version)) catalogChangePending_ = true;
  lastAppliedCatalogVersion = version;

  // The file is looked at, not read, while it stays the same: a large
  // configuration costs nothing between changes.
  const auto signature = options_.configuration ? options_.configuration->signature() : std::nullopt;
  if (lastLoadHadConfiguration_ && signature == lastConfigSignature_ && suiteBytes == lastSuiteBytes_ &&
      !catalogChangePending_)
    return;
  if (unreadableSignature_ && signature == unreadableSignature_ && !catalogChangePending_) return;

  ProviderConfigurationStore::ReadResult stored;
  if (options_.configuration && signature) stored = options_.configuration->read();
  if (stored.status == ProviderConfigurationStore::ReadResult::Status::unreadable) {
    // The set in force stays; the file is tried again (at once when it only
    // could not be opened, else when it changes).
    if (!configUnreadableLogged_) {
      configUnreadableLogged_ = true;
      log(QStringLiteral("configuration cannot be read (%1) — keeping the block set in force and retrying").arg(stored.error));
    }
    unreadableSignature_ = stored.transient ? std::nullopt : signature;
    return;
  }
  if (configUnreadableLogged_) log(QStringLiteral("configuration readable again"));
  configUnreadableLogged_ = false;
  unreadableSignature_.reset();
  lastConfigSignature_ = signature;
  lastSuiteBytes_ = suiteBytes;

  std::optional<QByteArray> configBytes = stored.contents.blockSet;
  if (!configBytes) configBytes = suiteBytes;
  const std::optional<QByteArray> &enforcedBytes = stored.contents.enforcedLists;

  const bool catalogChanged = catalogChangePending_;
  catalogChangePending_ = false;
  QCryptographicHash digest(QCryptographicHash::Sha256);
  if (configBytes) digest.addData(*configBytes);
  if (enforcedBytes) digest.addData(*enforcedBytes);
  const bool empty = (!configBytes || configBytes->isEmpty()) && (!enforcedBytes || enforcedBytes->isEmpty());
  lastLoadHadConfiguration_ = !empty;
  // Unchanged bytes and catalogue: nothing to do. With no configuration at all
  // every load applies the default set again.
  if (!empty && lastAppliedConfigDigest_ && digest.result() == *lastAppliedConfigDigest_ && !catalogChanged) return;
  lastAppliedConfigDigest_ = digest.result();

  std::optional<FilterEnforcedLists::Snapshot> snapshot;
  if (enforcedBytes) snapshot = FilterEnforcedLists::Snapshot::decode(*enforcedBytes);

  {
    auto [blockSet, label] = chooseBlockSet(suiteHasBlockSet, stored.contents.blockSet);
    if (catalogChanged) label += QStringLiteral("+catalog");
    applyConfig(blockSet, label, snapshot);
  }
  releaseFreedMemory();
  onDiag([this, suiteHasBlockSet] { appGroupReadable = suiteHasBlockSet; });
}

void PacketTunnelProvider::configurationSaved() {
  std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
  utility_.after(std::chrono::milliseconds(0), [weak] {
    if (auto self = weak.lock(); self && !self->isStopping) self->loadConfig();
  });
}

std::pair<FilterBlockSet, QString> PacketTunnelProvider::chooseBlockSet(bool suiteHasBlockSet,
                                                                        const std::optional<QByteArray> &provided) const {
  if (provided) {
    if (auto set = FilterBlockSet::decode(*provided)) return {*set, QStringLiteral("providerConfig")};
  }
  return {loadFilterBlockSet(filterAppGroupDefaults()),
          suiteHasBlockSet ? QStringLiteral("appGroup") : QStringLiteral("default")};
}

void PacketTunnelProvider::applyConfig(const FilterBlockSet &blockSet, QString label,
                                       const std::optional<FilterEnforcedLists::Snapshot> &snapshot) {
  std::lock_guard apply(applyLock_);
  FilterTunneledIPs previousIPs;
  std::shared_ptr<const DomainSuffixSet> previousBlocked;
  {
    std::lock_guard lock(configLock_);
    previousIPs = lastAppliedTunneledIPs;
    previousBlocked = lastAppliedBlockedDomains;
  }
  const qint64 version = FilterCatalog::current().version;

  std::vector<std::string> blocked, allowed;
  if (snapshot) {
    // The app sends normalized names; they are taken as sent.
    blocked = pcfg::utf8Names(snapshot->blocked);
    if (snapshot->catalogVersion < version) {
      // Built from an older catalogue: the daemon's own derivation adds what the newer one knows.
      for (std::string &name : pcfg::utf8Names(blockSet.blockedDomains())) blocked.push_back(std::move(name));
    }
    allowed = pcfg::utf8Names(snapshot->allowed);
    label += QStringLiteral("+lists");
  } else {
    blocked = pcfg::utf8Names(blockSet.blockedDomains());
    allowed = pcfg::utf8Names(blockSet.allowedDomainSet());
  }
  auto blockedSet = std::make_shared<const DomainSuffixSet>(blocked);
  auto allowedSet = std::make_shared<const DomainSuffixSet>(allowed);
  blocked.clear();
  blocked.shrink_to_fit();
  allowed.clear();
  allowed.shrink_to_fit();

  const FilterTunneledIPs computed = blockSet.tunneledIPs();
  FilterTunneledIPs ips;
  ips.v4 = computed.v4;
  ips.v6 = computed.v6;
  if (snapshot && (!snapshot->pinnedV4.empty() || !snapshot->pinnedV6.empty())) {
    for (const QString &cidr : snapshot->pinnedV4)
      if (auto net = FilterIPv4Net::parseCIDR(cidr)) ips.v4Nets.push_back(*net);
    for (const QString &cidr : snapshot->pinnedV6)
      if (auto net = FilterIPv6Net::parseCIDR(cidr)) ips.v6Nets.push_back(*net);
    if (snapshot->catalogVersion < version) {
      for (const FilterIPv4Net &net : computed.v4Nets)
        if (std::find(ips.v4Nets.begin(), ips.v4Nets.end(), net) == ips.v4Nets.end()) ips.v4Nets.push_back(net);
      for (const FilterIPv6Net &net : computed.v6Nets)
        if (std::find(ips.v6Nets.begin(), ips.v6Nets.end(), net) == ips.v6Nets.end()) ips.v6Nets.push_back(net);
    }
  } else {
    ips.v4Nets = computed.v4Nets;
    ips.v6Nets = computed.v6Nets;
  }

  auto config = std::make_shared<InstalledConfig>();
  config->matcher = BlockMatcher(blockedSet, allowedSet);
  config->adultFilterEnabled = blockSet.adultFilterEnabled;
  config->vpnFilterEnabled = blockSet.vpnFilterEnabled;
  {
    std::lock_guard lock(configLock_);
    installed_ = config;
    lastAppliedTunneledIPs = ips;
    lastAppliedBlockedDomains = blockedSet;
  }

  const bool ipsSame = ips == previousIPs;
  const bool blockedSame = previousBlocked && blockedSet->sameMembers(*previousBlocked);
  if (settingsApplied && !(ipsSame && blockedSame)) {
    log(ipsSame ? QStringLiteral("block list changed — re-applying tunnel settings to flush the DNS cache")
                : QStringLiteral("IP allow/block changed — re-applying tunnel settings so those addresses take effect"));
    std::weak_ptr<PacketTunnelProvider> weak = weak_from_this();
    host_.setTunnelNetworkSettings(makeTunnelSettings(), [weak](std::optional<QString> error) {
      auto self = weak.lock();
      if (!self) return;
      if (error) self->log(QStringLiteral("IP-route settings re-apply FAILED: ") + *error);
      else self->log(QStringLiteral("IP-route settings re-applied — ") + self->settingsSummary());
    });
  }

  const qint64 blockedCount = qint64(blockedSet->size());
  const qint64 allowedCount = qint64(allowedSet->size());
  log(QStringLiteral("config loaded from %1: %2 blocked, %3 allowed, adult %4, vpn %5%6")
          .arg(label)
          .arg(blockedCount)
          .arg(allowedCount)
          .arg(blockSet.adultFilterEnabled ? QStringLiteral("on") : QStringLiteral("off"))
          .arg(blockSet.vpnFilterEnabled ? QStringLiteral("on") : QStringLiteral("off"))
          .arg(blockedCount == 0 ? QStringLiteral("  ← NOTHING IS BLOCKED by this config") : QString()));

  const qint64 versionNow = FilterCatalog::current().version;
  const bool adult = blockSet.adultFilterEnabled, vpn = blockSet.vpnFilterEnabled;
  const bool fromSnapshot = snapshot.has_value();
  onDiag([=, this] {
    configSource = label;
    loadedBlockedCount = blockedCount;
    loadedAllowCount = allowedCount;
    enforcedBlocked = blockedSet;
    enforcedAllowed = allowedSet;
    enforcedAdult = adult;
    enforcedVPN = vpn;
    enforcedFromSnapshot = fromSnapshot;
    enforcedCatalogVersion = versionNow;
  });
}

void PacketTunnelProvider::releaseFreedMemory() {
  // Decoding and deriving a large list leaves much freed heap behind; give it back.
  ::malloc_trim(0);
}

BlockMatcher PacketTunnelProvider::installedMatcher() const {
  std::lock_guard lock(configLock_);
  return installed_->matcher;
}

FilterTunneledIPs PacketTunnelProvider::tunneledIPs() const {
  std::lock_guard lock(configLock_);
  return lastAppliedTunneledIPs;
}

bool PacketTunnelProvider::isBlocked(const QString &name) const {
  return installedMatcher().isBlocked(normalizeNameText(name.toStdString()));
}

}  // namespace vantry
