// The daemon's own packet codec: recognise a DNS query inside a raw IPv4/IPv6
// datagram, build the reply datagrams (an error code, or an upstream answer
// wrapped back into IP/UDP), describe packets that are no query, and reduce a
// name to its site. Pure functions over byte spans: no state, no Qt, callable
// from any thread (and from the fuzz target, which compiles this file alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantry {

using ByteView = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t kDNSRcodeFormErr = 1;
inline constexpr std::uint16_t kDNSRcodeServFail = 2;
inline constexpr std::uint16_t kDNSRcodeNXDomain = 3;
inline constexpr std::uint16_t kDNSRcodeBadVers = 16;  // extended: needs the OPT record

// The IP header length H, or nothing for a packet that is no IPv4/IPv6 packet.
std::optional<std::size_t> parseIPHeader(ByteView packet);

// Where the first question of a DNS query lies, without copying anything.
struct DNSQueryView {
  std::size_t ipHeaderLength = 0;  // H
  std::size_t dnsOffset = 0;       // D = H + 8
  std::size_t nameStart = 0;       // first length byte of the question name
  std::size_t nameEnd = 0;         // just past the last label
  bool terminated = false;         // a zero byte ended the name
  std::size_t labelCount = 0;
  // Set when the query is answered with this code and never decided on: the
  // question cannot be read exactly as an upstream would read it (FORMERR),
  // or it asks for an EDNS version we do not speak (BADVERS).
  std::uint16_t refusal = 0;
  // The first fragment of a datagram larger than the tunnel's MTU: the rest
  // of the query never reaches us whole, so it is answered with TC (the
  // client asks again over TCP) and never forwarded. An IPv6 fragment's
  // header counts into ipHeaderLength (48).
  bool tooLarge = false;
};
std::optional<DNSQueryView> viewDNSQuery(ByteView packet);
// What the view's one pass over a question name also gives the filter's fast
// path, when the query is decided on: the name from its first length byte
// on with every length byte a "." and ASCII upper case lowered (into `text`,
// 272 writable bytes), where each label's
// length byte lies, and what kinds of bytes the labels hold.
struct QueryNameScan {
  static constexpr std::size_t kLabels = 128;
  std::uint8_t *text = nullptr;
  std::uint8_t labelAt[kLabels];
  bool scanned = false;     // the fields below hold
  bool plain = false;       // only ASCII letters, digits, "-" and "_"
  bool notAddress = false;  // some byte rules out an address literal
};
void viewDNSQuery(ByteView packet, QueryNameScan &scan, std::optional<DNSQueryView> &view);
// The same pass for a query viewed before (one that is decided on: no
// refusal, not too large).
void scanQueryName(ByteView packet, const DNSQueryView &view, QueryNameScan &scan);

// Whether names of up to 32 bytes are checked and lowered in one 32-byte
// register (where the processor has one; on by default there) rather than in
// 16-byte chunks; returns whether that is now so. Both give the same results
// (tests compare them; the daemon never turns it off).
bool useWideNameScan(bool on);

struct DNSQuery {
  std::string name;  // labels joined with "."; a label that is not UTF-8 is empty
  std::size_t ipHeaderLength = 0;
  std::size_t dnsOffset = 0;
};
// Only whole queries whose question is read unambiguously (no refusal).
std::optional<DNSQuery> parseDNSQuery(ByteView packet);
// The name of a viewed query, as parseDNSQuery gives it.
std::string dnsQueryName(ByteView packet, const DNSQueryView &view);
// The same name written over `out`, whose storage is kept (the packet path reuses it).
void dnsQueryName(ByteView packet, const DNSQueryView &view, std::string &out);
// The same for a name's wire bytes (its labels, without the zero byte), kept apart from their packet.
std::string dnsWireNameText(ByteView labels);

// Bytes H+8 to the end.
std::optional<Bytes> udpPayload(ByteView packet);

void swapPacketAddresses(std::span<std::uint8_t> bytes);
void putUInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
std::uint16_t ipv4HeaderChecksum(ByteView bytes, std::size_t start, std::size_t length);
std::uint16_t udpChecksumIPv6(ByteView bytes, std::size_t udpOffset, std::size_t udpLength);

// A reply to the query that carries only the response code (NXDOMAIN, SERVFAIL).
// The reply is a well-formed DNS message: the header (ID, opcode, RD and CD
// as the query had them), the query's first question when it is complete, and
// an OPT record when the query carried one; every count agrees with what
// follows, and the IP and UDP lengths with the datagram.
std::optional<Bytes> makeDNSErrorReply(ByteView query, std::size_t H, std::size_t D, std::uint16_t rcode);
// The same into a caller's buffer (the packet path reuses one); returns the
// length written, 0 when no reply can be built or it does not fit.
// `truncated` sets TC (with rcode 0: "ask again over TCP").
std::size_t writeDNSErrorReply(ByteView query, std::size_t H, std::size_t D, std::uint16_t rcode,
                               std::span<std::uint8_t> out, bool truncated = false);
