// A node of the host's tree: one per non-transparent view in a pass. Nodes
// keep the layout result (frame in the parent's coordinates), the recorded
// drawing, and a handle on the per-identity data that outlives passes.
// Framework-internal; screens never see nodes.
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/ChangeWatch.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Primitive.h"
#include "platform/ui/Traits.h"

#include <QRectF>
#include <QTransform>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {
class CancellationToken;
namespace detail {
struct ObservableCore;
}
}  // namespace platform

namespace ui {

class AnyShape;
class DisplayList;
class Host;
struct Accessibility;
struct GestureSpec;
struct PresentationSpec;
struct Transition;
namespace detail {
struct StateCellBase;
struct PreferenceOps;
}  // namespace detail
struct StateOwner;

struct TaskSpec {
  std::function<void(const platform::CancellationToken &)> start;
  std::optional<AnyHashable> id;
};

struct PreferenceValue {
  const detail::PreferenceOps *ops;
  std::shared_ptr<const void> value;
};
struct PreferenceObserver {
  const detail::PreferenceOps *ops;
  std::function<void(const void *)> onChange;
};

// A custom alignment guide set with .alignmentGuide.
struct GuideOverride {
  bool horizontal = true;
  int id = 0;
  std::function<double(QSizeF, const Node &)> compute;
};

// What transparent modifiers attached to a node.
struct Attachments {
  std::vector<std::function<void()>> onAppear, onDisappear;
  std::vector<std::shared_ptr<const ChangeWatch>> onChange;
  std::vector<TaskSpec> tasks;
  std::vector<PreferenceValue> preferences;
  std::vector<PreferenceObserver> preferenceObservers;
  std::vector<GuideOverride> guides;
  std::vector<std::shared_ptr<const GestureSpec>> gestures;
  std::vector<std::function<void(bool)>> hover;
  std::vector<std::function<void(std::optional<QPointF>)>> continuousHover;
  std::shared_ptr<const AnyShape> contentShape;
  bool hitTestingDisabled = false;
  std::shared_ptr<Accessibility> accessibility;
  std::vector<std::shared_ptr<const PresentationSpec>> presentations;
  // .animation(_, value:): set when the value differs from the last pass.
  struct Implicit {
    std::optional<Animation> animation;
    std::shared_ptr<const ChangeWatch> value;
  };
  std::vector<Implicit> implicitAnimations;
  std::vector<std::function<void(Transaction &)>> transactionEdits;
  QString help;
  QString coordinateSpace;
  bool focusable = false;
  struct FocusBinding {
    std::function<bool()> isFocused;
    std::function<void(bool)> setFocused;
  };
  std::vector<FocusBinding> focusBindings;
  std::vector<std::pair<int, std::function<bool()>>> keyHandlers;
  struct Shortcut {
    int key = 0;
    QString text;
    int modifiers = 0;
    std::function<void()> action;
    bool pressesButton = false;  // a button's own shortcut
  };
  std::vector<Shortcut> shortcuts;
  bool scrollTargetLayout = false;
};

// Data kept per identity across passes.
struct Persistent {
  std::vector<std::shared_ptr<detail::StateCellBase>> cells;
  std::shared_ptr<StateOwner> stateOwner;  // what the cells tell of writes
  // A view that keeps its subtree: the observables its subtree read when built,
  // with their change counts then.
  std::vector<std::pair<std::shared_ptr<platform::detail::ObservableCore>, unsigned long long>> subtreeReads;
  bool appeared = false;
  // Seen on screen since it last appeared, or (covered) hidden since then
  // under a pushed page or another tab, its disappear actions run.
  bool shown = false;
  bool covered = false;
  std::vector<std::shared_ptr<const ChangeWatch>> changeValues;
  std::vector<std::shared_ptr<const ChangeWatch>> implicitValues;
  struct RunningTask {
    std::shared_ptr<platform::CancellationToken> token;
    std::optional<AnyHashable> id;
  };
  std::vector<RunningTask> tasks;
  std::vector<std::shared_ptr<void>> preferenceValues;  // per observer, last value seen

  // Animation of geometry and drawing values (see Host's animator).
  struct Track {
    Animation animation;
    double start = 0;
    std::vector<double> from, to;
  };
  std::optional<Track> frameTrack;   // x, y, w, h
  std::optional<Track> valueTrack;   // the primitive's animatable data
  std::optional<Track> transitionTrack;  // insertion: 0 -> 1
  QRectF shownFrame;                 // frame on screen in the last frame
  std::vector<double> lastValues;    // the primitive's values in the last pass
  std::shared_ptr<const Primitive> shownPrim;  // the primitive as drawn while values animate
  bool hasShown = false;

