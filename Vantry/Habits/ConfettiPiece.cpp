/*
 * Draws each piece's lasting traits from the seed, then computes any frame from those traits and
 * the time alone, so frames can be asked for in any order.
 */
#include "ConfettiPiece.h"

#include "Filter/SeededGenerator.h"

#include <cmath>

namespace vantry {

namespace {

// Uniform in the closed range [lo, hi].
double confettiUniform(SeededGenerator &random, double lo, double hi) {
  constexpr quint64 kSteps = quint64(1) << 53;
  const quint64 k = random.below(kSteps + 1);
  // The extra outcome returns hi itself, which keeps the upper end reachable and free of rounding.
  if (k == kSteps) return hi;
  return lo + (hi - lo) * double(k) * std::ldexp(1.0, -53);
}

}  // namespace

const std::array<const char *, 6> &confettiPalette() {
  static const std::array<const char *, 6> palette{"5B674B", "3D6C44", "E3B94A", "F7E27F", "E3ACB2", "87ADD2"};
  return palette;
}

std::vector<ConfettiPiece> confettiPieces(quint64 seed) {
  SeededGenerator random(seed);
  std::vector<ConfettiPiece> pieces(44);
  for (ConfettiPiece &p : pieces) {
    // Each draw advances the shared generator, so reordering these lines changes the shower of
    // every seed. Height also needs width first.
    p.width = confettiUniform(random, 5, 10);
    p.x = confettiUniform(random, 0, 1);
    p.delay = confettiUniform(random, 0, 0.7);
    p.duration = confettiUniform(random, 1.8, 3.0);
    p.height = p.width * confettiUniform(random, 1.2, 2.4);
    p.sway = confettiUniform(random, 12, 46);
    p.swayRate = confettiUniform(random, 1.4, 3.2);
    p.phase = confettiUniform(random, 0, 2 * M_PI);
    p.spin = confettiUniform(random, -6, 6);
    p.colorIndex = int(random.below(6));
  }
  return pieces;
}

std::optional<ConfettiPiece::Frame> ConfettiPiece::frameAt(double t, double canvasWidth, double canvasHeight) const {
  const double local = t - delay;
  // Written negated so that a NaN time gives no frame either.
  if (!(local > 0)) return std::nullopt;
  const double p = local / duration;
  if (!(p < 1)) return std::nullopt;
  Frame f;
  f.x = x * canvasWidth + std::sin(swayRate * local + phase) * sway;
  // From 30 points above the top to 50 below the bottom.
  f.y = (canvasHeight + 80) * p - 30;
  // Opaque for three quarters of the fall, then fading evenly: p = 0.9 gives 0.4.
  f.opacity = p <= 0.75 ? 1.0 : (1 - p) * 4;
  f.angle = spin * local;
  f.drawnHeight = height * (std::fabs(std::cos(f.angle * 0.8)) * 0.65 + 0.35);
  return f;
}

}  // namespace vantry
