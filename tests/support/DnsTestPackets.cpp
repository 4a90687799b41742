#include "DnsTestPackets.h"

#include <arpa/inet.h>

#include <cstring>

namespace sievegate_test {
namespace dns_packets_detail {

void put16(Bytes &b, std::uint16_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
}

std::vector<std::string> splitName(const std::string &name) {
  std::vector<std::string> labels;
  std::size_t start = 0;
  while (start < name.size()) {
    const std::size_t dot = name.find('.', start);
    const std::size_t end = dot == std::string::npos ? name.size() : dot;
    if (end > start) labels.push_back(name.substr(start, end - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return labels;
}

std::uint16_t sum16(const std::uint8_t *p, std::size_t n, std::uint32_t sum = 0) {
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += (std::uint32_t(p[i]) << 8) | p[i + 1];
  if (n % 2) sum += std::uint32_t(p[n - 1]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return std::uint16_t(sum);
}

}  // namespace dns_packets_detail

namespace dpd = dns_packets_detail;

std::uint16_t u16(ByteView b, std::size_t at) { return std::uint16_t((b[at] << 8) | b[at + 1]); }

Bytes dnsQueryLabels(const std::vector<std::string> &labels, const QueryOptions &o) {
  Bytes m;
  dpd::put16(m, o.id);
  dpd::put16(m, 0x0100);  // recursion desired
  dpd::put16(m, 1);
  dpd::put16(m, 0);
  dpd::put16(m, 0);
  dpd::put16(m, o.edns ? 1 : 0);
  for (const std::string &l : labels) {
    m.push_back(std::uint8_t(l.size()));
    m.insert(m.end(), l.begin(), l.end());
  }
  m.push_back(0);
  dpd::put16(m, o.qtype);
  dpd::put16(m, 1);
  if (o.edns) {
    m.push_back(0);
    dpd::put16(m, 41);
    dpd::put16(m, 4096);
    m.push_back(0);
    m.push_back(0);
    dpd::put16(m, o.dnssecOK ? 0x8000 : 0);
    dpd::put16(m, 0);
  }
  return m;
}

Bytes dnsQuery(const std::string &name, const QueryOptions &options) { return dnsQueryLabels(dpd::splitName(name), options); }

Bytes dnsAnswer(ByteView query, const std::vector<std::string> &addresses, std::uint8_t rcode) {
  // The question as the query carried it.
  std::size_t p = 12;
  while (query[p] != 0) p += 1 + query[p];
  p += 5;
  Bytes m(query.begin(), query.begin() + std::ptrdiff_t(p));
  m[2] = 0x81;
  m[3] = std::uint8_t(0x80 | rcode);
  m[4] = 0;
  m[5] = 1;
  m[6] = std::uint8_t(addresses.size() >> 8);
  m[7] = std::uint8_t(addresses.size());
  m[8] = m[9] = m[10] = m[11] = 0;
  for (const std::string &a : addresses) {
    std::uint8_t bytes[16];
    const bool v6 = a.find(':') != std::string::npos;
    ::inet_pton(v6 ? AF_INET6 : AF_INET, a.c_str(), bytes);
    dpd::put16(m, 0xC00C);
    dpd::put16(m, v6 ? 28 : 1);
    dpd::put16(m, 1);
    dpd::put16(m, 0);
    dpd::put16(m, 60);
    dpd::put16(m, v6 ? 16 : 4);
    m.insert(m.end(), bytes, bytes + (v6 ? 16 : 4));
  }
  return m;
}

Bytes dnsTxtAnswer(ByteView query, std::size_t bytes) {
  Bytes m = dnsAnswer(query, {});
  m[7] = 1;
  Bytes rdata;
  for (std::size_t left = bytes; left > 0;) {
    const std::size_t n = std::min<std::size_t>(left, 255);
    rdata.push_back(std::uint8_t(n));
    rdata.insert(rdata.end(), n, 'x');
    left -= n;
  }
  const std::uint8_t record[] = {0xC0, 12, 0, 16, 0, 1, 0, 0, 0, 60, std::uint8_t(rdata.size() >> 8), std::uint8_t(rdata.size())};
  m.insert(m.end(), record, record + sizeof record);
  m.insert(m.end(), rdata.begin(), rdata.end());
  return m;
}

Bytes dnsAliasAnswer(ByteView query, const std::vector<std::string> &chain, std::uint16_t type) {
  Bytes m = dnsAnswer(query, {});
  const auto wire = [](const std::string &name) {
    Bytes w;
    const Bytes q = dnsQuery(name);
    for (std::size_t p = 12; q[p] != 0; p += 1 + q[p]) w.insert(w.end(), q.begin() + std::ptrdiff_t(p), q.begin() + std::ptrdiff_t(p + 1 + q[p]));
    w.push_back(0);
    return w;
  };
  std::size_t records = 0;
  // A DNAME stands at the question's parent: it moves the names below it.
  Bytes owner = {0xC0, std::uint8_t(type == 39 ? 12 + 1 + query[12] : 12)};
  for (const std::string &target : chain) {
    const Bytes t = wire(target);
    m.insert(m.end(), owner.begin(), owner.end());
    dpd::put16(m, type);
    dpd::put16(m, 1);
    dpd::put16(m, 0);
    dpd::put16(m, 60);
    dpd::put16(m, std::uint16_t(t.size()));
    m.insert(m.end(), t.begin(), t.end());
    owner = t;
    ++records;
  }
  const std::uint8_t address[] = {192, 0, 2, 7};
  m.insert(m.end(), owner.begin(), owner.end());
  for (std::uint16_t v : {std::uint16_t(1), std::uint16_t(1), std::uint16_t(0), std::uint16_t(60), std::uint16_t(4)}) dpd::put16(m, v);
  m.insert(m.end(), address, address + 4);
  ++records;
  m[6] = std::uint8_t(records >> 8);
  m[7] = std::uint8_t(records);
  return m;
}

Bytes ipv4Udp(const std::string &source, const std::string &destination, std::uint16_t sourcePort,
              std::uint16_t destinationPort, ByteView payload) {
  Bytes p(28 + payload.size(), 0);
  p[0] = 0x45;
  p[2] = std::uint8_t(p.size() >> 8);
  p[3] = std::uint8_t(p.size());
  p[8] = 64;
  p[9] = 17;
  ::inet_pton(AF_INET, source.c_str(), p.data() + 12);
  ::inet_pton(AF_INET, destination.c_str(), p.data() + 16);
  const std::uint16_t c = std::uint16_t(~dpd::sum16(p.data(), 20));
  p[10] = std::uint8_t(c >> 8);
  p[11] = std::uint8_t(c);
  p[20] = std::uint8_t(sourcePort >> 8);
  p[21] = std::uint8_t(sourcePort);
  p[22] = std::uint8_t(destinationPort >> 8);
  p[23] = std::uint8_t(destinationPort);
  p[24] = std::uint8_t((payload.size() + 8) >> 8);
  p[25] = std::uint8_t(payload.size() + 8);
  std::memcpy(p.data() + 28, payload.data(), payload.size());
  return p;
}

Bytes ipv6Udp(const std::string &source, const std::string &destination, std::uint16_t sourcePort,
              std::uint16_t destinationPort, ByteView payload) {
  Bytes p(48 + payload.size(), 0);
  p[0] = 0x60;
  p[4] = std::uint8_t((payload.size() + 8) >> 8);
  p[5] = std::uint8_t(payload.size() + 8);
  p[6] = 17;
  p[7] = 64;
  ::inet_pton(AF_INET6, source.c_str(), p.data() + 8);
  ::inet_pton(AF_INET6, destination.c_str(), p.data() + 24);
  p[40] = std::uint8_t(sourcePort >> 8);
  p[41] = std::uint8_t(sourcePort);
  p[42] = std::uint8_t(destinationPort >> 8);
  p[43] = std::uint8_t(destinationPort);
  p[44] = p[4];
  p[45] = p[5];
  std::memcpy(p.data() + 48, payload.data(), payload.size());
  const std::uint16_t c = vantry::udpChecksumIPv6(p, 40, payload.size() + 8);
  p[46] = std::uint8_t(c >> 8);
  p[47] = std::uint8_t(c);
  return p;
}

Bytes ipv4Tcp(const std::string &destination, std::uint16_t destinationPort, std::size_t totalLength) {
  Bytes p(totalLength, 0);
  p[0] = 0x45;
  p[2] = std::uint8_t(totalLength >> 8);
  p[3] = std::uint8_t(totalLength);
  p[8] = 64;
  p[9] = 6;
  ::inet_pton(AF_INET, "10.13.37.2", p.data() + 12);
  ::inet_pton(AF_INET, destination.c_str(), p.data() + 16);
  p[20] = 0xC0;
  p[21] = 0x01;
  p[22] = std::uint8_t(destinationPort >> 8);
  p[23] = std::uint8_t(destinationPort);
  return p;
}

Bytes queryPacket(const std::string &name, const QueryOptions &options, bool ipv6) {
  const Bytes q = dnsQuery(name, options);
  return ipv6 ? ipv6Udp("fd00:13:37::2", "fd00:13:37::1", 40000, 53, q)
              : ipv4Udp("10.13.37.2", "10.13.37.1", 40000, 53, q);
}

bool wellFormedDNS(ByteView m, std::string *why) {
  auto fail = [&](const char *w) {
    if (why) *why = w;
    return false;
  };
  if (m.size() < 12) return fail("short header");
  std::size_t p = 12;
  auto name = [&]() {
    for (int guard = 0; guard < 128; ++guard) {
      if (p >= m.size()) return false;
      const std::uint8_t b = m[p];
      if (b == 0) {
        ++p;
        return true;
      }
      if ((b & 0xC0) == 0xC0) {
        p += 2;
        return p <= m.size();
      }
      if (b >= 64) return false;
      p += 1 + b;
    }
    return false;
  };
  for (int i = 0; i < u16(m, 4); ++i) {
    if (!name()) return fail("question name");
    p += 4;
    if (p > m.size()) return fail("question type and class");
  }
  const int records = u16(m, 6) + u16(m, 8) + u16(m, 10);
  for (int i = 0; i < records; ++i) {
    if (!name()) return fail("record name");
    if (p + 10 > m.size()) return fail("record header");
    const std::size_t rdlen = u16(m, p + 8);
    p += 10 + rdlen;
    if (p > m.size()) return fail("record data");
  }
  if (p != m.size()) return fail("bytes after the counted sections");
  return true;
}

bool ipv4ChecksumValid(ByteView packet) {
  const std::size_t h = std::size_t(packet[0] & 0x0F) * 4;
  return dpd::sum16(packet.data(), h) == 0xFFFF;
}

bool udp6ChecksumValid(ByteView packet) {
  const std::size_t udpLength = packet.size() - 40;
  std::uint32_t sum = dpd::sum16(packet.data() + 8, 32);
  sum += std::uint32_t(udpLength >> 16) + std::uint32_t(udpLength & 0xFFFF) + 17;
  sum = dpd::sum16(packet.data() + 40, udpLength, sum);
  return sum == 0xFFFF && u16(packet, 46) != 0;
}

Bytes dnsOf(ByteView packet) {
  const std::size_t h = (packet[0] >> 4) == 6 ? 40 : std::size_t(packet[0] & 0x0F) * 4;
  return Bytes(packet.begin() + std::ptrdiff_t(h + 8), packet.end());
}

int rcodeOf(ByteView packet) { return dnsOf(packet)[3] & 0x0F; }

std::vector<std::string> answerAddresses(ByteView packet) { return vantry::parseDNSAnswerAddresses(dnsOf(packet)); }

}  // namespace sievegate_test
