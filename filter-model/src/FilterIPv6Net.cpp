/*
 * Reads and writes IPv6 networks in CIDR form, keeping the prefix as a number. parseCIDR only
 * looks for a colon, and isSafeRoute tests the address itself.
 */
#include "FilterIPv6Net.h"

#include "FilterDomainRules.h"

#include <QStringList>

namespace vantry {

std::optional<FilterIPv6Net> FilterIPv6Net::parseCIDR(const QString &text) {
  const QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
  if (parts.size() != 2) return std::nullopt;
  bool ok = false;
  const int prefix = parts[1].toInt(&ok, 10);
  if (!ok || prefix < 0 || prefix > 128) return std::nullopt;
  if (!parts[0].contains(u':')) return std::nullopt;
  return FilterIPv6Net{parts[0], prefix};
}

QString FilterIPv6Net::cidrText() const { return address + QLatin1Char('/') + QString::number(prefixLength); }

bool FilterIPv6Net::isSafeRoute() const {
  // The upper bound is tested again because the public fields can be filled without parseCIDR.
  return address.contains(u':') && isIPLiteral(address) && prefixLength >= kMinCatalogPrefix &&
         prefixLength <= 128;
}

}  // namespace vantry
