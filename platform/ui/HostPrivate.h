// The host's internals, shared by its implementation files. Internal.
#pragma once

#include "platform/ui/Builder.h"
#include "platform/ui/Host.h"
#include "platform/ui/Node.h"
#include "platform/ui/Observable.h"
#include "platform/ui/Preference.h"
#include "platform/ui/State.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ui {

struct PresentationSpec;
struct InputState;

class HostInvalidator final : public detail::Invalidator {
 public:
  explicit HostInvalidator(Host::Impl *impl) : impl(impl) {}
  void stateChanged() override;
  Host::Impl *impl;
};

// The invalidator of one identity's state cells: it remembers that a cell was
// written since the identity was last built, so a kept subtree is rebuilt.
struct StateOwner final : detail::Invalidator {
  std::weak_ptr<detail::Invalidator> host;
  bool written = false;
  void stateChanged() override {
    written = true;
    if (auto h = host.lock()) h->stateChanged();
  }
};

// A presentation above the main tree (sheet, alert, menu, full-window cover).
struct Layer {
  Identity id = 0;
  std::unique_ptr<Node> root;
  std::shared_ptr<const PresentationSpec> spec;
  Identity presenter = 0;
  bool modal = true;
  bool interactive = true;  // Escape may close it
  bool leaving = false;     // dismissed, drawn only while its content animates out
};

struct Host::Impl {
  explicit Impl(Host *host);
  ~Impl();

  Host *self;
  View rootView;
  QSizeF size{860, 900};
  EdgeInsets safeInsets;
  EnvironmentValues baseEnv;
  std::shared_ptr<HostInvalidator> invalidator;
  std::function<void()> frameRequest;
  // Counts what can change the drawing other than the clock's animation
  // steps: passes and every frame asked for (input, scrolls, state). A kept
  // frame that saw the same count changed only in its running animations.
  std::uint64_t drawingEpoch = 0;
  // Moves of a scroll offset, which need no pass: what reads laid-out places
  // (the accessibility bridge) reads them again after one.
  std::uint64_t scrollEpoch = 0;
  std::map<int, std::function<void()>> passObservers;
  int nextPassObserver = 1;

  std::unique_ptr<Node> root;
  std::vector<Layer> layers;
  std::unordered_map<Identity, Node *> index;      // nodes of the current trees
  std::unordered_map<Identity, Node *> *oldIndex = nullptr;  // during a pass: the previous trees
  std::unordered_map<Identity, Node *> *newIndex = nullptr;  // during a pass: the trees being built
  std::unordered_set<Identity> carried;             // identities adopted from the old trees

  bool dirty = true;
  bool inPass = false;
  bool laying = false;        // during a pass: laying out (views built now are never kept)
  bool keepAllowed = false;   // during a pass: the window's size and insets are as in the last pass
  QSizeF lastPassSize{-1, -1};
  EdgeInsets lastPassInsets;
  std::uint64_t keptSubtrees = 0;  // subtrees kept instead of built, for tests
  int buildDepth = 0;
  std::uint64_t passes = 0;
  std::optional<Transaction> pendingTransaction;
  Transaction passTransaction;

  // Observable objects read in the last pass, with the host's subscription.
  struct Subscription {
    std::shared_ptr<detail::ObservableCore> core;
    int id = 0;
  };
  std::unordered_map<const detail::ObservableCore *, Subscription> subscriptions;
  std::vector<std::shared_ptr<detail::ObservableCore>> readsThisPass;

  // Actions run after a pass (appear, disappear, change, preference actions).
  std::vector<std::function<void()>> queued;

  // State of lazy rows scrolled away, kept while their container lives.
  struct Parked {
    std::shared_ptr<Persistent> persistent;
    Identity owner;
  };
  std::unordered_map<Identity, Parked> parked;
  // Every owner with parked state (some may have none left): a pass looks
  // through `parked` only when one of them went away.
  std::unordered_set<Identity> parkedOwners;
  // Nodes rebuilt during layout (geometry readers): their data waits here.
  std::unordered_map<Identity, std::shared_ptr<Persistent>> rebuildPool;

  // Presentations requested by the pass being built. Rows built during layout
  // (lazy stacks, geometry readers) ask too, and may be dropped again, so the
  // presenter is looked up by identity.
  struct LayerRequest {
    Identity id;
    std::shared_ptr<const PresentationSpec> spec;
    Identity presenter;
  };
  std::vector<LayerRequest> layerRequests;
  std::unordered_map<Identity, std::shared_ptr<const PresentationSpec>> shownLayers;  // of the last pass
  std::unordered_map<Identity, std::shared_ptr<const PresentationSpec>> leavingLayers;  // animating out

  // Wake-ups for timelines and delayed work.
  int wakeTimer = 0;
  double wakeAt = 0;
  std::set<std::pair<double, Identity>> timelineWakes;

  std::unique_ptr<InputState> input;
  std::unordered_set<Identity> scrollAnimations;  // scroll views whose offset is animating
  std::unordered_set<Identity> animatingNodes;    // nodes with running geometry, value or transition tracks
  std::unordered_set<Identity> ghostHolders;      // nodes drawing removed children

  // Keeps a lazy element's data (its subtree's) while it is scrolled away.
  void park(Node &node, Identity owner);

  // --- passes (Host.cpp)
  void invalidate();
  void requestFrame();
  void runPass();
  void buildTrees();
  void layoutTrees();
  void finishPass(std::unordered_map<Identity, Node *> &previous, std::vector<std::unique_ptr<Node>> &oldRoots);
  std::shared_ptr<Persistent> adopt(Node &node);
  // Takes a subtree out of the pass being built, keeping its data for a rebuild.
  void release(Node &node);
  void registerNode(Node &node);
  // Keeps the subtree the identity of `node` built in the last pass when its
  // inputs and everything under it are unchanged; false when it must be built.
  // Keeps the children `node` had last pass, if nothing they depend on changed:
  // its inputs (`sameView`: the caller knows its view is last pass's value),
  // environment, state and what the subtree read.
  bool keepSubtree(Node &node, bool sameView = false);
  void recordSubtreeReads(Node &node, size_t readsFrom);
  void layoutRoot(Node &root, QRectF rect, EdgeInsets outside);
  void scheduleWake();

  // --- lifecycle (HostLifecycle.cpp)
  void diffLifecycle(std::vector<std::unique_ptr<Node>> &oldRoots);
  void collectPreferences();
  void updateSubscriptions();

  // --- animation (HostAnimation.cpp)
  void startAnimations(std::unordered_map<Identity, Node *> &previous, std::vector<std::unique_ptr<Node>> &oldRoots);
  bool animating(double now) const;
  double nextVisibleChange(double now, double frameInterval) const;
  void captureShown(double now);

  // --- layers (HostLayers.cpp)
  void buildLayers(Builder &builder);
  void buildLeavingLayers(Builder &builder,
                          const std::unordered_map<Identity, std::shared_ptr<const PresentationSpec>> &now);
  void layoutLayers();

  Node *find(Identity id) const {
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
  }
};

// The host of the node being built, for code that has only a node.
Host::Impl &hostOf(const Node &node);

// The value of a preference over a subtree, reduced in tree order.
std::shared_ptr<void> reducePreference(Node &subtree, const detail::PreferenceOps *ops);

}  // namespace ui
