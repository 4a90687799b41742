/*
 * Takes the addresses out of a DNS answer and keeps those inside a given network, comparing IPv4
 * as 32-bit integers under a mask and IPv6 byte by byte under a prefix length. An address or net
 * that does not parse matches nothing.
 */
#include "RouteCarving.h"

#include <arpa/inet.h>

#include <QStringList>

namespace vantry {
namespace route_carving_detail {

// Exactly four parts, each a decimal number 0…255.
std::optional<std::uint32_t> dottedQuad(const QString &text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (const QString &part : parts) {
    bool ok = false;
    const int n = part.toInt(&ok, 10);
    if (!ok || n < 0 || n > 255) return std::nullopt;
    value = (value << 8) | std::uint32_t(n);
  }
  return value;
}

bool insideV6(const in6_addr &a, const in6_addr &net, int prefix) {
  int r = prefix;
  for (int i = 0; i < 16; ++i) {
    if (r <= 0) break;
    const int k = std::min(8, r);
    // A prefix of 20 compares bytes 0 and 1 whole, then the top 4 bits of byte 2 under 0xF0. A
    // prefix of 0 matches every address.
    const std::uint8_t mask = std::uint8_t(0xFF << (8 - k));
    if ((a.s6_addr[i] & mask) != (net.s6_addr[i] & mask)) return false;
    r -= k;
  }
  return true;
}

}  // namespace route_carving_detail

std::vector<std::string> answersInsidePinnedNets(ByteView answer, const std::vector<FilterIPv4Net> &v4Nets,
                                                 const std::vector<FilterIPv6Net> &v6Nets) {
  namespace rcd = route_carving_detail;
  std::vector<std::string> inside;
  for (const std::string &a : parseDNSAnswerAddresses(answer)) {
    bool found = false;
    if (a.find(':') != std::string::npos) {
      in6_addr addr{};
      const bool addrOk = ::inet_pton(AF_INET6, a.c_str(), &addr) == 1;
      for (const FilterIPv6Net &net : v6Nets) {
        in6_addr netAddr{};
        if (::inet_pton(AF_INET6, net.address.toLatin1().constData(), &netAddr) != 1) continue;
        if (!addrOk) continue;
        if (rcd::insideV6(addr, netAddr, net.prefixLength)) {
          found = true;
          break;
        }
      }
    } else {
      const auto addr = rcd::dottedQuad(QString::fromStdString(a));
      for (const FilterIPv4Net &net : v4Nets) {
        const auto netAddr = rcd::dottedQuad(net.address);
        const auto mask = rcd::dottedQuad(net.mask);
        if (!netAddr || !mask || !addr) continue;
        if (((*addr ^ *netAddr) & *mask) == 0) {
          found = true;
          break;
        }
      }
    }
    if (found) inside.push_back(a);
  }
  return inside;
}

}  // namespace vantry
