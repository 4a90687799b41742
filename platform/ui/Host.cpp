/*
 * Turns a root view into a placed node tree, one pass at a time, whenever something marks the host
 * dirty. A pass builds a new tree beside the old one, carries persistent state across by identity,
 * lays out the content and then the layers, and finally compares the trees for lifecycle and
 * animation. Observables read during the pass become subscriptions, whose changes mark the host
 * dirty again. The old and new indexes hold plain node pointers, so the old roots must outlive the
 * comparison.
 */
#include "platform/ui/Host.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Input.h"
#include "platform/ui/Presentation.h"

#include <algorithm>
#include <functional>

namespace ui {

namespace detail {
std::vector<std::shared_ptr<ObservableCore>> *setObservableReadSink(
    std::vector<std::shared_ptr<ObservableCore>> *sink);
}

namespace host_detail {

// The root gets this same id on each pass, so the ids derived from it can match those in the
// previous index.
constexpr Identity kRootIdentity = 0x7007ULL;

// Holds plain, non-owning pointers: the Impl constructor adds its own and the destructor takes it
// out.
std::vector<Host::Impl *> &liveHosts() {
  static std::vector<Host::Impl *> hosts;
  return hosts;
}

// The root proposes the window's safe area to the content and centres it there.
class RootPrimitive final : public Primitive {
 public:
  QSizeF sizeThatFits(Node &, const ProposedSize &p) const override { return p.replacingUnspecified(); }
  void placeChildren(Node &node, const ProposedSize &) const override {
    auto &impl = hostOf(node);
    const EdgeInsets in = impl.safeInsets;
    // Insets larger than the window give an empty safe area, not a negative size.
    const QRectF safe(in.leading, in.top, std::max(0.0, node.frame.width() - in.horizontal()),
                      std::max(0.0, node.frame.height() - in.vertical()));
    const ProposedSize p = ProposedSize::of(safe.size());
    for (auto &c : node.children) {
      if (c->inactive) continue;
      const QSizeF s = c->measure(p);
      const QRectF r(QPointF(safe.x() + (safe.width() - s.width()) / 2, safe.y() + (safe.height() - s.height()) / 2),
                     s);
      // A child within half a point of a safe edge counts as touching it and is handed that edge's
      // inset. With a safe height of 500, a centred child 499 high starts 0.5 below the top and
      // gets the top inset; one 498 high starts 1 below and gets 0.
      const double eps = 0.5;
      const EdgeInsets outside(r.top() <= safe.top() + eps ? in.top : 0, r.left() <= safe.left() + eps ? in.leading : 0,
                               r.bottom() >= safe.bottom() - eps ? in.bottom : 0,
                               r.right() >= safe.right() - eps ? in.trailing : 0);
      const EdgeInsets inside;
      c->place(r, p, &outside, &inside);
    }
  }
  QString debugName() const override { return QStringLiteral("Root"); }
};

// Pre-order walk of a tree (ghosts excluded).
template <class F>
void walkTree(Node &n, F &&f) {
  f(n);
  for (auto &c : n.children) walkTree(*c, f);
}

}  // namespace host_detail

Host::Impl &hostOf(const Node &node) { return node.host->impl(); }

// Listeners may reach this after the host is gone, when impl is null. The transaction is stored
// even if the host is already dirty, so the latest one before a pass replaces earlier ones.
void HostInvalidator::stateChanged() {
  if (!impl) return;
  if (const Transaction *t = detail::currentTransaction()) impl->pendingTransaction = *t;
  impl->invalidate();
}

namespace detail {
void flushHostsForTransaction() {
  // Copy: a pass may create or destroy hosts.
  const auto hosts = host_detail::liveHosts();
  for (Host::Impl *h : hosts) {
    // The copied pointer may refer to a host destroyed by an earlier update in this loop, so it is
    // looked up by address before it is dereferenced.
    auto &live = host_detail::liveHosts();
    if (std::find(live.begin(), live.end(), h) == live.end()) continue;
    if (h->dirty && !h->inPass && h->buildDepth == 0) h->self->update();
  }
}
}  // namespace detail

Host::Impl::Impl(Host *host)
    : self(host), invalidator(std::make_shared<HostInvalidator>(this)), input(std::make_unique<InputState>()) {
  host_detail::liveHosts().push_back(this);
}

Host::Impl::~Impl() {
  auto &live = host_detail::liveHosts();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // Others may still hold the invalidator through a shared pointer, so it is cut off from this
  // object here, before the members go away.
  invalidator->impl = nullptr;
  for (auto &[core, sub] : subscriptions) sub.core->listeners.erase(sub.id);
  subscriptions.clear();
  if (wakeTimer) clock::cancel(wakeTimer);
  input->cancelTimers();
  // Running view tasks end with their views.
  auto cancelTasks = [](Node &n) {
    if (n.persistent) {
      for (auto &t : n.persistent->tasks) {
        if (t.token) t.token->cancel();
      }
    }
  };
  if (root) host_detail::walkTree(*root, cancelTasks);
  for (auto &l : layers) {
    if (l.root) host_detail::walkTree(*l.root, cancelTasks);
  }
}

void Host::Impl::invalidate() {
  ++drawingEpoch;
  // Repeated changes before a pass ask for one frame; the drawing epoch still moves on for each of
  // them.
  if (dirty) return;
  dirty = true;
  requestFrame();
}

void Host::Impl::requestFrame() {
  ++drawingEpoch;
  if (frameRequest) frameRequest();
}

// Enters the node in the index being built; outside a pass there is none and nothing happens. On a
// clash the first node keeps the id and the later one tries mixHash(id, 1), mixHash(id, 2) and so
// on until one is free. The result depends only on the ids and their order, so an unchanged build
// gives the same ids next pass and state still matches.
void Host::Impl::registerNode(Node &node) {
  if (!newIndex) return;
  auto [it, inserted] = newIndex->emplace(node.id, &node);
  if (inserted) return;
  platform::logOnce(QStringLiteral("ui.duplicate-id.") + (node.prim ? node.prim->debugName() : QString()),
                    QStringLiteral("[ui] two views share one identity (%1); give them distinct ids")
                        .arg(node.prim ? node.prim->debugName() : QStringLiteral("?")));
  Identity id = node.id;
  for (std::uint64_t n = 1;; ++n) {
    id = mixHash(node.id, n);
    if (newIndex->emplace(id, &node).second) break;
  }
  node.id = id;
}

// Withdraws a subtree that is about to be rebuilt in this pass. Index entries are erased only if
// they point at this very node, as another node may hold the id by now. The persistent state waits
// in rebuildPool, which runPass empties after layout.
void Host::Impl::release(Node &node) {
  for (auto &c : node.children) release(*c);
  if (newIndex) {
    auto it = newIndex->find(node.id);
    if (it != newIndex->end() && it->second == &node) newIndex->erase(it);
  }
  if (node.persistent) rebuildPool[node.id] = node.persistent;
}

// Like release, but the state goes to parked under its owner, so it outlasts the emptying of
// rebuildPool at the end of the pass.
void Host::Impl::park(Node &node, Identity owner) {
  for (auto &c : node.children) park(*c, owner);
  if (newIndex) {
    auto it = newIndex->find(node.id);
    if (it != newIndex->end() && it->second == &node) newIndex->erase(it);
  }
  if (node.persistent) {
    parked[node.id] = Parked{node.persistent, owner};
    parkedOwners.insert(owner);
  }
}

// Finds the persistent state for a node: first what this pass released, then the previous tree,
// then parked state, else a new one. The pool must come first, because a node rebuilt twice in one
// pass already has its id in carried and the old tree would refuse it. Taking an entry removes it
// or marks it carried, so two nodes do not get the same state.
std::shared_ptr<Persistent> Host::Impl::adopt(Node &node) {
  if (auto r = rebuildPool.find(node.id); r != rebuildPool.end()) {
    auto ps = r->second;
    rebuildPool.erase(r);
    return ps;
  }
  if (oldIndex) {
    auto it = oldIndex->find(node.id);
    if (it != oldIndex->end() && !carried.count(node.id) && it->second->persistent) {
      carried.insert(node.id);
      return it->second->persistent;
    }
  }
  auto p = parked.find(node.id);
  if (p != parked.end()) {
    auto ps = p->second.persistent;
    parked.erase(p);
    return ps;
  }
  return std::make_shared<Persistent>();
}

namespace host_detail {

// Whether nothing under a kept view's node changed beside its inputs.
bool keepable(const Node &n, const Host::Impl &impl) {
  if (n.perPass || n.lazyOwner || !n.ghosts.empty() || !n.persistent) return false;
  // An id already built or carried in this pass means the view now lives elsewhere in the new
  // tree, so keeping the old node would duplicate it.
  if (impl.newIndex->count(n.id) || impl.carried.count(n.id)) return false;
  const Persistent &ps = *n.persistent;
  if ((ps.stateOwner && ps.stateOwner->written) || !ps.extras.empty()) return false;
  if (ps.frameTrack || ps.valueTrack || ps.transitionTrack) return false;
  if (n.attach) {
    for (const auto &spec : n.attach->presentations) {
      if (spec->isPresented && spec->isPresented()) return false;
    }
  }
  for (const auto &c : n.children) {
    if (!keepable(*c, impl)) return false;
  }
  return true;
}

}  // namespace host_detail

// Moves the old children under the new node instead of building them again, if nothing they depend
// on changed. The tests come before the first move, so a false result leaves both trees as they
// were and the caller can build normally.
bool Host::Impl::keepSubtree(Node &node, bool sameView) {
  // While laying out only a lazy container's rows are kept, each as a whole.
  if (!keepAllowed || (laying && !node.lazyOwner) || !oldIndex || !newIndex) return false;
  const auto it = oldIndex->find(node.id);
  if (it == oldIndex->end()) return false;
  Node &old = *it->second;
  if (&old == &node || old.persistent != node.persistent || old.children.empty() || !old.ghosts.empty()) return false;
  if (old.perPass || old.lazyOwner != node.lazyOwner) return false;
  // With sameView only the primitive's type is compared; otherwise the new primitive must also
  // report the same inputs as the old one.
  if (!old.prim || !(sameView ? typeid(*old.prim) == typeid(*node.prim) : node.prim->sameInputs(*old.prim))) return false;
  if (old.stackAxis != node.stackAxis || !node.env.sameValues(old.env)) return false;
  if (node.persistent->stateOwner && node.persistent->stateOwner->written) return false;
  // Each read was stored with the observable's change count. If it was 4 when recorded and is 5
  // now, the subtree is stale and must be rebuilt.
  for (const auto &[core, changes] : node.persistent->subtreeReads) {
    if (core->changes != changes) return false;
  }
  for (const auto &c : old.children) {
    if (!host_detail::keepable(*c, *this)) return false;
  }

  node.children = std::move(old.children);
  old.children.clear();
  // Kept nodes skip the usual building, so they are indexed and marked carried here. Animation is
  // copied from the parent, which is why a node's parent link must be right and the parent handled
  // before its children.
  std::function<void(Node &)> adoptKept = [&](Node &n) {
    newIndex->emplace(n.id, &n);
    carried.insert(n.id);
    n.layoutKept = true;
    n.animation = n.parent->animation;
    for (auto &c : n.children) adoptKept(*c);
  };
  for (auto &c : node.children) {
    c->parent = &node;
    adoptKept(*c);
  }
  // The host stays subscribed to what the subtree read.
  for (const auto &read : node.persistent->subtreeReads) readsThisPass.push_back(read.first);
  ++keptSubtrees;
  return true;
}

// Stores which observables a subtree read, with their change counts, for keepSubtree to compare in
// a later pass. readsFrom is the position in readsThisPass where the subtree's reads begin. With
// reads A, B, A, C and readsFrom 1, the result is B, A, C; from 0 it is A, B, C, as repeats are
// dropped.
void Host::Impl::recordSubtreeReads(Node &node, size_t readsFrom) {
  auto &out = node.persistent->subtreeReads;
  out.clear();
  for (size_t i = readsFrom; i < readsThisPass.size(); ++i) {
    const auto &core = readsThisPass[i];
    if (std::none_of(out.begin(), out.end(), [&core](const auto &r) { return r.first == core; }))
      out.emplace_back(core, core->changes);
  }
}

void Host::Impl::buildTrees() {
  Builder b(*self);
  EnvironmentValues env = baseEnv;
  root = b.makeRoot(host_detail::kRootIdentity, env);
  root->prim = std::make_shared<host_detail::RootPrimitive>();
  b.child(*root, rootView, Builder::slotOf(root->id, 0));
}

// A root is given its rectangle outright rather than measured, and proposes that same size to its
// children.
void Host::Impl::layoutRoot(Node &r, QRectF rect, EdgeInsets) {
  r.frame = rect;
  r.proposal = ProposedSize::of(rect.size());
  r.placed = true;
  r.prim->placeChildren(r, r.proposal);
}

void Host::Impl::layoutTrees() {
  laying = true;
  if (root) layoutRoot(*root, QRectF(QPointF(0, 0), size), safeInsets);
  // Switched off while layers are built, since keepSubtree would otherwise keep nothing but lazy
  // rows there.
  laying = false;
  // Layers come after the content's layout: rows built there (lazy stacks,
  // geometry readers) may present too.
  Builder b(*self);
  buildLayers(b);
  laying = true;
  layoutLayers();
  laying = false;
}

void Host::Impl::runPass() {
  inPass = true;
  // Cleared before the build, so a state write during the pass sets it again and update() runs
  // another pass.
  dirty = false;
  ++passes;
  ++drawingEpoch;
  passTransaction = pendingTransaction.value_or(Transaction{});
  pendingTransaction.reset();

  std::unordered_map<Identity, Node *> previous;
  // The last pass's index becomes the lookup for old nodes, and the emptied one collects the new
  // nodes.
  previous.swap(index);
  oldIndex = &previous;
  newIndex = &index;
  carried.clear();
  // Owns the old trees for the rest of the pass: previous points into them, and both adopt and
  // finishPass still read those nodes.
  std::vector<std::unique_ptr<Node>> oldRoots;
  if (root) oldRoots.push_back(std::move(root));
  for (auto &l : layers) {
    if (l.root) oldRoots.push_back(std::move(l.root));
  }
  layers.clear();

  // Kept subtrees keep their layout, which holds only for the same window.
  keepAllowed = size == lastPassSize && safeInsets == lastPassInsets;
  lastPassSize = size;
  lastPassInsets = safeInsets;
  readsThisPass.clear();
  timelineWakes.clear();
  // From here to the restore below, observables read by bodies are collected in readsThisPass. The
  // former sink is put back afterwards, so a pass run inside another reader does not take over its
  // reads.
  auto *savedSink = detail::setObservableReadSink(&readsThisPass);
  buildTrees();
  layoutTrees();
  detail::setObservableReadSink(savedSink);

  // State released during layout and not adopted again by now loses its place here.
  rebuildPool.clear();
  finishPass(previous, oldRoots);
  oldIndex = nullptr;
  newIndex = nullptr;
  inPass = false;
  oldRoots.clear();

  // Lifecycle and preference actions run once the new tree is in place.
  auto actions = std::move(queued);
  queued.clear();
  for (auto &a : actions) a();
  scheduleWake();
}

void Host::Impl::finishPass(std::unordered_map<Identity, Node *> &previous,
                            std::vector<std::unique_ptr<Node>> &oldRoots) {
  diffLifecycle(oldRoots);
  startAnimations(previous, oldRoots);
  collectPreferences();
  updateSubscriptions();
  input->afterPass(*this);
}

// Brings the subscriptions in line with what this pass read. Cores no longer read lose their
// listener, those read again keep the one they have, and new ones get a listener. The map is keyed
// by core, so many reads of one observable make one subscription.
void Host::Impl::updateSubscriptions() {
  std::unordered_map<const detail::ObservableCore *, std::shared_ptr<detail::ObservableCore>> read;
  for (auto &c : readsThisPass) read.emplace(c.get(), c);
  readsThisPass.clear();
  for (auto it = subscriptions.begin(); it != subscriptions.end();) {
    if (!read.count(it->first)) {
      it->second.core->listeners.erase(it->second.id);
      it = subscriptions.erase(it);
    } else {
      ++it;
    }
  }
  for (auto &[ptr, core] : read) {
    if (subscriptions.count(ptr)) continue;
    // A weak pointer, so an observable that outlives the host neither keeps the invalidator alive
    // nor calls into a destroyed host.
    std::weak_ptr<HostInvalidator> weak = invalidator;
    const int id = core->next++;
    core->listeners.emplace(id, [weak] {
      if (auto inv = weak.lock()) inv->stateChanged();
    });
    subscriptions.emplace(ptr, Subscription{core, id});
  }
}

void Host::Impl::scheduleWake() {
  double at = 0;
  bool any = false;
  if (!timelineWakes.empty()) {
    at = timelineWakes.begin()->first;
    any = true;
  }
  // A timer already set for this time is left running; otherwise it is cancelled and replaced, or
  // just cancelled when no timeline asks for a wake.
  if (any && wakeTimer && std::abs(wakeAt - at) < 1e-9) return;
  if (wakeTimer) clock::cancel(wakeTimer);
  wakeTimer = 0;
  if (!any) return;
  wakeAt = at;
  wakeTimer = clock::schedule(at, [this] {
    // The timer has fired, so its id is dropped before anything could try to cancel it.
    wakeTimer = 0;
    invalidate();
  });
}

// --- Host

Host::Host(View root) : d_(std::make_unique<Impl>(this)) { d_->rootView = std::move(root); }

Host::~Host() = default;

void Host::setRoot(View root) {
  d_->rootView = std::move(root);
  d_->invalidate();
}

void Host::setSize(QSizeF size) {
  if (size == d_->size) return;
  d_->size = size;
  d_->invalidate();
}

QSizeF Host::size() const { return d_->size; }

void Host::setSafeAreaInsets(EdgeInsets insets) {
  if (insets == d_->safeInsets) return;
  d_->safeInsets = insets;
  d_->invalidate();
}

// The edit is not compared with the old values, so each call leads to a pass, which copies baseEnv
// into the new tree.
void Host::editEnvironment(std::function<void(EnvironmentValues &)> edit) {
  edit(d_->baseEnv);
  d_->invalidate();
}

void Host::setColorScheme(ColorScheme scheme) {
  editEnvironment([scheme](EnvironmentValues &e) { e.set<ColorSchemeKey>(scheme); });
}
void Host::setReduceMotion(bool reduce) {
  editEnvironment([reduce](EnvironmentValues &e) { e.set<ReduceMotionKey>(reduce); });
}
void Host::setScenePhase(ScenePhase phase) {
  // The has() test matters when the key's default equals the phase: the first call still stores it
  // explicitly.
  if (d_->baseEnv.get<ScenePhaseKey>() == phase && d_->baseEnv.has<ScenePhaseKey>()) return;
  editEnvironment([phase](EnvironmentValues &e) { e.set<ScenePhaseKey>(phase); });
}
void Host::setDisplayScale(double scale) {
  editEnvironment([scale](EnvironmentValues &e) { e.set<DisplayScaleKey>(scale); });
}

void Host::invalidate() { d_->invalidate(); }
bool Host::needsUpdate() const { return d_->dirty; }

// Runs passes until the state settles, at most 12 per call, and does nothing when called from
// within a pass. Observers are told once per call, however many passes ran.
void Host::update() {
  const std::uint64_t before = d_->passes;
  for (int i = 0; i < 12 && d_->dirty && !d_->inPass; ++i) d_->runPass();
  if (d_->passes != before && !d_->passObservers.empty()) {
    // An observer may remove itself (or another) while told.
    const auto observers = d_->passObservers;
    for (const auto &[id, observer] : observers) observer();
  }
  if (d_->dirty && !d_->inPass) {
    platform::logOnce(QStringLiteral("ui.pass-loop"),
                      QStringLiteral("[ui] state keeps changing during passes; a body or an action writes "
                                     "state on every pass"));
    // Asks for the frame directly, since invalidate() returns early while the host is dirty and
    // would request none.
    d_->requestFrame();
  }
}

std::uint64_t Host::passCount() const { return d_->passes; }

std::uint64_t Host::keptSubtreeCount() const { return d_->keptSubtrees; }

bool Host::isAnimating() const { return d_->animating(clock::now()); }

void Host::tick() { d_->captureShown(clock::now()); }

double Host::nextVisibleChange(double frameInterval) const { return d_->nextVisibleChange(clock::now(), frameInterval); }

void Host::setFrameRequest(std::function<void()> request) { d_->frameRequest = std::move(request); }

int Host::addPassObserver(std::function<void()> observer) {
  const int id = d_->nextPassObserver++;
  d_->passObservers.emplace(id, std::move(observer));
  return id;
}

void Host::removePassObserver(int id) { d_->passObservers.erase(id); }

// Updates first, so the answer reflects pending changes, then measures the content with a zero
// proposal. The result leaves out the safe area insets.
QSizeF Host::minimumContentSize() {
  update();
  if (!d_->root || d_->root->children.empty()) return {0, 0};
  return d_->root->children.front()->measure(ProposedSize::zero());
}

// Each pass makes a new root, so a pointer from here must not be held across an update.
Node *Host::rootNode() const { return d_->root.get(); }

std::vector<Node *> Host::layerRoots() const {
  std::vector<Node *> out;
  for (auto &l : d_->layers) {
    // Layers on their way out are skipped, so the result can be shorter than the list of layers.
    if (!l.leaving) out.push_back(l.root.get());
  }
  return out;
}

}  // namespace ui
