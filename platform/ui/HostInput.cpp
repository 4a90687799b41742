// Hit testing and input routing: the gesture arena of a press, hover,
// keyboard focus, key handling and shortcuts, and text input.
#include "platform/ui/Accessibility.h"
#include "platform/ui/Clock.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Input.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/Shape.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace ui {

namespace input_detail {

// Points the pointer may stray from where it was pressed before a tap fails: a distance of exactly
// 10 is still a tap, 10.5 is not.
constexpr double kTapSlop = 10;

// While a value track runs, the interpolated primitive answers, so hit testing follows what is on
// screen and not the end state.
NodeEffect shownEffect(const Node &n) {
  NodeEffect e;
  const Primitive *p = (n.persistent && n.persistent->valueTrack && n.persistent->shownPrim) ? n.persistent->shownPrim.get()
                                                                                          : n.prim.get();
  if (p && p->hasEffect()) p->effect(n, e);
  return e;
}

// The size on screen, which differs from the laid-out frame while a frame track runs.
QSizeF shownSize(const Node &n) {
  return (n.persistent && n.persistent->frameTrack) ? n.persistent->shownFrame.size() : n.frame.size();
}

// The deepest node at a point inside `n` (itself included), or null.
Node *hitIn(Node &n, QPointF windowPos) {
  // Returning here shuts out the children too, as do the checks on hit testing and hidden effects
  // below.
  if (n.inactive || n.isMask) return nullptr;
  if (n.attach && n.attach->hitTestingDisabled) return nullptr;
  const NodeEffect e = shownEffect(n);
  if (e.hidden || e.hitTestingDisabled) return nullptr;
  const QPointF local = n.globalTransform().inverted().map(windowPos);
  const QRectF bounds(QPointF(0, 0), shownSize(n));
  // Only a clipping view rejects points outside its bounds before its children are asked. Without
  // a clip, a child that sticks out of its parent can still be hit.
  if ((e.clipToBounds || e.clipShape) && !bounds.contains(local)) return nullptr;
  if (e.clipShape && !e.clipShape->path(bounds).contains(local, e.clipEvenOdd)) return nullptr;
  std::vector<Node *> kids;
  for (auto &c : n.children) kids.push_back(c.get());
  // The sort is stable, so siblings with equal zIndex keep their order; walking it backwards asks
  // the highest and latest first.
  std::stable_sort(kids.begin(), kids.end(), [](const Node *a, const Node *b) { return a->traits.zIndex < b->traits.zIndex; });
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (Node *hit = hitIn(**it, windowPos)) return hit;
  }
  // A content shape replaces the primitive's own test, so it can widen or narrow the area that
  // takes hits. Children were asked before either.
  if (n.attach && n.attach->contentShape) {
    if (n.attach->contentShape->path(bounds).contains(local)) return &n;
  } else if (n.prim && n.prim->containsPoint(n, local)) {
    return &n;
  }
  return nullptr;
}

// Innermost first, ending at the root of the tree. Gesture order, hover and click focus rely on
// this direction.
std::vector<Node *> chainFrom(Node *hit) {
  std::vector<Node *> out;
  for (Node *n = hit; n; n = n->parent) out.push_back(n);
  return out;
}

// The root of the layer a point goes to: the topmost that takes it, no lower than a modal one.
std::vector<Node *> rootsTopDown(Host::Impl &impl) {
  std::vector<Node *> out;
  for (auto it = impl.layers.rbegin(); it != impl.layers.rend(); ++it) {
    // Skipped before the modal check, so a modal layer on its way out no longer blocks what is
    // beneath.
    if (it->leaving) continue;
    if (it->root) out.push_back(it->root.get());
    if (it->modal) return out;
  }
  if (impl.root) out.push_back(impl.root.get());
  return out;
}

// Points are reported in the gesture's own space, using the transform the candidate stored at the
// press.
DragValue dragValue(const InputState &in, const InputState::Candidate &c, QPointF pos) {
  DragValue v;
  v.startLocation = c.toSpace.map(in.pressPos);
  v.location = c.toSpace.map(pos);
  v.translation = v.location - v.startLocation;
  v.time = clock::now();
  // Velocity over the last tenth of a second of movement.
  QPointF velocity;
  if (in.samples.size() >= 2) {
    const auto &last = in.samples.back();
    size_t i = in.samples.size() - 1;
    while (i > 0 && last.first - in.samples[i - 1].first < 0.1) --i;
    // When the last sample is alone within the tenth of a second, the one before it is used
    // anyway: samples at 0.0 and 0.5 seconds give a speed over 0.5 seconds.
    const auto &first = in.samples[i == in.samples.size() - 1 ? i - 1 : i];
    const double dt = last.first - first.first;
    // Samples with practically the same time would divide by zero; the velocity then stays zero.
    if (dt > 1e-6) {
      // Both points are mapped before subtracting, so the offset of the space cancels out and only
      // its scale and rotation remain.
      const QPointF d = c.toSpace.map(last.second) - c.toSpace.map(first.second);
      velocity = d / dt;
    }
  }
  v.velocity = velocity;
  // Assumes the speed holds for another quarter second: 40 points moved at 200 points a second
  // predicts 90.
  v.predictedEndTranslation = v.translation + velocity * 0.25;
  v.predictedEndLocation = v.startLocation + v.predictedEndTranslation;
  return v;
}

using Actions = std::vector<std::function<void()>>;

