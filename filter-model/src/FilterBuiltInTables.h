// The fixed tables no user edits. The ones both deliverables use hold the same
// values in the app and the daemon. Each is built once on first use.
#pragma once

#include "FilterDomainRules.h"

#include <QString>

#include <utility>
#include <vector>

namespace vantry {

enum class FilterDomainFunction;

namespace FilterBuiltInTables {

// Always blocked, whatever the lists say (Private Relay and resolver discovery).
const std::vector<QString> &mandatoryBlockedHosts();
// The backend platform's domain, then the product's own; never blocked.
const std::vector<QString> &alwaysAllowedDomains();
// 17 DNS-over-HTTPS resolvers, then 15 consumer VPN domains.
const std::vector<QString> &vpnAndEncryptedDNSHosts();
// The tunnel's own DNS and interface addresses.
const std::vector<QString> &tunnelOwnAddresses();
const std::vector<QString> &publicResolverAddressesV4();
const std::vector<QString> &publicResolverAddressesV6();
// Well-known names that resolve from any network.
const std::vector<QString> &healthCheckSentinels();
// (host, function) pairs in case order; 160 distinct hosts.
const std::vector<std::pair<QString, FilterDomainFunction>> &domainFunctionTable();

// Set forms of the tables, for lookups.
const FilterNameSet &mandatoryBlockedHostSet();
const FilterNameSet &alwaysAllowedDomainSet();
const FilterNameSet &tunnelOwnAddressSet();

}  // namespace FilterBuiltInTables

// Shorter names for the tables both deliverables use.
inline const std::vector<QString> &mandatoryBlockedHosts() { return FilterBuiltInTables::mandatoryBlockedHosts(); }
inline const std::vector<QString> &alwaysAllowedDomains() { return FilterBuiltInTables::alwaysAllowedDomains(); }
inline const std::vector<QString> &vpnAndEncryptedDNSHosts() { return FilterBuiltInTables::vpnAndEncryptedDNSHosts(); }
inline const std::vector<QString> &tunnelOwnAddresses() { return FilterBuiltInTables::tunnelOwnAddresses(); }
inline const std::vector<QString> &publicResolverAddressesV4() { return FilterBuiltInTables::publicResolverAddressesV4(); }
inline const std::vector<QString> &publicResolverAddressesV6() { return FilterBuiltInTables::publicResolverAddressesV6(); }

// A built-in always-allowed name (suffix rule on its normalized form).
bool isBuiltInAlwaysAllowed(const QString &name);

}  // namespace vantry
