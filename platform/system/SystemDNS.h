// The DNS servers this system hands its programs: the nameservers of
// resolv.conf, or, when that names only systemd-resolved's local stub, the
// servers resolved itself uses (over D-Bus).
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform::SystemDNS {

// Numeric addresses in order, at most 8; empty when none could be read.
std::vector<QString> servers();

// The nameserver addresses of resolv.conf text, in order, "0.0.0.0" and "::"
// left out, duplicates kept; IPv6 zone suffixes ("%eth0") dropped.
std::vector<QString> resolvConfServers(const QByteArray &text);
// Whether the addresses are only resolved's stub listeners (127.0.0.53, 127.0.0.54).
bool onlyResolvedStub(const std::vector<QString> &servers);

// Tests: read this file instead of /etc/resolv.conf (empty restores it).
void setResolvConfPathForTesting(const QString &path);

}  // namespace platform::SystemDNS
