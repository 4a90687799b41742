#include "Keychain.h"

#include "Log.h"

#include <QMutex>

#include <libsecret/secret.h>

#include <map>

namespace platform {
namespace {

enum class Backend { Unknown, Secret, Memory };

struct State {
  QMutex mutex;
  Backend backend = Backend::Unknown;
  bool forcedMemory = false;
  std::map<std::pair<QString, QString>, QByteArray> memory;
  std::function<void()> onUnavailable;
  bool told = false;
};

State &state() {
  static State s;
  return s;
}

const SecretSchema *schema() {
  static const SecretSchema s = {
      "com.vantry.Secret", SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Called with the mutex held. Falls back to memory and tells the user once.
void fallBackToMemory(State &s, const QString &why) {
  s.backend = Backend::Memory;
  logWarning(QStringLiteral("no Secret Service (%1): secrets last only until the app quits").arg(why));
  if (!s.told && s.onUnavailable) {
    s.told = true;
    auto cb = s.onUnavailable;
    s.mutex.unlock();
    cb();
    s.mutex.lock();
  }
}

Backend backend(State &s) {
  if (s.forcedMemory) return Backend::Memory;
  if (s.backend != Backend::Unknown) return s.backend;
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
      qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    fallBackToMemory(s, QStringLiteral("no session bus"));
    return s.backend;
  }
  GError *error = nullptr;
  SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) {
    fallBackToMemory(s, error ? QString::fromUtf8(error->message) : QStringLiteral("unknown"));
    if (error) g_error_free(error);
    return s.backend;
  }
  g_object_unref(service);
  s.backend = Backend::Secret;
  return s.backend;
}

QString label(const QString &service, const QString &account) {
  return QStringLiteral("Vantry %1 (%2)").arg(service, account);
}

}  // namespace

std::optional<QByteArray> Keychain::read(const QString &service, const QString &account) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Memory) {
    auto it = s.memory.find({service, account});
    if (it == s.memory.end()) return std::nullopt;
    return it->second;
  }
  GError *error = nullptr;
  gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "service",
                                              service.toUtf8().constData(), "account",
                                              account.toUtf8().constData(), nullptr);
  if (error) {
    logWarning(QStringLiteral("keychain read failed: %1").arg(QString::fromUtf8(error->message)));
    g_error_free(error);
    return std::nullopt;
  }
  if (!secret) return std::nullopt;
  // Stored as base64 so any bytes survive the text-only password API.
  QByteArray value = QByteArray::fromBase64(QByteArray(secret));
  secret_password_free(secret);
  return value;
}

bool Keychain::write(const QString &service, const QString &account, const QByteArray &secret) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Memory) {
    s.memory[{service, account}] = secret;
    return true;
  }
  GError *error = nullptr;
  const gboolean ok = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label(service, account).toUtf8().constData(),
      secret.toBase64().constData(), nullptr, &error, "service", service.toUtf8().constData(),
      "account", account.toUtf8().constData(), nullptr);
  if (error) {
    logWarning(QStringLiteral("keychain write failed: %1").arg(QString::fromUtf8(error->message)));
    g_error_free(error);
    return false;
  }
  return ok;
}

bool Keychain::remove(const QString &service, const QString &account) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  if (backend(s) == Backend::Memory) return s.memory.erase({service, account}) > 0;
  GError *error = nullptr;
  const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service",
                                                      service.toUtf8().constData(), "account",
                                                      account.toUtf8().constData(), nullptr);
  if (error) {
    logWarning(QStringLiteral("keychain delete failed: %1").arg(QString::fromUtf8(error->message)));
    g_error_free(error);
    return false;
  }
  return removed;
}

bool Keychain::isPersistent() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  return backend(s) == Backend::Secret;
}

void Keychain::setOnUnavailable(std::function<void()> callback) {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.onUnavailable = std::move(callback);
}

void Keychain::useMemoryBackend() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.forcedMemory = true;
  s.memory.clear();
}

void Keychain::resetMemoryBackend() {
  State &s = state();
  QMutexLocker lock(&s.mutex);
  s.memory.clear();
}

}  // namespace platform
