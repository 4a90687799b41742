// Where the tunnel's packets come from and go to: the TUN device in
// production, one end of a socketpair carrying raw IP datagrams in tests.
// Reads follow the read-request model the provider's read loop is written
// for: one request, one completion (possibly with no packet), then a new request.
#pragma once

#include "PacketCodec.h"

#include <functional>
#include <vector>

namespace vantry {

class PacketFlow {
 public:
  using ReadCompletion = std::function<void(const std::vector<ByteView> &packets)>;

  virtual ~PacketFlow() = default;
  // Issues one read request. The completion runs once, on the flow's own
  // thread, with the packets available at that moment; the views stay valid
  // only during the call.
  virtual void readPackets(ReadCompletion completion) = 0;
  // Writes one IP datagram back into the tunnel; callable from any thread.
  virtual void writePacket(ByteView packet) = 0;
  // Ends the reads; a pending request is dropped without completion, and a
  // completion that is running has ended when close returns.
  virtual void close() = 0;
};

}  // namespace vantry
