// The developer's keys and tokens: seven masked fields, one per service, saved
// through the config script into ~/.shingles/config.json (and the secrets file
// terminals read). The repository token also lives in the app's own store, the
// one the token sheet and the repository client use.
#pragma once

#include "platform/core/Observable.h"
#include "platform/ui/Component.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace shingles {

struct CredentialKey {
  QString header;
  QString configKey;
  QString placeholder;
  QString help;  // shown while the field is not configured
  std::function<bool(const QString &)> configured;
};
// In display order, which is also the order of a save.
const std::vector<CredentialKey> &credentialKeys();

// GitHub's token prefixes: classic, then fine-grained.
bool looksLikeGitHubToken(const QString &text);

// The editor's state and its load, save and revert.
class ShinglesCredentialsModel : public platform::ObservableObject {
 public:
  using Keys = std::map<QString, QString>;
  ShinglesCredentialsModel(QString openRouterKeyKey, QString patKey);

  platform::Published<Keys> fields{this};  // by config key; a missing one is empty
  platform::Published<Keys> loaded{this};
  platform::Published<bool> saving{this, false};
  platform::Published<std::optional<QString>> status{this};
  platform::Published<std::optional<QString>> error{this};

  QString field(const QString &key) const;
  void setField(const QString &key, const QString &text);
  bool hasChanges() const;

  // The stored keys: the key file's, the app's token before the file's, the
  // file's OpenRouter key before the app's.
  void load();
  void revert();
  void fillFields(const Keys &keys);
  // Writes each changed key in order, stopping at the first failure.
  QCoro::Task<> save();

  const QString openRouterKeyKey;
  const QString patKey;
};

// Loads once the app's store has answered for both of its keys.
void loadWhenAnswered(const std::shared_ptr<ShinglesCredentialsModel> &model);

struct ShinglesCredentialsView : ui::Component<ShinglesCredentialsView> {
  QString openRouterKeyKey;
  QString patKey;
  ui::View body(ui::Context &ctx) const;
};

// The capsule Save button the keys screens share: a spinner while saving,
// filled in the accent colour when it can save.
ui::View shinglesSaveButton(bool saving, bool active, std::function<void()> action);

}  // namespace shingles
