// The QA tool's view model: the configuration and the sync of its items.
#pragma once

#include "ShinglesKit/src/ShinglesConfig.h"

#include "platform/core/Observable.h"

namespace shingles {

class ShinglesViewModel : public platform::ObservableObject {
 public:
  explicit ShinglesViewModel(ShinglesConfig config) : config(std::move(config)) {}

  const ShinglesConfig config;

  // Starts an immediate sync of the items, or asks for one more while one runs.
  void requestSync();
};

}  // namespace shingles
