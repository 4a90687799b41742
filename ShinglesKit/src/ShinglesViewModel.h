// The QA tool's view model: the configuration and the sync of its items.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"

#include "ShinglesKit/core/GitHubShinglesClient.h"

#include "platform/core/Observable.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace shingles {

// The local records of the QA tool's items, by repository folder.
class SyncEngine {
 public:
  // The items of one folder ("queue", "done", …) as last synced.
  std::vector<Shingle> shingles(const QString &folder) const;
};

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
  // Pulls the items from the repository, then re-reads the local records.
  QCoro::Task<> refresh();
  QCoro::Task<> reload();
  const SyncEngine &engine() const { return engine_; }

  // "openTestingPanel": asks the floating banner to open its testing panel.
  static void postOpenTestingPanel();
  static int onOpenTestingPanel(std::function<void()> handler);
  static void removeOpenTestingPanelHandler(int token);

  // A stored token in one of GitHub's personal-access-token forms, blanks trimmed.
  bool hasGitHubToken() const;

 private:
  bool showWhatTesting_ = true;
  SyncEngine engine_;
};

}  // namespace shingles
