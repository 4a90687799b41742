#include "DomainSuffixSet.h"
#include "DomainSuffixSetBatch.h"

#include "BlockSetNames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <stdexcept>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantry {
namespace suffix_set_detail {

constexpr std::size_t kGroupSlots = 15;
constexpr std::uint32_t kSlotMask = (1u << kGroupSlots) - 1;
// Groups filled to 0.8 on average left about a quarter of them full, and a
// full group sends a probe on to the next one, often on a line no prefetch
// asked for: at 0.6 few are full, for under a byte more a name.
constexpr double kMaxLoad = 0.6;

// Zero-filled memory from mmap, returned to the system when it goes.
struct Scratch {
  void *data = nullptr;
  std::size_t bytes = 0;
  explicit Scratch(std::size_t n) : bytes(n) {
    data = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
  }
  ~Scratch() { ::munmap(data, bytes); }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
};

inline std::uint8_t tagOf(std::uint64_t h) {
  const std::uint8_t t = static_cast<std::uint8_t>(h);
  return t ? t : 1;
}

inline std::uint32_t maskOf(const std::uint8_t *group, std::uint8_t value) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(value))))) &
         kSlotMask;
#else
  std::uint32_t m = 0;
  for (std::size_t i = 0; i < kGroupSlots; ++i)
    if (group[i] == value) m |= 1u << i;
  return m;
#endif
}

// The sum of a group's first `count` name lengths (at most all 15): where the
// name of slot `count` starts within the group's names (empty slots have length 0).
inline std::size_t lengthsBefore(const std::uint8_t *lengths, std::size_t count) {
#if defined(__SSE2__)
  static constexpr std::uint8_t kFirst[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirst + 16 - count));
  const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(lengths)), keep);
  const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
  return std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
#else
  std::size_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += lengths[i];
  return sum;
#endif
}

// Whether n bytes agree, for the short names of a set: overlapping word
// loads instead of a library call (both sides hold at least n bytes).
__attribute__((always_inline)) inline bool sameBytes(const std::uint8_t *a, const char *b, std::size_t n) {
  const auto word = [](const void *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word(a + i) != word(b + i)) return false;
    return word(a + n - 8) == word(b + n - 8);
  }
  if (n >= 4) {
    std::uint32_t x, y, z, w;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    std::memcpy(&z, a + n - 4, 4);
    std::memcpy(&w, b + n - 4, 4);
    return x == y && z == w;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != std::uint8_t(b[i])) return false;
  return true;
}

// One counter for every set, whatever it was built from: a prepared lookup
// trusts the candidates of the set whose serial it carries, so two sets may
// never share one (a counter in the templated build would be one per kind of input).
std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> serials{0};
  return ++serials;
}

// Stage 0 finds where a name lies, stage 1 (later) loads its bytes.
template <class Names>
void prefetchName(const Names &names, std::size_t i, int stage) {
  if (stage == 1) __builtin_prefetch(names[i].data());
}
inline void prefetchName(const PackedNames &names, std::size_t i, int stage) {
  if (stage == 0) names.prefetchEnd(i);
  else names.prefetchBytes(i);
}

}  // namespace suffix_set_detail

namespace ssd = suffix_set_detail;

std::uint64_t DomainSuffixSet::hashText(std::string_view text) {
  std::uint64_t h = kSeed;
  const auto *base = reinterpret_cast<const std::uint8_t *>(text.data());
  std::size_t end = text.size();
  for (;;) {
    const std::size_t dot = end == 0 ? std::string_view::npos : text.rfind('.', end - 1);
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    h = chain(h, base + start, end - start);
    if (dot == std::string_view::npos) return h;
    end = dot;
  }
}

DomainSuffixSet::DomainSuffixSet(const std::vector<std::string> &names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  build(views);
}

DomainSuffixSet::DomainSuffixSet(const std::vector<std::string_view> &names) { build(names); }

DomainSuffixSet::DomainSuffixSet(const PackedNames &names) { build(names); }

