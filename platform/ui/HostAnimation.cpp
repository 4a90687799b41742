// Animating between passes: geometry and drawing values of each identity
// move from what was on screen to the new pass's values; views that leave
// under an animation stay as ghosts while their removal transition runs.
#include "platform/ui/Clock.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/ScrollState.h"
#include "platform/ui/Transition.h"

#include <cmath>
#include <limits>
#include <functional>

namespace ui {

namespace animation_host_detail {

// A frame becomes x, y, width, height so that it can run on the same Track type as a primitive's
// values. rectOf reads four elements unchecked, so it is meant for tracks built from this
// function.
std::vector<double> rectValues(const QRectF &r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRectF rectOf(const std::vector<double> &v) { return QRectF(v[0], v[1], v[2], v[3]); }

// Each value moves linearly between its ends by the animation's progress: from 10 to 30 at
// progress 0.25 gives 15. Progress is not clamped here, so a curve that passes 1 overshoots the
// target. `from` must hold at least as many values as `to`.
std::vector<double> lerp(const Persistent::Track &t, double now) {
  const double p = t.animation.progress(now - t.start);
  std::vector<double> out(t.to.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = t.from[i] + (t.to[i] - t.from[i]) * p;
  return out;
}

bool finished(const Persistent::Track &t, double now) { return t.animation.isFinished(now - t.start); }

// Lists of different lengths count as different; otherwise each pair may differ by up to 1e-9, so
// rounding alone starts no animation.
bool nearlyEqual(const std::vector<double> &a, const std::vector<double> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) > 1e-9) return false;
  }
  return true;
}

}  // namespace animation_host_detail