// Callbacks are collected while the candidates are walked and run only here, because a handler may
// change the state or tree being walked. A frame is requested even when the list is empty.
void runActions(Host::Impl &impl, Actions &actions) {
  auto list = std::move(actions);
  actions.clear();
  for (auto &a : list) a();
  impl.requestFrame();
}

void fail(InputState::Candidate &c, Actions &out) {
  // A second call does nothing, so a candidate that told its view it was pressed sends the
  // matching false just once.
  if (c.state == InputState::Candidate::State::failed) return;
  c.state = InputState::Candidate::State::failed;
  if (c.timer) {
    clock::cancel(c.timer);
    c.timer = 0;
  }
  // The copied shared pointer keeps the gesture alive in the queued callbacks after the candidate
  // itself is gone.
  auto spec = c.spec;
  if (c.pressed) {
    c.pressed = false;
    if (spec->onPressed) out.push_back([spec] { spec->onPressed(false); });
  }
  if (c.pressing) {
    c.pressing = false;
    if (spec->onPressing) out.push_back([spec] { spec->onPressing(false); });
  }
}

// Runs what a recognised candidate does when it wins (or runs alongside).
void fire(InputState &in, InputState::Candidate &c, QPointF pos, bool releasing, Actions &out) {
  // A candidate fires once per press, however often resolve runs. The flag also marks which drags
  // later get further changes and an end.
  if (c.fired) return;
  c.fired = true;
  auto spec = c.spec;
  switch (spec->kind) {
    case GestureSpec::Kind::tap:
      if (spec->onTap) {
        // Mapped now, because the candidate may no longer exist when the action runs.
        const QPointF at = c.toSpace.map(pos);
        out.push_back([spec, at] { spec->onTap(at); });
      }
      break;
    case GestureSpec::Kind::longPress:
      if (spec->onLongPress) out.push_back([spec] { spec->onLongPress(); });
      break;
    case GestureSpec::Kind::drag:
      if (spec->onChanged) {
        // The first onChanged of a drag comes from here; the later ones come from pointerMove.
        const DragValue v = dragValue(in, c, pos);
        out.push_back([spec, v] { spec->onChanged(v); });
      }
      break;
    case GestureSpec::Kind::press:
      if (releasing && spec->onTrigger) out.push_back([spec] { spec->onTrigger(); });
      break;
  }
}

// Exclusive candidates stand in order of precedence. Failed ones are passed over, the first
// recognised one fires and fails all after it, and one still undecided stops the walk so that
// those after it wait. A drag behind a held button press, for example, starts only once the press
// has failed because the pointer left the button.
void resolve(InputState &in, QPointF pos, bool releasing, Actions &out) {
  bool decided = false;
  for (auto &c : in.exclusive) {
    if (decided) {
      fail(c, out);
      continue;
    }
    if (c.state == InputState::Candidate::State::failed) continue;
    if (c.state == InputState::Candidate::State::recognized) {
      // A press only acts on release; while held it keeps others waiting.
      if (c.spec->kind == GestureSpec::Kind::press && !releasing) break;
      fire(in, c, pos, releasing, out);
      decided = true;
      continue;
    }
    break;
  }
  // Simultaneous candidates neither wait for the exclusive ones nor make them fail.
  for (auto &c : in.simultaneous) {
    if (c.state == InputState::Candidate::State::recognized && (c.spec->kind != GestureSpec::Kind::press || releasing)) {
      fire(in, c, pos, releasing, out);
    }
  }
}

// Without a position the pointer has left, so the chain stays empty and each view still hovered is
// told so.
void updateHover(Host::Impl &impl, std::optional<QPointF> pos) {
  InputState &in = *impl.input;
  in.pointer = pos;
  std::vector<Identity> now;
  std::vector<Node *> chain;
  if (pos) {
    for (Node *root : rootsTopDown(impl)) {
      if (Node *hit = hitIn(*root, *pos)) {
        chain = chainFrom(hit);
        break;
      }
    }
    // Hover also reaches views whose frame holds the point though their
    // content does not (a padded label): walk up from the deepest frame hit.
  }
  // Only views with a hover handler or a tooltip are remembered, so `hovered` holds no identities
  // that nobody listens to.
  for (Node *n : chain) {
    if (n->attach && (!n->attach->hover.empty() || !n->attach->continuousHover.empty() || !n->attach->help.isEmpty()))
      now.push_back(n->id);
  }
  Actions actions;
  // Leaving is queued before entering, so a handler shared by two neighbouring views ends on the
  // entered state. Views that no longer exist are skipped.
  for (Identity id : in.hovered) {
    if (std::find(now.begin(), now.end(), id) != now.end()) continue;
    if (Node *n = impl.find(id); n && n->attach) {
      for (auto &h : n->attach->hover) actions.push_back([h] { h(false); });
      for (auto &h : n->attach->continuousHover) actions.push_back([h] { h(std::nullopt); });
    }
  }
  for (Identity id : now) {
    Node *n = impl.find(id);
    if (!n || !n->attach) continue;
    const bool entered = std::find(in.hovered.begin(), in.hovered.end(), id) == in.hovered.end();
    if (entered) {
      for (auto &h : n->attach->hover) actions.push_back([h] { h(true); });
    }
    // Continuous hover hears each update with a position, not just the entry, in the view's local
    // coordinates.
    if (pos && !n->attach->continuousHover.empty()) {
      const QPointF local = n->globalTransform().inverted().map(*pos);
      for (auto &h : n->attach->continuousHover) actions.push_back([h, local] { h(local); });
    }
  }
  // Stored before the handlers run at the end, so a handler that leads back here does not see the
  // same entry twice.
  in.hovered = now;

  // The tooltip of the innermost hovered view with one, after a rest.
  Identity tipNode = 0;
  QString tip;
  for (Node *n : chain) {
    if (n->attach && !n->attach->help.isEmpty()) {
      tipNode = n->id;
      tip = n->attach->help;
      break;
    }
  }
  // Each update restarts the wait, so the tooltip needs 0.8 seconds without another hover update.
  if (in.tooltipTimer) clock::cancel(in.tooltipTimer);
  in.tooltipTimer = 0;
  const bool wasShown = in.tooltipShown;
  in.tooltipShown = false;
  in.tooltipNode = tipNode;
  in.tooltipText = tip;
  // A click puts the tooltip away until the pointer leaves that view.
  if (in.tooltipDismissed && in.tooltipDismissed != tipNode) in.tooltipDismissed = 0;
  if (tipNode && pos && tipNode != in.tooltipDismissed) {
    in.tooltipAt = *pos;
    Host::Impl *ip = &impl;
    // Holds the identity and not the node, since passes during the wait can replace nodes.
    in.tooltipTimer = clock::schedule(clock::now() + 0.8, [ip, tipNode] {
      ip->input->tooltipTimer = 0;
      // Its view may have gone meanwhile (a page popped under the pointer).
      if (!ip->find(tipNode)) return;
      ip->input->tooltipShown = true;
      ip->invalidate();
    });
  }
  // A pass is needed only if a tooltip was on screen and must go.
  if (wasShown) impl.invalidate();
  runActions(impl, actions);
}

