// Builds nodes from views during a pass (and during layout, for views that
// build from their size: geometry readers and lazy stacks). Internal.
#pragma once

#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace ui {

// What transparent modifiers on the way to a node change.
struct TransparentScope {
  EnvironmentValues env;
  Identity slot = 0;
  std::optional<Identity> explicitId;
  AnyHashable explicitIdValue;
  std::vector<const Primitive *> attachments;  // outer first
};

class Builder {
 public:
  explicit Builder(Host &host) : host_(&host) {}

  // Builds one child of `parent` for `view` at the structural slot `slot`.
  // The child sits in a stack of `axis` when given, else in its parent's.
  Node *child(Node &parent, const View &view, Identity slot, const std::optional<Axis> *axis = nullptr,
              const AnyHashable *key = nullptr);
  // A lazy container's row, built while laying out: it keeps last pass's
  // subtree when its view is the same value as then (`sameView`: the same
  // element of the same collection) or says its inputs are unchanged, and
  // nothing it depends on changed. Observables read from `readsFrom` on (while
  // making its view) count as its own.
  struct LazyRow {
    Identity owner = 0;
    bool sameView = false;
    size_t readsFrom = 0;
  };
  Node *row(Node &container, const View &view, Identity slot, const AnyHashable &key, const LazyRow &row);
  // Builds a container's children: groups and ForEach expand in place.
  void children(Node &parent, const Views &views, std::optional<Axis> axis = std::nullopt);
  void children(Node &parent, const std::vector<ExpandedChild> &expanded, std::optional<Axis> axis);
  // Expands groups and ForEach (and modifiers around them) into single children.
  static void expand(const Views &views, Identity base, std::vector<ExpandedChild> &out);
  static void expandOne(const View &view, Identity slot, std::vector<ExpandedChild> &out);
  // Expanded children with their tag: the `.tag()` value, else a ForEach element's key.
  struct TaggedChild {
    View view;
    std::optional<AnyHashable> tag;
  };
  static std::vector<TaggedChild> expandTagged(const Views &views);

  // A root node for a tree (the main tree or a presentation layer).
  std::unique_ptr<Node> makeRoot(Identity id, const EnvironmentValues &env);

  Host &host() const { return *host_; }

  static Identity slotOf(Identity parent, std::uint64_t index) { return mixHash(parent, index + 0x51f15eULL); }

 private:
  Node *make(Node &parent, const View &view, Identity slot, const std::optional<Axis> *axis, const AnyHashable *key,
             const LazyRow *row);

  Host *host_;
};

}  // namespace ui
