/*
 * Turns the DNS servers the OS reports to this process into a few diagnostic sentences saying
 * whether name lookups reach the filter's own resolvers. The readout searches the server list, by
 * exact text, for the caller's tunnel resolver and for a fixed IPv6 one, then gives one of three
 * verdicts: filter off, neither address listed, or at least one listed. Nothing is kept between
 * calls, and the list comes in as an argument, so the readout also works on lists that were not
 * read from the system.
 */
#include "FilterSystemDNS.h"

#include "platform/system/SystemDNS.h"

#include <QStringList>

#include <algorithm>

namespace vantry {

namespace {
// Compared as text, so the spelling has to match what the system reports. The longer form
// fd00:13:37:0:0:0:0:1 is the same address but would not be found.
const QString kTunnelIPv6 = QStringLiteral("fd00:13:37::1");
}

std::vector<QString> systemDNSServers() { return platform::SystemDNS::servers(); }

std::vector<QString> systemDNSReadout(const std::vector<QString> &servers, const QString &tunnelResolver, bool filterOn) {
  QStringList joined;
  for (const QString &s : servers) joined << s;
  std::vector<QString> lines{QStringLiteral("servers the OS hands this app: ") +
                             (servers.empty() ? QStringLiteral("(none)") : joined.join(QStringLiteral(", ")))};
  // Tested before the search: with the filter off, a list without the tunnel resolver is normal
  // and must not be reported as a failure.
  if (!filterOn) {
    lines.push_back(QStringLiteral("  → the filter is off, so these are the device's normal DNS servers. Nothing to compare."));
    return lines;
  }
  const bool hasV4 = std::find(servers.begin(), servers.end(), tunnelResolver) != servers.end();
  const bool hasV6 = std::find(servers.begin(), servers.end(), kTunnelIPv6) != servers.end();
  // One match is enough to pass this branch. If only the IPv4 resolver is listed, the success line
  // is followed by the IPv6 warning at the end.
  if (!hasV4 && !hasV6) {
    if (!servers.empty())
      lines.push_back(QStringLiteral("  → our in-tunnel resolver (") + tunnelResolver +
                      QStringLiteral(") is NOT in that list, so the device is resolving names somewhere else entirely "
                                     "and the tunnel's DNS settings are not being used for ordinary lookups. Nothing "
                                     "the provider does can fix that; the settings are being overridden or ignored "
                                     "before any packet exists."));
    else
      lines.push_back(QStringLiteral(
          "  → the resolver configuration names NO servers at all. That is what a setup that resolves names some "
          "other way looks like from in here (encrypted DNS in systemd-resolved or a local resolver of its own), and "
          "such a configuration outranks the filter's DNS server system-wide."));
    lines.push_back(QStringLiteral(
        "  → check `resolvectl status` and /etc/resolv.conf. A DNS server set globally in NetworkManager or "
        "systemd-resolved, DNS over TLS, or a browser's own \"Use secure DNS\" outranks the filter's DNS server, and "
        "we cannot see it from inside the app."));
    return lines;
  }
  QStringList label;
  if (hasV4) label << QStringLiteral("IPv4 ") + tunnelResolver;
  if (hasV6) label << QStringLiteral("IPv6 ") + kTunnelIPv6;
  lines.push_back(QStringLiteral("  → our in-tunnel resolver (") + label.join(QStringLiteral(" and ")) +
                  QStringLiteral(") IS the system's DNS server, so the tunnel's DNS settings took effect. If the tunnel "
                                 "is still handed no packets, the queries are being lost between the resolver and the "
                                 "packet flow — that is ours to fix, and it is NOT a device-settings problem."));
  if (hasV4 && !hasV6)
    lines.push_back(QStringLiteral(
        "  → IPv6 resolver is missing from this list. A dual-stack computer can still resolve via the network's IPv6 "
        "DNS and never send us a packet."));
  return lines;
}

}  // namespace vantry
