// A compact, read-only set of names for the per-query suffix rule: a name
// matches when it is a member or a subdomain of a member. A lookup walks the
// name's parent suffixes from the right ("com", "example.com", …); each
// label is hashed once and the suffix hashes are chained from the right, so
// every suffix costs one probe; the set is never scanned.
//
// Layout, built once: two 15-slot groups a cache line, each with its slots'
// one-byte tags and name lengths (both probed at once), and the groups' names
// back to back in one byte arena, in slot order. A tag and length hit tells
// exactly which arena bytes to compare, so a lookup reads the group's line and
// at most the line or two of the one candidate name; a miss almost always
// touches nothing but the group's line. About (3.6 + name length) bytes a name.
//
// No filter sits in front of the groups. A bit filter of a byte a name was
// measured: for a million names it is twice a core's second-level cache, so
// its word costs about what a group's line does, while a blocked name spares
// at most one group of its parent; the batched lookups got slower.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantry {

class PackedNames;

class DomainSuffixSet {
 public:
  DomainSuffixSet() = default;
  // Members are taken as given (exact bytes); duplicates collapse.
  explicit DomainSuffixSet(const std::vector<std::string> &names);
  explicit DomainSuffixSet(const std::vector<std::string_view> &names);
  explicit DomainSuffixSet(const PackedNames &names);

  std::size_t size() const { return count_; }
  // The most labels a member has (0: empty): a lookup looks no further from the right.
  std::size_t maxLabels() const { return count_ ? maxLabels_ : 0; }
  bool empty() const { return count_ == 0; }

  bool contains(std::string_view name) const;

  // The suffix rule: the member the name equals, or a non-empty member the name
  // ends with after a "." — unless the name is an IP literal, which only
  // matches exactly. Returns the matching part of `name` (which rule matched).
  std::optional<std::string_view> match(std::string_view name, bool nameIsIPLiteral) const;

  // A name's suffixes with their hashes, computed once and probed in several
  // sets: from the right, the text after each ".", then the whole name.
  struct Suffixes {
    static constexpr std::size_t kMax = 48;
    std::size_t count = 0;
    bool complete = false;  // false: more labels than kMax; use match(name, ipLiteral)
    std::size_t nameLength = 0;
    // The set whose candidates the batched stages worked out (its serial; 0: none).
    std::uint64_t candidatesFor = 0;
    // Per suffix, side by side so that a name's first suffixes share a line:
    // its hash, where it starts in the name, and the arena place of its one
    // candidate (0: no member; kProbe: look again, the groups were unclear).
    struct Entry {
      std::uint64_t hash;
      std::uint32_t start;
      std::uint32_t candidate;
    };
    Entry at[kMax];
    static constexpr std::uint32_t kProbe = ~0u;
  };
  static void suffixesOf(std::string_view name, Suffixes &out);
  std::optional<std::string_view> match(std::string_view name, const Suffixes &suffixes, bool nameIsIPLiteral) const;
  // The same as where the matching part starts in `name` (npos: no match):
  // returned in a register, where an optional comes back through memory and
  // a caller's wide load of it stalls on the parts just stored.
  std::size_t matchStart(std::string_view name, const Suffixes &suffixes, bool nameIsIPLiteral) const;
  // Batched lookups: first start loading the groups the suffixes will probe;
  // later (once those arrived) start loading the names they point at.
  // Deciding many names this way overlaps their memory waits. The second step
  // also tells when the groups alone show that no suffix is a member (true:
  // match() finds nothing for this name).
  void prefetch(const Suffixes &suffixes) const;
  bool prefetchCandidates(Suffixes &suffixes) const;
  // prefetchCandidates' usual case told from each suffix's first group alone
  // (no slot has its tag, one is free): true when that shows no suffix is a
  // member, with the suffixes marked as prefetchCandidates marks them; false
  // leaves them to prefetchCandidates. Inline in DomainSuffixSetBatch.h, for
  // the batch's own loop.
  inline bool absentAtFirstGroups(Suffixes &suffixes) const;
  // Both in turn, as the batch runs them: prefetchCandidates goes on from the
  // suffix the first look stopped at, not over the ones it settled again.
  inline bool prepareCandidates(Suffixes &suffixes) const;
  // For a set small enough to keep a bit per member's hash: false when no
  // suffix can be a member (match() finds none), told from the bits of the
  // suffixes with a member's label count. Always true for a large set.
  bool mayMatch(const Suffixes &suffixes) const {
    if (!count_) return false;  // (most allowed lists)
    if (quickFilter_ == ~0ull || !suffixes.complete || !suffixes.count) return count_ != 0;
    return quickTest().mayMatch(suffixes);
  }
  // mayMatch's test of a small set, copied out of it so that a caller's
  // stores into the suffixes cannot make it read the set again: any suffix
  // with a member's label count whose bit is in `filter` (every bit: a large
  // set, or one with a name too long for the table; none: an empty one).
  struct QuickTest {
    std::uint64_t filter;
    std::size_t from, span;
    // For complete suffixes.
    bool mayMatch(const Suffixes &suffixes) const {
      std::uint64_t any = 0;
      const std::size_t to = std::min(suffixes.count, from + span);
      for (std::size_t i = from; i < to; ++i) any |= filterBit(suffixes.at[i].hash);
      return (any & filter) != 0;
    }
  };
  QuickTest quickTest() const { return {quickFilter_, quickFrom_, quickSpan_}; }
  // Starts loading the group a suffix's probe reads first (harmless for any set).
  struct GroupLoader {
    const std::uint8_t *lines;
    std::size_t groups;
    // (A group's 32 bytes lie in its line: the line of group g starts at 32 g rounded down to 64.)
    void operator()(std::uint64_t hash) const {
      __builtin_prefetch(lines + 32 * static_cast<std::size_t>((static_cast<__uint128_t>(hash) * groups) >> 64));
    }
  };
  GroupLoader groupLoader() const { return {reinterpret_cast<const std::uint8_t *>(lines_.get()), groups_}; }
  // Tells this set from every other built in the process (0: an empty set).
  std::uint64_t serial() const { return serial_; }