// Needs the old trees still intact, since ghosts are taken out of them. Removals come first, then
// older ghosts move over, then each node of the new tree picks its tracks, and captureShown last
// drops whatever is already over.
void Host::Impl::startAnimations(std::unordered_map<Identity, Node *> &, std::vector<std::unique_ptr<Node>> &oldRoots) {
  using namespace animation_host_detail;  // NOLINT: function scope
  const double now = clock::now();

  // Removed views whose parent stays: kept as ghosts while an animation runs.
  struct Removal {
    Node *oldParent;
    size_t index;
    Node *newParent;
  };
  std::vector<Removal> removals;
  std::function<void(Node &)> findRemovals = [&](Node &n) {
    for (size_t i = 0; i < n.children.size(); ++i) {
      Node &c = *n.children[i];
      // Only the topmost removed view matches, because its parent must still exist. The walk does
      // not go below it, so the whole subtree leaves as one ghost.
      if (!carried.count(c.id) && carried.count(n.id)) {
        Node *np = find(n.id);
        // Without an animation on the surviving parent the child gets no ghost and goes with the
        // old tree.
        if (np && np->animation) removals.push_back({&n, i, np});
        continue;
      }
      findRemovals(c);
    }
  };
  for (auto &r : oldRoots) findRemovals(*r);
  // Backwards, because erasing shifts the later siblings: with children 1 and 3 leaving, 3 is
  // erased first and index 1 still points at the right one.
  for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
    auto ghost = std::move(it->oldParent->children[it->index]);
    it->oldParent->children.erase(it->oldParent->children.begin() + long(it->index));
    ghost->parent = it->newParent;
    Animation anim = *it->newParent->animation;
    // A removal animation set on the view's own transition wins over the one its parent carries.
    if (ghost->traits.transition && ghost->traits.transition->forRemoval().animation)
      anim = *ghost->traits.transition->forRemoval().animation;
    it->newParent->ghosts.push_back({std::move(ghost), now, anim, it->index});
    ghostHolders.insert(it->newParent->id);
  }
  // Ghosts of earlier passes move to the new node of their holder.
  std::function<void(Node &)> carryGhosts = [&](Node &n) {
    if (!n.ghosts.empty() && carried.count(n.id)) {
      if (Node *np = find(n.id); np && np != &n) {
        for (auto &g : n.ghosts) {
          // A finished ghost is dropped here. A running one is moved whole with its start time, so
          // its removal continues instead of starting over.
          if (g.animation.isFinished(now - g.start)) continue;
          g.node->parent = np;
          np->ghosts.push_back(std::move(g));
          ghostHolders.insert(np->id);
        }
      }
      n.ghosts.clear();
    }
    for (auto &c : n.children) carryGhosts(*c);
  };
  for (auto &r : oldRoots) carryGhosts(*r);

  std::function<void(Node &, bool)> visit = [&](Node &n, bool parentIsNew) {
    Persistent &ps = *n.persistent;
    const bool isNew = !ps.hasShown;
    const auto &anim = n.animation;
    std::vector<double> values;
    if (n.prim) n.prim->animatableData(values);
    if (isNew) {
      ps.hasShown = true;
      // A view seen for the first time takes its frame and values at once; only a transition can
      // animate its arrival.
      ps.shownFrame = n.frame;
      ps.lastValues = values;
      ps.frameTrack.reset();
      ps.valueTrack.reset();
      // Only the topmost new view gets the insertion transition; its descendants arrive as part of
      // it. A tree's root has no parent and never gets one.
      if (anim && !parentIsNew && n.parent) {
        Animation a = *anim;
        if (n.traits.transition && n.traits.transition->forInsertion().animation)
          a = *n.traits.transition->forInsertion().animation;
        ps.transitionTrack = Persistent::Track{a, now, {0.0}, {1.0}};
        animatingNodes.insert(n.id);
      }
    } else {
      // Geometry: from where it is on screen now to the new frame.
      const QRectF shown = ps.frameTrack ? rectOf(lerp(*ps.frameTrack, now)) : ps.shownFrame;
      if (anim && shown != n.frame && n.placed) {
        ps.frameTrack = Persistent::Track{*anim, now, rectValues(shown), rectValues(n.frame)};
        ps.shownFrame = shown;
        animatingNodes.insert(n.id);
      } else if (!anim || (ps.frameTrack && rectOf(ps.frameTrack->to) != n.frame)) {
        ps.frameTrack.reset();
        ps.shownFrame = n.frame;
      }
      // Drawing values: the same from-on-screen rule.
      if (!values.empty() && values.size() == ps.lastValues.size()) {
        const std::vector<double> shownValues = ps.valueTrack ? lerp(*ps.valueTrack, now) : ps.lastValues;
        if (anim && !nearlyEqual(shownValues, values)) {
          ps.valueTrack = Persistent::Track{*anim, now, shownValues, values};
          animatingNodes.insert(n.id);
        } else if (!anim || (ps.valueTrack && !nearlyEqual(ps.valueTrack->to, values))) {
          ps.valueTrack.reset();
        }
      } else {
        ps.valueTrack.reset();
      }
      // Stores the pass's target values, not the interpolated ones; while a track runs, the next
      // pass reads the track instead.
      ps.lastValues = values;
      if (!anim && ps.transitionTrack) ps.transitionTrack.reset();
    }
    // A value track exists only when the primitive gave values, so `prim` is not null here.
    if (ps.valueTrack) ps.shownPrim = n.prim->withAnimatableData(lerp(*ps.valueTrack, now).data());
    else ps.shownPrim.reset();
    // A layer's content enters with its transition when the layer opens.
    for (auto &c : n.children) visit(*c, isNew && n.parent != nullptr);
  };
  if (root) visit(*root, false);
  for (auto &l : layers) {
    if (l.root) visit(*l.root, false);
  }
  captureShown(now);
}

