// A compact, read-only set of names for the per-query suffix rule: a name
// matches when it is a member or a subdomain of a member. A lookup walks the
// name's parent suffixes from the right ("com", "example.com", …), hashing
// label by label so every suffix costs one probe; it never scans the set.
//
// Layout, built once: 16-slot groups of one-byte tags (probed 16 at a time)
// and one byte arena per group that holds the group's names in slot order,
// so a tag hit is verified with a single arena read and a miss usually
// touches nothing but the tag array. About (1.5 + name length) bytes per name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantry {

class DomainSuffixSet {
 public:
  DomainSuffixSet() = default;
  // Members are taken as given (exact bytes); duplicates collapse.
  explicit DomainSuffixSet(const std::vector<std::string> &names);
  explicit DomainSuffixSet(const std::vector<std::string_view> &names);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  bool contains(std::string_view name) const;

  // The suffix rule: the member the name equals, or a non-empty member the name
  // ends with after a "." — unless the name is an IP literal, which only
  // matches exactly. Returns the matching part of `name` (which rule matched).
  std::optional<std::string_view> match(std::string_view name, bool nameIsIPLiteral) const;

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

  // The chained suffix hash: pieces between dots, folded from the right.
  static std::uint64_t hashText(std::string_view text);

 private:
  void build(const std::vector<std::string_view> &names);
  bool probe(std::uint64_t hash, const char *text, std::size_t length) const;
  std::size_t groupOf(std::uint64_t hash) const;

  std::size_t count_ = 0;
  std::size_t groups_ = 0;
  std::unique_ptr<std::uint8_t[]> tags_;       // groups_ * 16, 0 = empty
  std::unique_ptr<std::uint32_t[]> groupBase_;  // arena offset of each group's names
  std::unique_ptr<std::uint8_t[]> arena_;       // varint length + bytes, per group in slot order
  std::size_t arenaSize_ = 0;
};

}  // namespace vantry
