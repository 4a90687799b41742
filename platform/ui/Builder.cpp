/*
 * Turns views into a tree of nodes. Container children are first flattened into single views with
 * a slot each; make() then peels the transparent modifiers off a view, derives the node's
 * identity, adopts the persistent state held for it and either keeps the old subtree or lets the
 * primitive build. A primitive's build comes back here for its own children, so construction is
 * recursive. Environment and animation flow down from parent to child, traits flow up.
 */
#include "platform/ui/Builder.h"

#include "platform/core/Log.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Stack.h"

#include <algorithm>

namespace ui {

namespace builder_detail {
// Walks a modifier chain to see whether it ends in a multi-view.
const Primitive *chainCore(const Primitive *p) {
  while (p) {
    if (const View *c = p->transparentContent()) {
      p = c->primitive().get();
      continue;
    }
    break;
  }
  return p;
}
}  // namespace builder_detail

void Builder::expandOne(const View &view, Identity slot, std::vector<ExpandedChild> &out) {
  const Primitive *p = view.primitive().get();
  if (!p) return;
  if (p->isMulti()) {
    std::vector<ExpandedChild> inner;
    p->expand(inner, slot);
    for (auto &e : inner) {
      // An element's key goes only to the first view it expands to, and only if that view has
      // none. With 3 views in `out` and an element giving 2, out[3] gets the key and out[4] is
      // left as it is.
      const size_t before = out.size();
      expandOne(e.view, e.id, out);
      if (out.size() > before && !out[before].key.hasValue()) out[before].key = e.key;
    }
    return;
  }
  // A transparent modifier around a multi-view applies to each of its children.
  if (const View *content = p->transparentContent()) {
    const Primitive *core = builder_detail::chainCore(p);
    if (core && core->isMulti()) {
      std::vector<ExpandedChild> inner;
      // Recursing on the content peels one modifier per call, so the nesting survives:
      // A(B(Group{x, y})) becomes A(B(x)) and A(B(y)), with the slots and keys of x and y.
      expandOne(*content, slot, inner);
      auto wrapper = std::dynamic_pointer_cast<const detail::ContentModifier>(view.primitive());
      for (auto &e : inner) {
        out.push_back({wrapper ? View(wrapper->withContent(e.view)) : e.view, e.id, e.key});
      }
      return;
    }
  }
  out.push_back({view, slot, {}});
}

void Builder::expand(const Views &views, Identity base, std::vector<ExpandedChild> &out) {
  // The slot comes from the position in the list. A view without a primitive adds no child but
  // still uses up its index, so its later siblings keep their identity.
  for (size_t i = 0; i < views.size(); ++i) expandOne(views[i], slotOf(base, i), out);
}

void Builder::children(Node &parent, const Views &views, std::optional<Axis> axis) {
  std::vector<ExpandedChild> expanded;
  expanded.reserve(views.size());
  expand(views, parent.id, expanded);
  children(parent, expanded, axis);
}

void Builder::children(Node &parent, const std::vector<ExpandedChild> &expanded, std::optional<Axis> axis) {
  // The address of `axis` is passed even when it is empty: that means "no axis", whereas a null
  // pointer would inherit the parent's.
  for (const auto &e : expanded) child(parent, e.view, e.id, &axis, &e.key);
}

std::vector<Builder::TaggedChild> Builder::expandTagged(const Views &views) {
  std::vector<ExpandedChild> expanded;
  expand(views, 0, expanded);
  std::vector<TaggedChild> out;
  out.reserve(expanded.size());
  for (auto &e : expanded) {
    auto tag = detail::tagOf(e.view);
    // A ForEach element without a tag takes its key, as in the original.
    if (!tag && e.key.hasValue()) tag = e.key;
    out.push_back({e.view, std::move(tag)});
  }
  return out;
}

std::unique_ptr<Node> Builder::makeRoot(Identity id, const EnvironmentValues &env) {
  auto &impl = host_->impl();
  auto root = std::make_unique<Node>();
  root->id = id;
  root->host = host_;
  root->env = env;
  root->prim = std::make_shared<EmptyView>();
  impl.registerNode(*root);
  root->persistent = impl.adopt(*root);
  // Children copy their parent's animation, so this choice at the root holds for the whole tree.
  root->animation = impl.passTransaction.disablesAnimations ? std::nullopt : impl.passTransaction.animation;
  return root;
}

Node *Builder::child(Node &parent, const View &view, Identity slot, const std::optional<Axis> *axis,
                     const AnyHashable *key) {
  return make(parent, view, slot, axis, key, nullptr);
}

Node *Builder::row(Node &container, const View &view, Identity slot, const AnyHashable &key, const LazyRow &row) {
  const std::optional<Axis> none;
  return make(container, view, slot, &none, &key, &row);
}

Node *Builder::make(Node &parent, const View &view, Identity slot, const std::optional<Axis> *axis,
                    const AnyHashable *key, const LazyRow *row) {
  auto &impl = host_->impl();
  TransparentScope scope;
  scope.env = parent.env;
  scope.slot = slot;
  std::shared_ptr<const Primitive> p = view.primitive();
  if (!p) p = View().primitive();
  // Runs from the outermost modifier inwards, so for the environment the modifier nearest the
  // content writes last and wins.
  while (const View *c = p->transparentContent()) {
    p->applyTransparent(scope);
    scope.attachments.push_back(p.get());
    p = c->primitive() ? c->primitive() : View().primitive();
  }
  // Containers expand multi-views beforehand; one that still arrives here is wrapped in a stack,
  // as a call makes exactly one node.
  if (p->isMulti()) p = detail::makeImplicitStack(View(p));

  auto node = std::make_unique<Node>();
  node->parent = &parent;
  node->host = host_;
  node->env = std::move(scope.env);
  node->prim = p;
  node->stackAxis = axis ? *axis : parent.stackAxis;
  if (scope.explicitIdValue.hasValue()) node->explicitId = scope.explicitIdValue;
  else if (key && key->hasValue()) node->explicitId = *key;
  // An explicit id replaces the type in the hash, so changing it gives a new identity. Without
  // one, another type of primitive in the same slot does. The id is fixed before resolved() may
  // swap the primitive.
  node->id = scope.explicitId ? mixHash(slot, *scope.explicitId ^ 0x1dULL) : mixHash(slot, typeid(*p).hash_code());
  impl.registerNode(*node);
  node->persistent = impl.adopt(*node);
  node->animation = parent.animation;
  if (row) node->lazyOwner = row->owner;
  // The identity's last drawing storage is recorded into again (its content is not kept).
  if (impl.oldIndex) {
    if (auto old = impl.oldIndex->find(node->id); old != impl.oldIndex->end() && old->second->persistent == node->persistent)
      node->display = std::move(old->second->display);
  }

  // Inner modifiers first, so outer ones win where both set one value.
  for (auto it = scope.attachments.rbegin(); it != scope.attachments.rend(); ++it) (*it)->attachTo(*node);

  if (auto r = p->resolved(*node)) node->prim = std::move(r);
  Node *raw = node.get();
  parent.children.push_back(std::move(node));

  // Built while laying out (geometry readers, lazy rows): its parent builds
  // against the layout. What such a child builds in turn is an ordinary build.
  if (impl.laying && impl.buildDepth == 0) parent.perPass = true;
  // A lazy row may be kept whole next pass when its view is met again unchanged.
  const bool keptAsRow = row && raw->prim->buildsOnlyChildren();
  const bool sameView = keptAsRow && row->sameView;
  if (!((raw->prim->keepsSubtree() || sameView) && impl.keepSubtree(*raw, sameView))) {
    // Cleared before the build, so a write made while building is still seen afterwards.
    if (raw->persistent->stateOwner) raw->persistent->stateOwner->written = false;
    // A row also owns the reads made while its view was created. With readsFrom 5 and 8 reads so
    // far, recording starts at 5; for other nodes it starts at 8.
    const size_t readsFrom = row ? std::min(row->readsFrom, impl.readsThisPass.size()) : impl.readsThisPass.size();
    ++impl.buildDepth;
    raw->prim->build(*this, *raw);
    --impl.buildDepth;
    if (raw->prim->keepsSubtree() || keptAsRow) impl.recordSubtreeReads(*raw, readsFrom);
  }

  // Has to follow the build, as the children don't exist earlier. The node's own trait modifiers
  // then go on top, inner first.
  if (raw->prim->propagatesTraits() && !raw->children.empty()) raw->traits = raw->children.front()->traits;
  for (auto it = scope.attachments.rbegin(); it != scope.attachments.rend(); ++it) {
    if (auto *t = dynamic_cast<const detail::TraitsModifier *>(*it)) t->apply(raw->traits);
  }
  // Presentations the view shows now open a layer above the window's content.
  if (raw->attach) {
    const auto &specs = raw->attach->presentations;
    for (size_t i = 0; i < specs.size(); ++i) {
      if (specs[i]->isPresented && specs[i]->isPresented()) {
        // The index is part of the layer's id, so two presentations on one view get separate
        // layers.
        impl.layerRequests.push_back({mixHash(raw->id, 0x9e5e0000ULL + i), specs[i], raw->id});
      }
    }
  }
  return raw;
}

namespace detail {

void buildBody(Builder &builder, Node &node, const View &body) {
  builder.child(node, body, Builder::slotOf(node.id, 0));
}

std::shared_ptr<StateCellBase> &stateSlot(Node &node, int index) {
  // Slots grow on demand and start null: index 2 on an empty list makes three. Don't hold the
  // reference over a call with a higher index, which may move the cells.
  auto &cells = node.persistent->cells;
  if (index >= int(cells.size())) cells.resize(size_t(index) + 1);
  return cells[size_t(index)];
}

std::weak_ptr<Invalidator> hostInvalidator(const Node &node) {
  if (!node.host) return {};
  if (!node.persistent) return node.host->impl().invalidator;
  // One owner per persistent state, made on first request and shared by later ones. Callers get it
  // weakly and so don't keep it alive.
  auto &owner = node.persistent->stateOwner;
  if (!owner) {
    owner = std::make_shared<StateOwner>();
    owner->host = node.host->impl().invalidator;
  }
  return owner;
}

const EnvironmentValues &nodeEnvironment(const Node &node) { return node.env; }

Identity nodeIdentity(const Node &node) { return node.id; }

}  // namespace detail

}  // namespace ui
