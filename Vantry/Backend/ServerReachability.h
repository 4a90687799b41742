// Whether the backend answered lately: a request that got no HTTP answer at
// all (refused, timed out, broken off) marks it unreachable, any answer marks
// it reachable again. Pages that show what the server sent say so while it is
// unreachable, instead of passing stale or empty lists off as current.
#pragma once

#include "platform/core/HttpClient.h"
#include "platform/core/Observable.h"

namespace vantry {

class ServerReachability : public platform::ObservableObject {
 public:
  static ServerReachability &shared();

  platform::Published<bool> unreachable{this, false};

  // The outcome of one request; a cancelled one says nothing about the server.
  void note(const platform::HttpResponse &reply);
  void reset() { unreachable = false; }
};

}  // namespace vantry
