// The page area of the object galleries: sample habits drawn on paper by a
// page's own drawing at the slots its layout gives, each change of a habit
// easing in over 1.6 s, and a tap near a slot selecting that habit.
#pragma once

#include "Art/SceneKit/PaperHabit.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

// The slot centre of each of `count` habits on a page of `size`, in habit order.
using IconPageLayout = std::function<std::vector<QPointF>(QSizeF size, int count)>;
// Draws a whole page: the items carry the shown (easing) fractions; `seconds`
// is the frame's time since the reference date.
using IconPageRender =
    std::function<void(ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds)>;

// The index of the slot nearest to `tap` when it is nearer than `reach`
// points; the earliest of equally near slots wins.
std::optional<int> nearestIconSlot(const std::vector<QPointF> &slots, QPointF tap, double reach);

// "Today 57% · 3 of 7": the mean shown fraction and how many stand at 0.98 or more.
QString pageTallyText(const std::vector<RingItem> &items);
// The date line over a page and the tally under it, each at a point by an anchor.
void drawPageDateLine(ui::GraphicsContext &g, QPointF at, ui::UnitPoint anchor);
void drawPageTally(ui::GraphicsContext &g, const std::vector<RingItem> &items, QPointF at, ui::UnitPoint anchor);

struct IconPageScaffold : ui::Component<IconPageScaffold> {
  IconPageLayout layout;
  IconPageRender render;
  double tapReach = 95;  // points from a slot centre that still select it
  std::vector<PaperHabit> habits;
  RingTransitions transitions;
  ui::Binding<std::optional<PaperHabit>> selected;
  QString identifier;  // of the tap layer, which covers the page

  // What a tap at `point` on a page of `size` does: selects the nearest habit
  // within reach, or nothing.
  void handleTap(QPointF point, QSizeF size) const;
  // One frame, drawn as the page draws it at `now`.
  void draw(ui::GraphicsContext &g, QSizeF size, platform::Date now) const;
  ui::View body() const;
};

}  // namespace vantry
