// The twenty ring scenes of the "On parchment II" gallery, one drawing each,
// in one table in scene order; the fifty calls the same drawings. A drawing
// paints a whole frame from its arguments alone and keeps nothing.
#pragma once

#include "Art/SceneKit/PaperHabit.h"
#include "Art/SceneKit/PaperKit.h"

#include "platform/ui/Canvas.h"

#include <QRectF>
#include <QString>

#include <array>

namespace vantry {

// (context, geometry, items in habit order, seconds since the reference date)
using RingDrawing = void (*)(ui::GraphicsContext &g, const PaperGeom &geom, const std::vector<RingItem> &items,
                             double t);

enum class RingScene {
  bloom,
  moons,
  sunrise,
  butterflies,
  droplets,
  honeycomb,
  grapes,
  lotus,
  sprouts,
  acorns,
  slices,
  leaves,
  rings,
  shells,
  pinecones,
  ladybirds,
  eggs,
  cairns,
  tides,
  trellis,
};
inline constexpr int kRingSceneCount = 20;

struct RingSceneEntry {
  RingScene scene;
  const char *title;     // shown as it is, never looked up
  const char *subtitle;
  RingDrawing draw;
};

// The table in scene order: position = the scene's raw value.
const std::array<RingSceneEntry, kRingSceneCount> &ringSceneTable();
const RingSceneEntry &ringScene(RingScene scene);
// The scene with raw value `raw`, or none outside 0...19.
std::optional<RingScene> ringSceneAt(int raw);

// The drawings and the pieces they share.
namespace ring_scenes {

void drawRingBloom(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingMoons(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingSunrises(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingButterflies(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingDroplets(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingHoneycomb(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingGrapes(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingLotus(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingSprouts(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingAcorns(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingSlices(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingLeaves(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingRings(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingShells(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingPinecones(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingLadybirds(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingEggs(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingCairns(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingTides(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);
void drawRingTrellis(ui::GraphicsContext &, const PaperGeom &, const std::vector<RingItem> &, double);

// The shared pieces the ring drawings are made of.
inline constexpr double kPi = 3.14159265358979323846;
struct Element {
  int i = 0;       // the item's index
  double a = 0;    // its ring angle
  QPointF P;       // its element centre
  double s = 0;    // the element size
};
Element element(const PaperGeom &geom, const RingItem &item, int count);

// The unit vector of a clock direction: (sin φ, −cos φ).
QPointF dir(double phi);
ui::Path circle(QPointF centre, double r);
ui::Path line(QPointF a, QPointF b);
// The petal outline with openness p in `rect`: base on the bottom edge, tip up.
ui::Path petal(const QRectF &rect, double p);
// The leaf from base q in clock direction ψ, `length` long, control points k × length off its axis.
ui::Path leaf(QPointF q, double psi, double length, double k = 0.3);
// Fills the bottom min(f, 1) of `bounds` inside `shape` (in the context's own frame).
void fillToLevel(ui::GraphicsContext &g, const ui::Path &shape, const QRectF &bounds, double f, const ui::Color &color);
// A copy of the context moved to `at` and turned by `angle` (a clock angle).
ui::GraphicsContext frameAt(const ui::GraphicsContext &g, QPointF at, double angle);
// A line at height y across `rect`, `inset` from both sides, inside `shape`.
void levelLine(ui::GraphicsContext &g, const ui::Path &shape, const QRectF &rect, double y, double inset,
               const ui::Color &color, double width);
// Flat on top with a rounded point below (the acorn's nut, a pinecone scale);
// the curves' controls sit `lift` above the bottom corners.
ui::Path pointedBelow(const QRectF &r, double lift);
// An arc sweeping clockwise from 12 o'clock by the share q of a turn.
ui::Path clockSweep(QPointF centre, double r, double q);

}  // namespace ring_scenes

}  // namespace vantry