// Gives the Qt key for a shortcut's text, so "s" and "S" both give Key_S. Text that Qt cannot read
// as a sequence falls back to its first character in upper case; empty text gives 0.
int keyOf(const QString &text) {
  if (text.isEmpty()) return 0;
  const QKeySequence seq = QKeySequence::fromString(text);
  if (seq.isEmpty()) return text.at(0).toUpper().unicode();
  return seq[0].key();
}

bool matches(const Attachments::Shortcut &s, const QKeyEvent &e) {
  // Other modifier bits, such as the keypad's, are masked out so that they cannot spoil the exact
  // comparison at the end.
  const int mods = int(e.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier));
  const int key = s.key ? s.key : keyOf(s.text);
  int pressed = e.key();
  // Both Enter keys count as Return, so a shortcut on Return answers to either.
  if (pressed == Qt::Key_Enter) pressed = Qt::Key_Return;
  if (key != pressed) {
    // Shifted characters: compare the text the key produced.
    if (s.text.isEmpty() || e.text() != s.text) return false;
  }
  // The modifiers must match exactly even when the key matched by its text: a character typed with
  // Shift needs Shift in the shortcut too.
  return mods == s.modifiers;
}

// From window coordinates into the space a gesture reads its points in.
QTransform toGestureSpace(const Node &n, const QTransform &toLocal, const CoordinateSpace &space) {
  // Global space is window space, so it needs no mapping. For other spaces the point goes to the
  // node first and from there to the space, as QTransform products apply from left to right.
  if (space.kind == CoordinateSpace::Kind::local) return toLocal;
  if (space.kind == CoordinateSpace::Kind::global) return QTransform();
  return toLocal * transformIn(n, space);
}

// The gesture Space or Return runs on a focused control: a button's press, or
// a single tap on a view that reads as a button (picker segments, rows).
std::shared_ptr<const GestureSpec> keyboardGesture(const Node &n) {
  if (!n.attach) return {};
  // A press is looked for among all the gestures before any tap is considered, whatever their
  // order on the view.
  for (auto &g : n.attach->gestures) {
    if (g->kind == GestureSpec::Kind::press && g->button == 1 && g->onTrigger) return g;
  }
  for (auto &g : n.attach->gestures) {
    if (g->kind != GestureSpec::Kind::tap || g->button != 1 || g->count != 1 || !g->onTap) continue;
    // The first plain tap decides: if the view does not read as a button, the keyboard gets
    // nothing from it and later taps are not tried.
    if (!(accessibleElement(n).traits & std::uint32_t(AccessibilityTrait::button))) return {};
    return g;
  }
  return {};
}

// Runs `action`, then what a click on the control would run beside it.
std::function<void()> withTapsAlongside(const Node &n, std::function<void()> action, const GestureSpec *own) {
  // The control's own gesture is left out, otherwise a simultaneous tap would run twice.
  std::vector<std::function<void()>> alongside = tapsAlongside(&n, n, own);
  if (alongside.empty()) return action;
  return [action = std::move(action), alongside = std::move(alongside)] {
    action();
    for (const auto &tap : alongside) tap();
  };
}

// What Space or Return does on a focused control, as a click on it does.
std::function<void()> keyboardAction(const Node &n) {
  const std::shared_ptr<const GestureSpec> spec = keyboardGesture(n);
  if (!spec) return {};
  const QPointF centre = QRectF(QPointF(0, 0), shownSize(n)).center();
  std::function<void()> own = [spec, centre] {
    if (spec->kind == GestureSpec::Kind::press) spec->onTrigger();
    else spec->onTap(centre);
  };
  return withTapsAlongside(n, std::move(own), spec.get());
}

// Wider than what a click focuses: a view that only has a keyboard gesture is reached by Tab,
// while pointerPress leaves the focus as it is.
bool takesFocus(const Node &n) {
  return (n.attach && n.attach->focusable) || (n.prim && n.prim->acceptsFocus(n)) || keyboardGesture(n);
}

