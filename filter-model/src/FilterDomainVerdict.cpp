/*
 * Explains what the filter decides for a host by finding the longest matching entry in the
 * built-in, allowed and blocked names. The built-in hosts are tried first and end the evaluation,
 * then an allow match beats a block match. Matching expects normalized names, which evaluate
 * ensures for the host but not for the sets.
 */
#include "FilterDomainVerdict.h"

#include "FilterBuiltInTables.h"

namespace vantry {

std::optional<QString> longestRuleMatch(const QString &host, const FilterNameSet &set) {
  if (host.isEmpty() || set.isEmpty()) return std::nullopt;
  if (set.contains(host)) return host;
  // Remainders after each dot, longest first: the first hit is the longest entry.
  // Each remainder as a view into host; only a match is copied out.
  for (qsizetype i = host.indexOf(u'.'); i >= 0; i = host.indexOf(u'.', i + 1)) {
    const QString rest = QString::fromRawData(host.constData() + i + 1, host.size() - i - 1);
    // rest borrows host's memory, so a returned match is built as a deep copy that can outlive
    // host.
    if (!rest.isEmpty() && set.contains(rest)) return QString(rest.constData(), rest.size());
  }
  return std::nullopt;
}

std::optional<QString> longestRuleMatch(const QString &host, const std::vector<QString> &entries) {
  const QString *longest = nullptr;
  for (const QString &e : entries) {
    const qsizetype rest = host.size() - e.size();
    // For host "a.example.com" and entry "example.com", rest is 13 - 11 = 2 and the character at
    // index 1 is a dot, so it matches. With "badexample.com" rest is 3 and index 2 holds "d", so
    // it does not. An entry longer than the host gives a negative rest and fails before at() is
    // reached.
    const bool match = !e.isEmpty() && (rest == 0 ? host == e : rest > 0 && host.at(rest - 1) == u'.' && host.endsWith(e));
    if (match && (!longest || longest->size() < e.size())) longest = &e;
  }
  if (!longest) return std::nullopt;
  return *longest;
}

std::optional<FilterDomainVerdict> FilterDomainVerdict::evaluate(const QString &host, const FilterNameSet &blocked,
                                                                 const FilterNameSet &allowed) {
  return evaluateNormalized(normalizeFilterDomain(host), blocked, allowed);
}

std::optional<FilterDomainVerdict> FilterDomainVerdict::evaluateNormalized(const QString &n, const FilterNameSet &blocked,
                                                                           const FilterNameSet &allowed) {
  if (!n.contains(u'.') || n.startsWith(u'.') || n.endsWith(u'.')) return std::nullopt;
  FilterDomainVerdict v;
  v.host = n;
  // Returns before the caller's sets are looked at, so no allowed entry can lift a built-in block.
  if (const auto m = longestRuleMatch(n, FilterBuiltInTables::mandatoryBlockedHosts())) {
    v.outcome = Outcome::blocked;
    v.matchedRule = m;
    v.isMandatoryBlock = true;
    return v;
  }
  const auto b = longestRuleMatch(n, blocked);
  const auto a = longestRuleMatch(n, allowed);
  // Length does not decide between the lists: with "ads.example.com" blocked and "example.com"
  // allowed, the host "ads.example.com" is allowed, and overriddenBlock names the block that lost.
  if (a) {
    v.outcome = Outcome::allowed;
    v.matchedRule = a;
    v.overriddenBlock = b;
  } else if (b) {
    v.outcome = Outcome::blocked;
    v.matchedRule = b;
  } else {
    v.outcome = Outcome::unfiltered;
  }
  return v;
}

}  // namespace vantry
