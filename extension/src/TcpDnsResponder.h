// DNS over TCP to the tunnel's DNS addresses, answered inside the packet path.
// Only DNS ever reaches port 53 of those addresses, and each connection
// carries a few length-prefixed messages, so a small responder does: it
// accepts the handshake, takes in-order data, hands out each complete query,
// sends the replies as segments and closes with the client. Out-of-order data
// is not kept (the client sends it again); our unacknowledged bytes are sent
// again when the client shows it missed them. Nothing here allocates per
// packet on the UDP path: the caller hands over only TCP to port 53.
#pragma once

#include "PacketCodec.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

class TcpDnsResponder {
 public:
  using Clock = std::chrono::steady_clock;
  // Identifies a connection for a reply that comes later.
  struct ConnectionId {
    std::array<std::uint8_t, 16> client{}, server{};
    std::uint16_t clientPort = 0;
    bool v6 = false;
    std::uint64_t generation = 0;  // a reused address pair is another connection
    auto operator<=>(const ConnectionId &) const = default;
  };
  struct Query {
    ConnectionId connection;
    Bytes message;  // the DNS message without its length prefix
  };

  static constexpr std::size_t kMaxConnections = 256;
  static constexpr std::chrono::seconds kIdleTimeout{30};
  // How long part of a query keeps its connection from being pushed out:
  // a client sends a whole query at once; one that trickles it in does not
  // hold a place others need.
  static constexpr std::chrono::seconds kPartialFrameGrace{5};

  // Whether the packet is TCP to port 53 (IPv4 or IPv6), the only kind handle() takes.
  static bool isTcpToDnsPort(ByteView packet);

  // Takes one segment: the segments to send back go out through `emit` (one
  // IP datagram each), the complete queries are appended to `queries`.
  void handle(ByteView packet, Clock::time_point now, const std::function<void(ByteView)> &emit,
              std::vector<Query> &queries);
  // Sends a reply message on the connection; false when it is gone.
  bool reply(const ConnectionId &connection, ByteView message, const std::function<void(ByteView)> &emit);

  std::size_t connections() const;

 private:
  struct Connection {
    ConnectionId id;
    std::uint32_t clientNext = 0;  // next sequence number we expect
    std::uint32_t ourStart = 0;    // first of our bytes not yet acknowledged
    std::uint32_t ourNext = 0;     // sequence number of our next new byte
    Bytes unacknowledged;          // our bytes from ourStart on (replies, not the SYN or FIN)
    Bytes received;                // client bytes not yet a whole message
    std::uint16_t mss = 536;
    bool established = false;  // the client acknowledged our SYN
    bool clientFinished = false, weFinished = false;
    int repliesOwed = 0;
    Clock::time_point lastSeen;
    Clock::time_point partialSince;  // when `received` last began to fill
  };
  using Key = std::pair<std::array<std::uint8_t, 16>, std::pair<std::array<std::uint8_t, 16>, std::uint16_t>>;

  void send(Connection &c, std::uint8_t flags, std::uint32_t seq, ByteView payload,
            const std::function<void(ByteView)> &emit, bool withMss = false) const;
  void finishIfDone(Connection &c, const std::function<void(ByteView)> &emit);
  // Frees a place for a new connection; false when every one holds a query.
  bool makeRoom(Clock::time_point now);

  mutable std::mutex mutex_;
  std::map<Key, Connection> connections_;
  std::uint64_t generations_ = 0;
};

}  // namespace vantry
