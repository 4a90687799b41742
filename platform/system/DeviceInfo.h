// Facts about this computer that screens and reports show: its name as people
// see it, the hardware model and the operating system release. Read when asked
// (the user may rename the machine while the app runs); each read is quick.
#pragma once

#include <QString>

namespace platform::DeviceInfo {

// The name the user gave the machine: hostnamed's pretty host name, else the
// host name; trimmed, empty when there is neither.
QString computerName();
// The network host name (gethostname).
QString hostName();
// The hardware model ("ThinkPad X1 Carbon Gen 9"): hostnamed's, else the
// firmware's; empty when unknown or a placeholder the maker left.
QString model();
// The release for people ("Debian GNU/Linux 12 (bookworm)") and its version ("12"), from os-release.
QString osRelease();
QString osVersion();

// Tests: ask hostnamed on this bus instead of the system bus (empty restores it),
// and read os-release and the firmware strings under `root` instead of "/".
void setSystemBusForTesting(const QString &address);
void setRootForTesting(const QString &root);

}  // namespace platform::DeviceInfo
