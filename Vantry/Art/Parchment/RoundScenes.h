// The ten "In the round" scenes: what each fills into the round frame (ground,
// radius, drawing or shape stack, labels, tap rule, heart, status word and
// toggle length) and the routines behind them.
#pragma once

#include "Art/SceneKit/NatureScene.h"

#include "platform/core/Date.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

enum class RoundScene { web, rings, sunflower, frost, succulent, dahlia, citrus, dandelion, urchin, swifts };
inline constexpr int kRoundSceneCount = 10;

// The sunflower's florets as the gallery makes it: 120 of them, the golden angle apart.
struct RoundFlorets {
  qint64 count = 120;
  double golden = 2.399963;
};

// One frame of a round scene, as its drawing sees it: the host's frame with
// the scene's toggle length and the sunflower's florets.
struct RoundFrame : NatureFrame {
  double D = 2.2;
  RoundFlorets florets;

  RoundFrame(const NatureFrame &frame, double duration, RoundFlorets florets = {})
      : NatureFrame(frame), D(duration), florets(florets) {}
  int n() const { return count(); }
  double w() const { return size.width(); }
  double h() const { return size.height(); }
  // Habit i at 2π i / n: habit 0 exactly at twelve o'clock.
  double habitAngle(int i) const { return 2 * 3.14159265358979323846 * i / n(); }
  QPointF at(double r, double a) const { return polarPoint(c, r, a); }
  double progress(const DuskHabit &habit) const { return level(habit, D); }
};

using RoundDrawRoutine = void (*)(ui::GraphicsContext &, const RoundFrame &);
// The position of the habit a tap picks, or none.
using RoundPickRoutine = std::optional<int> (*)(QPointF tap, const RoundFrame &);
// Where habit i's name sits (already kept inside the scene's margins).
using RoundLabelRoutine = QPointF (*)(int i, const RoundFrame &);

struct RoundSceneSpec {
  RoundScene scene;
  const char *title;
  const char *subtitle;
  const char *countWord;
  double duration;
  const char *top;                 // the ground's gradient, top to bottom;
  const char *bottom = nullptr;    // none: a flat ground of `top`
  double (*radius)(QSizeF) = nullptr;
  RoundDrawRoutine draw = nullptr;
  RoundPickRoutine pick = nullptr;
  RoundLabelRoutine label = nullptr;
  double labelDone = 0.6, labelOpen = 0.28;
  const char *labelColour = nullptr;  // none: the habit's tint
  const char *heart = nullptr;        // none: no heart layer
};

const RoundSceneSpec &roundSceneSpec(RoundScene scene);
std::optional<RoundScene> roundSceneFromRaw(int raw);
QString roundSceneTitle(RoundScene scene);
QString roundSceneSubtitle(RoundScene scene);

// One scene over the gallery's habits, its toggle times its own.
struct RoundSceneView : ui::Component<RoundSceneView> {
  RoundScene scene = RoundScene::web;
  ui::Binding<std::vector<DuskHabit>> habits;
  DuskAnim anim;  // the toggle times it starts with (the gallery's are empty)
  RoundFlorets florets;
  ui::View body() const;
};

// The frame's label rule around the circle: r from c at habit i's angle (or
// the middle of its sector), kept to x 34...w − 34 and y 30...h − 24.
QPointF aroundCircleLabel(const RoundFrame &f, double r, double angle);

// The scenes' routines.
void drawRoundWeb(ui::GraphicsContext &g, const RoundFrame &f);
void drawRoundRings(ui::GraphicsContext &g, const RoundFrame &f);
std::optional<int> pickRoundRings(QPointF tap, const RoundFrame &f);
QPointF roundRingsLabel(int i, const RoundFrame &f);
ui::Path grainRingPath(double seed, QPointF c, double r);
void drawRoundSunflower(ui::GraphicsContext &g, const RoundFrame &f);
std::optional<int> pickRoundSunflower(QPointF tap, const RoundFrame &f);
void drawRoundFrost(ui::GraphicsContext &g, const RoundFrame &f);
void drawRoundSucculent(ui::GraphicsContext &g, const RoundFrame &f);
std::optional<int> pickRoundSucculent(QPointF tap, const RoundFrame &f);
QPointF roundSucculentLabel(int i, const RoundFrame &f);
void drawRoundDahlia(ui::GraphicsContext &g, const RoundFrame &f);
std::optional<int> pickRoundDahlia(QPointF tap, const RoundFrame &f);
QPointF roundDahliaLabel(int i, const RoundFrame &f);
void drawRoundCitrus(ui::GraphicsContext &g, const RoundFrame &f);
void drawRoundDandelion(ui::GraphicsContext &g, const RoundFrame &f);
void drawRoundUrchin(ui::GraphicsContext &g, const RoundFrame &f);
void drawRoundSwifts(ui::GraphicsContext &g, const RoundFrame &f);
std::optional<int> pickRoundSwifts(QPointF tap, const RoundFrame &f);
double swiftOrbitRadius(int i, int count, double R);
// The bird's shown angle: from six o'clock to its flying angle the shorter way round.
double swiftShownAngle(double flying, double f);

}  // namespace vantry
