/*
 * Answers whether a typed site would be blocked, and words that answer for the page. liveSnapshot
 * drops a snapshot that can't speak for a running filter, checkSets picks the enforced or the
 * saved lists, and siteCheckVerdict judges the query against them. verdictTitle and
 * verdictExplanation turn the verdict into text, and both take a `live` flag that decides whether
 * they add that the filter is off. The remaining functions serve the list panels: their search,
 * their headers and the name of the settings' source. Nothing here keeps state between calls.
 */
#include "FilterSiteCheck.h"

#include "FilterBuiltInTables.h"

namespace vantry {

std::optional<FilterDiagSnapshot> liveSnapshot(bool filterOn, const std::optional<FilterDiagSnapshot> &snapshot) {
  if (!filterOn || !snapshot || !snapshot->enforcedBlockedDomains) return std::nullopt;
  return snapshot;
}

FilterCheckSets checkSets(const std::optional<FilterDiagSnapshot> &live, const FilterBlockSet &saved) {
  // Both lists must come from the snapshot. With one missing, the saved pair is used whole, so
  // enforced blocks are never judged against saved allows or the reverse.
  if (live && live->enforcedBlockedDomains && live->enforcedAllowedDomains) {
    const auto &b = *live->enforcedBlockedDomains;
    const auto &a = *live->enforcedAllowedDomains;
    return {FilterNameSet(b.begin(), b.end()), FilterNameSet(a.begin(), a.end()), true};
  }
  return {saved.blockedDomains(), saved.allowedDomainSet(), false};
}

std::optional<FilterDomainVerdict> siteCheckVerdict(const QString &query, const FilterCheckSets &sets) {
  return FilterDomainVerdict::evaluate(query, sets.blocked, sets.allowed);
}

QString verdictTitle(const FilterDomainVerdict &verdict, bool live) {
  using O = FilterDomainVerdict::Outcome;
  QString word = verdict.outcome == O::blocked   ? QStringLiteral("Blocked")
                 : verdict.outcome == O::allowed ? QStringLiteral("Allowed")
                                                 : QStringLiteral("Not on either list");
  if (!live) word += QStringLiteral(" — if the filter were on");
  return word;
}

QString verdictExplanation(const FilterDomainVerdict &verdict, bool live,
                           const std::optional<FilterDiagSnapshot> &liveSnap, const FilterBlockSet &saved) {
  using O = FilterDomainVerdict::Outcome;
  // Without a matched rule the host stands in, so `ruleIsHost` is true and the text names no other
  // entry. For host m.example.com matched by example.com it is false, and the text reads "covered
  // by the blocked entry example.com".
  const QString rule = verdict.matchedRule.value_or(verdict.host);
  const bool ruleIsHost = rule == verdict.host;
  QString text;
  switch (verdict.outcome) {
    case O::blocked:
      // Tested before the ordinary block texts, which would suggest that an Allowed entry could
      // lift the block.
      if (verdict.isMandatoryBlock)
        text = rule + QStringLiteral(" is one of iCloud Private Relay’s own hosts. It’s always blocked — allowing "
                                     "iCloud can’t reopen it — because Private Relay would route DNS around the "
                                     "filter.");
      else if (!ruleIsHost)
        text = QStringLiteral("It’s covered by the blocked entry ") + rule +
               QStringLiteral(", so the lookup gets no answer.");
      else
        text = QStringLiteral("It’s on the blocked list, so the lookup gets no answer.");
      break;
    case O::allowed:
      // Comes first because the later branches credit the user's own Allowed list, which isn't why
      // these hosts are open.
      if (domainMatchesSuffixSet(normalizeFilterDomain(verdict.host), FilterBuiltInTables::alwaysAllowedDomainSet()))
        text = QStringLiteral("One of Vantry’s own servers. It’s always allowed so the app can sync your lists and "
                              "turn the filter off.");
      else if (verdict.overriddenBlock && ruleIsHost)
        text = QStringLiteral("It’s on your Allowed list, which overrides the blocked entry ") +
               *verdict.overriddenBlock + QLatin1Char('.');
      else if (verdict.overriddenBlock)
        text = QStringLiteral("Your Allowed entry ") + rule +
               QStringLiteral(" covers it, which overrides the blocked entry ") + *verdict.overriddenBlock +
               QLatin1Char('.');
      else if (ruleIsHost)
        text = QStringLiteral("It’s on your Allowed list. Nothing is blocking it either way.");
      else
        text = QStringLiteral("Your Allowed entry ") + rule +
               QStringLiteral(" covers it. Nothing is blocking it either way.");
      break;
    case O::unfiltered:
      text = QStringLiteral("Nothing on the blocked list matches it, so the lookup goes through to the upstream "
                            "resolver.");
      break;
  }
  if (verdict.outcome != O::blocked) {
    // The daemon's own value wins when the snapshot carries one; otherwise the saved setting
    // decides, also when there is no snapshot at all.
    const bool adultOn = liveSnap && liveSnap->enforcedAdultFilter ? *liveSnap->enforcedAdultFilter
                                                                   : saved.adultFilterEnabled;
    if (adultOn)
      text += QStringLiteral(" Adult sites are blocked upstream by the family resolver, which this page can’t check "
                             "for you.");
  }
  if (!live) text += QStringLiteral(" The filter is off right now, so nothing is actually being enforced.");
  return text;
}

std::vector<QString> filteredByQuery(const std::vector<QString> &entries, const QString &query) {
  const QString t = query.trimmed().toLower();
  if (t.isEmpty()) return entries;
  QString n = t;
  if (const qsizetype scheme = n.indexOf(QStringLiteral("://")); scheme >= 0) n = n.mid(scheme + 3);
  if (const qsizetype slash = n.indexOf(u'/'); slash >= 0) n = n.left(slash);
  if (const auto ip = canonicalIPLiteral(n)) n = *ip;
  else if (n.startsWith(QLatin1String("www."))) n = n.mid(4);
  std::vector<QString> out;
  for (const QString &entry : entries) {
    // The added dot makes the match end at a label boundary: the entry example.com covers
    // mail.example.com but not myexample.com.
    const bool covers = !n.isEmpty() && (entry == n || n.endsWith(QLatin1Char('.') + entry));
    if (entry.contains(t) || covers) out.push_back(entry);
  }
  return out;
}

QString countedTitle(const QString &title, size_t shown, size_t full) {
  // Gives "Blocked · 12" when nothing is filtered out and "Blocked · 3 of 12" otherwise. The title
  // is joined on rather than passed through arg, so a percent sign in it stays as it is.
  return title + QStringLiteral(" · ") +
         (shown == full ? QString::number(full) : QStringLiteral("%1 of %2").arg(shown).arg(full));
}

QString configSourceLabel(const QString &source) {
  if (source == QLatin1String("liveEdit")) return QStringLiteral("Your latest change");
  if (source == QLatin1String("providerConfig") || source == QLatin1String("appGroup"))
    return QStringLiteral("Your saved settings");
  if (source == QLatin1String("default")) return QStringLiteral("Built-in default (couldn’t read your settings)");
  // An unknown source is shown by its raw name rather than hidden.
  return source;
}

}  // namespace vantry
