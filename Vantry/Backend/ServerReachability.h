// Whether the backend answered lately: a request that got no HTTP answer at
// all (refused, timed out, broken off) or the realtime socket's loss marks it
// unreachable, any answer (or the socket open again) marks it reachable
// again. Pages that show what the server sent say so while it is unreachable,
// instead of passing stale or empty lists off as current.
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
  // The realtime socket: its loss or a failed reconnect says the server is
  // gone before any request fails, and its opening is an answer. What a page
  // keeps is its own reads' business.
  void noteRealtime(bool connected) {
    if (unreachable.get() == connected) unreachable = !connected;
  }
  // Requests that got no answer so far: tells a loss the socket said from one
  // a failed request said.
  qint64 failures() const { return failures_; }
  void reset() {
    unreachable = false;
    failures_ = 0;
  }

 private:
  qint64 failures_ = 0;
};

}  // namespace vantry
