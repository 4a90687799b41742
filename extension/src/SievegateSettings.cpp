#include "SievegateSettings.h"

#include <QCommandLineParser>

namespace vantry {
namespace sievegate_settings_detail {

struct OptionSet {
  QCommandLineOption foreground{QStringLiteral("foreground"), QStringLiteral("Run in the foreground (logs to stderr).")};
  QCommandLineOption stateDir{QStringLiteral("state-dir"), QStringLiteral("State and evidence folder."), QStringLiteral("path")};
  QCommandLineOption controlSocket{QStringLiteral("control-socket"), QStringLiteral("Control socket path."), QStringLiteral("path")};
  QCommandLineOption ownerFile{QStringLiteral("owner-file"), QStringLiteral("File naming the uid allowed besides root."),
                               QStringLiteral("path")};
  QCommandLineOption upstream{QStringLiteral("upstream"), QStringLiteral("Upstream resolver address (repeatable, in order)."),
                              QStringLiteral("address")};
  QCommandLineOption upstreamPort{QStringLiteral("upstream-port"), QStringLiteral("Upstream port."), QStringLiteral("port")};
  QCommandLineOption upstreamTimeout{QStringLiteral("upstream-timeout-ms"), QStringLiteral("Per-attempt time-out."),
                                     QStringLiteral("ms")};
  QCommandLineOption maxInFlight{QStringLiteral("max-in-flight"),
                                 QStringLiteral("Forwarded queries waiting for the upstream at once."), QStringLiteral("n")};
  QCommandLineOption cleanup{QStringLiteral("cleanup"),
                             QStringLiteral("Undo what an earlier run left behind (resolver, rules, routes, socket, unfinished files) and exit.")};
  QCommandLineOption failedStart{QStringLiteral("failed-start"),
                                 QStringLiteral("Record that the service stopped restarting after repeated failures, "
                                                "or put the resolver back after any other end no start follows, and "
                                                "exit (the unit's OnFailure= and OnSuccess= service).")};
  QCommandLineOption completeOwner{QStringLiteral("complete-owner"),
                                   QStringLiteral("Complete an owner file an older activation wrote (a uid alone) with "
                                                  "the account's name and home, and exit (the package's upgrade).")};
  QCommandLineOption switchedOn{QStringLiteral("switched-on"),
                                QStringLiteral("Exit 0 when the owner's switch is on, 1 when it is off (the unit's "
                                               "ExecCondition=).")};
  QCommandLineOption probe{QStringLiteral("probe"), QStringLiteral("Reachability probe address."), QStringLiteral("address")};
  QCommandLineOption probePort{QStringLiteral("probe-port"), QStringLiteral("Reachability probe TCP port."), QStringLiteral("port")};
  QCommandLineOption probeTimeout{QStringLiteral("probe-timeout-ms"), QStringLiteral("Probe time-out."), QStringLiteral("ms")};
  QCommandLineOption tunName{QStringLiteral("tun-name"), QStringLiteral("TUN device name."), QStringLiteral("name")};
  QCommandLineOption routeTable{QStringLiteral("route-table"), QStringLiteral("Routing table of the tunnel."), QStringLiteral("id")};
  QCommandLineOption rulePriority{QStringLiteral("rule-priority"), QStringLiteral("Priority of the routing rule."),
                                  QStringLiteral("n")};
  QCommandLineOption fwmark{QStringLiteral("fwmark"), QStringLiteral("Mark of the daemon's own sockets."), QStringLiteral("mark")};
  QCommandLineOption resolver{QStringLiteral("resolver"),
                              QStringLiteral("auto, resolved, networkmanager, resolvconf or none."), QStringLiteral("mode")};
  QCommandLineOption resolvConf{QStringLiteral("resolv-conf"), QStringLiteral("The resolv.conf to manage."), QStringLiteral("path")};
  QCommandLineOption packetFd{QStringLiteral("packet-fd"), QStringLiteral("Descriptor carrying IP datagrams instead of a TUN device."),
                              QStringLiteral("fd")};

