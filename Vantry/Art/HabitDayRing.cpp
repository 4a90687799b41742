#include "HabitDayRing.h"

#include "platform/core/Log.h"
#include "platform/ui/Shapes.h"

namespace vantry {

ui::View HabitDayRing::body() const {
  // The ring's drawing belongs to the calendar glyphs, which are not built yet:
  // it keeps its place and draws nothing.
  platform::notBuiltYet("HabitDayRing");
  return ui::Color::clear().frame(size, size);
}

}  // namespace vantry
