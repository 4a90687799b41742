// A compact, read-only set of names for the per-query suffix rule: a name
// matches when it is a member or a subdomain of a member. A lookup walks the
// name's parent suffixes from the right ("com", "example.com", …); each
// label is hashed once and the suffix hashes are chained from the right, so
// every suffix costs one probe; the set is never scanned.
//
// Layout, built once: 16-slot groups of one-byte tags (probed 16 at a time)
// and one byte arena per group that holds the group's names in slot order,
// so a tag hit is verified with a single arena read and a miss usually
// touches nothing but the tag array. About (1.5 + name length) bytes per name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    std::uint64_t hash[kMax];
    std::uint32_t start[kMax];
  };
  static void suffixesOf(std::string_view name, Suffixes &out);
  std::optional<std::string_view> match(std::string_view name, const Suffixes &suffixes, bool nameIsIPLiteral) const;
  // Batched lookups: first start loading the tag groups the suffixes will
  // probe; later (once those arrived) start loading the names a tag points
  // at. Deciding many names this way overlaps their memory waits.
  void prefetch(const Suffixes &suffixes) const;
  void prefetchCandidates(const Suffixes &suffixes) const;

  // Every member, in no particular order.
  std::vector<std::string> members() const;
  template <class F>
  void forEach(F visit) const {
    const std::uint8_t *p = arena_.get();
    const std::uint8_t *end = p + arenaSize_;
    while (p && p < end) {
      std::size_t len = 0;
      int shift = 0;
      for (;;) {
        const std::uint8_t b = *p++;
        len |= std::size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        shift += 7;
      }
      visit(std::string_view(reinterpret_cast<const char *>(p), len));
      p += len;
    }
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
  static std::uint64_t labelHash(const std::uint8_t *p, std::size_t n) {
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
  // The hash of a suffix: the next label to its left chained onto it.
  static std::uint64_t chain(std::uint64_t suffixHash, std::uint64_t label) {
    return mum(suffixHash ^ label, 0x8EBC6AF09C88C6E3ull);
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
  template <class Names>
  void build(const Names &names);
  bool probe(std::uint64_t hash, const char *text, std::size_t length) const;
  std::size_t groupOf(std::uint64_t hash) const {
    return static_cast<std::size_t>((static_cast<__uint128_t>(hash) * groups_) >> 64);
  }
  // Three groups' tags and arena offsets share one cache line.
  struct alignas(64) Block {
    std::uint8_t tags[48];
    std::uint32_t base[3];
    std::uint32_t unused;
  };
  const std::uint8_t *tagsOf(std::size_t g) const { return blocks_.get()[g / 3].tags + (g % 3) * 16; }
  std::uint8_t *tagsOf(std::size_t g) { return blocks_.get()[g / 3].tags + (g % 3) * 16; }
  std::uint32_t baseOf(std::size_t g) const { return blocks_.get()[g / 3].base[g % 3]; }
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
  std::size_t groups_ = 0;
  // Members have between these many labels: shorter or longer suffixes need no probe.
  std::size_t minLabels_ = 0, maxLabels_ = 0;
  // A small set answers most misses from one word: a bit per member's hash.
  std::uint64_t smallFilter_ = ~0ull;
  Array<Block> blocks_;        // tags (0 = empty slot) and each group's arena offset
  Array<std::uint8_t> arena_;  // varint length + bytes, per group in slot order
  std::size_t arenaSize_ = 0;
};

}  // namespace vantry
