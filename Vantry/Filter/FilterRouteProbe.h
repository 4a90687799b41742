// The filter's diagnostics by hand: one DNS query sent straight to the
// daemon's own resolver (bypassing the system's), the fresh-name probe that
// asks whether ordinary lookups pass through the daemon at all, and the
// sentences the diagnostics report builds from them.
#pragma once

#include "NetworkFilterController.h"

#include "filter-model/src/FilterDiagEvent.h"
#include "filter-model/src/FilterDiagSnapshot.h"
#include "filter-model/src/FilterRunState.h"
#include "filter-model/src/FilterTunnelHeartbeat.h"

#include "platform/core/Date.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// "Not set up", "Off", "Turning on…", "On", "Turning off…".
QString filterRunStateName(FilterRunState state);

namespace FilterRouteProbe {

struct QueryResult {
  enum class Kind { answered, failed, noAnswer };
  Kind kind = Kind::noAnswer;
  QString text;  // the rcode's text, or the failure's
  bool operator==(const QueryResult &) const = default;
};

// Where the probes go: settings "filterDiagnostics.resolverIPv4", ".resolverIPv6",
// ".resolverPort" and ".probeHost" (a name the filter always blocks).
struct Target {
  QString ipv4;
  QString ipv6;
  quint16 port = 53;
  QString probeHost;
};
Target target();

// An A query for the name, id 0x7A11, recursion desired, no EDNS record.
QByteArray queryMessage(const QString &host);
QString rcodeName(quint8 rcode);
// A reply as the probe reads it: only the low four bits of byte 3.
QueryResult readReply(const QByteArray &reply);
// One UDP exchange; never fails, ends once (at the latest after the time-out).
QCoro::Task<QueryResult> query(QString host, QString server, quint16 port, double timeoutSeconds);

// The REACHABILITY lines: both direct probes and the fresh-name probe;
// `before` is the snapshot the caller fetched just before.
QCoro::Task<std::vector<QString>> reachabilityLines(NetworkFilterController &controller,
                                                    std::optional<FilterDiagSnapshot> before);
// The lines of one IPv4 probe; `arrived` is empty when a snapshot was missing.
std::vector<QString> ipv4Lines(const QString &server, const QueryResult &result, qint64 ms,
                               std::optional<bool> arrived);
QString ipv6Line(const QString &server, const QueryResult &result, qint64 ms);

QString verdictWord(FilterDiagEvent::Verdict verdict);
QString eventLine(const FilterDiagEvent &event);

// "vty-probe-" + 8 lower-case hex digits + a reserved example domain; new every call.
QString probeName();
QCoro::Task<std::vector<QString>> freshNameProbeLines(NetworkFilterController &controller);
// The fresh-name lines once the lookup and the provider's reply are in.
std::vector<QString> freshNameLines(const QString &name, NetworkFilterController::ProbeResult result, qint64 ms,
                                    const std::optional<FilterDiagSnapshot> &snapshot);

// The report's one VERDICT sentence: the first thing that is wrong.
QString verdictSentence(FilterRunState runState, const std::optional<FilterDiagSnapshot> &snapshot,
                        const std::optional<FilterTunnelHeartbeat> &beacon, const std::vector<QString> &reachability,
                        platform::Date now);
bool mentionsTunnelNeverSaw(const std::vector<QString> &lines);

}  // namespace FilterRouteProbe

// How often the daemon was started, judged from its log; empty with fewer than two starts.
std::optional<std::vector<QString>> providerRestartLines(const std::vector<QString> &lines);
// "HH:MM:SS…" as seconds since midnight (no range limits).
std::optional<int> logLineSecondsOfDay(const QString &line);
// The first array then the second, each line kept once.
std::vector<QString> mergeLogLines(const std::vector<QString> &first, const std::vector<QString> &second);

}  // namespace vantry
