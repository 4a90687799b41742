// An IPv6 network as the tunnel routes it: the address as written and a prefix length.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

struct FilterIPv6Net {
  // See FilterIPv4Net::kMinCatalogPrefix; a /32 is one provider's allocation.
  static constexpr int kMinCatalogPrefix = 32;

  QString address;
  int prefixLength = 0;  // 0…128

  bool operator==(const FilterIPv6Net &) const = default;

  // "addr/p" with 0 <= p <= 128 and a ":" in the address (not validated further).
  static std::optional<FilterIPv6Net> parseCIDR(const QString &text);
  QString cidrText() const;
  // A real IPv6 address and a prefix of at least kMinCatalogPrefix: safe to route.
  bool isSafeRoute() const;
};

}  // namespace vantry
