#include "SecretServiceKeychain.h"

#include "platform/core/Keychain.h"
#include "platform/core/Plugins.h"

namespace platform {
namespace {

// libsecret, GLib's D-Bus and libgcrypt live in the keychain plugin, opened
// by the first call (the token store's read, off the main thread), never by
// the program's own loading.
class PluginStore final : public PersistentSecretStore {
  static PersistentSecretStore *opened() {
    static PersistentSecretStore *const store = [] {
      auto *make = plugins::function<PersistentSecretStore *()>("keychain", "vantrySecretServiceStore");
      return make ? make() : nullptr;
    }();
    return store;
  }

 public:
  SecretStatus connect(QString &why) override {
    if (PersistentSecretStore *store = opened()) return store->connect(why);
    why = QStringLiteral("the keychain plugin could not be opened");
    return SecretStatus::NoService;
  }
  SecretRead read(const QString &service, const QString &account) override {
    if (PersistentSecretStore *store = opened()) return store->read(service, account);
    return {SecretStatus::NoService, {}};
  }
  SecretStatus write(const QString &service, const QString &account, const QByteArray &secret) override {
    PersistentSecretStore *store = opened();
    return store ? store->write(service, account, secret) : SecretStatus::NoService;
  }
  SecretStatus remove(const QString &service, const QString &account) override {
    PersistentSecretStore *store = opened();
    return store ? store->remove(service, account) : SecretStatus::NoService;
  }
};

}  // namespace

void installSecretServiceKeychain() { Keychain::installPersistentStore(std::make_unique<PluginStore>()); }

}  // namespace platform
