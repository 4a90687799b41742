/*
 * Finds the service kind of a host by hash lookups of the name and its parents, and converts kinds
 * to and from their display labels. Table keys and queried hosts pass through the same
 * normalization, so both sides meet in one form. The label lookup walks the enumerators and
 * compares rawValue, which leaves the switch as the one list of labels.
 */
#include "FilterDomainFunction.h"

#include "FilterBuiltInTables.h"
#include "FilterDomainRules.h"

#include <QHash>

namespace vantry {

namespace domain_function_detail {
// Built on the first call and kept for the life of the process; initialization of a local static
// is thread-safe, and the hash is only read afterwards. If two hosts normalize to the same key,
// the later row wins, because insert replaces.
const QHash<QString, FilterDomainFunction> &table() {
  static const QHash<QString, FilterDomainFunction> t = [] {
    QHash<QString, FilterDomainFunction> h;
    for (const auto &[host, function] : FilterBuiltInTables::domainFunctionTable()) {
      const QString n = normalizeFilterDomain(host);
      if (!n.isEmpty()) h.insert(n, function);
    }
    return h;
  }();
  return t;
}
}  // namespace domain_function_detail

// The cast relies on enumerators numbered from 0 without gaps. A new one needs
// kFilterDomainFunctionCount raised too, or it is missing here and fromRaw cannot find it.
std::array<FilterDomainFunction, kFilterDomainFunctionCount> allFilterDomainFunctions() {
  std::array<FilterDomainFunction, kFilterDomainFunctionCount> all{};
  for (int i = 0; i < kFilterDomainFunctionCount; ++i) all[size_t(i)] = FilterDomainFunction(i);
  return all;
}

// Labels double as the raw values fromRaw accepts, so they must stay distinct, and rewording one
// stops the old text from being recognized. A value outside the enumeration gives an empty string.
QString rawValue(FilterDomainFunction function) {
  switch (function) {
    case FilterDomainFunction::appleServices: return QStringLiteral("Apple services");
    case FilterDomainFunction::appBackend: return QStringLiteral("This app");
    case FilterDomainFunction::appSync: return QStringLiteral("App sync");
    case FilterDomainFunction::systemDNS: return QStringLiteral("System DNS");
    case FilterDomainFunction::cloudHosting: return QStringLiteral("Cloud hosting");
    case FilterDomainFunction::cdn: return QStringLiteral("CDN");
    case FilterDomainFunction::googleServices: return QStringLiteral("Google services");
    case FilterDomainFunction::aiAssistant: return QStringLiteral("AI assistant");
    case FilterDomainFunction::writingTools: return QStringLiteral("Writing tools");
    case FilterDomainFunction::videoInfra: return QStringLiteral("Video / media");
    case FilterDomainFunction::monitoring: return QStringLiteral("Error reporting");
    case FilterDomainFunction::browser: return QStringLiteral("Browser");
    case FilterDomainFunction::development: return QStringLiteral("Development");
    case FilterDomainFunction::productivity: return QStringLiteral("Productivity");
    case FilterDomainFunction::coaching: return QStringLiteral("Coaching / work");
    case FilterDomainFunction::socialVideo: return QStringLiteral("Social / video");
    case FilterDomainFunction::ads: return QStringLiteral("Ads / tracking");
    case FilterDomainFunction::vpnDoH: return QStringLiteral("VPN / private DNS");
    case FilterDomainFunction::news: return QStringLiteral("News");
    case FilterDomainFunction::games: return QStringLiteral("Games");
  }
  return {};
}

// The match is exact and case-sensitive: "CDN" is found, "cdn" is not.
template <>
std::optional<FilterDomainFunction> fromRaw<FilterDomainFunction>(const QString &raw) {
  for (FilterDomainFunction f : allFilterDomainFunctions())
    if (rawValue(f) == raw) return f;
  return std::nullopt;
}

std::optional<FilterDomainFunction> classifyFilterDomain(const QString &host) {
  const QString n = normalizeFilterDomain(host);
  if (n.isEmpty()) return std::nullopt;
  const auto &t = domain_function_detail::table();
  if (const auto it = t.constFind(n); it != t.constEnd()) return it.value();
  // The longest key the name is a subdomain of: remainders after a dot, longest first.
  for (qsizetype i = n.indexOf(u'.'); i >= 0; i = n.indexOf(u'.', i + 1)) {
    // For "a.b.example.com" this tries "b.example.com", "example.com" and "com", so a more
    // specific entry wins over its parent.
    const auto it = t.constFind(n.mid(i + 1));
    if (it != t.constEnd()) return it.value();
  }
  return std::nullopt;
}

}  // namespace vantry