  // Every member, in no particular order.
  std::vector<std::string> members() const;
  template <class F>
  void forEach(F visit) const {
    const char *p = reinterpret_cast<const char *>(arena_.get());
    for (std::size_t g = 0; g < groups_; ++g) {
      const std::uint8_t *tags = tagsOf(g), *lengths = lengthsOf(g);
      for (std::size_t j = 0; j < kGroupSlots; ++j) {
        if (!tags[j]) continue;
        visit(std::string_view(p, lengths[j]));
        p += lengths[j];
      }
    }
    for (const std::string &name : long_) visit(std::string_view(name));
  }
  // Whether both hold exactly the same names.
  bool sameMembers(const DomainSuffixSet &other) const;
  // Heap bytes held by the structure.
  std::size_t memoryBytes() const;

  // ---- The hash: every label hashed by itself, the labels chained from the right.
  static constexpr std::uint64_t kSeed = 0x5347A5F1E9C3D2B1ull;
  static std::uint64_t mum(std::uint64_t a, std::uint64_t b) {
    const __uint128_t r = static_cast<__uint128_t>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  }
  // One label (short tails read with overlapping loads, never byte by byte).
  __attribute__((always_inline)) static std::uint64_t labelHash(const std::uint8_t *p, std::size_t n) {
    std::uint64_t acc = 0x9E3779B97F4A7C15ull * (n + 1);
    std::uint64_t tail = 0;
    if (n > 8) {
      std::size_t left = n;
      while (left > 8) {
        acc = mum(acc ^ load64(p), 0xA0761D6478BD642Full);
        p += 8;
        left -= 8;
      }
      tail = load64(p + left - 8);
    } else if (n == 8) {
      tail = load64(p);
    } else if (n >= 4) {
      tail = (load32(p) << 32) | load32(p + n - 4);
    } else if (n > 0) {
      tail = (std::uint64_t(p[0]) << 16) | (std::uint64_t(p[n >> 1]) << 8) | p[n - 1];
    }
    return mum(acc ^ tail, 0xE7037ED1A0B428DBull);
  }
  // The hash of a suffix with the next label to its left: a label of at most
  // 16 bytes is its two words (zero-padded) in one multiply with the suffix's
  // hash, no branch on its length; a longer one is hashed by itself first.
  static std::uint64_t chain(std::uint64_t suffixHash, std::uint64_t w0, std::uint64_t w1, std::size_t n) {
    return mum(suffixHash ^ w0 ^ 0x8EBC6AF09C88C6E3ull, w1 ^ 0x589965CC75374CC3ull ^ n);
  }
  static std::uint64_t chainLong(std::uint64_t suffixHash, const std::uint8_t *p, std::size_t n) {
    return chain(suffixHash, labelHash(p, n), ~0ull, n);
  }
  // From a label of at most 16 bytes with 16 bytes readable at p.
  __attribute__((always_inline)) static std::uint64_t chainPadded(std::uint64_t suffixHash, const std::uint8_t *p,
                                                                  std::size_t n) {
    static constexpr std::uint64_t kFirst[9] = {0,           0xFF,           0xFFFF,           0xFFFFFF,          0xFFFFFFFF,
                                                0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~0ull};
    return chain(suffixHash, load64(p) & kFirst[n < 8 ? n : 8], load64(p + 8) & kFirst[n > 8 ? n - 8 : 0], n);
  }
  // From any label, reading only its bytes: the same words as chainPadded's,
  // loaded straight from them (a copy into a padded buffer read back as words
  // stalled every hash on the store buffer).
  static std::uint64_t chain(std::uint64_t suffixHash, const std::uint8_t *p, std::size_t n) {
    if (n > 16) return chainLong(suffixHash, p, n);
    return chain(suffixHash, loadUpTo8(p, n < 8 ? n : 8), n > 8 ? loadUpTo8(p + 8, n - 8) : 0, n);
  }
  static std::uint64_t hashText(std::string_view text);

