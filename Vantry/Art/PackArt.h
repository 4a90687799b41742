// The objects of the packs gallery: eight objects in four variants each, drawn
// with a pen or collected as two paths (closed shapes and open lines) for the
// pack drawings to fill, stroke, clip or move as they like. Main thread only
// (the collected paths are cached per object, variant and size).
#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/Path.h"

#include <optional>
#include <vector>

namespace vantry {

// An object's closed shapes and open lines, each as one path in drawing order.
struct PackObjectPaths {
  ui::Path shapes;
  ui::Path lines;
};

// How an object is inked: shapes filled (when a fill is given) then stroked,
// lines only stroked, both with round caps and joins. A collecting pen draws
// nothing and appends every shape and line to `into`.
struct PackPen {
  ui::Color color = ui::Color::clear();
  double lineWidth = 0;
  std::optional<ui::Color> fill{};
  std::vector<double> dash{};
  PackObjectPaths *into = nullptr;  // collecting when set

  void drawShape(const ui::Path &path, ui::GraphicsContext &g) const;
  void drawLine(const ui::Path &path, ui::GraphicsContext &g) const;
};

// Object 0 walk, 1 sleep, 2 exercise, 3 tech use, 4 writing, 5 reading,
// 6 brush teeth, any other mindfulness; variants 0, 1, 2 and 3 for any other.
// Every length is a multiple of s, centred on the origin, y downward.
void drawPackObject(ui::GraphicsContext &g, int kind, int variant, const PackPen &pen, double s);
void drawWalkObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);
void drawSleepObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);
void drawExerciseObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);
void drawTechUseObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);
void drawWritingObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);
void drawReadingObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);
void drawBrushTeethObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);
void drawMindfulnessObject(ui::GraphicsContext &g, int variant, const PackPen &pen, double s);

// The object collected instead of drawn; each call returns only its own object.
PackObjectPaths packObjectPaths(int kind, int variant, double s);

}  // namespace vantry
