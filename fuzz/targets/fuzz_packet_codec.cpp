// Fuzzes the daemon's IPv4/IPv6/UDP/DNS codec with whatever a packet flow
// could hand it. Beyond "no crash": every error reply it builds must be a
// well-formed DNS message whose counts agree with the bytes that follow, and
// whose IP and UDP lengths agree with the datagram.
#include "PacketCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint16_t at16(vantry::ByteView b, std::size_t i) { return std::uint16_t((b[i] << 8) | b[i + 1]); }

bool wellFormed(vantry::ByteView m) {
  if (m.size() < 12) return false;
  std::size_t p = 12;
  auto name = [&] {
    for (int guard = 0; guard < 130; ++guard) {
      if (p >= m.size()) return false;
      const std::uint8_t b = m[p];
      if (b == 0) return ++p, true;
      if ((b & 0xC0) == 0xC0) return p += 2, p <= m.size();
      if (b >= 64) return false;
      p += 1 + b;
    }
    return false;
  };
  for (int i = 0; i < at16(m, 4); ++i) {
    if (!name()) return false;
    if ((p += 4) > m.size()) return false;
  }
  for (int i = 0, n = at16(m, 6) + at16(m, 8) + at16(m, 10); i < n; ++i) {
    if (!name() || p + 10 > m.size()) return false;
    if ((p += 10 + at16(m, p + 8)) > m.size()) return false;
  }
  return p == m.size();
}

void checkReply(vantry::ByteView reply, std::size_t H) {
  if (reply.size() < H + 8 + 12) std::abort();
  const bool v6 = (reply[0] >> 4) == 6;
  if (v6 ? at16(reply, 4) != reply.size() - 40 : at16(reply, 2) != reply.size()) std::abort();
  if (at16(reply, H + 4) != reply.size() - H) std::abort();
  if (!wellFormed(reply.subspan(H + 8))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const vantry::ByteView packet(data, size);
  (void)vantry::parseIPHeader(packet);
  (void)vantry::udpPayload(packet);
  (void)vantry::packetDestinationText(packet);
  (void)vantry::describeNonDNSPacket(packet);
  (void)vantry::parseDNSAnswerAddresses(packet);
  (void)vantry::registrableDomain(std::string_view(reinterpret_cast<const char *>(data), size));
  if (size > 1) (void)vantry::dnsAnswerMatchesQuery(packet.subspan(size / 2), packet.first(size / 2));
  // Upstream answers as an attacker's zone shapes them.
  const vantry::DNSAnswerInspection inspected = vantry::inspectDNSAnswer(packet);
  if (inspected.complete && !inspected.wellFormed) std::abort();
  if (size > 1) {
    const vantry::ByteView query = packet.first(size / 2), answer = packet.subspan(size / 2);
    const std::size_t limit = vantry::udpAnswerLimit(query);
    if (const auto cut = vantry::truncateDNSAnswer(answer, query, limit))
      if (cut->size() > limit || !wellFormed(*cut)) std::abort();
  }
  // The first fragment of a query too large for the tunnel gets one whole TC reply.
  if (const auto view = vantry::viewDNSQuery(packet); view && view->tooLarge) {
    std::vector<std::uint8_t> out(size + 64);
    const std::size_t n = vantry::writeDNSErrorReply(packet, view->ipHeaderLength, view->dnsOffset, 0, out, true);
    if (n) checkReply(vantry::ByteView(out.data(), n), (packet[0] >> 4) == 6 ? 40 : view->ipHeaderLength);
  }

  // A reply that takes its question's end from the view is the one that walks the question.
  if (const auto view = vantry::viewDNSQuery(packet)) {
    std::vector<std::uint8_t> fromView(size + 64), walked(size + 64);
    for (const bool truncated : {false, true}) {
      const std::size_t n = vantry::writeDNSErrorReply(packet, *view, vantry::kDNSRcodeNXDomain, fromView, truncated);
      const std::size_t m = vantry::writeDNSErrorReply(packet, view->ipHeaderLength, view->dnsOffset,
                                                      vantry::kDNSRcodeNXDomain, walked, truncated);
      if (n != m || std::memcmp(fromView.data(), walked.data(), n) != 0) std::abort();
    }
  }

  // The view that also lowers the name agrees with the plain one, and its
  // text is the name's, lowered.
  {
    std::uint8_t text[272];
    vantry::QueryNameScan scan;
    scan.text = text;
    std::optional<vantry::DNSQueryView> scanned;
    vantry::viewDNSQuery(packet, scan, scanned);
    const auto view = vantry::viewDNSQuery(packet);
    if (scanned.has_value() != view.has_value()) std::abort();
    if (view && !view->refusal && !view->tooLarge) {
      if (!scan.scanned || scanned->nameEnd != view->nameEnd || scanned->labelCount != view->labelCount) std::abort();
      const std::string name = vantry::dnsQueryName(packet, *view);
      const std::size_t n = view->nameEnd - view->nameStart - 1;
      if (name.size() != n) std::abort();
      for (std::size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (char(text[1 + i]) != (c >= 'A' && c <= 'Z' ? char(c + 32) : c)) std::abort();
      }
      // Scanning the viewed query again gives the same.
      std::uint8_t again[272];
      vantry::QueryNameScan second;
      second.text = again;
      vantry::scanQueryName(packet, *view, second);
      if (!second.scanned || second.plain != scan.plain || second.notAddress != scan.notAddress ||
          std::memcmp(again + 1, text + 1, n) != 0)
        std::abort();
    }
  }

  if (const auto query = vantry::parseDNSQuery(packet)) {
    for (std::uint16_t rcode : {vantry::kDNSRcodeNXDomain, vantry::kDNSRcodeServFail, vantry::kDNSRcodeFormErr, vantry::kDNSRcodeBadVers}) {
      if (const auto reply = vantry::makeDNSErrorReply(packet, query->ipHeaderLength, query->dnsOffset, rcode))
        checkReply(*reply, query->ipHeaderLength);
    }
    const std::size_t half = size / 2;
    if (const auto answer = vantry::makeDNSAnswerPacket(packet, packet.subspan(half))) {
      if (answer->size() != query->ipHeaderLength + 8 + (size - half)) std::abort();
    }
  }
  // Arbitrary offsets into the builder must never read or write out of bounds.
  if (size >= 2) {
    std::uint8_t out[1600];
    (void)vantry::writeDNSErrorReply(packet, data[0] % 64, data[1] % 72, 3, out);
  }
  return 0;
}
