// What this computer can prove about restarts for updates: the kernel's boot
// time (btime of /proc/stat) and the times unattended-upgrades logged that it
// was rebooting to finish an upgrade. A stop is excused as an update restart
// only on this evidence; the conclusions go to a short local log.
#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <vector>

namespace vantry::FilterUpdateEvidence {

struct Snapshot {
  std::vector<platform::Date> reboots;  // in file order; empty when the log is unreadable
  platform::Date boot;                  // whole seconds; the distant past when unreadable
  QString status;                       // one line naming what was read
};

// Where the evidence is read; settings (standard user defaults) so a test or
// an unusual system can point elsewhere.
inline constexpr const char *kProcStatPathKey = "networkFilter.updateEvidence.procStatPath";
inline constexpr const char *kUpgradesLogPathKey = "networkFilter.updateEvidence.upgradesLogPath";
inline constexpr qint64 kLogTailBytes = 4 * 1024 * 1024;
inline constexpr int kLogEntries = 100;

// Blocking file reads: run it off the main thread.
Snapshot snapshot();
// Appends "<now> <line>" to the evidence log (at most 100 entries) and to the app log.
void record(const QString &line);
QStringList log();
// The automatic-reboot lines of an unattended-upgrades log, stamped in local time.
std::vector<platform::Date> successfulUpdateReboots(const QString &logText);
// "2026-01-31T08:05:09Z".
QString utcText(platform::Date date);

}  // namespace vantry::FilterUpdateEvidence
