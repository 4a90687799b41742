#include "ShinglesViewModel.h"

#include "ShinglesKit/core/ShinglesSecrets.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <map>

namespace shingles {

ShinglesViewModel::ShinglesViewModel(ShinglesConfig config) : config(std::move(config)) {
  showWhatTesting_ = platform::UserDefaults::standard().boolValue(QStringLiteral("testing_banner_enabled"), true);
}

SyncEngine &ShinglesViewModel::engine() const {
  if (!engine_) engine_ = &SyncEngine::shared(config);
  return *engine_;
}

void ShinglesViewModel::requestSync() { engine().scheduleSync(true); }

void ShinglesViewModel::reloadShowWhatTesting() {
  const bool on = platform::UserDefaults::standard().boolValue(QStringLiteral("testing_banner_enabled"), true);
  if (on == showWhatTesting_) return;
  showWhatTesting_ = on;
  publishChange();
}

void ShinglesViewModel::setShowWhatTesting(bool on) {
  platform::UserDefaults::standard().set(QStringLiteral("testing_banner_enabled"), on);
  reloadShowWhatTesting();
}

// The item sync with the repository comes with the QA tool's issue: until then
// there are no local records, so nothing is pending and the lists are empty.
int ShinglesViewModel::pendingCount() const {
  observed();
  platform::notBuiltYet("ShinglesViewModel::pendingCount");
  return 0;
}

QCoro::Task<> ShinglesViewModel::refresh() {
  QCoro::Task<> sync = engine().syncNow();
  co_await std::move(sync);
}

QCoro::Task<> ShinglesViewModel::reload() {
  QCoro::Task<> sync = engine().syncNow();
  co_await std::move(sync);
}

namespace {
std::map<int, std::function<void()>> &panelHandlers() {
  static std::map<int, std::function<void()>> handlers;
  return handlers;
}
}  // namespace

void ShinglesViewModel::postOpenTestingPanel() {
  // A handler may remove itself while it runs.
  const auto handlers = panelHandlers();
  for (const auto &entry : handlers)
    if (entry.second) entry.second();
}

int ShinglesViewModel::onOpenTestingPanel(std::function<void()> handler) {
  static int next = 0;
  panelHandlers()[++next] = std::move(handler);
  return next;
}

void ShinglesViewModel::removeOpenTestingPanelHandler(int token) { panelHandlers().erase(token); }

bool ShinglesViewModel::hasGitHubToken() const {
  const SecretLookup token = ShinglesSecrets::shared().gitHubToken(config.patKey);
  if (!token.found()) return false;
  const QString t = token.value;
  return t.startsWith(QLatin1String("ghp_")) || t.startsWith(QLatin1String("github_pat_"));
}

}  // namespace shingles
