// What the daemon adds to a tunnel host: who to tell when the provider gives
// the tunnel up, the line that says which integrations are in use, and the
// teardown after the provider stopped.
#pragma once

#include "TunnelHost.h"

#include <QString>

#include <functional>

namespace vantry {

class SystemTunnelHost : public TunnelHost {
 public:
  // Called from any thread when the provider cancels the tunnel.
  std::function<void(const QString &error)> onCancel;

  void cancelTunnelWithError(const QString &error) override {
    if (onCancel) onCancel(error);
  }
  virtual QString description() const = 0;
  // Routes, rules and the resolver back as they were; the packet flow ends.
  virtual void teardown() = 0;
};

}  // namespace vantry