void collectFocusable(Node &n, std::vector<Node *> &out) {
  if (n.inactive || n.isMask) return;
  if (n.attach && n.attach->hitTestingDisabled) return;
  const NodeEffect e = shownEffect(n);
  // Fully transparent views are left out here, though hitIn does not check opacity.
  if (e.hidden || e.hitTestingDisabled || e.opacity <= 0) return;
  // A disabled control is not listed, but its children are still looked at.
  if (takesFocus(n) && n.env.get<IsEnabledKey>()) {
    out.push_back(&n);
    // A control's insides are part of it.
    if (!(n.prim && n.prim->acceptsFocus(n))) return;
  }
  for (auto &c : n.children) collectFocusable(*c, out);
}

// The last element drawn in the tree marked modal (an overlay that takes every
// click): the keyboard stays within it as a reader does.
Node *modalWithin(Node &n) {
  if (n.inactive) return nullptr;
  Node *found = nullptr;
  for (auto &c : n.children)
    if (Node *m = modalWithin(*c)) found = m;
  if (found) return found;
  const Accessibility *a = n.attach ? n.attach->accessibility.get() : nullptr;
  return a && (a->addTraits & std::uint32_t(AccessibilityTrait::isModal)) ? &n : nullptr;
}

// In window coordinates, and the enclosing upright rectangle if the node is rotated.
QRectF globalFrame(const Node &n) { return n.globalTransform().mapRect(QRectF(QPointF(0, 0), shownSize(n))); }

// Whether the keyboard reaches a node while `modal` is up: inside it, or
// wholly within what it leaves open to the page beneath.
bool reachableUnder(const Node *n, const Node &modal) {
  for (const Node *p = n; p; p = p->parent)
    if (p == &modal) return true;
  // The opening is measured from the modal's top left corner: with the modal at (100, 50), an
  // opening at (0, 0) sized 200 by 40 covers (100, 50) to (300, 90) in the window. A control that
  // sticks out of it even partly is not reachable.
  const std::optional<QRectF> opening = accessibleElement(modal).opening;
  if (!opening) return false;
  const QRectF frame = globalFrame(*n);
  return !frame.isEmpty() && opening->translated(globalFrame(modal).topLeft()).contains(frame);
}

// Reading order: lines from the top, each line from the left. A control joins
// a line when its middle lies within the line's first control.
void sortInReadingOrder(std::vector<Node *> &nodes) {
  // Frames are worked out once up front, as the comparisons would otherwise walk up the tree each
  // time.
  struct Item {
    Node *node;
    QRectF frame;
  };
  std::vector<Item> items;
  for (Node *n : nodes) items.push_back({n, globalFrame(*n)});
  std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.frame.top() < b.frame.top(); });
  nodes.clear();
  for (size_t i = 0; i < items.size();) {
    // The line is measured by its first control and does not grow. If that spans 0 to 20, a
    // control with its middle at 14 joins and one with its middle at 25 starts the next line.
    const QRectF first = items[i].frame;
    size_t end = i + 1;
    while (end < items.size() && items[end].frame.center().y() < first.bottom()) ++end;
    std::stable_sort(items.begin() + long(i), items.begin() + long(end),
                     [](const Item &a, const Item &b) { return a.frame.left() < b.frame.left(); });
    for (size_t k = i; k < end; ++k) nodes.push_back(items[k].node);
    i = end;
  }
}

bool findShortcut(Node &n, const QKeyEvent &e, std::function<void()> &action) {
  // An inactive view's shortcuts are out of reach, and those of its whole subtree with it.
  if (n.inactive) return false;
  if (n.attach) {
    // A view is tried before its children and the first match ends the search. A disabled view is
    // passed over, so the same keys can still match further on.
    for (auto &s : n.attach->shortcuts) {
      if (n.env.get<IsEnabledKey>() && matches(s, e)) {
        // A button's shortcut presses it: what a click on it reaches hears it too.
        action = s.pressesButton ? withTapsAlongside(n, s.action, nullptr) : s.action;
        return true;
      }
    }
  }
  for (auto &c : n.children) {
    if (findShortcut(*c, e, action)) return true;
  }
  return false;
}

}  // namespace input_detail

// Collects the simultaneous single taps on `from` and its ancestors, as a click in the middle of
// `control` would reach them. `except` is left out by pointer; null leaves out nothing.
std::vector<std::function<void()>> tapsAlongside(const Node *from, const Node &control, const GestureSpec *except) {
  std::vector<std::function<void()>> out;
  const QSizeF size = input_detail::shownSize(control);
  // Taken to window coordinates first, because each ancestor then maps the point into the space
  // its own gesture reads.
  const QPointF centre = control.globalTransform().map(QRectF(QPointF(0, 0), size).center());
  for (const Node *n = from; n; n = n->parent) {
    // Only this view is skipped; the walk goes on to its ancestors.
    if (!n->attach || !n->env.get<IsEnabledKey>()) continue;
    for (const auto &g : n->attach->gestures) {
      const bool alongside = g->kind == GestureSpec::Kind::tap && g->priority == GestureSpec::Priority::simultaneous;
      if (!alongside || g.get() == except || g->button != 1 || g->count != 1 || !g->onTap) continue;
      const QPointF at = input_detail::toGestureSpace(*n, n->globalTransform().inverted(), g->space).map(centre);
      auto spec = g;
      out.push_back([spec, at] { spec->onTap(at); });
    }
  }
  return out;
}

