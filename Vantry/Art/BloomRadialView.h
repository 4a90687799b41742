// The night sky's radial bloom: every habit a petal around a glowing golden
// heart that shows the share done; a tap on a petal toggles its habit.
#pragma once

#include "BloomNight.h"

#include <functional>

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

// A petal of a radial flower: framed at `size`, taking taps inside the petal
// outline at `tapOpenness`, lifted so its frame's centre sits `lift` above the
// flower's centre and turned `degrees` clockwise about that centre.
ui::View radialPetal(ui::View petal, QSizeF size, double tapOpenness, double lift, double degrees,
                     std::function<void()> onTap, const QString &identifier);

// The heart's figure: the share done as a whole percent, halves away from zero.
QString bloomPercentText(int doneCount, int count);

}  // namespace vantry
