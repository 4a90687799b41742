// Where the ring pictures put things: habit i of n around the scene centre,
// the size of one habit's element, the habit under a tap, and the one rule
// that places a habit's name near the ring and keeps it off the edges.
#pragma once

#include "Art/SceneKit/NatureScene.h"
#include "Art/SceneKit/PaperHabit.h"
#include "Art/SceneKit/PaperKit.h"

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace vantry {

// How far a label stays from the picture's edges (`clampLabelPoint` holds it there).
inline constexpr LabelBounds kRingLabelBounds{44, 34, 50};   // ring scaffold, ring bloom, fifty cells
inline constexpr LabelBounds kPaperLabelBounds{34, 30, 26};  // the paper canvas's name ring
inline constexpr LabelBounds kRoundLabelBounds{34, 30, 24};  // round scenes

// A label at `radius` from `centre` in the clock direction `angle`, moved
// `drop` points down, then kept inside the bounds.
QPointF nameRingPoint(QPointF centre, double radius, double angle, double drop, QSizeF size, LabelBounds bounds);

// n' of the ring pictures: the habit count, or 1 for none.
inline int ringSlots(int count) { return count < 1 ? 1 : count; }
// The middle of habit i's sector, 2π (i + 0.5) / n', clockwise from 12 o'clock.
double ringAngle(int index, int count);
// Habit i's element centre on the ring.
QPointF ringPoint(const PaperGeom &geom, int index, int count);
// The element size s: min(2π R / n' × 0.3, 0.3 R), so elements never touch.
double ringElementSize(double R, int count);

// The habit whose sector holds the tap: any point of the picture, also the
// centre or far outside the ring, belongs to the sector of its angle. None
// when there are no habits.
std::optional<int> ringSectorAt(const PaperGeom &geom, QPointF tap, int count);

// The ring pictures' name and status mark for one habit, centred on `at`:
// the name in 12 pt semibold ink (0.85 once it shows progress, else 0.55),
// the kind's mark 13 pt lower in 10 pt medium tint.
void drawRingLabel(ui::GraphicsContext &g, const RingItem &item, QPointF at);
// Every habit's label under its element: at its ring point, s + 18 lower,
// within the ring bounds.
void drawRingNames(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items);

}  // namespace vantry
