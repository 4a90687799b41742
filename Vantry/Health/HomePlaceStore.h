// The user's saved home place. So far only the question the location gate asks.
#pragma once

#include <QString>

namespace vantry {

class HomePlaceStore {
 public:
  static HomePlaceStore &shared();
  // Whether a home is saved for the user id (reads the home file).
  bool hasHome(const QString &userId);

 private:
  HomePlaceStore() = default;
};

}  // namespace vantry
