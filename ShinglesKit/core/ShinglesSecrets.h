// The QA tool's secrets (the repository token under the configuration's
// `patKey`) live in the keychain; a value an older build left in user
// defaults moves there on first read and leaves the defaults.
#pragma once

#include <QString>

#include <optional>

namespace shingles::ShinglesSecrets {

inline constexpr const char *kKeychainService = "com.vantry.shingles";

std::optional<QString> read(const QString &key);
bool write(const QString &key, const QString &value);

}  // namespace shingles::ShinglesSecrets
