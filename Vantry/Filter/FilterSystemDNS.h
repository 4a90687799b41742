// Whether the system really hands programs the daemon's resolver: the servers
// it reports and the sentences the diagnostics report prints about them.
#pragma once

#include <QString>

#include <vector>

namespace vantry {

// The numeric DNS server addresses this process is given, at most 8.
std::vector<QString> systemDNSServers();
// Two or three lines comparing `servers` (exact text) with the daemon's resolvers.
std::vector<QString> systemDNSReadout(const std::vector<QString> &servers, const QString &tunnelResolver, bool filterOn);

}  // namespace vantry
