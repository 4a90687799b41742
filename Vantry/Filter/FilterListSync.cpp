/*
 * Compares the block set the app has saved with the lists in the daemon's reply.
 * enforcedListsMatch gives the verdict, and listSyncDiagnosticsSection sets out the details as
 * report lines, including the names found on one side only. Both compare names as sets, so order
 * and repeats in the reply make no difference. Missing data stays apart from a mismatch
 * throughout: an absent reply or list reads as unknown, not as out of sync.
 */
#include "FilterListSync.h"

#include "filter-model/src/FilterCatalog.h"

#include <QStringList>

#include <algorithm>

namespace vantry {

namespace {

// Limits the names printed per line; the count in front still covers them all.
constexpr int kExcerptNames = 40;

FilterNameSet nameSet(const std::vector<QString> &names) { return FilterNameSet(names.begin(), names.end()); }

// The names of `a` missing from `b`, sorted.
std::vector<QString> missingFrom(const FilterNameSet &a, const FilterNameSet &b) {
  std::vector<QString> out;
  for (const QString &n : a)
    if (!b.contains(n)) out.push_back(n);
  // Sorted so that the same difference prints the same line each time, whatever order the set
  // yields.
  std::sort(out.begin(), out.end());
  return out;
}

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The dash marks a setting the daemon did not report, which "off" would hide.
QString liveFlag(const std::optional<bool> &b) {
  return !b ? QStringLiteral("—") : *b ? QStringLiteral("on") : QStringLiteral("off");
}

void appendDifferences(std::vector<QString> &lines, const FilterNameSet &saved,
                       const std::optional<std::vector<QString>> &live, const QString &savedLabel,
                       const QString &liveLabel, const QString &missingLine) {
  // An absent list gets its own line and no comparison. Treated as empty, it would make every
  // saved name look missing from the tunnel. A list that is present but empty does go on to be
  // compared.
  if (!live) {
    lines.push_back(missingLine);
    return;
  }
  const FilterNameSet liveSet = nameSet(*live);
  // The difference is taken both ways, since each direction tells something else. With a and b
  // saved and b and c live, the first line names a and the second names c.
  appendListExcerpt(lines, savedLabel, missingFrom(saved, liveSet));
  appendListExcerpt(lines, liveLabel, missingFrom(liveSet, saved));
}

}  // namespace

std::optional<bool> enforcedListsMatch(const FilterBlockSet &saved, const std::optional<FilterDiagSnapshot> &live) {
  // This has to come first, as the lines below read both optionals. Callers must keep the empty
  // result apart from false, because only false means that the lists were compared and differ.
  if (!live || !live->enforcedBlockedDomains || !live->enforcedAllowedDomains) return std::nullopt;
  // A difference in the blocked lists settles the answer, so the allowed lists are compared only
  // when the blocked ones agree.
  if (nameSet(*live->enforcedBlockedDomains) != saved.blockedDomains()) return false;
  return nameSet(*live->enforcedAllowedDomains) == saved.allowedDomainSet();
}

void appendListExcerpt(std::vector<QString> &lines, const QString &label, const std::vector<QString> &names) {
  if (names.empty()) {
    lines.push_back(label + QStringLiteral(": (none)"));
    return;
  }
  const int n = int(names.size());
  QStringList shown;
  for (int i = 0; i < std::min(n, kExcerptNames); ++i) shown << names[size_t(i)];
  QString line = label + QStringLiteral(" (%1): ").arg(n) + shown.join(QStringLiteral(", "));
  // With 43 names, 40 are printed and the line ends in "… +3 more"; with exactly 40 nothing is
  // added.
  if (n > kExcerptNames) line += QStringLiteral(" … +%1 more").arg(n - kExcerptNames);
  lines.push_back(line);
}

std::vector<QString> listSyncDiagnosticsSection(const FilterBlockSet &saved,
                                                const std::optional<FilterDiagSnapshot> &live, bool filterOn) {
  std::vector<QString> lines{QStringLiteral("— Catching up / list sync —"), QStringLiteral("protecting: ") + flag(filterOn)};
  // The section ends early when there is nothing to compare: first for a filter that is off, then
  // for one that is on but has no reply. Everything after these two returns may read the reply.
  if (!filterOn) {
    lines.push_back(QStringLiteral("in_sync: n/a (filter is off)"));
    return lines;
  }
  if (!live) {
    lines.push_back(QStringLiteral("in_sync: unknown"));
    lines.push_back(QStringLiteral("tunnel_reply: none — the filter is on but the provider has not answered"));
    return lines;
  }
  const std::optional<bool> match = enforcedListsMatch(saved, live);
  // The reply is there at this point, so an empty match can only mean that one or both lists are
  // missing from it.
  lines.push_back(QStringLiteral("in_sync: ") + (match ? flag(*match) : QStringLiteral("unknown (lists missing from reply)")));
  lines.push_back(QStringLiteral("config_source: ") + live->configSource);
  lines.push_back(QStringLiteral("app_group_readable: ") + flag(live->appGroupReadable));
  QString catalog = QStringLiteral("catalog: app v") + QString::number(FilterCatalog::current().version);
  // The tunnel's version is added only when reported, so a line with the app's version alone means
  // the daemon sent none.
  if (live->catalogVersion) catalog += QStringLiteral(" · tunnel v") + QString::number(*live->catalogVersion);
  lines.push_back(catalog);
  lines.push_back(QStringLiteral("lists_from: ") + (!live->enforcedFromSnapshot ? QStringLiteral("—")
                                                    : *live->enforcedFromSnapshot ? QStringLiteral("app snapshot")
                                                                                  : QStringLiteral("tunnel-derived")));
  if (!live->enforcedFromSnapshot)
    lines.push_back(QStringLiteral(
        "note: the running daemon did not report how it built its lists (older binary). Catalog hosts will still land "
        "if the app flattened them into the block set; extra live allows need Filter off then on, so the newly "
        "installed sievegate replaces the running one."));
  // The saved side prints true or false and the live side on, off or a dash, so "true/on" is
  // agreement and "true/—" means the daemon gave no value.
  lines.push_back(QStringLiteral("adult saved/live: ") + flag(saved.adultFilterEnabled) + u'/' +
                  liveFlag(live->enforcedAdultFilter));
  lines.push_back(QStringLiteral("vpn saved/live: ") + flag(saved.vpnFilterEnabled) + u'/' +
                  liveFlag(live->enforcedVPNFilter));
  const FilterNameSet savedBlocked = saved.blockedDomains();
  const FilterNameSet savedAllowed = saved.allowedDomainSet();
  auto liveCount = [](const std::optional<std::vector<QString>> &names) {
    // Counts distinct names, as the saved sets do. A name sent twice counts once, so the two
    // numbers on a line can be compared directly.
    return names ? QString::number(nameSet(*names).size()) : QStringLiteral("—");
  };
  lines.push_back(QStringLiteral("saved blocked: %1 · live blocked: ").arg(savedBlocked.size()) +
                  liveCount(live->enforcedBlockedDomains));
  lines.push_back(QStringLiteral("saved allowed (effective): %1 · live allowed: ").arg(savedAllowed.size()) +
                  liveCount(live->enforcedAllowedDomains));
  if (live->configSource == QLatin1String("default"))
    lines.push_back(QStringLiteral(
        "note: config_source=default means the tunnel could not read your settings and is enforcing the built-in "
        "default"));
  // Uses the sets built above, the same ones enforcedListsMatch compares, so in_sync true goes
  // with "(none)" on all four difference lines.
  appendDifferences(lines, savedBlocked, live->enforcedBlockedDomains,
                    QStringLiteral("only in saved blocked (app has, tunnel does not)"),
                    QStringLiteral("only in live blocked (tunnel has, app does not)"),
                    QStringLiteral("live blocked list: missing from provider reply (need getEnforcedState)"));
  appendDifferences(lines, savedAllowed, live->enforcedAllowedDomains, QStringLiteral("only in saved allowed"),
                    QStringLiteral("only in live allowed"),
                    QStringLiteral("live allowed list: missing from provider reply (need getEnforcedState)"));
  return lines;
}

}  // namespace vantry
