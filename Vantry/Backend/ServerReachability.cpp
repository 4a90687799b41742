/*
 * Turns request outcomes into one published flag, assigned only when it changes, while the failure
 * count grows with each unanswered request.
 */
#include "ServerReachability.h"

namespace vantry {

ServerReachability &ServerReachability::shared() {
  static ServerReachability *reachability = new ServerReachability();
  return *reachability;
}

void ServerReachability::note(const platform::HttpResponse &reply) {
  if (reply.cancelled) return;
  const bool failed = reply.isTransportError();
  if (failed) ++failures_;
  if (unreachable.get() != failed) unreachable = failed;
}

}  // namespace vantry