// Innermost view first, from the topmost layer that has a hit. Empty when nothing is under the
// point.
std::vector<Node *> hitChain(Host::Impl &impl, QPointF pos) {
  for (Node *root : input_detail::rootsTopDown(impl)) {
    if (Node *hit = input_detail::hitIn(*root, pos)) return input_detail::chainFrom(hit);
  }
  return {};
}

// A view is inactive if it or any ancestor is; null counts as active.
bool isInactive(const Node *node) {
  for (const Node *n = node; n; n = n->parent) {
    if (n->inactive) return true;
  }
  return false;
}

bool hasFocus(const Node &node) { return node.host && node.host->impl().input->focused == node.id; }

// Does nothing when the focus is already there, so bindings and primitives hear only real changes.
void setFocus(Host::Impl &impl, Identity id) {
  InputState &in = *impl.input;
  if (in.focused == id) return;
  const Identity old = in.focused;
  // Set before anyone is told, so code that asks hasFocus from a callback sees the new owner.
  in.focused = id;
  // The binding setters wait until both nodes have been dealt with, since they run user code that
  // may change state. The old view's false runs before the new view's true.
  std::vector<std::function<void()>> actions;
  if (Node *o = impl.find(old)) {
    if (o->prim) o->prim->focusChanged(*o, false);
    if (o->attach) {
      for (auto &b : o->attach->focusBindings) {
        if (b.setFocused) actions.push_back([b] { b.setFocused(false); });
      }
    }
  }
  if (Node *n = impl.find(id)) {
    if (n->prim) n->prim->focusChanged(*n, true);
    if (n->attach) {
      for (auto &b : n->attach->focusBindings) {
        if (b.setFocused) actions.push_back([b] { b.setFocused(true); });
      }
    }
  }
  for (auto &a : actions) a();
  impl.invalidate();
}

// Candidates keep their old timer ids here, so the lists have to be cleared afterwards, as
// pointerPress does.
void InputState::cancelTimers() {
  for (auto &c : exclusive) {
    if (c.timer) clock::cancel(c.timer);
  }
  for (auto &c : simultaneous) {
    if (c.timer) clock::cancel(c.timer);
  }
  if (tooltipTimer) clock::cancel(tooltipTimer);
  tooltipTimer = 0;
}

void InputState::afterPass(Host::Impl &impl) {
  // The focused view did not survive the pass; there is no node left to notify.
  if (focused && !impl.find(focused)) focused = 0;
  // Focus bindings: a binding that asks for focus gets it; one that lets go loses it.
  std::function<void(Node &)> visit = [&](Node &n) {
    if (n.attach && !n.attach->focusBindings.empty()) {
      bool wants = false;
      // One binding that asks is enough to give the view focus; it loses it only when none of them
      // asks.
      for (auto &b : n.attach->focusBindings) wants = wants || (b.isFocused && b.isFocused());
      if (wants && focused != n.id) {
        // Assigned directly and not through setFocus, so no binding setter runs and no further
        // pass is asked for. If several views ask, the last one visited keeps the focus.
        focused = n.id;
        if (n.prim) n.prim->focusChanged(n, true);
      } else if (!wants && focused == n.id) {
        focused = 0;
        if (n.prim) n.prim->focusChanged(n, false);
      }
    }
    for (auto &c : n.children) visit(*c);
  };
  if (impl.root) visit(*impl.root);
  for (auto &l : impl.layers) {
    if (l.root) visit(*l.root);
  }
  // A tooltip must not outlive the view it belongs to.
  if (tooltipNode && !impl.find(tooltipNode)) {
    tooltipNode = 0;
    tooltipShown = false;
  }
}

// --- pointer