  void addTo(QCommandLineParser &p) {
    p.addOptions({foreground, stateDir, controlSocket, ownerFile, upstream, upstreamPort, upstreamTimeout, maxInFlight, cleanup, failedStart, completeOwner, switchedOn, probe,
                  probePort, probeTimeout, tunName, routeTable, rulePriority, fwmark, resolver, resolvConf, packetFd});
  }
};

std::optional<unsigned long> number(const QString &text, unsigned long max) {
  bool ok = false;
  const unsigned long v = text.startsWith(QLatin1String("0x")) ? text.mid(2).toULong(&ok, 16) : text.toULong(&ok, 10);
  if (!ok || v > max) return std::nullopt;
  return v;
}

}  // namespace sievegate_settings_detail

QString SievegateSettings::usage() {
  QCommandLineParser p;
  sievegate_settings_detail::OptionSet o;
  o.addTo(p);
  p.addHelpOption();
  return p.helpText();
}

std::optional<SievegateSettings> SievegateSettings::fromArguments(const QStringList &arguments, QString *error) {
  namespace ssd = sievegate_settings_detail;
  QCommandLineParser p;
  ssd::OptionSet o;
  o.addTo(p);
  if (!p.parse(arguments)) {
    if (error) *error = p.errorText();
    return std::nullopt;
  }
  SievegateSettings s;
  auto fail = [&](const QString &why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (p.isSet(o.stateDir)) s.stateDir = p.value(o.stateDir);
  if (p.isSet(o.controlSocket)) s.controlSocket = p.value(o.controlSocket);
  if (p.isSet(o.ownerFile)) s.ownerFile = p.value(o.ownerFile);
  if (p.isSet(o.upstream)) {
    s.upstreams.clear();
    for (const QString &u : p.values(o.upstream)) s.upstreams.push_back(u.toStdString());
  }
  auto port = [&](const QCommandLineOption &opt, std::uint16_t &out) {
    if (!p.isSet(opt)) return true;
    const auto v = ssd::number(p.value(opt), 65535);
    if (!v || *v == 0) return false;
    out = std::uint16_t(*v);
    return true;
  };
  auto millis = [&](const QCommandLineOption &opt, std::chrono::milliseconds &out) {
    if (!p.isSet(opt)) return true;
    const auto v = ssd::number(p.value(opt), 600000);
    if (!v || *v == 0) return false;
    out = std::chrono::milliseconds(*v);
    return true;
  };
  auto u32 = [&](const QCommandLineOption &opt, std::uint32_t &out) {
    if (!p.isSet(opt)) return true;
    const auto v = ssd::number(p.value(opt), 0xFFFFFFFFul);
    if (!v) return false;
    out = std::uint32_t(*v);
    return true;
  };
  if (!port(o.upstreamPort, s.upstreamPort)) return fail(QStringLiteral("bad --upstream-port"));
  if (!millis(o.upstreamTimeout, s.upstreamTimeout)) return fail(QStringLiteral("bad --upstream-timeout-ms"));
  if (p.isSet(o.maxInFlight)) {
    const auto v = ssd::number(p.value(o.maxInFlight), 100000);
    if (!v || *v == 0) return fail(QStringLiteral("bad --max-in-flight"));
    s.maxInFlight = *v;
  }
  s.cleanup = p.isSet(o.cleanup);
  s.failedStart = p.isSet(o.failedStart);
  s.completeOwner = p.isSet(o.completeOwner);
  s.switchedOn = p.isSet(o.switchedOn);
  if (p.isSet(o.probe)) s.probeAddress = p.value(o.probe).toStdString();
  if (!port(o.probePort, s.probePort)) return fail(QStringLiteral("bad --probe-port"));
  if (!millis(o.probeTimeout, s.probeTimeout)) return fail(QStringLiteral("bad --probe-timeout-ms"));
  if (p.isSet(o.tunName)) s.tunName = p.value(o.tunName);
  if (!u32(o.routeTable, s.routeTable) || s.routeTable == 0 || (s.routeTable >= 253 && s.routeTable <= 255))
    return fail(QStringLiteral("bad --route-table"));
  if (!u32(o.rulePriority, s.rulePriority)) return fail(QStringLiteral("bad --rule-priority"));
  if (!u32(o.fwmark, s.fwmark) || s.fwmark == 0) return fail(QStringLiteral("bad --fwmark"));
  if (p.isSet(o.resolver)) {
    const auto mode = platform::ResolverIntegration::modeFromText(p.value(o.resolver));
    if (!mode) return fail(QStringLiteral("bad --resolver"));
    s.resolver = *mode;
  }
  if (p.isSet(o.resolvConf)) s.resolvConf = p.value(o.resolvConf);
  if (p.isSet(o.packetFd)) {
    const auto fd = ssd::number(p.value(o.packetFd), 65535);
    if (!fd || *fd < 3) return fail(QStringLiteral("bad --packet-fd"));
    s.packetFd = int(*fd);
  }
  return s;
}

}  // namespace vantry
