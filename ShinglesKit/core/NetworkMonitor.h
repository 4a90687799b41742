// Whether the machine is online, for the sync engine: follows the platform's
// path monitor and tells its listeners when the network comes back.
#pragma once

#include "platform/core/Observable.h"

#include <functional>
#include <map>

namespace shingles {

class NetworkMonitor : public platform::ObservableObject {
 public:
  NetworkMonitor() = default;
  ~NetworkMonitor() override;
  NetworkMonitor(const NetworkMonitor &) = delete;
  NetworkMonitor &operator=(const NetworkMonitor &) = delete;

  // Follows the platform monitor from now on; a second call does nothing.
  void start();
  // Online until the first update says otherwise.
  bool isOnline() const { return (observed(), online_); }
  // The update step: observers hear only of a change; coming back online
  // tells the "networkBecameAvailable" listeners after the status listeners.
  void setOnline(bool online);
  // Drives the platform monitor the way a real network change would.
  static void setOnlineForTesting(bool online);

  enum class Notice { statusChanged, becameAvailable };
  int observe(Notice notice, std::function<void()> callback);
  void removeObserver(int token);

 private:
  bool online_ = true;
  bool started_ = false;
  int pathToken_ = 0;
  std::map<int, std::pair<Notice, std::function<void()>>> observers_;
  int next_ = 1;
};

}  // namespace shingles
