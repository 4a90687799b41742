// The night sky's radial bloom: every habit a petal around a glowing golden
// heart that shows the share done; a tap on a petal toggles its habit.
#pragma once

#include "BloomNight.h"

namespace vantry {

struct BloomRadialView : ui::Component<BloomRadialView> {
  ui::Binding<std::vector<BloomHabit>> habits;
  ui::View body() const;
  // One frame of the drawing, for a size and a time in seconds.
  ui::View frame(QSizeF size, double t) const;
};

// A habit's place in its list (the first equal record), 0 when it is not there.
template <class T>
int bloomIndexOf(const std::vector<T> &list, const T &item) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == item) return int(i);
  }
  return 0;
}

// The heart's figure: the share done as a whole percent, halves away from zero.
QString bloomPercentText(int doneCount, int count);

}  // namespace vantry
