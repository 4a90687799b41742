/*
 * Changes links, addresses, routes and policy rules by exchanging rtnetlink messages with the
 * kernel over one socket. Each operation fills a fixed header, appends attributes and passes the
 * buffer to request(), which numbers it, sends it and waits for the acknowledgement with the same
 * number. Results are 0 or a negative errno, except that flushTable() returns how many routes it
 * removed. The socket and the sequence counter are shared without a lock, so calls on one object
 * must not overlap.
 */
#include "RtNetlink.h"

#include <cerrno>
#include <cstring>
#include <linux/fib_rules.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

namespace platform {
namespace rtnetlink_detail {

// A request under construction: the netlink header, a fixed family header,
// then attributes.
struct Message {
  // attribute() does not check the space left, so what is built here must fit. The largest route
  // request, IPv6 with a preferred source, takes 28 + 20 + 8 + 8 + 20 = 84 bytes.
  alignas(NLMSG_ALIGNTO) unsigned char buffer[1024];
  nlmsghdr *header() { return reinterpret_cast<nlmsghdr *>(buffer); }

  // NLM_F_ACK is set on each message because the kernel otherwise stays silent on success, and
  // request() would wait forever.
  Message(std::uint16_t type, std::uint16_t flags, const void *fixed, std::size_t fixedLength) {
    std::memset(buffer, 0, sizeof buffer);
    nlmsghdr *h = header();
    h->nlmsg_type = type;
    h->nlmsg_flags = std::uint16_t(NLM_F_REQUEST | NLM_F_ACK | flags);
    h->nlmsg_len = NLMSG_LENGTH(fixedLength);
    std::memcpy(NLMSG_DATA(h), fixed, fixedLength);
  }
  void attribute(std::uint16_t type, const void *data, std::size_t length) {
    nlmsghdr *h = header();
    auto *rta = reinterpret_cast<rtattr *>(buffer + NLMSG_ALIGN(h->nlmsg_len));
    rta->rta_type = type;
    rta->rta_len = std::uint16_t(RTA_LENGTH(length));
    std::memcpy(RTA_DATA(rta), data, length);
    // The total length grows by the padded size while rta_len keeps the exact one. A 32-bit value
    // has rta_len 8 and takes a 28-byte message to 36.
    h->nlmsg_len = NLMSG_ALIGN(h->nlmsg_len) + RTA_ALIGN(rta->rta_len);
  }
  void u32(std::uint16_t type, std::uint32_t value) { attribute(type, &value, sizeof value); }
};

std::size_t addressLength(int family) { return family == AF_INET6 ? 16 : 4; }

// Reads the kernel's messages answering request `sequence`, handing each to
// `visit` until it returns a result (0 or a negative errno).
int receive(int fd, std::uint32_t sequence, const std::function<std::optional<int>(const nlmsghdr *)> &visit) {
  alignas(NLMSG_ALIGNTO) unsigned char reply[32768];
  for (;;) {
    const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    unsigned remaining = unsigned(n);
    for (auto *r = reinterpret_cast<nlmsghdr *>(reply); NLMSG_OK(r, remaining); r = NLMSG_NEXT(r, remaining)) {
      // Answers to another request, such as one abandoned earlier, may still be queued; they are
      // skipped rather than taken for this one's result.
      if (r->nlmsg_seq != sequence) continue;
      if (const auto result = visit(r)) return *result;
    }
  }
}

}  // namespace rtnetlink_detail

namespace rnd = rtnetlink_detail;

RtNetlink::RtNetlink() {
  fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd_ < 0) return;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  // With nl_pid left at 0 the kernel picks a unique port id for the socket.
  if (::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
    ::close(fd_);
    // A negative descriptor is the mark of a failed setup: later calls return -EBADF instead of
    // touching a closed socket.
    fd_ = -1;
  }
}

RtNetlink::~RtNetlink() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RtNetlink::errorText(int negativeErrno) { return std::strerror(-negativeErrno); }

int RtNetlink::request(void *message, std::uint32_t length) {
  if (fd_ < 0) return -EBADF;
  auto *h = static_cast<nlmsghdr *>(message);
  h->nlmsg_seq = ++sequence_;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd_, message, length, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0) return -errno;
  return rnd::receive(fd_, sequence_, [](const nlmsghdr *r) -> std::optional<int> {
    if (r->nlmsg_type == NLMSG_ERROR) return static_cast<const nlmsgerr *>(NLMSG_DATA(r))->error;  // 0: acknowledged
    return std::nullopt;
  });
}