// The same for a viewed query (its question's end taken from the view).
std::size_t writeDNSErrorReply(ByteView query, const DNSQueryView &view, std::uint16_t rcode,
                               std::span<std::uint8_t> out, bool truncated = false);
// The same for a bare DNS message (no IP or UDP header), as DNS over TCP carries it.
std::size_t writeDNSErrorMessage(ByteView message, std::uint16_t rcode, std::span<std::uint8_t> out,
                                 bool truncated = false);
// Checks a bare DNS query message as viewDNSQuery checks a datagram's: the
// refusal code (0 when it can be decided on) and where its name lies.
std::optional<DNSQueryView> viewDNSMessage(ByteView message);

// The upstream's DNS answer wrapped into a reply datagram to the query's sender.
std::optional<Bytes> makeDNSAnswerPacket(ByteView query, ByteView answer);

// Dotted decimal or RFC 5952 text of the destination address.
std::optional<std::string> packetDestinationText(ByteView packet);

// What the diagnostics ring says about a packet that is no DNS query.
struct NonDNSDescription {
  enum class Verdict { droppedNonDNS, droppedIPv6, parseFail };
  std::string label;
  Verdict verdict = Verdict::parseFail;
  std::string detail;
};
NonDNSDescription describeNonDNSPacket(ByteView packet);

// The site of a name: its last two labels, or three under a known two-label suffix.
std::string registrableDomain(std::string_view name);

// The largest answer a UDP client of this query takes: 512 bytes without
// EDNS, else the payload size its OPT record gives (never below 512).
std::size_t udpAnswerLimit(ByteView queryMessage);
// An answer longer than `limit` cut to its header and question with TC set
// (and the answer's OPT record when the query had one and it fits), so the
// client asks again over TCP; none when the answer fits as it is.
std::optional<Bytes> truncateDNSAnswer(ByteView answer, ByteView queryMessage, std::size_t limit);
struct DNSAnswerNames;
// The same for an answer just inspected (below), which is not read again.
std::optional<Bytes> truncateDNSAnswer(ByteView answer, ByteView queryMessage, std::size_t limit,
                                       const DNSAnswerNames &inspected);

// What an upstream answer holds for the filter. `wellFormed`: it reads as
// DNS as a client would read it (the counts match the records, every length
// lies within the message and ends where the next field starts, names and
// compression pointers are valid, nothing follows the last record).
// `chain`: the names the question's name is led to through the answer's
// CNAME and DNAME records, in the order they are reached (not the question's
// name itself; lower-case labels joined with "."), as far as the message
// could be read. `complete`: well formed and every such name reached.
struct DNSAnswerInspection {
  bool wellFormed = false;
  bool complete = false;
  std::vector<std::string> chain;
};
DNSAnswerInspection inspectDNSAnswer(ByteView message);
// The same inspection into storage the caller keeps from one answer to the
// next (the daemon's screening): the chain's names side by side in one text,
// so a deep answer costs no allocation per name once the storage has grown.
struct DNSAnswerNames {
  bool wellFormed = false;
  bool complete = false;
  // Where the first question ends, and the additional section's first OPT
  // record (from the byte before its type to its end; 0: none), as far as read.
  std::size_t questionEnd = 0, optBegin = 0, optEnd = 0;
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t from = i ? ends_[i - 1] : 0;
    return std::string_view(text_).substr(from, ends_[i] - from);
  }

 private:
  friend void inspectDNSAnswer(ByteView message, DNSAnswerNames &out);
  std::string text_;
  std::vector<std::uint32_t> ends_;  // where each name ends in text_
};
void inspectDNSAnswer(ByteView message, DNSAnswerNames &out);

// The A and AAAA addresses of a DNS message's answer section, in order.
std::vector<std::string> parseDNSAnswerAddresses(ByteView message);

// Whether an upstream datagram answers the query that was sent: same ID, the
// response bit set, and the same first question (name compared without regard
// to ASCII case, type and class exactly). Anything else is not our answer.
bool dnsAnswerMatchesQuery(ByteView answer, ByteView query);

// " · " (a blank, U+00B7 and a blank) as every text of the daemon writes it.
inline constexpr std::string_view kMiddleDotSeparator = " \xC2\xB7 ";

}  // namespace vantry
