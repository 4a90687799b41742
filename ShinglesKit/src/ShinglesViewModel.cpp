#include "ShinglesViewModel.h"

#include "ShinglesSecrets.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

namespace shingles {

ShinglesViewModel::ShinglesViewModel(ShinglesConfig config) : config(std::move(config)) {
  showWhatTesting_ = platform::UserDefaults::standard().boolValue(QStringLiteral("testing_banner_enabled"), true);
}

void ShinglesViewModel::requestSync() {
  // The item sync with the repository comes with the QA tool's issue.
  platform::notBuiltYet("ShinglesViewModel::requestSync");
}

void ShinglesViewModel::reloadShowWhatTesting() {
  const bool on = platform::UserDefaults::standard().boolValue(QStringLiteral("testing_banner_enabled"), true);
  if (on == showWhatTesting_) return;
  showWhatTesting_ = on;
  publishChange();
}

bool ShinglesViewModel::hasGitHubToken() const {
  const std::optional<QString> token = ShinglesSecrets::read(config.patKey);
  if (!token) return false;
  const QString t = token->trimmed();
  return t.startsWith(QLatin1String("ghp_")) || t.startsWith(QLatin1String("github_pat_"));
}

}  // namespace shingles