DomainSuffixSet::Region::Region(std::size_t n) : bytes(n) {
  constexpr std::size_t kHuge = std::size_t(2) << 20;
  if (n >= kHuge / 2) {
    // Aligned to a huge page so the kernel can back it with huge pages: map
    // one huge page more than needed and give back what lies outside.
    const std::size_t rounded = (n + kHuge - 1) & ~(kHuge - 1);
    void *raw = ::mmap(nullptr, rounded + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHuge - 1) & ~(kHuge - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + rounded + kHuge;
    if (end > aligned + rounded) ::munmap(reinterpret_cast<void *>(aligned + rounded), end - (aligned + rounded));
    data = reinterpret_cast<void *>(aligned);
    bytes = rounded;
    mapped = true;
#ifdef MADV_HUGEPAGE
    ::madvise(data, bytes, MADV_HUGEPAGE);
#endif
    return;
  }
  data = ::operator new(n, std::align_val_t(64));
  std::memset(data, 0, n);
}

DomainSuffixSet::Region::~Region() {
  if (!data) return;
  if (mapped) ::munmap(data, bytes);
  else ::operator delete(data, std::align_val_t(64));
}

DomainSuffixSet::Region &DomainSuffixSet::Region::operator=(Region &&o) noexcept {
  if (this != &o) {
    this->~Region();
    data = std::exchange(o.data, nullptr);
    bytes = std::exchange(o.bytes, 0);
    mapped = o.mapped;
  }
  return *this;
}

template <class Names>
void DomainSuffixSet::build(const Names &names) {
  static_assert(kGroupSlots == ssd::kGroupSlots && sizeof(Line) == 64);
  if (names.empty()) return;
  groups_ = std::max<std::size_t>(1, std::size_t(double(names.size()) / (ssd::kGroupSlots * ssd::kMaxLoad)) + 1);
  const std::size_t slots = groups_ * ssd::kGroupSlots;
  lines_.region = Region((groups_ + 1) / 2 * sizeof(Line));
  // Which name sits in each slot while building; the arena replaces it. Taken
  // straight from the system so that it goes back there, not to the heap.
  ssd::Scratch scratch(slots * sizeof(std::uint32_t));
  std::uint32_t *slotName = static_cast<std::uint32_t *>(scratch.data);

  std::size_t arenaBytes = 0;
  std::uint64_t smallFilterBits = 0;
  const auto countLabels = [this](std::string_view name) {
    const std::size_t labels = std::size_t(std::count(name.begin(), name.end(), '.')) + 1;
    minLabels_ = count_ == 0 ? labels : std::min(minLabels_, labels);
    maxLabels_ = std::max(maxLabels_, labels);
  };
  // Hashes are taken a few names ahead and their groups fetched early: a
  // large set's groups are far apart in memory.
  constexpr std::size_t kAhead = 16;
  std::uint64_t ahead[kAhead];
  const std::size_t total = names.size();
  for (std::size_t i = 0; i < std::min(kAhead, total); ++i) {
    ahead[i] = hashText(names[i]);
    __builtin_prefetch(tagsOf(groupOf(ahead[i])));
  }
  for (std::uint32_t i = 0; i < total; ++i) {
    const std::string_view name = names[i];
    const std::uint64_t h = ahead[i % kAhead];
    if (i + kAhead < total) {
      const std::uint64_t next = hashText(names[i + kAhead]);
      ahead[i % kAhead] = next;
      __builtin_prefetch(tagsOf(groupOf(next)));
    }
    if (name.size() >= kLongName) {
      long_.emplace_back(name);
      continue;
    }
    const std::uint8_t tag = ssd::tagOf(h);
    const std::uint8_t length = static_cast<std::uint8_t>(name.size());
    std::size_t g = groupOf(h);
    for (;;) {
      std::uint8_t *tags = tagsOf(g), *lengths = lengthsOf(g);
      std::uint32_t match = ssd::maskOf(tags, tag) & ssd::maskOf(lengths, length);
      bool duplicate = false;
      for (; match && !duplicate; match &= match - 1)
        duplicate = names[slotName[g * ssd::kGroupSlots + std::size_t(__builtin_ctz(match))]] == name;
      if (duplicate) break;
      const std::uint32_t empty = ssd::maskOf(tags, 0);
      if (empty) {
        const int j = __builtin_ctz(empty);
        tags[j] = tag;
        lengths[j] = length;
        slotName[g * ssd::kGroupSlots + std::size_t(j)] = i;
        countLabels(name);
        ++count_;
        membersHash_ += h;
        arenaBytes += name.size();
        smallFilterBits |= filterBit(h);
        break;
      }
      g = g + 1 == groups_ ? 0 : g + 1;
    }
  }
  std::sort(long_.begin(), long_.end());
  long_.erase(std::unique(long_.begin(), long_.end()), long_.end());
  for (const std::string &name : long_) {
    countLabels(name);
    ++count_;
    membersHash_ += hashText(name);
  }
  if (arenaBytes > 0xFFFFFFFFull) throw std::length_error("DomainSuffixSet: names exceed 4 GiB");
  serial_ = ssd::nextSerial();
  smallFilter_ = count_ <= kSmallSet ? smallFilterBits : ~0ull;
  batched_ = count_ > kSmallSet && long_.empty();
  if (count_ > kSmallSet || !long_.empty()) {
    quickFilter_ = ~0ull;
    quickSpan_ = ~std::size_t(0);
  } else {
    quickFilter_ = smallFilter_;
    quickFrom_ = minLabels_ - 1;
    quickSpan_ = maxLabels_ - quickFrom_;
  }

  arena_.region = Region(arenaBytes + 64);  // slack: prefetches may run past the last name
  std::size_t at = 0;
  // The names go into the arena in slot order, gathered from all over the
  // input: fetch those of a group some groups ahead.
  constexpr std::size_t kGroupsAhead = 2;
  const auto prefetchGroup = [&](std::size_t g, int stage) {
    if (g >= groups_) return;
    for (std::size_t j = 0; j < ssd::kGroupSlots; ++j)
      if (tagsOf(g)[j]) ssd::prefetchName(names, slotName[g * ssd::kGroupSlots + j], stage);
  };
  for (std::size_t g = 0; g < 2 * kGroupsAhead; ++g) prefetchGroup(g, 0);
  for (std::size_t g = 0; g < kGroupsAhead; ++g) prefetchGroup(g, 1);
  for (std::size_t g = 0; g < groups_; ++g) {
    prefetchGroup(g + 2 * kGroupsAhead, 0);
    prefetchGroup(g + kGroupsAhead, 1);
    if (!(g & 1)) lines_.get()[g >> 1].base = static_cast<std::uint32_t>(at);
    for (std::size_t j = 0; j < ssd::kGroupSlots; ++j) {
      if (!tagsOf(g)[j]) continue;
      const std::string_view name = names[slotName[g * ssd::kGroupSlots + j]];
      copyNameBytes(reinterpret_cast<char *>(arena_.get()) + at, name.data(), name.size());
      at += name.size();
    }
  }
}

// (Inline in the probes: a call cost as much as its two sums.)
__attribute__((always_inline)) inline std::size_t DomainSuffixSet::offsetOf(std::size_t g, std::size_t slot) const {
  const Line &line = lines_.get()[g >> 1];
  std::size_t at = line.base + ssd::lengthsBefore(lengthsOf(g), slot);
  if (g & 1) at += ssd::lengthsBefore(line.slots[0][1], kGroupSlots);
  return at;
}

__attribute__((always_inline)) inline bool DomainSuffixSet::probe(std::uint64_t hash, const char *text, std::size_t length) const {
  if (length >= kLongName) return probeLong(text, length);
  if (!(smallFilter_ & filterBit(hash))) return false;
  const std::uint8_t tag = ssd::tagOf(hash);
  std::size_t g = groupOf(hash);
  for (std::size_t step = 0; step < groups_; ++step) {
    const std::uint8_t *tags = tagsOf(g);
    // A slot is a candidate when both its tag and its name's length agree.
    for (std::uint32_t match = ssd::maskOf(tags, tag) & ssd::maskOf(lengthsOf(g), std::uint8_t(length)); match;
         match &= match - 1) {
      if (ssd::sameBytes(arena_.get() + offsetOf(g, std::size_t(__builtin_ctz(match))), text, length)) return true;
    }
    if (ssd::maskOf(tags, 0)) return false;
    g = g + 1 == groups_ ? 0 : g + 1;
  }
  return false;
}

bool DomainSuffixSet::probeLong(const char *text, std::size_t length) const {
  return std::binary_search(long_.begin(), long_.end(), std::string_view(text, length));
}

bool DomainSuffixSet::contains(std::string_view name) const {
  if (!count_) return false;
  return probe(hashText(name), name.data(), name.size());
}

std::optional<std::string_view> DomainSuffixSet::match(std::string_view name, bool nameIsIPLiteral) const {
  if (!count_) return std::nullopt;
  const auto *base = reinterpret_cast<const std::uint8_t *>(name.data());
  std::uint64_t h = kSeed;
  std::size_t end = name.size();
  // Only suffixes with as many labels as some member are probed, and the walk
  // ends past the longest: a name of many labels costs a few probes, not one
  // a label.
  for (std::size_t labels = 1;; ++labels) {
    const std::size_t dot = end == 0 ? std::string_view::npos : name.rfind('.', end - 1);
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    h = chain(h, base + start, end - start);
    const bool probed = labels >= minLabels_;
    if (dot == std::string_view::npos) {
      if (probed && labels <= maxLabels_ && probe(h, name.data(), name.size())) return name;
      return std::nullopt;
    }
    // h now names the text after this dot: a parent suffix of the name.
    const std::size_t suffixLength = name.size() - start;
    if (probed && !nameIsIPLiteral && suffixLength > 0 && probe(h, name.data() + start, suffixLength))
      return name.substr(start);
    if (labels >= maxLabels_) return std::nullopt;
    end = dot;
  }
}

void DomainSuffixSet::suffixesOf(std::string_view name, Suffixes &out) {
  out.count = 0;
  out.complete = false;
  out.candidatesFor = 0;
  out.nameLength = name.size();
  const auto *base = reinterpret_cast<const std::uint8_t *>(name.data());
  std::uint64_t h = kSeed;
  std::size_t end = name.size();
  while (out.count < Suffixes::kMax) {
    const std::size_t dot = end == 0 ? std::string_view::npos : name.rfind('.', end - 1);
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    h = chain(h, base + start, end - start);
    out.at[out.count].hash = h;
    out.at[out.count].start = std::uint32_t(start);
    ++out.count;
    if (dot == std::string_view::npos) {
      out.complete = true;
      return;
    }
    end = dot;
  }
}

bool DomainSuffixSet::probeUnclear(std::uint64_t hash, const char *text, std::size_t length) const {
  return probe(hash, text, length);
}

// (Inline in matchStart: the usual candidate is one comparison, less than a call.)
__attribute__((always_inline)) inline bool DomainSuffixSet::probePrepared(const Suffixes &suffixes, std::size_t i,
                                                                          const char *text, std::size_t length) const {
  const std::uint32_t c = suffixes.at[i].candidate;
  if (c == Suffixes::kProbe) return probeUnclear(suffixes.at[i].hash, text, length);
  return c && ssd::sameBytes(arena_.get() + (c - 1), text, length);
}

std::optional<std::string_view> DomainSuffixSet::match(std::string_view name, const Suffixes &suffixes,
                                                       bool nameIsIPLiteral) const {
  const std::size_t start = matchStart(name, suffixes, nameIsIPLiteral);
  if (start == std::string_view::npos) return std::nullopt;
  return name.substr(start);
}

std::size_t DomainSuffixSet::matchStart(std::string_view name, const Suffixes &suffixes, bool nameIsIPLiteral) const {
  constexpr std::size_t none = std::string_view::npos;
  if (!suffixes.complete) {
    const auto m = match(name, nameIsIPLiteral);
    return m ? std::size_t(m->data() - name.data()) : none;
  }
  if (!count_) return none;
  const std::size_t last = suffixes.count - 1;
  // Suffix i has i + 1 labels; members have minLabels_ to maxLabels_.
  const std::size_t from = minLabels_ - 1, to = std::min(last, maxLabels_);
  if (suffixes.candidatesFor == serial_) {
    for (std::size_t i = from; i < to; ++i) {
      const std::size_t start = suffixes.at[i].start;
      const std::size_t length = name.size() - start;
      if (!nameIsIPLiteral && length > 0 && probePrepared(suffixes, i, name.data() + start, length)) return start;
    }
    if (last + 1 >= minLabels_ && last + 1 <= maxLabels_ && probePrepared(suffixes, last, name.data(), name.size()))
      return 0;
    return none;
  }
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t start = suffixes.at[i].start;
    const std::size_t length = name.size() - start;
    if (!nameIsIPLiteral && length > 0 && probe(suffixes.at[i].hash, name.data() + start, length)) return start;
  }
  if (last + 1 >= minLabels_ && last + 1 <= maxLabels_ && probe(suffixes.at[last].hash, name.data(), name.size()))
    return 0;
  return none;
}

