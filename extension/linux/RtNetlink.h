// A small rtnetlink client over a raw NETLINK_ROUTE socket: bring a link up,
// give it addresses, add and remove routes in a routing table, and add and
// remove policy rules. Each call waits for the kernel's acknowledgement and
// returns 0 or a negative errno.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class RtNetlink {
 public:
  RtNetlink();
  ~RtNetlink();
  RtNetlink(const RtNetlink &) = delete;
  RtNetlink &operator=(const RtNetlink &) = delete;

  bool isOpen() const { return fd_ >= 0; }

  // Also sets the transmit queue length, which for a TUN device is how many
  // packets wait for its reader.
  int setLinkUp(int ifindex, int mtu, std::uint32_t txQueueLength);
  // IPv6 addresses are added without duplicate address detection.
  int addAddress(int ifindex, int family, const void *address, int prefixLength);

  enum class RouteType { viaLink, throwBack };
  // `prefsrc` may be null; it is used for routes through the link only.
  int addRoute(int family, const void *destination, int prefixLength, std::uint32_t table, RouteType type,
               int ifindex, const void *prefsrc);
  int deleteRoute(int family, const void *destination, int prefixLength, std::uint32_t table, RouteType type,
                  int ifindex);

  // Removes every route of one family in the table (what a killed run left
  // there); the number removed, or a negative errno.
  int flushTable(int family, std::uint32_t table);

  // "not fwmark <mark> lookup <table>" (invert) or "fwmark <mark> lookup <table>".
  int addRule(int family, std::uint32_t table, std::uint32_t priority, std::uint32_t fwmark, bool invert);
  int deleteRule(int family, std::uint32_t table, std::uint32_t priority, std::uint32_t fwmark, bool invert);

  static std::string errorText(int negativeErrno);

 private:
  int request(void *message, std::uint32_t length);
  int fd_ = -1;
  std::uint32_t sequence_ = 0;
};

}  // namespace platform
