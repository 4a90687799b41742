#include "PathMonitor.h"

#include "Log.h"

#include <QNetworkInformation>

namespace platform {

PathMonitor &PathMonitor::shared() {
  static PathMonitor monitor;
  return monitor;
}

PathMonitor::PathMonitor() {
  if (!qEnvironmentVariableIsEmpty("VANTRY_NO_NETWORK_INFORMATION") ||
      !QNetworkInformation::loadDefaultBackend()) {
    logOnce(QStringLiteral("pathmonitor"), QStringLiteral("no network information back end; assuming online"));
    return;
  }
  auto *info = QNetworkInformation::instance();
  online_ = info->reachability() != QNetworkInformation::Reachability::Disconnected;
  QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                   [this](QNetworkInformation::Reachability r) {
                     if (!forced_) changed(r != QNetworkInformation::Reachability::Disconnected);
                   });
}

bool PathMonitor::isOnline() const { return online_; }

int PathMonitor::observe(std::function<void(bool)> callback) {
  observers_[next_] = std::move(callback);
  return next_++;
}

void PathMonitor::removeObserver(int token) { observers_.erase(token); }

void PathMonitor::setOnlineForTesting(bool online) {
  forced_ = true;
  changed(online);
}

void PathMonitor::changed(bool online) {
  if (online == online_) return;
  online_ = online;
  auto copy = observers_;
  for (auto &[t, cb] : copy) cb(online);
}

}  // namespace platform
