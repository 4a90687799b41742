// DNS over TCP to the tunnel's DNS addresses, answered inside the packet path.
// Only DNS ever reaches port 53 of those addresses, and each connection
// carries a few length-prefixed messages, so a small responder does: it
// accepts the handshake, takes in-order data, hands out each complete query,
// sends the replies as segments and closes with the client. Out-of-order data
// is not kept (the client sends it again); our unacknowledged bytes are sent
// again when the client shows it missed them. Nothing here allocates per
// packet on the UDP path: the caller hands over only TCP to port 53.
//
// A handshake holds no place: our SYN-ACK's sequence number is a keyed hash
// of the connection and the client's own (a cookie), so a connection that
// has sent nothing yet is known again from its ACK or its first query, and a
// burst of connects can neither fill the table nor push out a connection
// that has yet to ask. A place is taken when the client first sends (or at
// its ACK while the table has room), and when the table is short of places,
// each is counted by the socket's owner on the machine (its account: see
// SenderAccounts): an owner holding a
// quarter of them takes no other's place, and one holding none finds room,
// if need be in the place of the longest-waiting query of the owner holding
// the most (a few owners' queries nobody answers cannot lock everyone out).
#include "SenderAccounts.h"
#include "SocketOwner.h"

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
  // hold a place others need. Counted from the connection's first part of a
  // query: frames begun again and again buy no more.
  static constexpr std::chrono::seconds kPartialFrameGrace{5};
  // The most places one owner takes once places run short.
  static constexpr std::size_t kMaxPerOwner = kMaxConnections / 4;
  // Short of places: from here on each new place is counted by its owner.
  static constexpr std::size_t kPressure = kMaxConnections - kMaxConnections / 4;

  // `owners`: who owns the client's socket (none: every client counts by its address);
  // `accounts`: the account each owner is (none: each uid is one).
  explicit TcpDnsResponder(SocketOwner *owners = nullptr, SenderAccounts *accounts = nullptr);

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
    Clock::time_point waitingSince;  // while replies are owed: since when the oldest is
    Clock::time_point lastSeen;
    std::optional<Clock::time_point> firstPartial;  // when `received` first began to fill
    bool spoken = false;              // either side has sent a byte
    std::optional<std::uint32_t> owner;  // the client socket's account, once asked
    bool ownerAsked = false;
  };
  using Key = std::pair<std::array<std::uint8_t, 16>, std::pair<std::array<std::uint8_t, 16>, std::uint16_t>>;

  void send(Connection &c, std::uint8_t flags, std::uint32_t seq, ByteView payload,
            const std::function<void(ByteView)> &emit, bool withMss = false) const;
  void finishIfDone(Connection &c, const std::function<void(ByteView)> &emit);
  // Whether the newcomer may take a place, freeing one when it must (a
  // connection pushed out with a query unanswered is reset); false when none may go.
  bool makeRoom(Clock::time_point now, Connection &newcomer, const std::function<void(ByteView)> &emit);
  void learnOwner(Connection &c);
  // Our initial sequence number for a connection; the low bits carry the MSS.
  std::uint32_t cookieFor(const Key &key, std::uint32_t clientInitial, std::uint64_t slot, std::uint8_t mssIndex) const;
  // The MSS index when `ours` is a cookie we gave this connection lately.
  std::optional<std::uint8_t> cookieValid(const Key &key, std::uint32_t clientInitial, std::uint32_t ours,
                                          Clock::time_point now) const;

  mutable std::mutex mutex_;
  std::map<Key, Connection> connections_;
  std::uint64_t generations_ = 0;
  SocketOwner *owners_ = nullptr;
  SenderAccounts *accounts_ = nullptr;
  std::array<std::uint64_t, 2> secret_{};
};

}  // namespace vantry
