// Connectivity: online or not, with a change callback. Backed by
// QNetworkInformation; where no back end loads it reports online.
#pragma once

#include <functional>
#include <map>

namespace platform {

class PathMonitor {
 public:
  static PathMonitor &shared();
  bool isOnline() const;
  int observe(std::function<void(bool online)> callback);
  void removeObserver(int token);
  // Tests drive connectivity by hand.
  void setOnlineForTesting(bool online);

 private:
  PathMonitor();
  void changed(bool online);
  bool online_ = true;
  bool forced_ = false;
  std::map<int, std::function<void(bool)>> observers_;
  int next_ = 1;
};

}  // namespace platform
