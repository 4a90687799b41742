// The desktop's keyring for tests: holds items, and answers every call with
// `answer` while that is not Found (NoService also refuses the connection).
// Installed behind platform::Keychain with installPersistentStore.
#pragma once

#include "platform/core/Keychain.h"

#include <map>
#include <memory>

namespace vantry_test {

struct ScriptedKeyring final : platform::PersistentSecretStore {
  using SecretStatus = platform::SecretStatus;
  std::shared_ptr<SecretStatus> answer = std::make_shared<SecretStatus>(SecretStatus::Found);
  std::shared_ptr<std::map<QString, QByteArray>> items = std::make_shared<std::map<QString, QByteArray>>();

  SecretStatus connect(QString &why) override {
    why = QStringLiteral("scripted");
    return *answer == SecretStatus::NoService ? SecretStatus::NoService : SecretStatus::Found;
  }
  platform::SecretRead read(const QString &service, const QString &account) override {
    if (*answer != SecretStatus::Found) return {*answer, {}};
    const auto it = items->find(service + u'/' + account);
    if (it == items->end()) return {};
    return {SecretStatus::Found, it->second};
  }
  SecretStatus write(const QString &service, const QString &account, const QByteArray &secret) override {
    if (*answer != SecretStatus::Found) return *answer;
    (*items)[service + u'/' + account] = secret;
    return SecretStatus::Found;
  }
  SecretStatus remove(const QString &service, const QString &account) override {
    if (*answer != SecretStatus::Found) return *answer;
    return items->erase(service + u'/' + account) ? SecretStatus::Found : SecretStatus::Absent;
  }
};

}  // namespace vantry_test
