// The celebration card over the whole window: the habit's clay icon, its
// name, "Checked off", the streak from two days on, and falling confetti. It
// only reads the celebration center and dismisses on a tap; the center decides
// when cards come and go.
#pragma once

#include "Habits/ConfettiPiece.h"
#include "Habits/HabitCelebration.h"

#include "platform/ui/View.h"

#include <vector>

namespace vantry {

struct HabitCelebrationOverlay : ui::Component<HabitCelebrationOverlay> {
  ui::View body(ui::Context &ctx) const;
};

// The card of one celebration.
struct HabitCelebrationCardView : ui::Component<HabitCelebrationCardView> {
  HabitCelebration celebration;
  ui::View body() const;
};

// The confetti of one card, drawn on one canvas from the card's seed.
struct ConfettiFall : ui::Component<ConfettiFall> {
  explicit ConfettiFall(quint64 seed) : seed(seed), pieces(confettiPieces(seed)) {}
  quint64 seed;
  std::vector<ConfettiPiece> pieces;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
