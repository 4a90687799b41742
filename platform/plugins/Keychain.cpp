// The keychain plugin: the Secret Service through libsecret (and GLib's D-Bus,
// libgcrypt), opened by the keychain's first use (platform/keychain).
#include "platform/core/Keychain.h"
#include "platform/core/Log.h"

#include <gio/gio.h>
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

// What a libsecret error means for the caller.
SecretStatus classify(const GError *error) {
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return SecretStatus::Locked;
  // A dismissed unlock prompt: the keyring stays locked.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED))
    return SecretStatus::Locked;
  // A keyring without the collection to keep it in (no login keyring was
  // ever made: "Object does not exist at path …/collection/login") keeps
  // nothing: there is no keyring, not a refusal.
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) return SecretStatus::NoService;
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_UNKNOWN_METHOD:
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
      case G_DBUS_ERROR_UNKNOWN_INTERFACE:
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        return SecretStatus::NoService;
      default:
        break;
    }
  }
  // No session bus to reach at all.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))
    return SecretStatus::NoService;
  return SecretStatus::Failed;
}

// Frees a libsecret error, logging each kind of failure of each call once (a
// missing keyring would otherwise log every token read).
SecretStatus take(GError *error, const char *what) {
  const SecretStatus status = classify(error);
  logOnce(QStringLiteral("secret-service-%1-%2").arg(QLatin1String(what)).arg(int(status)),
          QStringLiteral("keychain %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(error->message)));
  g_error_free(error);
  return status;
}

class SecretServiceStore final : public PersistentSecretStore {
 public:
  SecretStatus connect(QString &why) override {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      why = QStringLiteral("no session bus");
      return SecretStatus::NoService;
    }
    // GLib's shared session connection raises SIGTERM when the bus goes away;
    // losing the keyring must not end the app. The reference is kept: GLib
    // holds the shared connection only weakly, and a new one would exit on close again.
    static GDBusConnection *session = nullptr;
    if (session && g_dbus_connection_is_closed(session)) {
      g_object_unref(session);
      session = nullptr;
    }
    GError *error = nullptr;
    if (!session) session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
      // No session bus to reach, nor one to start ("Cannot autolaunch D-Bus
      // without X11 $DISPLAY"): whatever GLib calls the failure, no keyring.
      why = error ? QString::fromUtf8(error->message) : QStringLiteral("no session bus");
      if (error) g_error_free(error);
      return SecretStatus::NoService;
    }
    g_dbus_connection_set_exit_on_close(session, FALSE);
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
      why = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
      return error ? take(error, "connect") : SecretStatus::Failed;
    }
    g_object_unref(service);
    return SecretStatus::Found;
  }

  SecretRead read(const QString &service, const QString &account) override {
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.toUtf8().constData(),
                                                "account", account.toUtf8().constData(), nullptr);
    if (error) return {take(error, "read"), {}};
    if (!secret) return {};
    // Stored as base64 so any bytes survive the text-only password API.
    SecretRead found{SecretStatus::Found, QByteArray::fromBase64(QByteArray(secret))};
    secret_password_free(secret);
    return found;
  }

  SecretStatus write(const QString &service, const QString &account, const QByteArray &secret) override {
    GError *error = nullptr;
    const gboolean ok = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label(service, account).toUtf8().constData(), secret.toBase64().constData(),
        nullptr, &error, "service", service.toUtf8().constData(), "account", account.toUtf8().constData(), nullptr);
    if (error) return take(error, "write");
    return ok ? SecretStatus::Found : SecretStatus::Failed;
  }

  SecretStatus remove(const QString &service, const QString &account) override {
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service",
                                                        service.toUtf8().constData(), "account",
                                                        account.toUtf8().constData(), nullptr);
    if (error) return take(error, "delete");
    return removed ? SecretStatus::Found : SecretStatus::Absent;
  }
};

}  // namespace

}  // namespace platform

// A new store each call; the caller owns it.
extern "C" __attribute__((visibility("default"))) platform::PersistentSecretStore *vantrySecretServiceStore() {
  return new platform::SecretServiceStore();
}
