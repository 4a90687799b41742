// The host runs a view tree: it rebuilds from the root on invalidation (at
// most one pass per frame), lays the tree out for its size, keeps per-view
// state by identity, runs lifecycle actions, animates, paints with QPainter
// and turns input into gestures. A window (WindowHost) or a test harness
// (ui::testing) drives it; the host itself needs no window.
#pragma once

#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QKeyEvent;
class QInputMethodEvent;
class QVariant;

namespace ui {

class Node;

class Host {
 public:
  explicit Host(View root = View());
  ~Host();
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  void setRoot(View root);
  void setSize(QSizeF size);
  QSizeF size() const;
  void setSafeAreaInsets(EdgeInsets insets);
  // Base environment of the root (colour scheme, reduce motion, scene phase ...).
  void editEnvironment(std::function<void(EnvironmentValues &)> edit);
  void setColorScheme(ColorScheme scheme);
  void setReduceMotion(bool reduce);
  void setScenePhase(ScenePhase phase);
  void setDisplayScale(double scale);

  // Schedules a pass; passes run in update().
  void invalidate();
  bool needsUpdate() const;
  // Runs pending passes now: build, layout, lifecycle actions (repeated while
  // those actions change state, a few times at most).
  void update();
  std::uint64_t passCount() const;
  // Views whose subtree a pass kept instead of building it (see KeepsSubtree).
  std::uint64_t keptSubtreeCount() const;

  // Whether something on screen moves (animations); the driver asks for frames.
  bool isAnimating() const;
  // Moves animations to the clock's current time (render does it too).
  void tick();
  // When, on the UI clock, the next of the frames coming every `frameInterval`
  // seconds from now first shows something the last frame did not: the next
  // frame while anything moves freely (geometry, transitions, scrolls), later
  // when every running animation lands on steps of its own (a primitive whose
  // animatable data comes back rounded) and the next step is further off;
  // infinity when nothing animates. Frames before it would draw the same.
  double nextVisibleChange(double frameInterval) const;
  // Paints everything at the clock's current time (size() in logical points).
  void render(QPainter &painter);

  // The driver is told whenever the host wants a frame (a pass or an animation step).
  void setFrameRequest(std::function<void()> request);
  // Told after update() has run passes (a live test driver wakes on them);
  // the returned id removes the observer.
  int addPassObserver(std::function<void()> observer);
  void removePassObserver(int id);
  // The minimum size of the content (proposal zero), for windows that resize to it.
  QSizeF minimumContentSize();

  // Input, in window coordinates (points). Buttons and modifiers are Qt's values.
  void pointerPress(QPointF pos, int button, int modifiers, int clickCount = 1);
  void pointerMove(QPointF pos, int buttons, int modifiers);
  void pointerRelease(QPointF pos, int button, int modifiers);
  void pointerLeave();
  void wheel(QPointF pos, QPointF deltaPoints, int modifiers, bool ended = false);
  bool keyPress(const QKeyEvent &event);
  bool keyRelease(const QKeyEvent &event);
  bool inputMethod(const QInputMethodEvent &event);
  QVariant inputMethodQuery(int query) const;
  bool hasTextFocus() const;
  // The node the keyboard is on (0: none), and whether its focus ring shows
  // (focus moved by the keyboard, until the next click).
  std::uint64_t focusedIdentity() const;
  bool focusRingShown() const;
  // The tooltip on screen, empty when none.
  QString visibleTooltip() const;

  // The tree (tests and accessibility): the root and the presentation layers
  // above it, back to front.
  Node *rootNode() const;
  std::vector<Node *> layerRoots() const;

  struct Impl;
  Impl &impl() { return *d_; }

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace ui