void Host::pointerPress(QPointF pos, int button, int, int clickCount) {
  using namespace input_detail;  // NOLINT: function scope
  Impl &impl = *d_;
  InputState &in = *impl.input;
  // Before the lists are cleared, because the candidates hold the timer ids. A long press left
  // over from the previous press would otherwise still go off.
  in.cancelTimers();
  in.exclusive.clear();
  in.simultaneous.clear();
  in.tooltipShown = false;
  in.active = true;
  in.pressPos = pos;
  in.lastPos = pos;
  in.pressTime = clock::now();
  // A count of 0 would make even a single tap fail.
  in.clicks = std::max(1, clickCount);
  in.button = button;
  in.samples = {{in.pressTime, pos}};
  // Remembers the view whose tooltip this click puts away; updateHover keeps it away while the
  // pointer stays on that view.
  in.tooltipDismissed = in.tooltipNode;
  if (in.focusVisible) impl.invalidate();
  in.focusVisible = false;

  const std::vector<Node *> chain = hitChain(impl, pos);
  // A click gives focus to the focusable view under it.
  for (Node *n : chain) {
    if ((n->attach && n->attach->focusable) || (n->prim && n->prim->acceptsFocus(*n))) {
      // The walk ends at the first focusable view even if it is disabled, so the click does not
      // pass focus on to an ancestor.
      if (n->env.get<IsEnabledKey>()) setFocus(impl, n->id);
      break;
    }
  }
  std::vector<InputState::Candidate> high;
  for (Node *n : chain) {
    if (!n->attach || n->attach->gestures.empty()) continue;
    // A disabled view's gestures do not enter the arena, but those of enabled ancestors still do.
    if (!n->env.get<IsEnabledKey>()) continue;
    const QTransform toLocal = n->globalTransform().inverted();
    std::vector<std::shared_ptr<const GestureSpec>> specs = n->attach->gestures;
    // On one view, a tap needing more clicks goes first.
    std::stable_sort(specs.begin(), specs.end(), [](const auto &a, const auto &b) {
      return a->kind == GestureSpec::Kind::tap && b->kind == GestureSpec::Kind::tap && a->count > b->count;
    });
    for (const auto &spec : specs) {
      if (spec->button != button) continue;
      InputState::Candidate c;
      c.node = n->id;
      c.spec = spec;
      // The transforms and size are those of the press. A view that moves or resizes while held is
      // judged by where it was.
      c.toLocal = toLocal;
      c.size = shownSize(*n);
      c.toSpace = toGestureSpace(*n, toLocal, spec->space);
      switch (spec->priority) {
        // The chain runs from the inside out and each of these goes to the front, so an outer
        // view's high priority gesture comes before an inner one's. Normal ones are appended, so
        // there the inner view comes first.
        case GestureSpec::Priority::high: high.insert(high.begin(), c); break;
        case GestureSpec::Priority::normal: in.exclusive.push_back(c); break;
        case GestureSpec::Priority::simultaneous: in.simultaneous.push_back(c); break;
      }
    }
  }
  // All high priority candidates stand before the normal ones when resolve walks the list.
  in.exclusive.insert(in.exclusive.begin(), high.begin(), high.end());

  Actions actions;
  auto start = [&](InputState::Candidate &c) {
    auto spec = c.spec;
    switch (spec->kind) {
      case GestureSpec::Kind::tap:
        // Failing at once keeps a double tap from holding up the others on the first click: count
        // 2 against 1 click is out, and a single tap behind it can win on release.
        if (spec->count > in.clicks) c.state = InputState::Candidate::State::failed;
        break;
      case GestureSpec::Kind::press:
        // Recognised from the start, so it holds back everything behind it until release or until
        // the pointer leaves.
        c.state = InputState::Candidate::State::recognized;
        c.pressed = true;
        if (spec->onPressed) actions.push_back([spec] { spec->onPressed(true); });
        break;
      case GestureSpec::Kind::longPress: {
        c.pressing = true;
        if (spec->onPressing) actions.push_back([spec] { spec->onPressing(true); });
        Impl *ip = &impl;
        const Identity node = c.node;
        const GestureSpec *key = spec.get();
        // Looks its candidate up again by view and gesture, because the timer must not hold a
        // reference into the lists. Only a candidate still undecided is promoted.
        c.timer = clock::schedule(in.pressTime + spec->minimumDuration, [ip, node, key] {
          InputState &st = *ip->input;
          Actions later;
          for (auto *list : {&st.exclusive, &st.simultaneous}) {
            for (auto &x : *list) {
              if (x.node == node && x.spec.get() == key && x.state == InputState::Candidate::State::possible) {
                x.timer = 0;
                x.state = InputState::Candidate::State::recognized;
              }
            }
          }
          // Uses the last known pointer position, as the timer brings none of its own.
          resolve(st, st.lastPos, false, later);
          runActions(*ip, later);
        });
        break;
      }
      case GestureSpec::Kind::drag:
        // A drag without a minimum distance begins with the press and can fire before any
        // movement.
        if (spec->minimumDistance <= 0) c.state = InputState::Candidate::State::recognized;
        break;
    }
  };
  for (auto &c : in.exclusive) start(c);
  for (auto &c : in.simultaneous) start(c);
  resolve(in, pos, false, actions);
  runActions(impl, actions);
}

void Host::pointerMove(QPointF pos, int buttons, int) {
  using namespace input_detail;  // NOLINT: function scope
  Impl &impl = *d_;
  InputState &in = *impl.input;
  // With a button held, hover is not updated; it catches up when pointerRelease calls updateHover.
  if (!in.active || buttons == 0) {
    updateHover(impl, pos);
    return;
  }
  in.lastPos = pos;
  in.samples.push_back({clock::now(), pos});
  // Keeps the 32 newest samples, which serve the velocity only. The translation uses `pressPos`,
  // so it loses nothing.
  if (in.samples.size() > 32) in.samples.erase(in.samples.begin());
  const double distance = QLineF(in.pressPos, pos).length();
  Actions actions;
  auto update = [&](InputState::Candidate &c) {
    if (c.state == InputState::Candidate::State::failed) return;
    auto spec = c.spec;
    switch (spec->kind) {
      case GestureSpec::Kind::tap:
        if (distance > kTapSlop) fail(c, actions);
        break;
      case GestureSpec::Kind::longPress:
        // Also applies after the long press was recognised: moving too far then ends its pressing
        // state.
        if (distance > spec->maximumDistance) fail(c, actions);
        break;
      case GestureSpec::Kind::drag:
        // Recognition alone sends nothing here; the resolve below fires the first change. Further
        // moves take the other branch, so one move gives one change, and a drag still waiting
        // behind another gesture gets none.
        if (c.state == InputState::Candidate::State::possible && distance >= spec->minimumDistance) {
          c.state = InputState::Candidate::State::recognized;
        } else if (c.fired && spec->onChanged) {
          const DragValue v = dragValue(in, c, pos);
          actions.push_back([spec, v] { spec->onChanged(v); });
        }
        break;
      case GestureSpec::Kind::press: {
        const QPointF local = c.toLocal.map(pos);
        // Leaving the bounds is final for this press: coming back does not revive the button.
        if (!QRectF(QPointF(0, 0), c.size).contains(local)) fail(c, actions);
        break;
      }
    }
  };
  for (auto &c : in.exclusive) update(c);
  for (auto &c : in.simultaneous) update(c);
  resolve(in, pos, false, actions);
  runActions(impl, actions);
}

