#include "ConfettiPiece.h"

#include <cmath>

namespace vantry {

ConfettiRandom::ConfettiRandom(quint64 seed) : state_(seed * 0x5851F42D4C957F2DULL + 1) {
  // Xorshift never leaves 0, so the one seed that mixes to 0 starts elsewhere.
  if (state_ == 0) state_ = 0x9E3779B97F4A7C15ULL;
}

quint64 ConfettiRandom::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 7;
  state_ ^= state_ << 17;
  return state_;
}

quint64 ConfettiRandom::below(quint64 bound) {
  unsigned __int128 m = static_cast<unsigned __int128>(next()) * bound;
  quint64 low = quint64(m);
  if (low < bound) {
    const quint64 threshold = (0 - bound) % bound;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(next()) * bound;
      low = quint64(m);
    }
  }
  return quint64(m >> 64);
}

double ConfettiRandom::uniform(double lo, double hi) {
  constexpr quint64 kSteps = quint64(1) << 53;
  const quint64 k = below(kSteps + 1);
  if (k == kSteps) return hi;
  return lo + (hi - lo) * double(k) * std::ldexp(1.0, -53);
}

const std::array<const char *, 6> &confettiPalette() {
  static const std::array<const char *, 6> palette{"5B674B", "3D6C44", "E3B94A", "F7E27F", "E3ACB2", "87ADD2"};
  return palette;
}

std::vector<ConfettiPiece> confettiPieces(quint64 seed) {
  ConfettiRandom random(seed);
  std::vector<ConfettiPiece> pieces(44);
  for (ConfettiPiece &p : pieces) {
    p.width = random.uniform(5, 10);
    p.x = random.uniform(0, 1);
    p.delay = random.uniform(0, 0.7);
    p.duration = random.uniform(1.8, 3.0);
    p.height = p.width * random.uniform(1.2, 2.4);
    p.sway = random.uniform(12, 46);
    p.swayRate = random.uniform(1.4, 3.2);
    p.phase = random.uniform(0, 2 * M_PI);
    p.spin = random.uniform(-6, 6);
    p.colorIndex = int(random.below(6));
  }
  return pieces;
}

std::optional<ConfettiPiece::Frame> ConfettiPiece::frameAt(double t, double canvasWidth, double canvasHeight) const {
  const double local = t - delay;
  if (!(local > 0)) return std::nullopt;
  const double p = local / duration;
  if (!(p < 1)) return std::nullopt;
  Frame f;
  f.x = x * canvasWidth + std::sin(swayRate * local + phase) * sway;
  // From 30 points above the top to 50 below the bottom.
  f.y = (canvasHeight + 80) * p - 30;
  f.opacity = p <= 0.75 ? 1.0 : (1 - p) * 4;
  f.angle = spin * local;
  f.drawnHeight = height * (std::fabs(std::cos(f.angle * 0.8)) * 0.65 + 0.35);
  return f;
}

}  // namespace vantry
