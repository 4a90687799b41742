// Sievegate's per-packet decision with 1,000,000 blocked names: parse the
// query, normalize its name, walk its parent suffixes through the compact
// set, and for a blocked name build the NXDOMAIN reply. Hit and miss queries
// are drawn at random from pools far larger than the caches; the memory a
// blocked name costs is the resident-set growth of building the set.
//
// Goals: at most 60 ns per miss, 150 ns per hit, 32 bytes per blocked name.
// The batched figures run the daemon's own staged preparation of a read's
// packets (QueryBatch, as its read loop does); the single-packet ones show the
// latency of one isolated decision.
#include "BlockMatcher.h"
#include "BlockSetNames.h"
#include "ControlFrame.h"
#include "DomainSuffixSet.h"
#include "PacketCodec.h"
#include "support/DnsTestPackets.h"

#include "FilterEnforcedLists.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sievegate_bench {

constexpr std::size_t kBlockedNames = 1'000'000;
constexpr std::size_t kPool = 1 << 18;  // distinct queries per benchmark

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

// Names shaped like a block list's: a word and a number, sometimes a
// subdomain in front, under a handful of top-level domains.
std::string randomName(std::mt19937_64 &random, bool inSet) {
  static const char *tlds[] = {"com", "net", "org", "io", "co.uk", "info", "xyz", "de"};
  static const char *prefixes[] = {"ads", "track", "cdn", "stats", "pixel", "metrics"};
  std::string name;
  if (random() % 3 == 0) {
    name += prefixes[random() % 6];
    name += '.';
  }
  const int letters = 4 + int(random() % 8);
  for (int i = 0; i < letters; ++i) name.push_back(char('a' + random() % 26));
  name += std::to_string(random() % 100000);
  // Misses differ in a letter the set never uses at that place.
  if (!inSet) name.push_back('-');
  name += '.';
  name += tlds[random() % 8];
  return name;
}

