// The twenty "On parchment" scenes: their drawing routines, the three that
// pick a habit by their own rule, and the table each scene's view reads.
#pragma once

#include "Art/SceneKit/NatureScene.h"

#include "platform/core/Date.h"
#include "platform/ui/Canvas.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

enum class PaperScene {
  laurel, sun, ripples, vine, daisies, berries, feathers, clover, fairyRing, ferns,
  wheat, raindrops, nest, shingles, anise, birds, blossoms, shell, poppy, crown,
};
inline constexpr int kPaperSceneCount = 20;

// A scene's drawing of one frame (the frame carries the geometry, the habits,
// the toggle times and the clock).
using PaperDrawRoutine = void (*)(ui::GraphicsContext &, const NatureFrame &);
// A scene's own hit test: the id of the habit a tap hits, or none.
using PaperResolveRoutine = std::optional<qint64> (*)(QPointF, const NatureFrame &);
// Where a scene that writes its own names puts habit i's (before the margins).
using PaperLabelRoutine = QPointF (*)(int, const NatureFrame &);

struct PaperSceneSpec {
  PaperScene scene;
  const char *title;
  const char *subtitle;
  const char *countWord;
  bool namesInRing = true;
  double nameRadiusFactor = 1.34;
  PaperResolveRoutine resolve = nullptr;
  PaperDrawRoutine draw = nullptr;
  PaperLabelRoutine ownLabel = nullptr;  // with the ring off
  double duration = 1.8;  // how long a toggle eases, in seconds
  // The wobbled ink that never moves (twigs, a hub, a trunk), kept as a still
  // per size, scale and habit list and drawn under `draw`.
  PaperDrawRoutine still = nullptr;
};

// The scene with that raw value (0...19), in case order.
const PaperSceneSpec &paperSceneSpec(PaperScene scene);
std::optional<PaperScene> paperSceneFromRaw(int raw);
QString paperSceneTitle(PaperScene scene);
QString paperSceneSubtitle(PaperScene scene);

// Where the ring writes habit i's name: R × factor out at its angle, kept
// inside the margins (34 from the sides, 30 from the top, 26 from the bottom).
QPointF paperNamePoint(int i, const NatureFrame &f, double radiusFactor);

// The gallery's samples: the first `count` (3...8) rows of the day bloom's
// table, Sleep and Write done.
std::vector<DuskHabit> paperGallerySamples(int count);
// The samples at a new count, done kept by id; a habit added back starts undone.
std::vector<DuskHabit> resizePaperHabits(const std::vector<DuskHabit> &current, int count);

// One scene over the gallery's habits: the nature host with the scene's row.
struct PaperSceneView : ui::Component<PaperSceneView> {
  PaperScene scene = PaperScene::laurel;
  ui::Binding<std::vector<DuskHabit>> habits;
  DuskAnim anim;  // the toggle times it starts with (the gallery's are empty)
  ui::View body() const;
};

void drawPaperLaurel(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperSun(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperRipples(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperVine(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperDaisies(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperBerries(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperFeathers(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperClover(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperFairyRing(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperFerns(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperWheat(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperRaindrops(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperNest(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperShingles(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperAnise(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperBirds(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperBlossoms(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperShell(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperPoppy(ui::GraphicsContext &g, const NatureFrame &nf);
void drawPaperCrown(ui::GraphicsContext &g, const NatureFrame &nf);

// The scenes' still ink: drawn once per size, scale and habit list.
void paperRipplesStone(ui::GraphicsContext &g, const NatureFrame &nf);
void paperBerriesTwig(ui::GraphicsContext &g, const NatureFrame &nf);
void paperNestTwigs(ui::GraphicsContext &g, const NatureFrame &nf);
void paperAniseHub(ui::GraphicsContext &g, const NatureFrame &nf);
void paperBlossomsTwig(ui::GraphicsContext &g, const NatureFrame &nf);
void paperCrownTrunk(ui::GraphicsContext &g, const NatureFrame &nf);

// Nearest ring within 44 points; nearest egg within 70; nearest spiral sample within 60.
std::optional<qint64> resolvePaperRipples(QPointF tap, const NatureFrame &nf);
std::optional<qint64> resolvePaperNest(QPointF tap, const NatureFrame &nf);
std::optional<qint64> resolvePaperShell(QPointF tap, const NatureFrame &nf);
// The scenes that write their own names: on the ring's upper right, under the
// mushroom, beyond the spiral's middle.
QPointF paperRipplesLabel(int i, const NatureFrame &nf);
QPointF paperFairyRingLabel(int i, const NatureFrame &nf);
QPointF paperShellLabel(int i, const NatureFrame &nf);

}  // namespace vantry
