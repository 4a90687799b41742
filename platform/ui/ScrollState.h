// What a scroll view keeps between passes: its offset (and the animation of
// it), sizes, what its lazy content has built, and pending scroll requests.
// Internal.
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Hashable.h"

#include <optional>
#include <vector>

namespace ui {

class Node;

struct ScrollState {
  QPointF offset;  // where the content rests (the animation's end)
  std::optional<Animation> animation;
  double animationStart = 0;
  QPointF animationFrom;
  QSizeF viewport;
  QSizeF contentSize;  // margins included
  EdgeInsets margins;
  Axes axes;
  double lastWheel = -1e9;
  int snapTimer = 0;
  std::optional<AnyHashable> reportedId;
  std::optional<AnyHashable> requestedId;  // the position binding's value we last scrolled to
  struct Pending {
    AnyHashable id;
    std::optional<UnitPoint> anchor;
    std::optional<Animation> animation;
    int attempts = 0;
  };
  std::optional<Pending> pending;
  // Lazy children: the span they cover and what they built, along the axis.
  struct LazySpan {
    double start = 0, end = 0;     // the lazy container's extent, in unscrolled coordinates
    double builtFrom = 0, builtTo = 0;
    // Rows first measured while being placed made the container longer or
    // shorter than the length it was given: the content must be laid out again.
    bool outgrewFrame = false;
    Node *container = nullptr;  // during the pass that placed it
  };
  std::vector<LazySpan> lazySpans;
  bool hasLayout = false;

  QPointF maxOffset() const {
    return {std::max(0.0, contentSize.width() - viewport.width()), std::max(0.0, contentSize.height() - viewport.height())};
  }
  QPointF clamp(QPointF p) const {
    const QPointF m = maxOffset();
    return {axes.horizontal ? std::clamp(p.x(), 0.0, m.x()) : 0.0, axes.vertical ? std::clamp(p.y(), 0.0, m.y()) : 0.0};
  }
  QPointF shownOffset(double now) const;
  bool isAnimating(double now) const;
};

// What a lazy container remembers of its elements for scrolling to unbuilt ones.
struct LazyIndex {
  Axis axis = Axis::vertical;
  std::vector<AnyHashable> keys;
  std::vector<double> starts;  // each row's start along the axis, measured or estimated
  size_t columns = 1;          // elements per row
  uint64_t startsVersion = ~uint64_t(0);
  std::optional<double> estimatedStart(const AnyHashable &key) const {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) {
        const size_t row = i / (columns ? columns : 1);
        return row < starts.size() ? std::optional<double>(starts[row]) : std::nullopt;
      }
    }
    return std::nullopt;
  }
};

// The scroll view node around a node (itself included), along an axis when given.
Node *enclosingScrollView(const Node &node, std::optional<Axis> axis = std::nullopt);
// Scrolls `scrollView` so that `target` (a node inside it) shows at `anchor`.
void scrollToNode(Node &scrollView, const Node &target, std::optional<UnitPoint> anchor,
                  std::optional<Animation> animation);
void setScrollOffset(Node &scrollView, QPointF offset, std::optional<Animation> animation);

}  // namespace ui