int RtNetlink::setLinkUp(int ifindex, int mtu, std::uint32_t txQueueLength) {
  ifinfomsg info{};
  info.ifi_family = AF_UNSPEC;
  info.ifi_index = ifindex;
  info.ifi_flags = IFF_UP;
  // ifi_change is the mask of flags to modify, so the link's other flags stay as they are.
  info.ifi_change = IFF_UP;
  rnd::Message m(RTM_NEWLINK, 0, &info, sizeof info);
  m.u32(IFLA_MTU, std::uint32_t(mtu));
  m.u32(IFLA_TXQLEN, txQueueLength);
  return request(m.buffer, m.header()->nlmsg_len);
}

int RtNetlink::addAddress(int ifindex, int family, const void *address, int prefixLength) {
  ifaddrmsg a{};
  a.ifa_family = std::uint8_t(family);
  a.ifa_prefixlen = std::uint8_t(prefixLength);
  // Skips IPv6 duplicate address detection, so the address is usable at once instead of staying
  // tentative.
  a.ifa_flags = family == AF_INET6 ? IFA_F_NODAD : 0;
  a.ifa_scope = RT_SCOPE_UNIVERSE;
  a.ifa_index = std::uint32_t(ifindex);
  // Create together with replace lets the same address be set again without an "already exists"
  // error.
  rnd::Message m(RTM_NEWADDR, NLM_F_CREATE | NLM_F_REPLACE, &a, sizeof a);
  m.attribute(IFA_LOCAL, address, rnd::addressLength(family));
  m.attribute(IFA_ADDRESS, address, rnd::addressLength(family));
  return request(m.buffer, m.header()->nlmsg_len);
}

int RtNetlink::addRoute(int family, const void *destination, int prefixLength, std::uint32_t table, RouteType type,
                        int ifindex, const void *prefsrc) {
  rtmsg r{};
  r.rtm_family = std::uint8_t(family);
  r.rtm_dst_len = std::uint8_t(prefixLength);
  // The header's table field has only 8 bits; the real number goes in RTA_TABLE, so that a table
  // such as 1000 fits.
  r.rtm_table = RT_TABLE_UNSPEC;
  r.rtm_protocol = RTPROT_STATIC;
  r.rtm_scope = type == RouteType::viaLink ? RT_SCOPE_LINK : RT_SCOPE_UNIVERSE;
  // A throw route ends the lookup in this table as if nothing had matched, and the kernel goes on
  // to the next policy rule.
  r.rtm_type = type == RouteType::viaLink ? RTN_UNICAST : RTN_THROW;
  rnd::Message m(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_REPLACE, &r, sizeof r);
  m.attribute(RTA_DST, destination, rnd::addressLength(family));
  m.u32(RTA_TABLE, table);
  if (type == RouteType::viaLink) {
    m.u32(RTA_OIF, std::uint32_t(ifindex));
    if (prefsrc) m.attribute(RTA_PREFSRC, prefsrc, rnd::addressLength(family));
  }
  return request(m.buffer, m.header()->nlmsg_len);
}

int RtNetlink::deleteRoute(int family, const void *destination, int prefixLength, std::uint32_t table, RouteType type,
                           int ifindex) {
  rtmsg r{};
  r.rtm_family = std::uint8_t(family);
  r.rtm_dst_len = std::uint8_t(prefixLength);
  r.rtm_table = RT_TABLE_UNSPEC;
  // In a deletion this scope acts as a wildcard, so the scope given when the route was added need
  // not be repeated.
  r.rtm_scope = RT_SCOPE_NOWHERE;
  r.rtm_type = type == RouteType::viaLink ? RTN_UNICAST : RTN_THROW;
  rnd::Message m(RTM_DELROUTE, 0, &r, sizeof r);
  m.attribute(RTA_DST, destination, rnd::addressLength(family));
  m.u32(RTA_TABLE, table);
  // Without an index the route is matched on any interface.
  if (type == RouteType::viaLink && ifindex > 0) m.u32(RTA_OIF, std::uint32_t(ifindex));
  return request(m.buffer, m.header()->nlmsg_len);
}

