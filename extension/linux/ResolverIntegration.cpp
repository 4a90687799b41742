/*
 * Turns a mode name into a Mode and a Mode into the object that manages the resolver. Only the
 * automatic mode looks at the running system; a named mode is taken as given, without checking
 * that its service runs.
 */
#include "ResolverIntegration.h"

#include "NetworkManagerDns.h"
#include "ResolvConfManager.h"
#include "ResolvedIntegration.h"

namespace platform {

std::optional<ResolverIntegration::Mode> ResolverIntegration::modeFromText(const QString &text) {
  if (text == QLatin1String("auto")) return Mode::automatic;
  if (text == QLatin1String("resolved")) return Mode::resolved;
  if (text == QLatin1String("networkmanager")) return Mode::networkManager;
  if (text == QLatin1String("resolvconf")) return Mode::resolvConf;
  if (text == QLatin1String("none")) return Mode::none;
  return std::nullopt;
}

std::unique_ptr<ResolverIntegration> ResolverIntegration::choose(const Options &options) {
  Mode mode = options.mode;
  // The order matters when both services run: resolved is asked first and wins over
  // NetworkManager.
  if (mode == Mode::automatic) {
    if (ResolvedIntegration::isRunning()) mode = Mode::resolved;
    else if (NetworkManagerDns::isRunning()) mode = Mode::networkManager;
    else mode = Mode::resolvConf;
  }
  switch (mode) {
    case Mode::resolved: return std::make_unique<ResolvedIntegration>();
    case Mode::networkManager: return std::make_unique<NetworkManagerDns>(options.stateDir);
    case Mode::resolvConf: return std::make_unique<ResolvConfManager>(options.resolvConfPath, options.stateDir);
    case Mode::none:
    case Mode::automatic: break;
  }
  // Reached only for "none", since automatic was resolved above; callers get an object, never
  // null.
  return std::make_unique<NoResolverIntegration>();
}

}  // namespace platform
