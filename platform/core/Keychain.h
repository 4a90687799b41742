// Secrets (tokens, keys, device ids, the widget snapshot) live here, never in
// user defaults or logs. The Secret Service (libsecret) backs it on a desktop;
// where none runs, secrets are kept in memory for this session only and the
// user is told once through `onUnavailable`. Reads are synchronous, as callers expect.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

class Keychain {
 public:
  // service + account name one item, as generic password items do.
  static std::optional<QByteArray> read(const QString &service, const QString &account);
  static bool write(const QString &service, const QString &account, const QByteArray &secret);
  static bool remove(const QString &service, const QString &account);

  // True while secrets survive a restart (a Secret Service answered).
  static bool isPersistent();
  // Called once, the first time the Secret Service is found missing.
  static void setOnUnavailable(std::function<void()> callback);

  // Tests: a fresh in-memory store, never touching the Secret Service.
  static void useMemoryBackend();
  static void resetMemoryBackend();
};

}  // namespace platform
