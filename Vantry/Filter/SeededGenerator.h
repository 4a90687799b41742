// A small deterministic random generator: the same seed always gives the same
// sequence (the celebration confetti draws its shower from a card's seed).
#pragma once

#include <QtGlobal>

namespace vantry {

// Xorshift64 over one state word, never zero.
class SeededGenerator {
 public:
  explicit SeededGenerator(quint64 seed);
  quint64 next();
  // Uniform below `bound` (at least 1), by multiply-high with rejection.
  quint64 below(quint64 bound);
  quint64 state() const { return state_; }

 private:
  quint64 state_;
};

}  // namespace vantry
