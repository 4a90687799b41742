// The confetti of a celebration card: 44 pieces drawn from the card's seed, so
// the same card always shows the same shower, and where each piece is at a
// given time after the card appeared. The overlay draws them.
#pragma once

#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace vantry {

// The six confetti colours, as hex text.
const std::array<const char *, 6> &confettiPalette();

struct ConfettiPiece {
  double x = 0;         // fraction of the width
  double delay = 0;     // seconds before it starts to fall
  double duration = 0;  // seconds the fall takes
  double width = 0;     // points
  double height = 0;    // points
  double sway = 0;
  double swayRate = 0;
  double phase = 0;
  double spin = 0;
  int colorIndex = 0;   // into confettiPalette()

  // Where the piece is `t` seconds after the card appeared on a canvas of the
  // given size; none while it waits or after it has fallen.
  struct Frame {
    double x = 0, y = 0, opacity = 1, angle = 0, drawnHeight = 0;
  };
  std::optional<Frame> frameAt(double t, double width, double height) const;
};

// The 44 pieces of a seed.
std::vector<ConfettiPiece> confettiPieces(quint64 seed);

}  // namespace vantry
