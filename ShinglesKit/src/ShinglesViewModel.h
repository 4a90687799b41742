// The QA tool's view model: the configuration and the sync of its items.
#pragma once

#include "ShinglesKit/src/ShinglesConfig.h"

#include "platform/core/Observable.h"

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

  // A stored token in one of GitHub's personal-access-token forms, blanks trimmed.
  bool hasGitHubToken() const;

 private:
  bool showWhatTesting_ = true;
};

}  // namespace shingles
