/*
 * Reads CIDR text into an address and a dotted mask, and writes it back by counting the mask's one
 * bits. parseCIDR keeps the address as typed; the stricter tests on its spelling and on the prefix
 * are left to isSafeRoute.
 */
#include "FilterIPv4Net.h"

#include "FilterDomainRules.h"

#include <QStringList>

namespace vantry {

namespace ipv4_net_detail {
std::optional<int> octet(const QString &piece) {
  bool ok = false;
  const uint v = piece.toUInt(&ok, 10);
  if (!ok || v > 255) return std::nullopt;
  return int(v);
}
}  // namespace ipv4_net_detail

std::optional<FilterIPv4Net> FilterIPv4Net::parseCIDR(const QString &text) {
  const QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
  if (parts.size() != 2) return std::nullopt;
  bool ok = false;
  const int prefix = parts[1].toInt(&ok, 10);
  if (!ok || prefix < 0 || prefix > 32) return std::nullopt;
  int octets = 0;
  for (const QString &piece : parts[0].split(u'.', Qt::SkipEmptyParts))
    if (ipv4_net_detail::octet(piece)) ++octets;
  if (octets != 4) return std::nullopt;
  // Shifting a 32-bit value by 32 is undefined, so prefix 0 gets its mask directly. For /20 the
  // shift is 12, which gives 0xFFFFF000, or 255.255.240.0.
  const quint32 mask = prefix == 0 ? 0 : quint32(0xFFFFFFFFu << (32 - prefix));
  const QString maskText = QStringLiteral("%1.%2.%3.%4")
                               .arg(mask >> 24)
                               .arg((mask >> 16) & 0xFF)
                               .arg((mask >> 8) & 0xFF)
                               .arg(mask & 0xFF);
  return FilterIPv4Net{parts[0], maskText};
}

int FilterIPv4Net::prefixLength() const {
  int bits = 0;
  for (const QString &piece : mask.split(u'.', Qt::SkipEmptyParts))
    if (const auto v = ipv4_net_detail::octet(piece)) bits += __builtin_popcount(uint(*v));
  return bits;
}

QString FilterIPv4Net::cidrText() const { return address + QLatin1Char('/') + QString::number(prefixLength()); }

bool FilterIPv4Net::isSafeRoute() const {
  return isIPv4Literal(address) && canonicalIPLiteral(address) == address && prefixLength() >= kMinCatalogPrefix;
}

}  // namespace vantry
