// A shell request object: it asks the home screen to open a habit's page. Every request raises
// requestCount by one, so asking twice for the same thing is seen twice.
#pragma once

#include "platform/core/Observable.h"

#include <QUuid>

#include <optional>

namespace vantry {

class HabitOpenRequest : public platform::ObservableObject {
 public:
  static HabitOpenRequest &shared();
  static void resetSharedForTesting();

  platform::Published<int> requestCount{this, 0};
  platform::Published<std::optional<QUuid>> habitId{this};

  void request(const QUuid &id);
};

}  // namespace vantry
