#include "ShinglesSecrets.h"

#include "platform/core/Keychain.h"
#include "platform/core/UserDefaults.h"

namespace shingles::ShinglesSecrets {

namespace {

const QString service() { return QString::fromLatin1(kKeychainService); }

}  // namespace

std::optional<QString> read(const QString &key) {
  if (key.isEmpty()) return std::nullopt;
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  if (const std::optional<QString> old = defaults.string(key)) {
    // Moved once: the defaults copy goes only when the keychain took it.
    if (platform::Keychain::write(service(), key, old->toUtf8())) defaults.remove(key);
    return old;
  }
  const std::optional<QByteArray> secret = platform::Keychain::read(service(), key);
  if (!secret) return std::nullopt;
  return QString::fromUtf8(*secret);
}

bool write(const QString &key, const QString &value) {
  if (key.isEmpty()) return false;
  return platform::Keychain::write(service(), key, value.toUtf8());
}

}  // namespace shingles::ShinglesSecrets
