// The stable text that names this machine in every uptime event, traffic row
// and filter device row. Kept in the app-group suite and one Keychain item
// (service "com.vantry.filter", account "deviceId"); minted from the machine
// id (/etc/machine-id) so the app and the daemon mint the same one.
#pragma once

#include "FilterRawEnum.h"

#include "platform/core/Date.h"

#include <QString>

#include <optional>
#include <utility>

namespace vantry {

// SHA-256 of the UTF-8 text, first 16 bytes as upper-case UUID-shaped text
// (no version or variant bits): "abc" gives "BA7816BF-8F01-CFEA-4141-40DE5DAE2223".
QString sha256UUIDString(const QString &text);

namespace FilterDeviceID {

enum class Origin { restoredFromKeychain, mintedFromHardwareAnchor, mintedRandom };

inline constexpr const char *kKeychainService = "com.vantry.filter";
inline constexpr const char *kKeychainAccount = "deviceId";

// The id: the suite's, else the Keychain's, else minted. Never fails; not
// cached. The Keychain copy is written (or checked) behind, never waited for.
QString current();
std::optional<std::pair<Origin, platform::Date>> storedOrigin();
std::optional<QString> readKeychain();
void writeKeychain(const QString &id);
void syncKeychainOnce(const QString &id);
// Waits until the Keychain copy's writes and checks were made (tests, diagnostics).
void waitForKeychain();
void recordOrigin(Origin origin);
// sha256UUIDString("vantry.filter.device/" + machine id), or nothing.
std::optional<QString> hardwareAnchorID();
// 0 when the Keychain held the id, else the last add's status; nothing before any Keychain work.
std::optional<qint32> keychainStatus();

// Where the machine id is read ("/etc/machine-id").
void setMachineIdPath(const QString &path);
// Tests: forget the once-per-process Keychain check and the status.
void resetForTesting();

}  // namespace FilterDeviceID

QString rawValue(FilterDeviceID::Origin origin);
template <>
std::optional<FilterDeviceID::Origin> fromRaw<FilterDeviceID::Origin>(const QString &raw);

}  // namespace vantry
