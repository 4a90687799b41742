// The one domain normalization and the two name-matching rules used wherever
// the app or the daemon compares a host name with a list.
#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

using FilterNameSet = QSet<QString>;

// Trim, lower-case, drop a scheme ("…://"), a path and trailing dots, turn a
// Unicode name into its IDNA ASCII form, canonicalise an IP literal, else drop
// one leading "www.". Never fails; may return "".
QString normalizeFilterDomain(const QString &text);

// Dotted decimal for IPv4, RFC 5952 text for IPv6; nothing for other text.
std::optional<QString> canonicalIPLiteral(const QString &text);
inline bool isIPLiteral(const QString &text) { return canonicalIPLiteral(text).has_value(); }
bool isIPv4Literal(const QString &text);

// Exact member, or (for a non-IP name) a subdomain of a non-empty member.
bool domainMatchesSuffixSet(const QString &name, const FilterNameSet &set);
// The same rule over names held in any form, `contains` telling membership.
bool domainMatchesSuffixOf(const QString &name, const std::function<bool(const QString &)> &contains);

// Sorts names in QString's order (by UTF-16 code unit) and drops repeats. A
// million names take a fraction of the time std::sort over the strings does.
void sortUniqueNames(std::vector<QString> &names);

// Exact member, a parent of the name in the set, or a subdomain of the name in the set.
bool domainOverlapsSet(const QString &name, const FilterNameSet &set);

}  // namespace vantry
