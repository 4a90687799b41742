#include "DomainSuffixSet.h"

#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantry {
namespace suffix_set_detail {

constexpr std::size_t kGroupSlots = 16;
constexpr double kMaxLoad = 0.8;

inline std::uint64_t mum(std::uint64_t a, std::uint64_t b) {
  const __uint128_t r = static_cast<__uint128_t>(a) * b;
  return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

inline std::uint64_t load64(const std::uint8_t *p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// One label folded into the running hash.
inline std::uint64_t foldPiece(std::uint64_t h, const std::uint8_t *p, std::size_t n) {
  std::uint64_t acc = h ^ (0x9E3779B97F4A7C15ull * (n + 1));
  while (n >= 8) {
    acc = mum(acc ^ load64(p), 0xA0761D6478BD642Full);
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p, n);
  return mum(acc ^ tail ^ 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull);
}

constexpr std::uint64_t kSeed = 0x5347A5F1E9C3D2B1ull;

inline std::uint8_t tagOf(std::uint64_t h) {
  const std::uint8_t t = static_cast<std::uint8_t>(h);
  return t ? t : 1;
}

inline std::uint32_t maskOf(const std::uint8_t *group, std::uint8_t value) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(value)))));
#else
  std::uint32_t m = 0;
  for (std::size_t i = 0; i < kGroupSlots; ++i)
    if (group[i] == value) m |= 1u << i;
  return m;
#endif
}

inline std::size_t writeVarint(std::uint8_t *p, std::size_t v) {
  std::size_t n = 0;
  while (v >= 0x80) {
    p[n++] = static_cast<std::uint8_t>(v | 0x80);
    v >>= 7;
  }
  p[n++] = static_cast<std::uint8_t>(v);
  return n;
}
inline std::size_t varintSize(std::size_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}
inline const std::uint8_t *readVarint(const std::uint8_t *p, std::size_t &v) {
  v = 0;
  int shift = 0;
  for (;;) {
    const std::uint8_t b = *p++;
    v |= std::size_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return p;
    shift += 7;
  }
}

}  // namespace suffix_set_detail

namespace ssd = suffix_set_detail;

std::uint64_t DomainSuffixSet::hashText(std::string_view text) {
  std::uint64_t h = ssd::kSeed;
  const auto *base = reinterpret_cast<const std::uint8_t *>(text.data());
  std::size_t end = text.size();
  for (;;) {
    const std::size_t dot = end == 0 ? std::string_view::npos : text.rfind('.', end - 1);
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    h = ssd::foldPiece(h, base + start, end - start);
    if (dot == std::string_view::npos) return h;
    end = dot;
  }
}

DomainSuffixSet::DomainSuffixSet(const std::vector<std::string> &names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  build(views);
}

DomainSuffixSet::DomainSuffixSet(const std::vector<std::string_view> &names) { build(names); }

std::size_t DomainSuffixSet::groupOf(std::uint64_t hash) const {
  return static_cast<std::size_t>((static_cast<__uint128_t>(hash) * groups_) >> 64);
}

void DomainSuffixSet::build(const std::vector<std::string_view> &names) {
  if (names.empty()) return;
  groups_ = std::max<std::size_t>(1, std::size_t(double(names.size()) / (ssd::kGroupSlots * ssd::kMaxLoad)) + 1);
  const std::size_t slots = groups_ * ssd::kGroupSlots;
  tags_.reset(new std::uint8_t[slots]());
  // Which name sits in each slot while building; the arena replaces it.
  std::vector<std::uint32_t> slotName(slots, 0);

  std::size_t arenaBytes = 0;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    const std::uint64_t h = hashText(name);
    const std::uint8_t tag = ssd::tagOf(h);
    std::size_t g = groupOf(h);
    bool duplicate = false;
    for (;;) {
      std::uint8_t *group = tags_.get() + g * ssd::kGroupSlots;
      std::uint32_t match = ssd::maskOf(group, tag);
      while (match) {
        const int j = __builtin_ctz(match);
        if (names[slotName[g * ssd::kGroupSlots + j]] == name) {
          duplicate = true;
          break;
        }
        match &= match - 1;
      }
      if (duplicate) break;
      const std::uint32_t empty = ssd::maskOf(group, 0);
      if (empty) {
        const int j = __builtin_ctz(empty);
        group[j] = tag;
        slotName[g * ssd::kGroupSlots + j] = i;
        ++count_;
        arenaBytes += ssd::varintSize(name.size()) + name.size();
        break;
      }
      g = g + 1 == groups_ ? 0 : g + 1;
    }
  }
  if (arenaBytes > 0xFFFFFFFFull) throw std::length_error("DomainSuffixSet: names exceed 4 GiB");

  arena_.reset(new std::uint8_t[arenaBytes + 1]);
  arenaSize_ = arenaBytes;
  groupBase_.reset(new std::uint32_t[groups_]);
  std::size_t at = 0;
  for (std::size_t g = 0; g < groups_; ++g) {
    groupBase_[g] = static_cast<std::uint32_t>(at);
    for (std::size_t j = 0; j < ssd::kGroupSlots; ++j) {
      const std::size_t slot = g * ssd::kGroupSlots + j;
      if (!tags_[slot]) continue;
      const std::string_view name = names[slotName[slot]];
      at += ssd::writeVarint(arena_.get() + at, name.size());
      std::memcpy(arena_.get() + at, name.data(), name.size());
      at += name.size();
    }
  }
}