int RtNetlink::flushTable(int family, std::uint32_t table) {
  if (fd_ < 0) return -EBADF;
  struct {
    nlmsghdr header;
    rtmsg route;
  } dump{};
  dump.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  dump.header.nlmsg_type = RTM_GETROUTE;
  dump.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  dump.header.nlmsg_seq = ++sequence_;
  dump.route.rtm_family = std::uint8_t(family);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd_, &dump, dump.header.nlmsg_len, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) < 0)
    return -errno;
  // Collect the table's routes first: deleting while the dump runs would disturb it.
  std::vector<std::vector<unsigned char>> routes;
  const int result = rnd::receive(fd_, sequence_, [&](const nlmsghdr *r) -> std::optional<int> {
    if (r->nlmsg_type == NLMSG_DONE) return 0;
    if (r->nlmsg_type == NLMSG_ERROR) return static_cast<const nlmsgerr *>(NLMSG_DATA(r))->error;
    if (r->nlmsg_type != RTM_NEWROUTE) return std::nullopt;
    const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(r));
    // Starts from the 8-bit header field and lets RTA_TABLE override it, as only the attribute can
    // hold a number above 255.
    std::uint32_t routeTable = route->rtm_table;
    int length = int(RTM_PAYLOAD(r));
    for (auto *a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length))
      if (a->rta_type == RTA_TABLE) std::memcpy(&routeTable, RTA_DATA(a), sizeof routeTable);
    if (routeTable == table) {
      const auto *bytes = reinterpret_cast<const unsigned char *>(r);
      // Copied whole, because the receive buffer is reused by the next read and gone after the
      // dump.
      routes.emplace_back(bytes, bytes + r->nlmsg_len);
    }
    return std::nullopt;
  });
  if (result != 0) return result;
  int removed = 0;
  for (std::vector<unsigned char> &route : routes) {
    auto *h = reinterpret_cast<nlmsghdr *>(route.data());
    // The dumped route already holds the header and attributes that identify it, so the same bytes
    // serve as the delete request; request() gives them a fresh sequence number.
    h->nlmsg_type = RTM_DELROUTE;
    h->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    // A route that cannot be deleted, perhaps gone meanwhile, is left out of the count and does
    // not stop the rest.
    if (request(route.data(), h->nlmsg_len) == 0) ++removed;
  }
  return removed;
}

namespace rtnetlink_detail {
// The full mask compares the whole mark. With `invert` the rule applies to the packets that do not
// match: for mark 1, those marked 0 or 2 look up `table` and those marked 1 pass on.
Message ruleMessage(std::uint16_t type, std::uint16_t flags, int family, std::uint32_t table, std::uint32_t priority,
                    std::uint32_t fwmark, bool invert) {
  fib_rule_hdr h{};
  h.family = std::uint8_t(family);
  h.table = RT_TABLE_UNSPEC;
  h.action = FR_ACT_TO_TBL;
  h.flags = invert ? FIB_RULE_INVERT : 0;
  Message m(type, flags, &h, sizeof h);
  m.u32(FRA_PRIORITY, priority);
  m.u32(FRA_TABLE, table);
  m.u32(FRA_FWMARK, fwmark);
  m.u32(FRA_FWMASK, 0xFFFFFFFFu);
  return m;
}
}  // namespace rtnetlink_detail

int RtNetlink::addRule(int family, std::uint32_t table, std::uint32_t priority, std::uint32_t fwmark, bool invert) {
  // NLM_F_EXCL makes the kernel report an identical rule instead of adding a second one; that
  // report counts as success below, so adding twice is harmless.
  rnd::Message m = rnd::ruleMessage(RTM_NEWRULE, NLM_F_CREATE | NLM_F_EXCL, family, table, priority, fwmark, invert);
  const int r = request(m.buffer, m.header()->nlmsg_len);
  return r == -EEXIST ? 0 : r;
}

// Takes the same values as addRule(), since the kernel picks the rule to remove by comparing them.
// A rule that is not there comes back as a negative errno.
int RtNetlink::deleteRule(int family, std::uint32_t table, std::uint32_t priority, std::uint32_t fwmark, bool invert) {
  rnd::Message m = rnd::ruleMessage(RTM_DELRULE, 0, family, table, priority, fwmark, invert);
  return request(m.buffer, m.header()->nlmsg_len);
}

}  // namespace platform
