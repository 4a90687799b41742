/*
 * Builds DNS messages and the IP packets around them byte by byte, and checks or unpacks such
 * packets. Queries come first; every answer builder takes a query, has dnsAnswer() copy its
 * question, and then appends records and corrects the header counts. Since the question's name
 * always starts at byte 12, right after the header, the pointer 0xC00C serves as the owner that
 * refers back to it. The malformed answers start from a good message and break it at computed
 * offsets. The functions keep no state between calls.
 */
#include "DnsTestPackets.h"

#include <arpa/inet.h>

#include <cstdio>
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
    // Empty labels are skipped: "a..b." gives a and b, and an empty name gives no labels, which is
    // written as the root.
    if (end > start) labels.push_back(name.substr(start, end - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return labels;
}

// The ones' complement sum of big-endian words, not inverted, with carries folded back in: 0x1FFFE
// becomes 0xFFFF. An odd last byte counts as a high byte. `sum` carries on from an earlier part,
// which must have had an even length to keep the words aligned.
std::uint16_t sum16(const std::uint8_t *p, std::size_t n, std::uint32_t sum = 0) {
  for (std::size_t i = 0; i + 1 < n; i += 2) sum += (std::uint32_t(p[i]) << 8) | p[i + 1];
  if (n % 2) sum += std::uint32_t(p[n - 1]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return std::uint16_t(sum);
}

}  // namespace dns_packets_detail

namespace dpd = dns_packets_detail;

std::uint16_t u16(ByteView b, std::size_t at) { return std::uint16_t((b[at] << 8) | b[at + 1]); }

// Labels are written as given, so one may itself contain a dot, which dnsQuery() cannot express
// because it splits there. Each length goes into a single byte.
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
  // The OPT record reuses the fixed fields: the class holds the UDP payload size, 4096, and the
  // TTL holds the extended rcode, the version and the flags, where 0x8000 is the DO bit.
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

// Needs a query with one whole, uncompressed question, since the walk goes from length byte to
// length byte until it meets the zero.
Bytes dnsAnswer(ByteView query, const std::vector<std::string> &addresses, std::uint8_t rcode) {
  // The question as the query carried it.
  std::size_t p = 12;
  while (query[p] != 0) p += 1 + query[p];
  // Steps over the closing zero, the type and the class. For "a.example" the zero lies at 12 + 2 +
  // 8 = 22, so the question ends at 27.
  p += 5;
  Bytes m(query.begin(), query.begin() + std::ptrdiff_t(p));
  // Response and recursion desired; the 0x80 in the next byte is recursion available.
  m[2] = 0x81;
  m[3] = std::uint8_t(0x80 | rcode);
  m[4] = 0;
  m[5] = 1;
  m[6] = std::uint8_t(addresses.size() >> 8);
  m[7] = std::uint8_t(addresses.size());
  // An OPT record in the query was not copied, so the additional count must drop to zero with it.
  m[8] = m[9] = m[10] = m[11] = 0;
  for (const std::string &a : addresses) {
    std::uint8_t bytes[16];
    // A colon marks an IPv6 address and so chooses type 28 with 16 bytes over type 1 with 4.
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

// TXT data is a row of strings, each a length byte and at most 255 bytes: 300 bytes become strings
// of 255 and 45, which makes 302 bytes of record data.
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
    // The name is taken from a fresh query, where it starts at byte 12 uncompressed; the loop
    // copies label by label and stops before the zero.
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

namespace dns_packets_detail {

std::size_t questionEnd(ByteView query) {
  std::size_t p = 12;
  while (query[p] != 0) p += 1 + query[p];
  return p + 5;
}

// Appends one record and counts it in the section's count (6, 8 or 10).
void addRecord(Bytes &m, std::size_t countAt, const Bytes &owner, std::uint16_t type, std::uint16_t cls, const Bytes &rdata) {
  m.insert(m.end(), owner.begin(), owner.end());
  put16(m, type);
  put16(m, cls);
  put16(m, 0);
  put16(m, 60);
  put16(m, std::uint16_t(rdata.size()));
  m.insert(m.end(), rdata.begin(), rdata.end());
  // The count is read back from the message, so records can join a base that already has some.
  // They land at the end of the message, so an earlier section's records must be added before a
  // later one's.
  const std::uint16_t count = std::uint16_t(u16(m, countAt) + 1);
  m[countAt] = std::uint8_t(count >> 8);
  m[countAt + 1] = std::uint8_t(count);
}

Bytes bytesOf(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.push_back(std::uint8_t(v));
  return b;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kQuestionName = {0xC0, 12};

}  // namespace dns_packets_detail

// Every row starts from a fresh answer. In base() the single record takes 16 bytes from r: the
// owner pointer, the type at r + 2, the class at r + 4, the TTL at r + 6, the data length at r +
// 10 and the address at r + 12.
std::vector<NamedAnswer> malformedAnswers(ByteView query) {
  using namespace dpd;
  const std::size_t r = questionEnd(query);  // the first record's owner
  const auto base = [&] { return dnsAnswer(query, {"192.0.2.7"}); };
  std::vector<NamedAnswer> rows;
  auto add = [&](std::string what, Bytes m) { rows.push_back({std::move(what), std::move(m)}); };

  Bytes m = base();
  // Ends the message right after the class, before the TTL.
  m.resize(r + 6);
  add("a record cut short", m);
  m = base();
  m[6] = m[7] = 0xFF;
  add("ANCOUNT 65535 with one record", m);
  m = base();
  // The low byte of the data length: 40 bytes are claimed and 4 follow.
  m[r + 11] = 40;
  add("RDLENGTH past the end", m);
  m = base();
  // The owner's offset is written into the owner itself; with r = 27 the bytes are 0xC0 0x1B.
  m[r] = std::uint8_t(0xC0 | (r >> 8));
  m[r + 1] = std::uint8_t(r);
  add("a name that points at itself", m);
  m = base();
  // The top two bits are 01, neither a plain length (00) nor a pointer (11).
  m[r] = 0x46;
  add("a 0x46 label", m);
  m = base();
  m[r] = m[r + 1] = 0xFF;
  add("a pointer past the end", m);
  m = base();
  m[r + 1] = 2;
  add("a pointer into the header", m);
  m = dnsAnswer(query, {});
  // This record takes 2 + 10 + 2 bytes, so r + 14 is where the next one starts.
  addRecord(m, 6, kQuestionName, 5, 1, bytesOf({0xC0, int(r + 14)}));  // to the next record's owner
  addRecord(m, 6, bytesOf({1, 'b', 0}), 1, 1, bytesOf({192, 0, 2, 7}));
  add("a pointer to a later name", m);
  m = dnsAnswer(query, {});
  Bytes longName;
  // Five labels of 64 bytes with their length bytes make 320, and the closing zero 321.
  for (int i = 0; i < 5; ++i) longName = longName + bytesOf({63}) + Bytes(63, 'a');
  addRecord(m, 6, longName + bytesOf({0}), 1, 1, bytesOf({192, 0, 2, 7}));
  add("a name over 255 bytes", m);
  add("bytes after the last record", base() + bytesOf({0xDE, 0xAD, 0xBE}));
  m = dnsAnswer(query, {});
  addRecord(m, 6, kQuestionName, 1, 1, bytesOf({192, 0, 2, 7, 8}));
  add("an A record of 5 bytes", m);
  m = dnsAnswer(query, {});
  // The data length is 3 while the label claims 5 letters; the remaining letters are appended
  // outside the record.
  addRecord(m, 6, kQuestionName, 5, 1, bytesOf({5, 'a', 'l'}));
  m = m + text("ias") + bytesOf({7}) + text("example") + bytesOf({0});
  add("a CNAME whose name runs past its data", m);
  m = dnsAnswer(query, {});
  addRecord(m, 6, kQuestionName, 5, 1, bytesOf({5, 'a', 'l', 'i', 'a', 's', 0, 9, 9}));
  add("a CNAME with bytes after its name", m);
  m = base();
  // The option's header claims 8 bytes, but only 2 are left in the record.
  addRecord(m, 10, bytesOf({0}), 41, 4096, bytesOf({0, 10, 0, 8, 1, 2}));
  add("an OPT option longer than its record", m);
  m = dnsAnswer(query, {});
  Bytes stairs = kQuestionName;  // each pointer to the one before it, the first to the question
  const std::size_t first = r + 12;  // the opaque record's data
  for (std::size_t i = 1; i <= 200; ++i) put16(stairs, std::uint16_t(0xC000 | (first + 2 * (i - 1))));
  addRecord(m, 6, kQuestionName, 0xFF00, 1, stairs);
  // The owner enters at the last pointer, first + 400, and from there each step leads 2 bytes back
  // until the question's name is reached. The steps sit in a record of an unassigned type so that
  // they count as plain data.
  addRecord(m, 6, bytesOf({0xC0 | int((first + 400) >> 8), int((first + 400) & 0xFF)}), 1, 1, bytesOf({192, 0, 2, 7}));
  add("a name through 200 pointers", m);
  m = base();
  m[5] = 2;
  add("a second question missing", m);
  m = base();
  m[9] = 1;
  add("an authority record counted but absent", m);
  return rows;
}

// The counterpart of malformedAnswers(): rows that look unusual, but whose counts, lengths and
// pointers agree.
std::vector<NamedAnswer> oddWellFormedAnswers(ByteView query) {
  using namespace dpd;
  const std::size_t r = questionEnd(query);
  const auto base = [&] { return dnsAnswer(query, {"192.0.2.7"}); };
  std::vector<NamedAnswer> rows;
  auto add = [&](std::string what, Bytes m) { rows.push_back({std::move(what), std::move(m)}); };

  Bytes m = base();
  // The data of an unknown type has no structure to follow, so 0xC0 0xFF here is not a pointer.
  addRecord(m, 6, kQuestionName, 0xFF00, 1, bytesOf({0xC0, 0xFF, 0x46, 0, 1, 2, 3}));
  add("an unknown type holding pointer-like bytes", m);
  m = base();
  addRecord(m, 6, kQuestionName, 0xFF01, 1, {});
  add("an empty record of an unknown type", m);
  m = base();
  // Each option's length matches its data: 4 + 16, 4 + 20 and 4 + 3 bytes, 51 in all.
  addRecord(m, 10, bytesOf({0}), 41, 1232,
            bytesOf({0, 10, 0, 16}) + Bytes(16, 0x5A) + bytesOf({0, 12, 0, 20}) + Bytes(20, 0) +
                bytesOf({0xFD, 0xE9, 0, 3, 1, 2, 3}));
  add("EDNS options: a cookie, padding and an unknown one", m);
  m = base();
  addRecord(m, 6, kQuestionName, 16, 1, bytesOf({5, 'h', 'e', 'l', 'l', 'o', 0}));
  addRecord(m, 6, kQuestionName, 257, 1, bytesOf({0, 5}) + text("issueca.example"));
  add("TXT with an empty string, and CAA", m);
  m = dnsAnswer(query, {});
  addRecord(m, 6, kQuestionName, 16, 3, bytesOf({3, 'a', 'b', 'c'}));
  add("class CHAOS", m);
  m = dnsAnswer(query, {});
  addRecord(m, 6, kQuestionName, 5, 1, bytesOf({3, 'c', 'd', 'n', 0xC0, 12}));
  // r + 12 is the CNAME's data: the owner jumps there, reads "cdn" and follows the second pointer
  // to the question's name.
  addRecord(m, 6, bytesOf({0xC0, int(r + 12)}), 1, 1, bytesOf({192, 0, 2, 7}));
  add("a name reached through a pointer to a pointer", m);
  m = dnsAnswer(query, {});
  const Bytes upper = bytesOf({63}) + Bytes(63, 'X') + bytesOf({7}) + text("EXAMPLE") + bytesOf({0});
  addRecord(m, 6, kQuestionName, 5, 1, upper);
  addRecord(m, 6, bytesOf({0xC0, int(r + 12)}), 28, 1, Bytes(16, 0x20));
  add("upper case and a 63-byte label", m);
  m = dnsAnswer(query, {}, 3);
  // The SOA goes into the authority section, counted at byte 8. Its data is two names and 20 bytes
  // for the five 32-bit numbers.
  addRecord(m, 8, kQuestionName, 6, 1,
            bytesOf({2, 'n', 's', 0xC0, 12, 4, 'h', 'o', 's', 't', 0xC0, 12}) + Bytes(20, 1));
  add("NXDOMAIN with its SOA", m);
  m = base();
  addRecord(m, 10, kQuestionName, 15, 1, bytesOf({0, 10, 4, 'm', 'a', 'i', 'l', 0xC0, 12}));
  addRecord(m, 10, kQuestionName, 33, 1, bytesOf({0, 0, 0, 0, 1, 0xBB, 3, 's', 'r', 'v', 0}));
  add("MX and SRV in the additional section", m);
  return rows;
}

// Owners are written as given and in full, so the records need not form a chain. The closing A
// record stands under the question's name whatever the records say.
Bytes dnsRecordsAnswer(ByteView query, const std::vector<AliasRecord> &records) {
  Bytes m = dnsAnswer(query, {});
  const auto wire = [](const std::string &name) {
    Bytes w;
    for (const std::string &label : dpd::splitName(name)) {
      w.push_back(std::uint8_t(label.size()));
      w.insert(w.end(), label.begin(), label.end());
    }
    w.push_back(0);
    return w;
  };
  for (const AliasRecord &r : records) {
    const Bytes owner = wire(r.owner), target = wire(r.target);
    m.insert(m.end(), owner.begin(), owner.end());
    dpd::put16(m, r.type);
    dpd::put16(m, 1);
    dpd::put16(m, 0);
    dpd::put16(m, 60);
    dpd::put16(m, std::uint16_t(target.size()));
    m.insert(m.end(), target.begin(), target.end());
  }
  m.insert(m.end(), {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 192, 0, 2, 7});
  m[6] = std::uint8_t((records.size() + 1) >> 8);
  m[7] = std::uint8_t(records.size() + 1);
  return m;
}

// Builds `steps` CNAMEs in a row with an A record under the last target. Apart from `last`, each
// target has `labels` labels: three letters of its own, then the shared one-letter labels.
Bytes dnsDeepChainAnswer(ByteView query, std::size_t steps, std::size_t labels, const std::string &last,
                         bool unmatchedDnames) {
  Bytes m = dnsAnswer(query, {});
  std::size_t records = 0;
  const auto record = [&](const Bytes &owner, std::uint16_t type, const Bytes &data) {
    m.insert(m.end(), owner.begin(), owner.end());
    dpd::put16(m, type);
    dpd::put16(m, 1);
    dpd::put16(m, 0);
    dpd::put16(m, 60);
    dpd::put16(m, std::uint16_t(data.size()));
    m.insert(m.end(), data.begin(), data.end());
    ++records;
  };
  // The shared suffix, one-letter labels, is written whole in the first
  // target; every other name is its own label and a pointer to it (a
  // pointer reaches only the first 16 KB, so owners are written the same way).
  std::size_t shared = 0;
  Bytes previous = {0xC0, 12};
  for (std::size_t i = 0; i < steps; ++i) {
    // The step number in base 26, as letters: step 27 gives "abb". The names repeat after 26 * 26
    // * 26 = 17576 steps.
    Bytes target = {3, std::uint8_t('a' + i / 676 % 26), std::uint8_t('a' + i / 26 % 26), std::uint8_t('a' + i % 26)};
    if (i + 1 == steps && !last.empty()) {
      target.clear();
      for (const std::string &label : dpd::splitName(last)) {
        target.push_back(std::uint8_t(label.size()));
        target.insert(target.end(), label.begin(), label.end());
      }
      target.push_back(0);
    } else if (!shared) {
      // The suffix begins after this record's owner, its 10 fixed bytes and the target's own
      // 4-byte label: with the message at 27 bytes and a 2-byte owner, at 43. Until it is set,
      // zero means the suffix has not been written.
      shared = m.size() + previous.size() + 10 + 4;
      for (std::size_t k = 1; k < labels; ++k) target.insert(target.end(), {1, std::uint8_t('a' + k % 26)});
      target.push_back(0);
    } else {
      target.insert(target.end(), {std::uint8_t(0xC0 | shared >> 8), std::uint8_t(shared)});
    }
    record(previous, 5, target);
    previous = target;
  }
  if (unmatchedDnames)
    for (std::size_t k = 1; k + 1 < labels; ++k) {
      // "0" in front of the shared suffix's last k labels: k + 1 labels, under
      // none of the chain's names.
      const std::size_t below = shared + 2 * (labels - 1 - k);
      // One-letter labels take 2 bytes each. With labels = 5 and k = 1, `below` is shared + 6, the
      // last of the four shared labels.
      record(dpd::bytesOf({1, '0', int(0xC0 | below >> 8), int(below & 0xFF)}), 39, dpd::bytesOf({0xC0, 12}));
    }
  record(previous, 1, dpd::bytesOf({192, 0, 2, 7}));
  m[6] = std::uint8_t(records >> 8);
  m[7] = std::uint8_t(records);
  return m;
}

std::vector<std::string> longChain(std::size_t steps, const std::string &zone, const std::string &last) {
  std::vector<std::string> chain;
  for (std::size_t i = 0; i < steps; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "hop%04zu.", i);
    chain.push_back(label + zone);
  }
  // Replaces the final hop instead of adding one, so the chain keeps its length; with no steps
  // there is nothing to replace.
  if (!last.empty() && steps) chain.back() = last;
  return chain;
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
  // Computed while the checksum field is still zero, over the 20 header bytes only. The UDP
  // checksum stays zero, which over IPv4 means that none was made.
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
  // Without extension headers the UDP length equals the IPv6 payload length.
  p[45] = p[5];
  std::memcpy(p.data() + 48, payload.data(), payload.size());
  // Unlike over IPv4, UDP over IPv6 has to carry a checksum; its field is still zero while this is
  // computed.
  const std::uint16_t c = vantry::udpChecksumIPv6(p, 40, payload.size() + 8);
  p[46] = std::uint8_t(c >> 8);
  p[47] = std::uint8_t(c);
  return p;
}

// Only addresses, ports and the basic header fields are filled in; both checksums and the TCP
// flags stay zero. totalLength must be at least 24, as bytes up to 23 are written.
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

// Walks the sections by their counts and must land exactly on the end. It checks the framing only:
// pointers are stepped over and record data is not read, so a name that points at itself passes.
bool wellFormedDNS(ByteView m, std::string *why) {
  auto fail = [&](const char *w) {
    if (why) *why = w;
    return false;
  };
  if (m.size() < 12) return fail("short header");
  std::size_t p = 12;
  auto name = [&]() {
    // 128 rounds cover the longest legal name: 127 one-letter labels, 254 bytes, and the closing
    // zero.
    for (int guard = 0; guard < 128; ++guard) {
      if (p >= m.size()) return false;
      const std::uint8_t b = m[p];
      if (b == 0) {
        ++p;
        return true;
      }
      if ((b & 0xC0) == 0xC0) {
        // A pointer ends a name, so nothing after its 2 bytes belongs to it.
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
  // With the stored checksum included, an intact header sums to 0xFFFF.
  return dpd::sum16(packet.data(), h) == 0xFFFF;
}

bool udp6ChecksumValid(ByteView packet) {
  const std::size_t udpLength = packet.size() - 40;
  // The pseudo-header comes first: both addresses, 32 bytes from byte 8, then the UDP length and
  // protocol 17. The packet must have no extension headers.
  std::uint32_t sum = dpd::sum16(packet.data() + 8, 32);
  sum += std::uint32_t(udpLength >> 16) + std::uint32_t(udpLength & 0xFFFF) + 17;
  sum = dpd::sum16(packet.data() + 40, udpLength, sum);
  // A stored zero is refused even if the sum fits, since it would mean no checksum.
  return sum == 0xFFFF && u16(packet, 46) != 0;
}

Bytes dnsOf(ByteView packet) {
  // IPv6 has a fixed 40-byte header; IPv4 gives its length in 4-byte words, so 0x45 means 20. The
  // 8 bytes added below are the UDP header.
  const std::size_t h = (packet[0] >> 4) == 6 ? 40 : std::size_t(packet[0] & 0x0F) * 4;
  return Bytes(packet.begin() + std::ptrdiff_t(h + 8), packet.end());
}

int rcodeOf(ByteView packet) { return dnsOf(packet)[3] & 0x0F; }

std::vector<std::string> answerAddresses(ByteView packet) { return vantry::parseDNSAnswerAddresses(dnsOf(packet)); }

}  // namespace sievegate_test
