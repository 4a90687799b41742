// The filter doctor's judgements: triage findings from the filter's live
// state, and the DNS self-test (which names to try, what each should give, and
// one timed lookup through the system resolver).
#pragma once

#include "filter-model/src/FilterBlockSet.h"
#include "filter-model/src/FilterDiagSnapshot.h"
#include "filter-model/src/FilterRunState.h"
#include "filter-model/src/FilterTunnelHeartbeat.h"

#include "platform/core/Date.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FilterDoctorFinding {
  enum class Severity { bad, warn, ok, info };
  Severity severity = Severity::info;
  QString title;  // also its identity in lists
  QString detail;
  bool operator==(const FilterDoctorFinding &) const = default;
};
// The case name the report prints ("bad", "warn", "ok", "info").
QString severityName(FilterDoctorFinding::Severity severity);

// What the triage reads; the page's poll loop keeps `snapshot` and `providerUnreachable`.
struct FilterDoctorState {
  FilterRunState runState = FilterRunState::notInstalled;
  std::optional<QString> lastError;
  std::optional<FilterTunnelHeartbeat> liveness;
  std::optional<FilterDiagSnapshot> snapshot;
  bool providerUnreachable = false;
};
std::vector<FilterDoctorFinding> doctorFindings(const FilterDoctorState &state, platform::Date now);
// None, or one finding about the daemon's beacon.
std::vector<FilterDoctorFinding> beaconFindings(const std::optional<FilterTunnelHeartbeat> &beacon, platform::Date now);

// The tunnel log as the doctor shows it: both logs merged, ordered by their
// first 12 characters, the newest 40, newest first.
std::vector<QString> doctorTunnelLog(const std::vector<QString> &appGroupLog,
                                     const std::optional<FilterDiagSnapshot> &snapshot);

struct FilterDNSProbe {
  struct Outcome {
    enum class Kind { resolved, error, running, nxdomain, timeout };
    Kind kind = Kind::running;
    QString text;  // the address, or the resolver's error
    bool operator==(const Outcome &) const = default;
    QString displayText() const;
  };
  QString domain;
  QString expectation;
  Outcome outcome;
  qint64 ms = 0;
  bool operator==(const FilterDNSProbe &) const = default;
};

// "NXDOMAIN (in block list)", "resolve (not blocked)" or "resolve (allowed overrides block)".
QString dnsProbeExpectation(const QString &name, const FilterBlockSet &blockSet);
// The first unblocked sentinel, the always-allowed names, the first blocked name; each once.
std::vector<QString> selfTestDomains(const FilterBlockSet &blockSet);
// One getaddrinfo (IPv4); blocks the calling thread.
FilterDNSProbe::Outcome resolveHost(const QString &name);

struct FilterTimedProbe {
  QString domain;
  FilterDNSProbe::Outcome outcome;
  qint64 ms = 0;
};
// The lookup on a thread of its own raced against the time-out; the elapsed
// milliseconds on the monotonic clock, truncated. A lookup that loses is left
// to end on its own.
QCoro::Task<FilterTimedProbe> probeDomain(QString name, double timeoutSeconds);

}  // namespace vantry