void Host::pointerRelease(QPointF pos, int, int) {
  using namespace input_detail;  // NOLINT: function scope
  Impl &impl = *d_;
  InputState &in = *impl.input;
  // A release without a press has no gestures to end.
  if (!in.active) return;
  in.lastPos = pos;
  in.samples.push_back({clock::now(), pos});
  const double distance = QLineF(in.pressPos, pos).length();
  Actions actions;
  auto finish = [&](InputState::Candidate &c) {
    if (c.state == InputState::Candidate::State::failed) return;
    auto spec = c.spec;
    switch (spec->kind) {
      case GestureSpec::Kind::tap:
        // With 2 clicks both a double and a single tap are recognised, and resolve lets whichever
        // stands first win. With 3 clicks a double tap fails, while a single tap still counts.
        if (distance <= kTapSlop && spec->count <= in.clicks && (spec->count == in.clicks || spec->count == 1))
          c.state = InputState::Candidate::State::recognized;
        else
          fail(c, actions);
        break;
      case GestureSpec::Kind::longPress:
        // The timer has not gone off, so the press was too short.
        if (c.state != InputState::Candidate::State::recognized) fail(c, actions);
        break;
      case GestureSpec::Kind::drag:
        if (c.state != InputState::Candidate::State::recognized) fail(c, actions);
        break;
      // A press that has not failed is still recognised and triggers in the resolve below.
      case GestureSpec::Kind::press: break;
    }
  };
  for (auto &c : in.exclusive) finish(c);
  for (auto &c : in.simultaneous) finish(c);
  // Releasing lets presses act. Those that failed above no longer block the ones behind them.
  resolve(in, pos, true, actions);
  // Gestures that ran end now.
  auto end = [&](InputState::Candidate &c) {
    auto spec = c.spec;
    // Only a drag that fired gets an end, so onEnded always follows at least one firing. It is
    // queued after whatever resolve added.
    if (spec->kind == GestureSpec::Kind::drag && c.fired && spec->onEnded) {
      const DragValue v = dragValue(in, c, pos);
      actions.push_back([spec, v] { spec->onEnded(v); });
    }
    // Still set only if the press did not fail earlier, so the false is sent once, and after
    // onTrigger.
    if (c.pressed) {
      c.pressed = false;
      if (spec->onPressed) actions.push_back([spec] { spec->onPressed(false); });
    }
    if (c.pressing) {
      c.pressing = false;
      if (spec->onPressing) actions.push_back([spec] { spec->onPressing(false); });
    }
    if (c.timer) {
      clock::cancel(c.timer);
      c.timer = 0;
    }
  };
  for (auto &c : in.exclusive) end(c);
  for (auto &c : in.simultaneous) end(c);
  // The arena is emptied before the callbacks run, so a handler finds no press in progress.
  in.active = false;
  in.exclusive.clear();
  in.simultaneous.clear();
  runActions(impl, actions);
  updateHover(impl, pos);
}

// Ends hovering and the tooltip only; a press in progress keeps its candidates.
void Host::pointerLeave() { input_detail::updateHover(*d_, std::nullopt); }

void Host::wheel(QPointF pos, QPointF delta, int, bool ended) {
  // The innermost scroll view under the pointer that can still move takes it.
  for (Node *root : input_detail::rootsTopDown(*d_)) {
    std::vector<Node *> under;
    std::function<void(Node &)> collect = [&](Node &n) {
      if (n.inactive || n.isMask) return;
      const QPointF local = n.globalTransform().inverted().map(pos);
      const NodeEffect e = input_detail::shownEffect(n);
      const bool inside = QRectF(QPointF(0, 0), input_detail::shownSize(n)).contains(local);
      if ((e.clipToBounds || e.clipShape) && !inside) return;
      // Children are collected before their parent, so `under` runs from the innermost view
      // outwards. A clipping view without the point was left with its whole subtree, while one
      // that does not clip still offers children outside its frame.
      for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) collect(**it);
      if (inside) under.push_back(&n);
    };
    collect(*root);
    for (Node *n : under) {
      // A primitive that returns false passes the scroll on to the next view outwards.
      if (n->prim && n->prim->wheel(*n, delta, ended)) return;
    }
    // Something in this layer lies under the pointer, so the layers beneath do not scroll even
    // though nothing here took it.
    if (!under.empty()) return;
  }
}

// --- keys