void DomainSuffixSet::prefetch(const Suffixes &suffixes) const {
  if (count_ <= kSmallSet) return;
  const std::size_t to = std::min(suffixes.count, maxLabels_);
  for (std::size_t i = minLabels_ - 1; i < to; ++i) {
    __builtin_prefetch(tagsOf(groupOf(suffixes.at[i].hash)));
  }
}

bool DomainSuffixSet::prefetchCandidates(Suffixes &suffixes) const {
  return prefetchCandidates(suffixes, minLabels_ - 1);
}

bool DomainSuffixSet::prefetchCandidates(Suffixes &suffixes, std::size_t from) const {
  if (!batched_ || !suffixes.complete) return false;
  bool absent = true;
  const std::size_t to = std::min(suffixes.count, maxLabels_);
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t length = suffixes.nameLength - suffixes.at[i].start;
    const std::uint64_t h = suffixes.at[i].hash;
    // The probe's walk over the tags and lengths alone: its groups up to the
    // first with a free slot, and the candidates there. (Most suffixes end at
    // the first group, no slot with their tag: its tags are compared once.)
    std::uint32_t candidate = Suffixes::kProbe;
    if (length < kLongName) {
      const std::uint8_t tag = ssd::tagOf(h);
      std::size_t g = groupOf(h);
      std::uint32_t first = 0;
      int candidates = 0;
      bool ended = false;
      for (std::size_t step = 0; step < groups_; ++step) {
        const std::uint8_t *tags = tagsOf(g);
        const std::uint32_t tagged = ssd::maskOf(tags, tag);
        const std::uint32_t match = tagged ? tagged & ssd::maskOf(lengthsOf(g), std::uint8_t(length)) : 0;
        if (match) {
          // (Only whether there are more than one counts: a mask with two bits or more counts two.)
          candidates += 1 + ((match & (match - 1)) != 0);
          if (!first) {
            const std::size_t at = offsetOf(g, std::size_t(__builtin_ctz(match)));
            first = at + 1 < Suffixes::kProbe ? std::uint32_t(at + 1) : Suffixes::kProbe;
            // Its bytes: a line, or two when it crosses into the next.
            const std::uint8_t *p = arena_.get() + at;
            __builtin_prefetch(p);
            if (length && (reinterpret_cast<std::uintptr_t>(p) ^ reinterpret_cast<std::uintptr_t>(p + length - 1)) >= 64)
              __builtin_prefetch(p + length - 1);
          }
        }
        if (ssd::maskOf(tags, 0)) {
          ended = true;
          break;
        }
        g = g + 1 == groups_ ? 0 : g + 1;
      }
      if (ended && candidates <= 1) candidate = first;
    }
    suffixes.at[i].candidate = candidate;
    absent &= candidate == 0;
  }
  suffixes.candidatesFor = serial_;
  return absent;
}

std::vector<std::string> DomainSuffixSet::members() const {
  std::vector<std::string> out;
  out.reserve(count_);
  forEach([&](std::string_view name) { out.emplace_back(name); });
  return out;
}

bool DomainSuffixSet::sameMembers(const DomainSuffixSet &other) const {
  if (count_ != other.count_ || membersHash_ != other.membersHash_) return false;
  bool same = true;
  forEach([&](std::string_view name) {
    if (same && !other.contains(name)) same = false;
  });
  return same;
}

std::size_t DomainSuffixSet::memoryBytes() const {
  std::size_t bytes = lines_.region.bytes + arena_.region.bytes;
  for (const std::string &name : long_) bytes += sizeof name + name.capacity();
  return bytes;
}

}  // namespace vantry
