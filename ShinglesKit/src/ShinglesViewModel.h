// The QA tool's view model: the configuration and the sync of its items.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"
#include "ShinglesKit/core/SyncEngine.h"

#include "platform/core/Observable.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace shingles {

class ShinglesViewModel : public platform::ObservableObject {
 public:
  explicit ShinglesViewModel(ShinglesConfig config);

  const ShinglesConfig config;

  // Starts an immediate sync of the items, or asks for one more while one runs.
  void requestSync();

  // Whether the testing banner and panel show ("testing_banner_enabled", default on).
  bool showWhatTesting() const { return (observed(), showWhatTesting_); }
  void reloadShowWhatTesting();
  // Stores the choice under "testing_banner_enabled" and shows it.
  void setShowWhatTesting(bool on);

  // Items waiting for a tester.
  int pendingCount() const;
  // Both await one sync of the engine (and any it causes) to its end.
  QCoro::Task<> refresh();
  QCoro::Task<> reload();
  // The configuration's engine from the registry, taken on first use.
  SyncEngine &engine() const;

  // "openTestingPanel": asks the floating banner to open its testing panel.
  static void postOpenTestingPanel();
  static int onOpenTestingPanel(std::function<void()> handler);
  static void removeOpenTestingPanelHandler(int token);

  // A stored token in one of GitHub's personal-access-token forms, blanks trimmed.
  bool hasGitHubToken() const;

 private:
  bool showWhatTesting_ = true;
  mutable SyncEngine *engine_ = nullptr;
};

}  // namespace shingles
