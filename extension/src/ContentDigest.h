// A fast 128-bit digest of bytes, only for telling whether a configuration
// changed since it was last applied (never stored, never sent): keyed afresh
// in each process, so nobody can aim two configurations at one digest, and
// far cheaper than a cryptographic hash over tens of megabytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantry {

class ContentDigest {
 public:
  using Value = std::array<std::uint64_t, 2>;

  ContentDigest();
  // Bytes in any pieces give the same digest as the same bytes at once.
  void add(const char *data, std::size_t size);
  // Ends one field, so ("ab", "c") and ("a", "bc") differ.
  void endField();
  Value result() const;

 private:
  static std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const __uint128_t r = static_cast<__uint128_t>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
  }
  void block(const unsigned char *p) {
    std::uint64_t w0, w1;
    std::memcpy(&w0, p, 8);
    std::memcpy(&w1, p + 8, 8);
    // Two lanes that see both words in different pairings.
    a_ = mix(a_ ^ w0, k2_ ^ w1) + (a_ << 7 | a_ >> 57);
    b_ = mix(b_ ^ w1, k3_ ^ w0) + (b_ << 13 | b_ >> 51);
  }

  std::uint64_t a_, b_;
  std::uint64_t k2_, k3_;  // the process's keys the blocks use, at hand
  std::uint64_t length_ = 0;
  unsigned char pending_[16] = {};
  std::size_t pendingSize_ = 0;
};

}  // namespace vantry
