// Where the tunnel's packets come from and go to: the TUN device in
// production, one end of a socketpair carrying raw IP datagrams in tests.
// Reads follow a read-request model: one request, then completions (possibly
// with no packet) for as long as the completion asks for the next read, then
// a new request.
#pragma once

#include "PacketCodec.h"

#include <functional>
#include <vector>

namespace vantry {

class PacketFlow {
 public:
  // True: the same completion takes the next read's packets (armed once for a
  // stream of reads, nothing allocated or locked per read); false: the reads
  // stop until the next request.
  using ReadCompletion = std::function<bool(const std::vector<ByteView> &packets)>;

  virtual ~PacketFlow() = default;
  // Issues one read request. The completion runs on the flow's own thread,
  // with the packets available at that moment, again for each read while it
  // returns true; the views stay valid only during the call. A request made
  // from inside a completion takes effect once that completion returns false.
  virtual void readPackets(ReadCompletion completion) = 0;
  // Writes one IP datagram back into the tunnel; callable from any thread.
  virtual void writePacket(ByteView packet) = 0;
  // Ends the reads; a pending request is dropped without completion, and a
  // completion that is running has ended when close returns.
  virtual void close() = 0;
};

}  // namespace vantry