 private:
  static std::uint64_t load64(const std::uint8_t *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static std::uint64_t load32(const std::uint8_t *p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // The first n (at most 8) bytes at p as a little-endian word, zero above
  // them; overlapping loads read no byte past them.
  static std::uint64_t loadUpTo8(const std::uint8_t *p, std::size_t n) {
    if (n >= 8) return load64(p);
    if (n >= 4) return load32(p) | load32(p + n - 4) << (8 * (n - 4));
    if (n == 0) return 0;
    return std::uint64_t(p[0]) | std::uint64_t(p[n >> 1]) << (8 * (n >> 1)) | std::uint64_t(p[n - 1]) << (8 * (n - 1));
  }
  template <class Names>
  void build(const Names &names);
  bool probe(std::uint64_t hash, const char *text, std::size_t length) const;
  // probe() out of line, for the prepared walk's rare unclear suffix.
  bool probeUnclear(std::uint64_t hash, const char *text, std::size_t length) const;
  bool probeLong(const char *text, std::size_t length) const;
  // A suffix against its candidate found by prefetchCandidates.
  bool probePrepared(const Suffixes &suffixes, std::size_t i, const char *text, std::size_t length) const;
  // Whether a suffix's first group shows it is no member: no slot has its
  // tag, and one is free (inline in DomainSuffixSetBatch.h).
  inline bool absentAtFirstGroup(std::uint64_t hash, std::size_t length) const;
  // absentAtFirstGroups, telling where it stopped: the first suffix it left
  // unsettled (those before it are marked absent), or the first probed one.
  inline bool absentAtFirstGroups(Suffixes &suffixes, std::size_t &stoppedAt) const;
  // prefetchCandidates over the suffixes from `from` on, the ones before it marked absent.
  bool prefetchCandidates(Suffixes &suffixes, std::size_t from) const;
  // The same for a suffix known to be shorter than kLongName.
  inline bool absentAtFirstGroup(std::uint64_t hash) const;
  std::size_t groupOf(std::uint64_t hash) const {
    return static_cast<std::size_t>((static_cast<__uint128_t>(hash) * groups_) >> 64);
  }
  static constexpr std::size_t kGroupSlots = 15;
  // Sets this small answer most misses from smallFilter_ alone: a bit per member's hash.
  static constexpr std::size_t kSmallSet = 16;
  static std::uint64_t filterBit(std::uint64_t h) { return 1ull << (h >> 58); }
  // Names this long or longer are kept aside (a length byte holds less); no
  // query name on the wire is that long.
  static constexpr std::size_t kLongName = 255;
  // Two groups a cache line: each one's tags (0 = empty slot) and its names'
  // lengths, and where the first group's names start in the arena (the
  // second's follow them).
  struct alignas(64) Line {
    std::uint8_t slots[2][2][kGroupSlots];  // [group][tags, lengths]
    std::uint32_t base;
  };
  // (Group g's tags start 32 g bytes in, less 2 for the second group of a
  // line: lines_[g / 2].slots[g % 2][0] in fewer instructions.)
  const std::uint8_t *tagsOf(std::size_t g) const {
    return reinterpret_cast<const std::uint8_t *>(lines_.get()) + 32 * g - 2 * (g & 1);
  }
  const std::uint8_t *lengthsOf(std::size_t g) const { return tagsOf(g) + kGroupSlots; }
  std::uint8_t *tagsOf(std::size_t g) { return const_cast<std::uint8_t *>(std::as_const(*this).tagsOf(g)); }
  std::uint8_t *lengthsOf(std::size_t g) { return tagsOf(g) + kGroupSlots; }
  // Where the names of slot `slot` and on of group g start in the arena.
  std::size_t offsetOf(std::size_t g, std::size_t slot) const;
  // Large arrays come from the system in huge pages where it offers them.
  struct Region {
    void *data = nullptr;
    std::size_t bytes = 0;
    bool mapped = false;
    Region() = default;
    explicit Region(std::size_t n);
    ~Region();
    Region(Region &&o) noexcept { *this = std::move(o); }
    Region &operator=(Region &&o) noexcept;
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
  };
  template <class T>
  struct Array {
    Region region;
    T *get() const { return static_cast<T *>(region.data); }
    explicit operator bool() const { return region.data != nullptr; }
  };

  std::size_t count_ = 0;
  std::uint64_t serial_ = 0;
  // The sum of the members' hashes: sets that differ in it differ in members,
  // told without a lookup a member (a save compares a million with the last).
  std::uint64_t membersHash_ = 0;
  std::size_t groups_ = 0;
  // Members have between these many labels: shorter or longer suffixes need no probe.
  std::size_t minLabels_ = 0, maxLabels_ = 0;
  // A small set answers most misses from one word: a bit per member's hash.
  std::uint64_t smallFilter_ = ~0ull;
  // Large enough for the batched stages, and every member in the table.
  bool batched_ = false;
  // What quickTest copies out (an empty set: nothing matches).
  std::uint64_t quickFilter_ = 0;
  std::size_t quickFrom_ = 0, quickSpan_ = 0;
  Array<Line> lines_;
  Array<std::uint8_t> arena_;  // each group's names back to back, in slot order
  std::vector<std::string> long_;  // sorted
};

}  // namespace vantry
