// The parchment galleries' shared layers: the paper ground, the date and count
// lines, a transparent layer that reports where it was tapped and the day's
// percentage at a scene's heart.
#pragma once

#include "Art/SceneKit/NatureScene.h"

#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>

#include <functional>

namespace vantry {

// What every nature scene drawing is handed each frame: the canvas size, the
// scene centre and the scene radius its lengths are multiples of.
struct PaperGeom {
  QSizeF size;
  QPointF c;
  double R = 0;

  // The ring and paper scenes' picture: centre (0.5 w, 0.47 h), a little above
  // the middle, radius 0.29 of the shorter side.
  static PaperGeom forCanvas(QSizeF size);
};

// The backdrop under a soft glow of pale parchment that fades out by 340 points.
struct PaperBackground : ui::Component<PaperBackground> {
  ui::View body() const;
};

// Fills its frame; a single tap reports its location in the layer's own points.
struct RoundTapCatcher : ui::Component<RoundTapCatcher> {
  std::function<void(QPointF)> onTap;
  ui::View body() const;
};

// The date line at the top and the count line ("2 of 6 kept") at the bottom, in
// muted ink; takes no taps.
struct PaperFurniture : ui::Component<PaperFurniture> {
  std::vector<DuskHabit> habits;
  QString countWord;
  ui::View body() const;
};

// The share of habits done as a whole number, with "today" under it.
struct RoundHeartPercent : ui::Component<RoundHeartPercent> {
  std::vector<DuskHabit> habits;
  ui::Color color;
  ui::View body() const;
};
// 100 × done / max(count, 1), rounded half away from zero.
qint64 roundHeartValue(const std::vector<DuskHabit> &habits);

}  // namespace vantry
