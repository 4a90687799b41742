#include "BrowserGuardReport.h"

#include "NativeHostInstaller.h"

#include <cmath>

namespace vantry {

namespace BrowserGuardLiveness {
QString rawValue(Status status) {
  switch (status) {
    case Status::protected_: return QStringLiteral("protected");
    case Status::unprotected: return QStringLiteral("unprotected");
    case Status::idle: return QStringLiteral("idle");
    case Status::unavailable: break;
  }
  return QStringLiteral("unavailable");
}
std::optional<Status> fromRawValue(const QString &raw) {
  for (Status s : {Status::protected_, Status::unprotected, Status::idle, Status::unavailable})
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}
}  // namespace BrowserGuardLiveness

using BrowserGuardLiveness::Status;

BrowserGuardReport BrowserGuardReport::build(platform::Date now, const Inputs &given) {
  const std::optional<BrowserGuardBeat> beat = given.beat ? given.beat : BrowserGuardBeat::load();
  BrowserGuardReport r;
  r.browserRunning = given.browserRunning ? *given.browserRunning : isChromiumBrowserRunning();
  r.nativeHostInstalled = given.nativeHostInstalled ? *given.nativeHostInstalled : isNativeHostInstalled();
  bool fresh = false;
  if (beat) {
    // A beat from the future counts as fresh; a time that is not a number does not.
    const double elapsed = now.timeIntervalSince(beat->at);
    fresh = std::isfinite(elapsed) && elapsed <= BrowserGuardLiveness::kFreshSeconds;
    r.lastBeat = beat->at;
    r.rulesVersion = beat->rulesVersion;
    r.extensionVersion = beat->extensionVersion;
    r.extensionId = beat->extensionId;
  }
  r.status = fresh ? Status::protected_ : r.browserRunning ? Status::unprotected : Status::idle;
  r.helperPath = nativeHostScriptPath();
  return r;
}

const BrowserGuardReport &BrowserGuardReport::unavailable() {
  static const BrowserGuardReport report;
  return report;
}

QString BrowserGuardReport::headline(Status status) {
  switch (status) {
    case Status::protected_: return QStringLiteral("Vantry in Chrome is on");
    case Status::unprotected: return QStringLiteral("Chrome running without Vantry");
    case Status::idle: return QStringLiteral("Vantry in Chrome is idle");
    case Status::unavailable: break;
  }
  return QStringLiteral("Vantry in Chrome is not checked yet");
}

QStringList BrowserGuardReport::debugLines() const {
  const QString dash = QStringLiteral("\u2014");
  auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return {
      QStringLiteral("status: ") + BrowserGuardLiveness::rawValue(status),
      QStringLiteral("headline: ") + headline(status),
      QStringLiteral("chrome_running: ") + flag(browserRunning),
      QStringLiteral("native_host_installed: ") + flag(nativeHostInstalled),
      QStringLiteral("helper: ") + helperPath.value_or(dash),
      QStringLiteral("last_beat: ") + (lastBeat ? platform::Iso8601::format(*lastBeat) : dash),
      QStringLiteral("rules_version: ") + (rulesVersion ? QString::number(*rulesVersion) : dash),
      QStringLiteral("extension_version: ") + extensionVersion.value_or(dash),
      QStringLiteral("extension_id: ") + extensionId.value_or(dash),
  };
}

}  // namespace vantry
