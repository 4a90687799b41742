/*
 * Merges two transitions field by field, or side by side when either is asymmetric.
 */
#include "platform/ui/Transition.h"

namespace ui {

Transition Transition::combined(const Transition &other) const {
  if (insertion || removal || other.insertion || other.removal) {
    return asymmetric(forInsertion().combined(other.forInsertion()), forRemoval().combined(other.forRemoval()));
  }
  Transition t;
  // Factors multiply: two scales of 0.5 give 0.25.
  t.opacity = opacity * other.opacity;
  t.scale = scale * other.scale;
  // This transition's anchor wins only if it scales.
  t.scaleAnchor = scale != 1 ? scaleAnchor : other.scaleAnchor;
  t.moveEdge = moveEdge ? moveEdge : other.moveEdge;
  t.offset = offset + other.offset;
  t.animation = animation ? animation : other.animation;
  return t;
}

}  // namespace ui