// Moves the shown state to `now` and removes identities with nothing left to run. This pruning is
// what lets animating() turn false.
void Host::Impl::captureShown(double now) {
  using namespace animation_host_detail;  // NOLINT: function scope
  for (auto it = animatingNodes.begin(); it != animatingNodes.end();) {
    Node *n = find(*it);
    if (!n) {
      it = animatingNodes.erase(it);
      continue;
    }
    Persistent &ps = *n->persistent;
    bool running = false;
    if (ps.frameTrack) {
      if (finished(*ps.frameTrack, now)) {
        ps.frameTrack.reset();
        // Ends on the node's exact frame, free of interpolation error.
        ps.shownFrame = n->frame;
      } else {
        ps.shownFrame = rectOf(lerp(*ps.frameTrack, now));
        running = true;
      }
    }
    if (ps.valueTrack) {
      if (finished(*ps.valueTrack, now)) {
        ps.valueTrack.reset();
        // With no interpolated primitive left, the node's own one counts again.
        ps.shownPrim.reset();
      } else {
        ps.shownPrim = n->prim->withAnimatableData(lerp(*ps.valueTrack, now).data());
        running = true;
      }
    }
    if (ps.transitionTrack) {
      if (finished(*ps.transitionTrack, now)) ps.transitionTrack.reset();
      else running = true;
    }
    if (running) ++it;
    else it = animatingNodes.erase(it);
  }
  for (auto it = ghostHolders.begin(); it != ghostHolders.end();) {
    Node *n = find(*it);
    if (!n) {
      it = ghostHolders.erase(it);
      continue;
    }
    auto &g = n->ghosts;
    g.erase(std::remove_if(g.begin(), g.end(), [now](const Node::Ghost &x) { return x.animation.isFinished(now - x.start); }),
            g.end());
    if (g.empty()) it = ghostHolders.erase(it);
    else ++it;
  }
  for (auto it = scrollAnimations.begin(); it != scrollAnimations.end();) {
    Node *n = find(*it);
    auto *st = n ? n->persistent->findExtra<ScrollState>() : nullptr;
    // The id also goes when the node or its scroll state is gone; a finished animation is cleared
    // from the state first.
    if (!st || !st->isAnimating(now)) {
      if (st) st->animation.reset();
      it = scrollAnimations.erase(it);
    } else {
      ++it;
    }
  }
}

double Host::Impl::nextVisibleChange(double now, double frameInterval) const {
  using namespace animation_host_detail;  // NOLINT: function scope
  const double next = now + frameInterval;
  // Ghosts and scrolls count as changing on each frame, so no look ahead is tried.
  if (!ghostHolders.empty() || !scrollAnimations.empty()) return next;
  // Steps looked ahead for at most: a longer wait is looked at again then.
  constexpr int kLookAhead = 240;
  double due = std::numeric_limits<double>::infinity();
  std::vector<double> shown, later;
  for (const Identity id : animatingNodes) {
    const Node *n = find(id);
    if (!n) continue;
    const Persistent &ps = *n->persistent;
    if (ps.frameTrack || ps.transitionTrack) return next;
    if (!ps.valueTrack || !n->prim) continue;
    // What the last frame showed, against what the coming frames would: the
    // primitive made from each frame's values, as the frame would make it.
    shown.clear();
    (ps.shownPrim ? ps.shownPrim : n->prim)->animatableData(shown);
    const Persistent::Track &track = *ps.valueTrack;
    double at = next;
    // k = 0 tests the next frame, so a first difference at k = 3 gives now plus four intervals.
    // The search stops once it reaches the earliest time already found, and a track unchanged
    // through all 240 steps reports the time where the search ended.
    for (int k = 0; k < kLookAhead && at < due; ++k, at += frameInterval) {
      if (finished(track, at)) {
        // The track ends between two frames, so its end time is reported, as the final values may
        // show something new.
        at = std::max(now, track.start + track.animation.totalDuration());
        break;
      }
      later.clear();
      n->prim->withAnimatableData(lerp(track, at).data())->animatableData(later);
      if (!nearlyEqual(shown, later)) break;
    }
    due = std::min(due, at);
    // Nothing can come before the next frame, so the other nodes need no look.
    if (due <= next) return next;
  }
  return due;
}

// Reads the sets alone and not the time: an animation past its end still counts until captureShown
// prunes it.
bool Host::Impl::animating(double) const {
  return !animatingNodes.empty() || !ghostHolders.empty() || !scrollAnimations.empty();
}

}  // namespace ui