std::vector<std::uint8_t> queryPacket(const std::string &name, std::uint16_t id) {
  std::vector<std::uint8_t> dns = {std::uint8_t(id >> 8), std::uint8_t(id), 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  std::size_t start = 0;
  while (start < name.size()) {
    const std::size_t dot = name.find('.', start);
    const std::size_t end = dot == std::string::npos ? name.size() : dot;
    dns.push_back(std::uint8_t(end - start));
    dns.insert(dns.end(), name.begin() + std::ptrdiff_t(start), name.begin() + std::ptrdiff_t(end));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  dns.insert(dns.end(), {0, 0, 1, 0, 1});
  std::vector<std::uint8_t> p(28 + dns.size(), 0);
  p[0] = 0x45;
  p[2] = std::uint8_t(p.size() >> 8);
  p[3] = std::uint8_t(p.size());
  p[8] = 64;
  p[9] = 17;
  ::inet_pton(AF_INET, "10.13.37.2", p.data() + 12);
  ::inet_pton(AF_INET, "10.13.37.1", p.data() + 16);
  p[20] = 0x9C;
  p[21] = 0x40;
  p[23] = 53;
  p[24] = std::uint8_t((dns.size() + 8) >> 8);
  p[25] = std::uint8_t(dns.size() + 8);
  std::memcpy(p.data() + 28, dns.data(), dns.size());
  return p;
}

// Query packets side by side in one buffer, as a read loop sees them one after another.
struct PacketPool {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> spans;
  void add(const std::vector<std::uint8_t> &p) {
    spans.emplace_back(std::uint32_t(bytes.size()), std::uint16_t(p.size()));
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
  vantry::ByteView operator[](std::size_t i) const {
    return vantry::ByteView(bytes.data() + spans[i].first, spans[i].second);
  }
};

struct World {
  std::shared_ptr<const vantry::DomainSuffixSet> blocked;
  vantry::BlockMatcher matcher;
  PacketPool hits, misses;
  double bytesPerNameResident = 0;
  double bytesPerNameHeap = 0;
  double averageLength = 0;

  World() {
    std::mt19937_64 random(42);
    // The names in one blob, measured into the baseline: the growth after
    // that is the set alone (its build scratch is freed before measuring).
    std::string blob;
    blob.reserve(kBlockedNames * 32);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(kBlockedNames);
    for (std::size_t i = 0; i < kBlockedNames; ++i) {
      const std::string n = randomName(random, true);
      spans.emplace_back(blob.size(), n.size());
      blob += n;
    }
    std::vector<std::string_view> names;
    names.reserve(kBlockedNames);
    for (const auto &[at, length] : spans) names.emplace_back(blob.data() + at, length);
    averageLength = double(blob.size()) / double(kBlockedNames);

    const std::size_t before = residentBytes();
    blocked = std::make_shared<const vantry::DomainSuffixSet>(names);
    const std::size_t after = residentBytes();
    bytesPerNameResident = double(after - before) / double(blocked->size());
    bytesPerNameHeap = double(blocked->memoryBytes()) / double(blocked->size());

    std::mt19937_64 pick(7);
    for (std::size_t i = 0; i < kPool; ++i) {
      const std::string name(names[pick() % names.size()]);
      // Subdomains of blocked names are blocked too.
      hits.add(queryPacket(i % 4 == 0 ? "www." + name : name, std::uint16_t(i)));
    }
    std::mt19937_64 other(99);
    for (std::size_t i = 0; i < kPool; ++i) misses.add(queryPacket(randomName(other, false), std::uint16_t(i)));
    matcher = vantry::BlockMatcher(blocked, std::make_shared<const vantry::DomainSuffixSet>(
                                                std::vector<std::string>{"allowed.example", "ok.example.com"}));
  }
};

World &world() {
  static World w;
  return w;
}

// Parse, normalize, match; for a blocked name also the NXDOMAIN reply.
inline bool decide(vantry::ByteView bytes, vantry::NormalizedName &name, std::uint8_t *reply) {
  const auto view = vantry::viewDNSQuery(bytes);
  if (!view) return false;
  vantry::normalizeQueryName(bytes, *view, name);
  if (!world().matcher.isBlocked(name)) return false;
  return vantry::writeDNSErrorReply(bytes, *view, vantry::kDNSRcodeNXDomain, std::span<std::uint8_t>(reply, 1600)) > 0;
}

// The same for a batch of packets, as the daemon's read loop does with the
// packets of one read: the same staged preparation (all parsed and hashed
// first, so the memory reads of their probes overlap), then each decided and,
// when blocked, answered.
struct Batch {
  static constexpr std::size_t kSize = vantry::QueryBatch::kSize;
  vantry::QueryBatch queries;
  vantry::ByteView packets[kSize];
  std::uint8_t reply[1600];
  std::size_t run(const PacketPool &pool, std::size_t first) {
    const vantry::BlockMatcher &m = world().matcher;
    for (std::size_t k = 0; k < kSize; ++k) packets[k] = pool[(first + k) & (kPool - 1)];
    std::size_t blocked = 0;
    queries.run(m, packets, kSize, [&](std::size_t k) {
      if (!queries.decidable(k) || !m.isBlocked(queries.names[k])) return;
      const vantry::DNSQueryView &view = *queries.views[k];
      blocked += vantry::writeDNSErrorReply(packets[k], view, vantry::kDNSRcodeNXDomain, std::span<std::uint8_t>(reply, 1600)) > 0;
    });
    return blocked;
  }
};

void BM_BatchedMiss(benchmark::State &state) {
  World &w = world();
  auto batch = std::make_unique<Batch>();
  std::size_t i = 0, blocked = 0;
  for (auto _ : state) {
    blocked += batch->run(w.misses, i);
    i += Batch::kSize;
  }
  if (blocked) state.SkipWithError("a miss was blocked");
  state.SetItemsProcessed(state.iterations() * Batch::kSize);
  state.counters["ns_per_packet"] = benchmark::Counter(double(state.iterations() * Batch::kSize),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchedMiss);

void BM_BatchedHit(benchmark::State &state) {
  World &w = world();
  auto batch = std::make_unique<Batch>();
  std::size_t i = 0, blocked = 0;
  for (auto _ : state) {
    blocked += batch->run(w.hits, i);
    i += Batch::kSize;
  }
  if (blocked != std::size_t(state.iterations()) * Batch::kSize) state.SkipWithError("a hit was not blocked");
  state.SetItemsProcessed(state.iterations() * Batch::kSize);
  state.counters["ns_per_packet"] = benchmark::Counter(double(state.iterations() * Batch::kSize),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatchedHit);

// One packet at a time. The argument is how many distinct queries cycle:
// 262144 (far more than the caches hold), or 1024 names asked again and again.
void BM_DecisionMiss(benchmark::State &state) {
  World &w = world();
  const std::size_t mask = std::size_t(state.range(0)) - 1;
  vantry::NormalizedName name;
  std::uint8_t reply[1600];
  std::size_t i = 0, blocked = 0;
  for (auto _ : state) {
    blocked += decide(w.misses[i], name, reply);
    i = (i + 1) & mask;
  }
  if (blocked) state.SkipWithError("a miss was blocked");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecisionMiss)->Arg(kPool)->Arg(1024);

void BM_DecisionHit(benchmark::State &state) {
  World &w = world();
  const std::size_t mask = std::size_t(state.range(0)) - 1;
  vantry::NormalizedName name;
  std::uint8_t reply[1600];
  std::size_t i = 0, blocked = 0;
  for (auto _ : state) {
    blocked += decide(w.hits[i], name, reply);
    benchmark::DoNotOptimize(reply[0]);
    i = (i + 1) & mask;
  }
  if (blocked != std::size_t(state.iterations())) state.SkipWithError("a hit was not blocked");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecisionHit)->Arg(kPool)->Arg(1024);

// The costliest answer to screen: 64 KB of 2,900 CNAMEs to names of 121
// labels (and, with the argument 1, 2,700 of them beside DNAMEs of every label
// count no name is under), every name followed and decided, the last blocked;
// as the daemon screens it, into an inspection kept from answer to answer
// (bench/sievegate_deep_answers.sh measures the running daemon's whole path).
void BM_DeepAliasChainAnswer(benchmark::State &state) {
  World &w = world();
  const bool dnames = state.range(0) != 0;
  const std::string last(w.blocked->members().front());
  const vantry::Bytes query = sievegate_test::dnsQuery("deep.example");
  const vantry::Bytes answer = sievegate_test::dnsDeepChainAnswer(query, dnames ? 2700 : 2900, 121, last, dnames);
  vantry::DNSAnswerNames inspected;
  for (auto _ : state) {
    vantry::inspectDNSAnswer(answer, inspected);
    const std::size_t at = vantry::firstBlockedAlias(w.matcher, inspected, false);
    if (!inspected.complete || at + 1 != inspected.size()) state.SkipWithError("the chain was not followed to its blocked end");
    benchmark::DoNotOptimize(at);
  }
  state.counters["answer_bytes"] = double(answer.size());
}
BENCHMARK(BM_DeepAliasChainAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 2,000,000 names (argument 0) or as many hosts-file lines (1).
std::vector<std::string> listEntries(bool hostsLines) {
  std::vector<std::string> entries;
  for (int i = 0; i < 2'000'000; ++i)
    entries.push_back((hostsLines ? "0.0.0.0 ads" : "ads") + std::to_string(i) + ".example");
  return entries;
}

// A saved list's entries normalized and sorted into names and entries that
// are no name, as a save puts them in force: 2,000,000 names (argument 0)
// against as many hosts-file lines (1), which should cost about the same.
void BM_ListEntriesNormalized(benchmark::State &state) {
  const std::vector<std::string> entries = listEntries(state.range(0) != 0);
  std::string out, again;
  for (auto _ : state) {
    std::size_t usable = 0;
    for (const std::string &e : entries) {
      const bool stable = vantry::normalizeDomainBytes(e, out);
      if (!stable) vantry::normalizeDomainBytes(out, again);
      usable += vantry::usableListName(stable ? out : again);
    }
    benchmark::DoNotOptimize(usable);
  }
}
BENCHMARK(BM_ListEntriesNormalized)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same entries taken all the way in, as the daemon takes a saved list:
// normalized, the names packed and built into the blocked set, the rest only
// counted. Refusing a hosts-file line must cost no more than taking a name.
void BM_ListEntriesTakenIn(benchmark::State &state) {
  const std::vector<std::string> entries = listEntries(state.range(0) != 0);
  std::string out, again;
  for (auto _ : state) {
    vantry::PackedNames packed;
    packed.reserve(entries.size(), entries.size() * 16);
    std::size_t unusable = 0;
    for (const std::string &e : entries) {
      const bool stable = vantry::normalizeDomainBytes(e, out);
      if (!stable) vantry::normalizeDomainBytes(out, again);
      const std::string_view name = stable ? out : again;
      if (vantry::usableListName(name)) packed.add(name);
      else ++unusable;
    }
    const vantry::DomainSuffixSet set(packed);
    benchmark::DoNotOptimize(set.size() + unusable);
  }
}
BENCHMARK(BM_ListEntriesTakenIn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemoryPerBlockedName(benchmark::State &state) {
  World &w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.blocked->size());
  state.counters["resident_bytes_per_name"] = w.bytesPerNameResident;
  state.counters["structure_bytes_per_name"] = w.bytesPerNameHeap;
  state.counters["average_name_length"] = w.averageLength;
  state.counters["names"] = double(w.blocked->size());
}
BENCHMARK(BM_MemoryPerBlockedName)->Iterations(1);

// The largest configuration the app sends over the control socket: a block
// set of a million custom names and its enforced lists, as one frame. The
// daemon's frame cap must hold it.
void BM_LargestConfigurationFrame(benchmark::State &state) {
  std::mt19937_64 random(7);
  vantry::FilterBlockSet set;
  set.customDomains.reserve(kBlockedNames);
  for (std::size_t i = 0; i < kBlockedNames; ++i) set.customDomains.push_back(QString::fromStdString(randomName(random, true)));
  std::size_t frame = 0;
  for (auto _ : state) {
    const QByteArray enforced = vantry::FilterEnforcedLists::snapshot(set).encode();
    QJsonObject configuration;
    configuration.insert(QStringLiteral("blockSet"), QString::fromLatin1(set.encode().toBase64()));
    configuration.insert(QStringLiteral("enforcedLists"), QString::fromLatin1(enforced.toBase64()));
    QJsonObject message;
    message.insert(QStringLiteral("providerConfiguration"), configuration);
    frame = 4 + std::size_t(QJsonDocument(message).toJson(QJsonDocument::Compact).size());
  }
  state.counters["frame_bytes"] = double(frame);
  state.counters["share_of_frame_cap"] = double(frame) / double(vantry::kMaxControlFrame);
}
BENCHMARK(BM_LargestConfigurationFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace sievegate_bench

BENCHMARK_MAIN();
