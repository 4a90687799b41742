// An IPv4 network as the tunnel routes it: the address as written and a dotted mask.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

struct FilterIPv4Net {
  // Networks wider than this never come from the catalogue: a short prefix
  // would route most of the address space into the tunnel.
  static constexpr int kMinCatalogPrefix = 8;

  QString address;  // as written in the CIDR text
  QString mask;     // e.g. "255.255.255.0"

  bool operator==(const FilterIPv4Net &) const = default;

  // "a.b.c.d/p" with 0 <= p <= 32; the address needs four octets.
  static std::optional<FilterIPv4Net> parseCIDR(const QString &text);
  // The count of one bits of the mask.
  int prefixLength() const;
  QString cidrText() const;
  // A real IPv4 address and a prefix of at least kMinCatalogPrefix: safe to route.
  bool isSafeRoute() const;
};

}  // namespace vantry
