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
  // Called on the resolver's watcher thread when another program's resolver
  // file became the one to restore (its search domains may differ); set
  // before the first settings are applied.
  std::function<void()> onResolverFileChanged;

  void cancelTunnelWithError(const QString &error) override {
    if (onCancel) onCancel(error);
  }
  virtual QString description() const = 0;
  // Routes, rules and the resolver back as they were; the packet flow ends.
  virtual void teardown() = 0;
  // The next teardown leaves the resolver pointed at the tunnel for the run
  // that follows at once (ResolverIntegration::leave).
  virtual void keepResolverForRestart() {}
};

}  // namespace vantry
