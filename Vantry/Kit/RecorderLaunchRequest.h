// A shell request object: it asks the home screen to open the recorder. Every request raises
// requestCount by one, so asking twice for the same thing is seen twice.
#pragma once

#include "platform/core/Observable.h"

#include <QUuid>

#include <optional>

namespace vantry {

class RecorderLaunchRequest : public platform::ObservableObject {
 public:
  static RecorderLaunchRequest &shared();
  static void resetSharedForTesting();

  platform::Published<int> requestCount{this, 0};
  platform::Published<std::optional<int>> returnTab{this};
  platform::Published<bool> isPending{this, false};

  void request(std::optional<int> returnToTab = std::nullopt);
};

}  // namespace vantry
