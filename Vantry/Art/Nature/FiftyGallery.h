// "The fifty": the sample habits drawn in fifty nature scenes, one under
// another in one lazily built column. A tap on a scene opens the detail page
// of the habit whose sector it falls in; a change there eases in every scene.
#pragma once

#include "Art/Parchment/RingScenes.h"
#include "Art/SceneKit/PaperHabit.h"

#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QString>

#include <cstdint>

#include <optional>
#include <vector>

namespace vantry {

// One row of the fifty: its number (1...50), title, one line, whether its
// drawing writes the habits' names itself, and the drawing.
struct FiftyScene {
  int id = 0;
  QString title;
  QString subtitle;
  bool customLabels = false;
  RingDrawing draw = nullptr;
  bool moves = false;  // its drawing reads the time (a sway, a flap, a shimmer)

  // The fifty rows in order, built once: twenty call the ring scenes'
  // drawings unchanged, thirty are the fifty's own.
  static const std::vector<FiftyScene> &all();
};

// "Today 57% · 7 habits": the mean stored fraction, 0 with no habits.
QString fiftyHeaderText(const std::vector<PaperHabit> &habits);

// A cell's kept picture of its scene while nothing in it moves: made again
// when the size, the scale or a shown fraction changes, and let go when the
// cell leaves the screen.
class FiftyStill {
 public:
  FiftyStill() = default;
  ~FiftyStill() { release(); }
  FiftyStill(const FiftyStill &) = delete;
  FiftyStill &operator=(const FiftyStill &) = delete;

  std::uint64_t key() const { return key_; }
  const QImage &image() const { return image_; }
  void keep(QImage image, std::uint64_t key);
  void release();
  // How many cells hold a picture now.
  static int holding();

 private:
  std::uint64_t key_ = 0;
  QImage image_;
};

// One row of the list: number, title and line over the scene, 420 points high.
struct FiftyCell : ui::Component<FiftyCell> {
  static constexpr double kSceneHeight = 420;

  FiftyScene scene;
  std::vector<PaperHabit> habits;
  RingTransitions transitions;
  ui::Binding<std::optional<PaperHabit>> selected;

  // The habits as a frame at `now` shows them, each change easing over 1.6 s.
  std::vector<RingItem> animatedItems(platform::Date now) const;
  // One frame of the scene on a canvas of `size`, then the names unless the
  // drawing writes its own.
  void drawLabels(ui::GraphicsContext &g, QSizeF size, platform::Date now) const;
  // A tap anywhere on the scene selects the habit of its sector; with no
  // habits it does nothing.
  void habitIndexAt(QPointF point, QSizeF size) const;
  // The frame as the cell's canvas paints it: a row whose drawing does not
  // read the time and whose habits are not easing is copied from `kept`.
  void drawFrame(ui::GraphicsContext &g, QSizeF size, platform::Date now, FiftyStill &kept) const;
  // What a screen reader hears for the scene: each habit's name and shown
  // percentage, "Walk 100%, Sleep 50%".
  static QString spokenValue(const std::vector<RingItem> &items);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
