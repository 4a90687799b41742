#include "SecretServiceKeychain.h"

#include "platform/core/Keychain.h"
#include "platform/core/Log.h"

#include <libsecret/secret.h>

namespace platform {
namespace {

const SecretSchema *schema() {
  static const SecretSchema s = {
      "com.vantry.Secret", SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

QString label(const QString &service, const QString &account) {
  return QStringLiteral("Vantry %1 (%2)").arg(service, account);
}

// Logs and frees a libsecret error; true when there was one.
bool failed(GError *error, const char *what) {
  if (!error) return false;
  logWarning(QStringLiteral("keychain %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(error->message)));
  g_error_free(error);
  return true;
}

class SecretServiceStore final : public PersistentSecretStore {
 public:
  bool connect(QString &why) override {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      why = QStringLiteral("no session bus");
      return false;
    }
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
      why = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
      if (error) g_error_free(error);
      return false;
    }
    g_object_unref(service);
    return true;
  }

  std::optional<QByteArray> read(const QString &service, const QString &account) override {
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.toUtf8().constData(),
                                                "account", account.toUtf8().constData(), nullptr);
    if (failed(error, "read") || !secret) return std::nullopt;
    // Stored as base64 so any bytes survive the text-only password API.
    QByteArray value = QByteArray::fromBase64(QByteArray(secret));
    secret_password_free(secret);
    return value;
  }

  bool write(const QString &service, const QString &account, const QByteArray &secret) override {
    GError *error = nullptr;
    const gboolean ok = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label(service, account).toUtf8().constData(), secret.toBase64().constData(),
        nullptr, &error, "service", service.toUtf8().constData(), "account", account.toUtf8().constData(), nullptr);
    return !failed(error, "write") && ok;
  }

  bool remove(const QString &service, const QString &account) override {
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service",
                                                        service.toUtf8().constData(), "account",
                                                        account.toUtf8().constData(), nullptr);
    return !failed(error, "delete") && removed;
  }
};

}  // namespace

void installSecretServiceKeychain() { Keychain::installPersistentStore(std::make_unique<SecretServiceStore>()); }

}  // namespace platform