bool DomainSuffixSet::probe(std::uint64_t hash, const char *text, std::size_t length) const {
  const std::uint8_t tag = ssd::tagOf(hash);
  std::size_t g = groupOf(hash);
  for (std::size_t step = 0; step < groups_; ++step) {
    const std::uint8_t *group = tags_.get() + g * ssd::kGroupSlots;
    std::uint32_t match = ssd::maskOf(group, tag);
    const std::uint32_t empty = ssd::maskOf(group, 0);
    if (match) {
      const std::uint32_t occupied = ~empty & 0xFFFFu;
      const std::uint8_t *p = arena_.get() + groupBase_[g];
      int walked = 0;
      while (match) {
        const int j = __builtin_ctz(match);
        // Names of the group lie in slot order: skip those of earlier slots.
        const int ordinal = __builtin_popcount(occupied & ((1u << j) - 1));
        std::size_t len = 0;
        for (; walked < ordinal; ++walked) {
          p = ssd::readVarint(p, len);
          p += len;
        }
        const std::uint8_t *s = ssd::readVarint(p, len);
        if (len == length && std::memcmp(s, text, length) == 0) return true;
        match &= match - 1;
      }
    }
    if (empty) return false;
    g = g + 1 == groups_ ? 0 : g + 1;
  }
  return false;
}

bool DomainSuffixSet::contains(std::string_view name) const {
  if (!count_) return false;
  return probe(hashText(name), name.data(), name.size());
}

std::optional<std::string_view> DomainSuffixSet::match(std::string_view name, bool nameIsIPLiteral) const {
  if (!count_) return std::nullopt;
  const auto *base = reinterpret_cast<const std::uint8_t *>(name.data());
  std::uint64_t h = ssd::kSeed;
  std::size_t end = name.size();
  for (;;) {
    const std::size_t dot = end == 0 ? std::string_view::npos : name.rfind('.', end - 1);
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    h = ssd::foldPiece(h, base + start, end - start);
    if (dot == std::string_view::npos) {
      if (probe(h, name.data(), name.size())) return name;
      return std::nullopt;
    }
    // h now names the text after this dot: a parent suffix of the name.
    const std::size_t suffixLength = name.size() - start;
    if (!nameIsIPLiteral && suffixLength > 0 && probe(h, name.data() + start, suffixLength))
      return name.substr(start);
    end = dot;
  }
}

std::vector<std::string> DomainSuffixSet::members() const {
  std::vector<std::string> out;
  out.reserve(count_);
  forEach([&](std::string_view name) { out.emplace_back(name); });
  return out;
}

bool DomainSuffixSet::sameMembers(const DomainSuffixSet &other) const {
  if (count_ != other.count_) return false;
  bool same = true;
  forEach([&](std::string_view name) {
    if (same && !other.contains(name)) same = false;
  });
  return same;
}

std::size_t DomainSuffixSet::memoryBytes() const {
  return groups_ * ssd::kGroupSlots + groups_ * sizeof(std::uint32_t) + (arena_ ? arenaSize_ + 1 : 0);
}

}  // namespace vantry