bool Host::keyPress(const QKeyEvent &e) {
  using namespace input_detail;  // NOLINT: function scope
  Impl &impl = *d_;
  InputState &in = *impl.input;
  // A control under a modal presentation, or on a page kept inactive under a
  // pushed one, keeps its focus but takes no keys.
  Node *focusedNode = isInactive(impl.find(in.focused)) ? nullptr : impl.find(in.focused);
  if (focusedNode) {
    Node *top = focusedNode;
    while (top->parent) top = top->parent;
    // A focused view whose tree is not among these roots sits under a modal layer or in one that
    // is leaving.
    const auto roots = rootsTopDown(impl);
    if (std::find(roots.begin(), roots.end(), top) == roots.end()) focusedNode = nullptr;
    // Nor one that an overlay drawn over it in its own layer covers.
    else if (Node *modal = modalWithin(*top); modal && !reachableUnder(focusedNode, *modal))
      focusedNode = nullptr;
  }
  if (Node *f = focusedNode) {
    // Handlers run from the focused view outwards. One that returns false lets the key go on to
    // the next, and all of them come before the focused primitive itself.
    for (Node *n = f; n; n = n->parent) {
      if (!n->attach) continue;
      for (auto &[key, handler] : n->attach->keyHandlers) {
        if (key == e.key()) {
          auto h = handler;
          if (h()) {
            impl.requestFrame();
            return true;
          }
        }
      }
    }
    // Looked up again, because a handler may have changed the tree or the focus.
    f = impl.find(in.focused);
    if (f && f->prim && f->prim->keyPress(*f, e)) {
      impl.requestFrame();
      return true;
    }
  }
  const int plainMods = int(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier));
  // Reached only if the focused primitive did not take the key, so a text field that accepts
  // spaces keeps them.
  if (plainMods == 0 && (e.key() == Qt::Key_Space || e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter)) {
    if (Node *f = focusedNode ? impl.find(in.focused) : nullptr; f && f->env.get<IsEnabledKey>()) {
      if (auto act = keyboardAction(*f)) {
        in.focusVisible = true;
        act();
        impl.requestFrame();
        return true;
      }
    }
  }
  // Shift is allowed, as it turns Tab backwards; with Control, Alt or Meta the key goes on to the
  // shortcuts.
  if ((e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab) &&
      !(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    // The topmost layer with a control takes the keyboard; a modal one keeps it.
    std::vector<Node *> order;
    for (Node *root : rootsTopDown(impl)) {
      collectFocusable(*root, order);
      if (Node *modal = modalWithin(*root)) {
        std::erase_if(order, [modal](Node *n) { return !reachableUnder(n, *modal); });
        break;
      }
      if (!order.empty()) break;
    }
    // Returns the key unused, so the caller can move the focus elsewhere.
    if (order.empty()) return false;
    sortInReadingOrder(order);
    in.focusVisible = true;
    auto it = std::find_if(order.begin(), order.end(), [&](Node *n) { return n->id == in.focused; });
    const bool back = e.key() == Qt::Key_Backtab || (e.modifiers() & Qt::ShiftModifier);
    Node *next;
    // Without a current place in the order, Tab starts at the first control and Shift+Tab at the
    // last. Otherwise it wraps: after the last of A, B, C comes A, and back from A comes C.
    if (it == order.end()) next = back ? order.back() : order.front();
    else if (back) next = it == order.begin() ? order.back() : *(it - 1);
    else next = (it + 1) == order.end() ? order.front() : *(it + 1);
    setFocus(impl, next->id);
    return true;
  }
  std::function<void()> action;
  auto roots = rootsTopDown(impl);
  // Layers are searched from the top and a modal one hides the shortcuts beneath. The action runs
  // only after the search, since it may change the tree.
  for (Node *root : roots) {
    if (findShortcut(*root, e, action)) break;
  }
  if (action) {
    action();
    impl.requestFrame();
    return true;
  }
  if (e.key() == Qt::Key_Escape) {
    // Escape closes the topmost presentation that may be dismissed.
    for (auto it = impl.layers.rbegin(); it != impl.layers.rend(); ++it) {
      if (it->root && !it->leaving) {
        auto dismiss = it->root->env.get<DismissKey>();
        // Both the view's dismiss action and the layer must allow it. A layer that refuses is
        // passed over for the one beneath unless it is modal, where Escape stops.
        if (dismiss.canDismiss() && it->interactive) {
          dismiss();
          return true;
        }
        if (it->modal) break;
      }
    }
  }
  return false;
}

bool Host::keyRelease(const QKeyEvent &) { return false; }

// Composed text goes to the focused primitive alone; key handlers and shortcuts are not asked.
bool Host::inputMethod(const QInputMethodEvent &e) {
  Impl &impl = *d_;
  if (Node *f = impl.find(impl.input->focused)) {
    if (f->prim && f->prim->inputMethod(*f, e)) {
      impl.requestFrame();
      return true;
    }
  }
  return false;
}

QVariant Host::inputMethodQuery(int query) const {
  Node *f = d_->find(d_->input->focused);
  if (!f || !f->prim || !f->prim->acceptsFocus(*f)) {
    // Tells Qt that no text can be entered here, so the input method stays off; other queries get
    // an empty value.
    if (query == Qt::ImEnabled) return false;
    return {};
  }
  return textInputQuery(*f, query);
}

// A remembered identity whose view is gone reads as 0.
std::uint64_t Host::focusedIdentity() const { return d_->find(d_->input->focused) ? d_->input->focused : 0; }

QString Host::visibleTooltip() const {
  const InputState &in = *d_->input;
  // The view is checked again because it may have left the tree since the tooltip appeared.
  return in.tooltipShown && d_->find(in.tooltipNode) ? in.tooltipText : QString();
}

bool Host::focusRingShown() const {
  // A view on an inactive page keeps its focus but shows no ring.
  return d_->input->focusVisible && focusedIdentity() != 0 && !isInactive(d_->find(d_->input->focused));
}

bool Host::hasTextFocus() const {
  Node *f = d_->find(d_->input->focused);
  // Only a primitive that accepts focus counts as text input; a view that is merely marked
  // focusable does not.
  return f && f->prim && f->prim->acceptsFocus(*f);
}

}  // namespace ui