  // Feature data (scroll position, text editing, lazy caches), one per type.
  template <class T>
  T &extra() {
    auto &slot = extras[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T *>(slot.get());
  }
  template <class T>
  T *findExtra() {
    auto it = extras.find(std::type_index(typeid(T)));
    return it == extras.end() ? nullptr : static_cast<T *>(it->second.get());
  }
  std::unordered_map<std::type_index, std::shared_ptr<void>> extras;
};

class Node {
 public:
  Node() = default;
  Node(const Node &) = delete;
  Node &operator=(const Node &) = delete;
  ~Node();

  Identity id = 0;
  AnyHashable explicitId;  // from .id() or the ForEach key, for scrolling to it
  Node *parent = nullptr;
  Host *host = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  std::shared_ptr<const Primitive> prim;
  EnvironmentValues env;
  Traits traits;
  std::shared_ptr<Persistent> persistent;
  std::unique_ptr<Attachments> attach;
  std::optional<Axis> stackAxis;  // set inside stacks: spacers and dividers follow it
  std::optional<Animation> animation;  // the animation of changes under this node in this pass
  std::optional<QSizeF> containerSize;  // set by scroll views: the size descendants size against
  QRectF layerAnchor;  // presentation layer roots: where the presenting view is (menus open there)
  Edges ignoresSafeArea;

  // Layout results.
  QRectF frame;  // in the parent's coordinates
  ProposedSize proposal;
  EdgeInsets safeOutside;  // unsafe band beyond each edge the node touches
  EdgeInsets safeInside;   // unsafe band inside each edge
  bool placed = false;
  bool inactive = false;   // kept alive but not laid out or drawn (covered pages)
  bool pinned = false;     // not moved by the parent's content offset (scroll indicators)
  bool isMask = false;     // drawn only as its parent's mask
  Identity lazyOwner = 0;  // a lazy container's element: its data is kept while scrolled away
  // Reads what a pass changes beside its inputs (timelines, views built or sized
  // against their surroundings during layout): its subtree is never kept.
  bool perPass = false;
  // Laid out in an earlier pass with the same inputs: placing it again where it
  // was skips its children.
  bool layoutKept = false;
  QRectF placedRect;  // the rect given to place() last

  // Removed under an animation: drawn while its transition runs.
  struct Ghost {
    std::unique_ptr<Node> node;
    double start = 0;
    Animation animation;
    size_t index = 0;
  };
  std::vector<Ghost> ghosts;

  // Drawing recorded for the current size and primitive.
  std::shared_ptr<DisplayList> display;
  QSizeF displaySize{-1, -1};
  const Primitive *displayPrim = nullptr;
  // What the kept frame's walk `drawnWalk` found of this subtree: the visible
  // part of all it draws, in window points. Painting a region of that frame
  // skips the subtrees outside it.
  std::uint64_t drawnWalk = 0;
  QRectF drawnBounds;
  // The subtree's hash and visual bounds as a kept frame's walk found them
  // (RenderDetail.h's SubtreeMemo), each with the walk it holds for.
  std::uint64_t hashWalk = 0, boundsWalk = 0;
  std::uint64_t hashMemo = 0;
  QRectF boundsMemo;

  // Layout entry points used by containers.
  QSizeF measure(const ProposedSize &p);
  // Places the node; the unsafe bands come from the parent unless given.
  void place(QRectF rect, const ProposedSize &p, const EdgeInsets *outside = nullptr,
             const EdgeInsets *inside = nullptr);
  double guide(HorizontalAlignment a, QSizeF size) const;
  double guide(VerticalAlignment a, QSizeF size) const;
  std::optional<double> explicitGuide(HorizontalAlignment a, QSizeF size) const;
  std::optional<double> explicitGuide(VerticalAlignment a, QSizeF size) const;
  // Guides as set before the override at `limit` (what .alignmentGuide closures see).
  std::optional<double> explicitGuide(HorizontalAlignment a, QSizeF size, size_t limit) const;
  std::optional<double> explicitGuide(VerticalAlignment a, QSizeF size, size_t limit) const;
  void clearMeasurements();
  void clearMeasurementsDeep();

  Attachments &attachments();
  bool isEmptyView() const { return prim && prim->isEmptyView(); }
  QSizeF size() const { return frame.size(); }
  QRectF bounds() const { return {QPointF(0, 0), frame.size()}; }
  // The node's frame in window coordinates, offsets and transforms included.
  QRectF globalFrame() const;
  QTransform globalTransform() const;  // local -> window
  QTransform localTransform() const;   // local -> parent
  // Where the last pass laid the node out in the window, before any animation
  // on the way there (what a screen reader reads: a page that is still moving
  // reads as it will rest).
  QRectF laidOutFrame() const;

  // Children in layout order (empty views and inactive nodes left out).
  std::vector<Node *> layoutChildren() const;

 private:
  struct CacheEntry {
    ProposedSize proposal;
    QSizeF size;
  };
  CacheEntry cache_[4];
  int cacheCount_ = 0;
  int cacheNext_ = 0;
};

}  // namespace ui
