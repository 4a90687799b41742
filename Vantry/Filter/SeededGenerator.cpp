/*
 * Mixes the seed into one state word, advances it by xorshift, and scales a step into a range by
 * multiply-high.
 */
#include "SeededGenerator.h"

namespace vantry {

SeededGenerator::SeededGenerator(quint64 seed) : state_(seed * 0x5851F42D4C957F2DULL + 1) {
  // Xorshift never leaves 0, so the one seed that mixes to 0 starts elsewhere.
  if (state_ == 0) state_ = 0x9E3779B97F4A7C15ULL;
}

quint64 SeededGenerator::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 7;
  state_ ^= state_ << 17;
  return state_;
}

quint64 SeededGenerator::below(quint64 bound) {
  unsigned __int128 m = static_cast<unsigned __int128>(next()) * bound;
  quint64 low = quint64(m);
  if (low < bound) {
    // Equals 2^64 mod bound, 6 for bound 10; redrawing lower halves under it leaves each result
    // equally many products.
    const quint64 threshold = (0 - bound) % bound;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(next()) * bound;
      low = quint64(m);
    }
  }
  return quint64(m >> 64);
}

}  // namespace vantry
