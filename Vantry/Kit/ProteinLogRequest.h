// A shell request object: it asks the home screen to open the protein log. Every request raises
// requestCount by one, so asking twice for the same thing is seen twice.
#pragma once

#include "platform/core/Observable.h"

#include <QUuid>

#include <optional>

namespace vantry {

class ProteinLogRequest : public platform::ObservableObject {
 public:
  static ProteinLogRequest &shared();
  static void resetSharedForTesting();

  platform::Published<int> requestCount{this, 0};
  platform::Published<bool> isPending{this, false};

  void request();
};

}  // namespace vantry
