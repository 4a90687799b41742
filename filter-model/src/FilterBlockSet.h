// The user's whole network-filter configuration as one value: the two filter
// switches, the catalogue bundles, the user's blocked and allowed names, the
// edit delay and the loosening edits waiting it out. The app edits it; the
// daemon only reads it. Its one JSON form travels through the app-group store,
// the provider configuration ("blockSet"), provider messages and the account.
// Operations that depend on time take `now`; nothing here reads a clock.
#pragma once

#include "FilterDomainRules.h"
#include "FilterPendingEdit.h"
#include "FilterTunneledIPs.h"

#include "platform/core/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

enum class FilterListSide { allowed, blocked };

struct FilterBlockSet {
  enum class DomainStatus { allowed, blocked, none };

  bool adultFilterEnabled = true;
  bool vpnFilterEnabled = true;
  std::vector<QString> enabledBundleIds;
  std::vector<QString> customDomains;
  std::vector<QString> allowedDomains;   // JSON key "monasteryAllowlist"
  double lockDelaySeconds = 0;
  std::optional<double> pendingLockDelaySeconds;
  std::optional<platform::Date> lockDelayChangeAt;
  std::vector<FilterPendingEdit> pendingEdits;

  // Both switches on, all lists empty, no delay.
  static const FilterBlockSet &defaultSet();

  bool operator==(const FilterBlockSet &) const = default;

  // ---- JSON (keys: adultFilterEnabled, vpnFilterEnabled, enabledBundleIds,
  // customDomains, monasteryAllowlist, lockDelaySeconds, [pendingLockDelaySeconds],
  // [lockDelayChangeAt], pendingEdits). A decoded set always has both switches
  // on; an absent "lockDelaySeconds" selects the older lockDelayEnabled/lockDelayOffAt form.
  // A record that embeds a block set passes its own date form down.
  QJsonObject toJson(filter_json::DateForm dates = filter_json::DateForm::Reference) const;
  static std::optional<FilterBlockSet> fromJson(const QJsonObject &o,
                                                filter_json::DateForm dates = filter_json::DateForm::Reference);
  QByteArray encode() const;  // compact JSON bytes
  // The same bytes with `names` as the custom names (no copy of the set).
  QByteArray encodeWithCustomDomains(const std::vector<QString> &names) const;
  // That encoding cut where the custom names go (see filter_json::compactAroundList).
  std::pair<QByteArray, QByteArray> encodeAroundCustomDomains() const;
  static std::optional<FilterBlockSet> decode(const QByteArray &bytes);

  // ---- Derived sets (computed afresh on each call; keep the result).
  FilterNameSet blockedDomains() const;
  // The same names in QString's order, worked out as a list: a million names
  // are neither hashed nor held twice.
  std::vector<QString> sortedBlockedDomains() const;
  FilterNameSet allowedDomainSet() const;
  // The user's normalized allowed names (no built-ins) and blockedDomains().
  std::pair<FilterNameSet, FilterNameSet> allowedAndBlockedSets() const;
  static DomainStatus domainStatus(const QString &name, const FilterNameSet &allowed,
                                   const FilterNameSet &blocked);
  bool blocks(const QString &host) const;
  QString summaryLine() const;

  // ---- Tightening edits, effective at once.
  void blockDomain(const QString &name);
  void removeAllowedDomain(const QString &name);
  void enableBundle(const QString &bundleId);
  void cancelPendingEdit(const QString &editId);
  void cancelDomainEdits(const QString &name);

  // ---- Loosening edits, queued behind the delay (clamped to 60 s…24 h).
  void allowDomain(const QString &name, platform::Date now);
  void unblockDomain(const QString &name, platform::Date now);
  void removeBundle(const QString &bundleId, platform::Date now);

  // ---- The delay.
  void setLockDelay(double seconds, platform::Date now);
  bool hasEditDelay() const;

  // ---- Landing and waivers.
  bool landDueEdits(platform::Date now);
  bool releasePendingEdit(const QString &editId, platform::Date now);
  bool releaseLockDelayChange(platform::Date now);

  // ---- Queries.
  std::optional<FilterPendingEdit> pendingEdit(FilterPendingEdit::Kind kind, const QString &value) const;
  std::vector<QString> unblockedBundleIds(const std::vector<QString> &ids) const;

  // ---- List text import and export.
  std::vector<QString> listDomains(FilterListSide side) const;
  QString exportText(FilterListSide side) const;
  // Returns (added, skipped).
  std::pair<int, int> importDomains(const std::vector<QString> &names, FilterListSide side,
                                    platform::Date now);

  // ---- Built-in tables.
  // The first health-check name this set does not block.
  std::optional<QString> firstUnblockedSentinel() const;
  // Addresses and pinned networks the tunnel routes for this set.
  FilterTunneledIPs tunneledIPs() const;
  // The same from this set's blockedDomains() and allowedDomainSet(), already resolved.
  FilterTunneledIPs tunneledIPs(const FilterNameSet &blocked, const FilterNameSet &allowed) const;

  // Internal steps, public for tests.
  void queuePendingEdit(FilterPendingEdit::Kind kind, const QString &value, platform::Date now);
  void capPendingEdits(platform::Date now, double delay);
};

// The delay every schedule uses: 60 s at least, 24 h at most.
double clampFilterEditDelay(double seconds);

QString rawValue(FilterBlockSet::DomainStatus status);
QString rawValue(FilterListSide side);
template <>
std::optional<FilterListSide> fromRaw<FilterListSide>(const QString &raw);

// The distinct normalized names with a dot in any text, one or several per line
// (split at ",", ";" and tab); "#" lines are comments.
std::vector<QString> parseFilterListText(const QString &text);

}  // namespace vantry
