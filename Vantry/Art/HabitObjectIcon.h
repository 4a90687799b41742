// The drawn object icon of a habit kind, filled to its progress. The clay icon
// shows it for habits whose kind has no clay still.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QSizeF>

namespace vantry {

// One canvas of plain paths: a change of the (clamped) fraction eases over
// 1.6 s on the kit's animation when `animated`, else shows at once. The caller
// frames it.
struct HabitObjectIcon : ui::Component<HabitObjectIcon> {
  HabitObjectKind kind = HabitObjectKind::other;
  double fraction = 0;  // 0 to 1; anything else is clamped
  bool animated = false;
  ui::Color color;

  static constexpr double easeSeconds = 1.6;

  ui::View body() const;
  // A cell that redraws with the same icon keeps the icon's drawing.
  bool sameInputs(const HabitObjectIcon &last) const {
    return kind == last.kind && fraction == last.fraction && animated == last.animated && color == last.color;
  }

  // Not a number and anything below 0 is 0; above 1 is 1.
  static double clampedFraction(double fraction);
  // The object centred in `size` at the kind's scale and offset, the halo on top when complete.
  static void drawObject(ui::GraphicsContext &g, QSizeF size, HabitObjectKind kind, const ui::Color &color,
                         double fraction);
  static void drawSunHalo(ui::GraphicsContext &g, const ui::Color &color, double unit);

  // The drawings, each in a context already moved to the object's centre; the
  // fraction is clamped. The leaf serves meal prep, protein and other.
  static void drawFootprints(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawBed(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawBarbell(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawPhone(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawPencil(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawBook(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawToothbrush(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawSprout(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawGlass(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawCapsule(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
  static void drawLeaf(ui::GraphicsContext &g, const ui::Color &color, double s, double f);
};

// The rules every drawing of the icon shares.
namespace object_icon {

inline constexpr double outlineWidth = 2.4;  // points, whatever the icon's size
inline constexpr double litThreshold = 0.02;
inline constexpr double haloThreshold = 0.98;

// Ink at 0.52 for unlit outlines and at 0.32 for faint guides; made once.
const ui::Color &objectOutlineInk();
const ui::Color &objectFaintInk();

struct KindFrame {
  double sizeFactor;
  double verticalOffset;  // in units; positive lowers the object
};
KindFrame kindFrame(HabitObjectKind kind);
// 0.36 of the canvas's shorter side, times the kind's size factor.
double unit(QSizeF canvas, HabitObjectKind kind);

// Part i of n: clamp(n·f − i, 0, 1), not a number counting as 0.
double partProgress(int n, double f, int i);
inline bool isLit(double progress) { return progress > litThreshold; }
// The colour at `strength` once the habit is past half, ink before.
ui::Color outlineColor(const ui::Color &color, double f, double strength = 0.98);
inline bool showsHalo(double f) { return f >= haloThreshold; }

}  // namespace object_icon

}  // namespace vantry
