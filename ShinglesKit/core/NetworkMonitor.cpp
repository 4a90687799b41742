/*
 * Mirrors the platform path monitor's online state in one flag and passes changes to callbacks
 * kept by token; start() subscribes before it reads the current state, and both routes end in
 * setOnline().
 */
#include "NetworkMonitor.h"

#include "platform/core/PathMonitor.h"

namespace shingles {

NetworkMonitor::~NetworkMonitor() {
  if (started_) platform::PathMonitor::shared().removeObserver(pathToken_);
}

void NetworkMonitor::start() {
  if (started_) return;
  started_ = true;
  platform::PathMonitor &path = platform::PathMonitor::shared();
  pathToken_ = path.observe([this](bool online) { setOnline(online); });
  setOnline(path.isOnline());
}

void NetworkMonitor::setOnline(bool online) {
  if (online == online_) return;
  online_ = online;
  publishChange();
  // Looping over a copy lets a callback add or remove observers; the count() check skips one
  // removed during this round, and one added now waits for the next change.
  const auto copy = observers_;
  for (const auto &[token, entry] : copy)
    if (entry.first == Notice::statusChanged && observers_.count(token)) entry.second();
  if (!online) return;
  for (const auto &[token, entry] : copy)
    if (entry.first == Notice::becameAvailable && observers_.count(token)) entry.second();
}

void NetworkMonitor::setOnlineForTesting(bool online) { platform::PathMonitor::shared().setOnlineForTesting(online); }

int NetworkMonitor::observe(Notice notice, std::function<void()> callback) {
  observers_[next_] = {notice, std::move(callback)};
  return next_++;
}

void NetworkMonitor::removeObserver(int token) { observers_.erase(token); }

}  // namespace shingles
