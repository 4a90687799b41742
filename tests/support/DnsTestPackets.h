// Builders and checks for raw IP/UDP/DNS datagrams as the tests send them into
// the packet flow and read the replies back.
#pragma once

#include "PacketCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sievegate_test {

using vantry::Bytes;
using vantry::ByteView;

struct QueryOptions {
  std::uint16_t id = 0x1234;
  std::uint16_t qtype = 1;  // A
  bool edns = false;
  bool dnssecOK = false;
};

// A DNS query message for the name (labels split at ".").
Bytes dnsQuery(const std::string &name, const QueryOptions &options = {});
// A DNS message from raw label bytes (no dot splitting), for odd names.
Bytes dnsQueryLabels(const std::vector<std::string> &labels, const QueryOptions &options = {});
// An answer to the query message: its ID and question, then A/AAAA records.
Bytes dnsAnswer(ByteView query, const std::vector<std::string> &addresses, std::uint8_t rcode = 0);
// The query's question, then one TXT record of `bytes` bytes in strings of up to 255.
Bytes dnsTxtAnswer(ByteView query, std::size_t bytes);
// An answer leading the question's name through `chain`: a CNAME (or, with
// type 39, DNAME, the first at the question's parent) record from each name
// to the next, then 192.0.2.7 for the last.
Bytes dnsAliasAnswer(ByteView query, const std::vector<std::string> &chain, std::uint16_t type = 5);
// An answer of alias records as given (names written whole), then 192.0.2.7
// for the question's name.
struct AliasRecord {
  std::string owner;
  std::uint16_t type;  // 5 CNAME, 39 DNAME
  std::string target;
};
Bytes dnsRecordsAnswer(ByteView query, const std::vector<AliasRecord> &records);
// The densest chain a 64 KB answer holds: `steps` CNAMEs, each target of
// `labels` labels (a label of its own in front of one shared suffix written
// once), then 192.0.2.7; the last target `last` when given. With
// `unmatchedDnames`, DNAMEs of every label count below `labels` that no name
// of the chain is under.
Bytes dnsDeepChainAnswer(ByteView query, std::size_t steps, std::size_t labels, const std::string &last = {},
                         bool unmatchedDnames = false);

// Upstream answers to the query, each broken in one way a reader of DNS must
// refuse (counts against records, lengths, names and pointers), and odd
// answers that still read as DNS. `what` names the case.
struct NamedAnswer {
  std::string what;
  Bytes answer;
};
std::vector<NamedAnswer> malformedAnswers(ByteView query);
std::vector<NamedAnswer> oddWellFormedAnswers(ByteView query);
// `steps` CNAME targets, hop0000.<zone> on, the last replaced by `last` when given.
std::vector<std::string> longChain(std::size_t steps, const std::string &zone, const std::string &last = {});

Bytes ipv4Udp(const std::string &source, const std::string &destination, std::uint16_t sourcePort,
              std::uint16_t destinationPort, ByteView payload);
Bytes ipv6Udp(const std::string &source, const std::string &destination, std::uint16_t sourcePort,
              std::uint16_t destinationPort, ByteView payload);
Bytes ipv4Tcp(const std::string &destination, std::uint16_t destinationPort, std::size_t totalLength);

// A query from the machine to the tunnel's resolver address.
Bytes queryPacket(const std::string &name, const QueryOptions &options = {}, bool ipv6 = false);

// Checks.
bool wellFormedDNS(ByteView message, std::string *why = nullptr);
bool ipv4ChecksumValid(ByteView packet);
bool udp6ChecksumValid(ByteView packet);
std::uint16_t u16(ByteView b, std::size_t at);
// The DNS message inside a reply datagram.
Bytes dnsOf(ByteView packet);
int rcodeOf(ByteView packet);
// A/AAAA addresses of the DNS message inside a reply datagram.
std::vector<std::string> answerAddresses(ByteView packet);

}  // namespace sievegate_test
