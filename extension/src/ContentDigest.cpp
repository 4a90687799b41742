/*
 * Folds bytes into two 64-bit lanes, 16 at a time, under keys drawn once per process, so values
 * compare only within one run. add() carries a partial block over to the next call, and endField()
 * pads it and mixes in the field's length.
 */
#include "ContentDigest.h"

#include <algorithm>
#include <random>

namespace vantry {
namespace content_digest_detail {

struct Keys {
  std::uint64_t k[4];
  Keys() {
    std::random_device random;
    // Setting the low bit keeps a key from being zero.
    for (std::uint64_t &key : k) key = (std::uint64_t(random()) << 32 | random()) | 1;
  }
};

const Keys &keys() {
  static const Keys k;
  return k;
}

}  // namespace content_digest_detail

namespace cdd = content_digest_detail;

ContentDigest::ContentDigest()
    : a_(cdd::keys().k[0]), b_(cdd::keys().k[1]), k2_(cdd::keys().k[2]), k3_(cdd::keys().k[3]) {}

void ContentDigest::add(const char *data, std::size_t size) {
  const auto *p = reinterpret_cast<const unsigned char *>(data);
  length_ += size;
  if (pendingSize_) {
    const std::size_t n = std::min(size, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, n);
    pendingSize_ += n;
    p += n;
    size -= n;
    // Still short of a block. Otherwise, adding 10 bytes twice takes 6 of the second 10 here and
    // leaves 4 pending.
    if (pendingSize_ < sizeof pending_) return;
    block(pending_);
    pendingSize_ = 0;
  }
  for (; size >= 16; p += 16, size -= 16) block(p);
  std::memcpy(pending_, p, size);
  pendingSize_ = size;
}

void ContentDigest::endField() {
  if (pendingSize_) {
    std::memset(pending_ + pendingSize_, 0, sizeof pending_ - pendingSize_);
    block(pending_);
  }
  // The length tells the zero padding from zero bytes.
  const std::uint64_t words[2] = {length_, std::uint64_t(pendingSize_) + 1};
  unsigned char last[16];
  std::memcpy(last, words, sizeof last);
  block(last);
  pendingSize_ = 0;
  length_ = 0;
}

ContentDigest::Value ContentDigest::result() const {
  // Closing the open field on a copy lets the caller go on adding afterwards.
  ContentDigest copy = *this;
  copy.endField();
  const auto &k = cdd::keys().k;
  return {mix(copy.a_ ^ k[3], copy.b_ ^ k[0]) ^ copy.a_, mix(copy.b_ ^ k[2], copy.a_ ^ k[1]) ^ copy.b_};
}

}  // namespace vantry
