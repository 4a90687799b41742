// The daemon's settings, from its command line. The defaults are the
// product's values; tests point the upstreams, the probe, the ports and the
// folders at their own places.
#pragma once

#include "extension/linux/ResolverIntegration.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantry {

struct SievegateSettings {
  QString stateDir = QStringLiteral("/var/lib/sievegate");
  QString controlSocket = QStringLiteral("/run/sievegate/control.sock");
  QString ownerFile = QStringLiteral("/etc/sievegate/owner");

  std::vector<std::string> upstreams{"1.1.1.3", "1.0.0.3"};
  std::uint16_t upstreamPort = 53;
  std::chrono::milliseconds upstreamTimeout{4000};
  std::size_t maxInFlight = 1024;  // forwarded queries waiting at once (the forwarder's default)
  std::string probeAddress = "17.253.144.10";
  std::uint16_t probePort = 443;
  std::chrono::milliseconds probeTimeout{4000};

  QString tunName = QStringLiteral("sievegate0");
  std::uint32_t routeTable = 5347;
  std::uint32_t rulePriority = 5347;
  std::uint32_t fwmark = 0x5347;
  platform::ResolverIntegration::Mode resolver = platform::ResolverIntegration::Mode::automatic;
  QString resolvConf = QStringLiteral("/etc/resolv.conf");

  // A descriptor that carries raw IP datagrams in place of a TUN device
  // (no routes, no resolver): the whole daemon without privileges.
  int packetFd = -1;

  // Only undo what a run left behind (resolver, rules, routes, TUN device,
  // control socket), then exit: the unit's ExecStopPost after any exit.
  bool cleanup = false;
  // Only record that the unit gave up restarting the daemon, then exit.
  bool failedStart = false;
  // Only complete an older activation's owner file, then exit (the package's upgrade).
  bool completeOwner = false;
  // Only tell whether the owner's switch is on (exit 0) or off (1): the unit's ExecCondition.
  bool switchedOn = false;

  // Parses the program's arguments (the first is the program); nothing and an
  // error text for a bad command line.
  static std::optional<SievegateSettings> fromArguments(const QStringList &arguments, QString *error);
  static QString usage();
};

}  // namespace vantry
