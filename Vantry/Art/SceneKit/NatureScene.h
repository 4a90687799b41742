// The one host every dusk, parchment and round scene stands in: the sample
// habits and their toggle times, the shared captions, and a view that reads
// its size, ticks at 30 frames a second and stacks the background, a canvas
// that takes no taps, the tap layer (per-habit targets or one catcher), the
// captions and the furniture. Each scene fills the slots.
#pragma once

#include "Art/SceneKit/ArtMath.h"
#include "Art/SceneKit/BloomDay.h"

#include "platform/core/Date.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/Path.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vantry {

// A sample habit of the nature scenes: done or not.
struct DuskHabit {
  qint64 id = 0;  // its row in the sample table, kept when the list grows or shrinks
  QString name;
  ui::Color tint;
  bool done = false;
  bool operator==(const DuskHabit &) const = default;

  // The first `count` rows (3...8) of the dusk table; ids 1 and 4 done.
  static std::vector<DuskHabit> samples(int count);
};

// When each habit was last toggled in the scene on screen.
struct DuskAnim {
  std::map<qint64, platform::Date> toggledAt;
  bool operator==(const DuskAnim &) const = default;
};

// The samples for a new count (3...8) built by `fresh`, each keeping the done of
// the habit with its id; a habit added back starts undone.
std::vector<DuskHabit> resizeDuskHabits(const std::vector<DuskHabit> &current, int count);
std::vector<DuskHabit> resizeDuskHabits(const std::vector<DuskHabit> &current, std::vector<DuskHabit> fresh);

// Flips the first habit with that id and records the moment in `anim`; an id
// not in the list changes nothing. No animation: the scenes ease from the time.
void toggleDuskHabit(qint64 id, const ui::Binding<std::vector<DuskHabit>> &habits, const ui::Binding<DuskAnim> &anim);

// How much of a habit's element shows, 0...1: eased over `duration` seconds
// from its last toggle (towards 1 when done, towards 0 when not); settled
// without a toggle. A toggle dated in the future shows its start.
double duskToggleLevel(const DuskHabit &habit, const DuskAnim &anim, platform::Date now, double duration);

// The position of the first habit equal to `habit` in all fields (0 when none).
int duskIndexOf(const std::vector<DuskHabit> &habits, const DuskHabit &habit);
int duskDoneCount(const std::vector<DuskHabit> &habits);

// Seconds since 1 January 2001: every scene's clock.
inline double sceneSeconds(platform::Date d) { return d.timeIntervalSinceReferenceDate(); }

// Angles run clockwise from 12 o'clock: the point r from p in direction a.
inline QPointF polarPoint(QPointF p, double r, double a) { return art::clockPoint(p, r, a); }

// From c in direction a (clockwise from 12 o'clock) to the border of 0...w × 0...h.
double roundEdgeDistance(QPointF c, double a, double w, double h);

// A closed 48-segment outline around p wobbling with amplitude `amp`, shaped by `seed`.
ui::Path paperWobblePath(QPointF p, double rx, double ry, double seed, double amp);

// A point limited to x in left...w − left and y in top...h − bottom.
struct LabelBounds {
  double side = 34;
  double top = 30;
  double bottom = 26;
};
QPointF clampLabelPoint(QPointF p, QSizeF size, LabelBounds bounds = {});

// Upper-case rounded caption with wide tracking: the day pictures' own.
using DuskWhisper = DayWhisper;

// A vertical gradient from `top` to `bottom` under the whole area.
struct DuskBackground : ui::Component<DuskBackground> {
  ui::Color top;
  ui::Color bottom;
  ui::View body() const;
};

// The date line centred at the top and the tally flush right on the same line.
// Takes no taps.
struct DuskFurniture : ui::Component<DuskFurniture> {
  std::vector<DuskHabit> habits;
  QString countWord;
  ui::View body() const;
};
// "2 of 6 aglow".
QString duskTally(const std::vector<DuskHabit> &habits, const QString &countWord);

// What one frame of a scene knows.
struct NatureFrame {
  QSizeF size;      // the reader's size
  QPointF c;        // the scene centre
  double R = 0;     // the scene radius
  platform::Date date;
  double t = 0;     // seconds since 2001
  std::vector<DuskHabit> habits;
  DuskAnim anim;

  double level(const DuskHabit &h, double duration) const { return duskToggleLevel(h, anim, date, duration); }
  int count() const { return std::max(int(habits.size()), 1); }
};

// The centre and radius of a scene for a size.
struct NatureGeometry {
  QPointF c;
  double R = 0;
};
// The dusk and round frame: the middle, radius 0.29 of the shorter side.
NatureGeometry centredGeometry(QSizeF size);
// The parchment frame: a little above the middle.
NatureGeometry paperGeometry(QSizeF size);

// Where a caption goes; a scene returns none to leave a habit uncaptioned.
struct NatureLabel {
  QString text;
  double size = 9;
  ui::Color color;
  QPointF at;
};

// The one scene host. Every slot but `draw` may be left empty.
struct NatureScene : ui::Component<NatureScene> {
  ui::Binding<std::vector<DuskHabit>> habits;
  DuskAnim initialAnim;  // a scene view's fresh record

  std::function<NatureGeometry(QSizeF)> geometry = centredGeometry;
  ui::View background;  // under everything
  // Parts that stay the same for a size and habit list (sky, ground, bark):
  // painted once per (stillKey, size, scale, habits) and copied under `draw`.
  std::uint64_t stillKey = 0;
  std::function<void(ui::GraphicsContext &, const NatureFrame &)> drawStill;
  std::function<void(ui::GraphicsContext &, const NatureFrame &)> draw;
  // Either per-habit tap targets (views placed in the frame; their taps call
  // `toggle`), or a catcher whose tap `pick` turns into a habit id.
  std::function<ui::View(const DuskHabit &, const NatureFrame &, std::function<void()> toggle)> target;
  std::function<std::optional<qint64>(QPointF, const NatureFrame &)> pick;
  std::function<std::optional<NatureLabel>(const DuskHabit &, const NatureFrame &)> label;
  // Over the captions (a figure at the heart, say); takes no taps.
  std::function<ui::View(const NatureFrame &)> overlay;
  std::function<ui::View(const std::vector<DuskHabit> &)> furniture;

  ui::View body(ui::Context &ctx) const;

  // The habit id a tap at `p` picks by sector: each habit owns the sector from
  // its angle 2π i / n on (`centred` false) or centred on it (`centred` true).
  // None with no habits.
  static std::optional<qint64> sectorPick(QPointF p, const NatureFrame &f, bool centred);
  // The frame of a size and moment (what the host hands the slots).
  NatureFrame frameAt(QSizeF size, platform::Date date, const DuskAnim &anim) const;
};

}  // namespace vantry
