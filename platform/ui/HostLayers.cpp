// Presentation layers: each presented sheet, alert, dialog, menu or overlay
// is a tree of its own above the window's content, built in the same pass.
#include "platform/ui/Clock.h"
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScrollModifiers.h"

namespace ui {

namespace detail {
View layerContent(const PresentationSpec &spec, bool leaving);
}

namespace layers_detail {

// A layer covers the window; its content is offered all of it.
class LayerRoot final : public Primitive {
 public:
  explicit LayerRoot(bool leaving = false) : leaving_(leaving) {}
  QSizeF sizeThatFits(Node &, const ProposedSize &p) const override { return p.replacingUnspecified(); }
  void placeChildren(Node &node, const ProposedSize &) const override {
    const QSizeF window = node.frame.size();
    const ProposedSize p = ProposedSize::of(window);
    for (auto &c : node.children) {
      if (leaving_) {
        // An emptied container keeps the whole window, so its leaving children stay put.
        c->place(QRectF(QPointF(0, 0), window), p);
        continue;
      }
      const QSizeF s = c->measure(p);
      const EdgeInsets none;
      c->place(QRectF(QPointF((window.width() - s.width()) / 2, (window.height() - s.height()) / 2), s), p, &none, &none);
    }
  }
  QString debugName() const override { return QStringLiteral("Layer"); }

 private:
  bool leaving_;
};

bool hasRunningGhosts(const Node &n, double now) {
  for (const auto &g : n.ghosts) {
    if (!g.animation.isFinished(now - g.start)) return true;
  }
  for (const auto &c : n.children) {
    if (hasRunningGhosts(*c, now)) return true;
  }
  return false;
}

void layoutLayer(Host::Impl &impl, Layer &l) {
  if (!l.root) return;
  if (Node *p = impl.find(l.presenter)) l.root->layerAnchor = p->globalFrame();
  if (l.spec && l.spec->anchorPoint) l.root->layerAnchor = QRectF(*l.spec->anchorPoint, QSizeF(0, 0));
  impl.layoutRoot(*l.root, QRectF(QPointF(0, 0), impl.size), EdgeInsets());
}

}  // namespace layers_detail

void Host::Impl::buildLayers(Builder &builder) {
  std::unordered_map<Identity, std::shared_ptr<const PresentationSpec>> now;
  // Presentations inside presentations add requests while this runs.
  for (size_t i = 0; i < layerRequests.size(); ++i) {
    const LayerRequest req = layerRequests[i];
    Node *presenter = find(req.presenter);
    if (now.count(req.id) || !presenter) continue;
    Layer layer;
    layer.id = req.id;
    layer.spec = req.spec;
    layer.presenter = req.presenter;
    EnvironmentValues env = presenter->env;
    env.set<DismissKey>(DismissAction(req.spec->dismiss));
    env.set<IsPresentedKey>(true);
    env.reset<ScrollOptionsKey>();
    // No bar of the presenter's stack shows over a presentation.
    env.reset<NavigationBarShownKey>();
    layer.root = builder.makeRoot(layer.id, env);
    layer.root->prim = std::make_shared<layers_detail::LayerRoot>();
    if (!shownLayers.count(req.id) && !passTransaction.disablesAnimations) {
      layer.root->animation = passTransaction.animation.value_or(Animation::easeOut(0.22));
    }
    now[req.id] = req.spec;
    builder.child(*layer.root, detail::layerContent(*req.spec, false), Builder::slotOf(layer.id, 0));
    // Laid out at once: rows it builds during layout (lazy stacks) may present in turn.
    layers_detail::layoutLayer(*this, layer);
    auto disabled = reducePreference(*layer.root, detail::preferenceOps<InteractiveDismissDisabledKey>());
    layer.interactive = !*static_cast<bool *>(disabled.get());
    layers.push_back(std::move(layer));
  }
  layerRequests.clear();
  for (auto &[id, spec] : shownLayers) {
    if (!now.count(id) && spec->onDismiss) queued.push_back(spec->onDismiss);
  }
  buildLeavingLayers(builder, now);
  shownLayers = std::move(now);
}

// A dismissed presentation stays as a layer of emptied containers whose
// removed children animate out as ghosts; it takes no input meanwhile.
void Host::Impl::buildLeavingLayers(Builder &builder,
                                    const std::unordered_map<Identity, std::shared_ptr<const PresentationSpec>> &now) {
  const double t = clock::now();
  std::unordered_map<Identity, std::shared_ptr<const PresentationSpec>> next;
  std::vector<Layer> leaving;
  auto keep = [&](Identity id, const std::shared_ptr<const PresentationSpec> &spec, bool starting) {
    if (now.count(id) || next.count(id) || !oldIndex) return;
    auto old = oldIndex->find(id);
    if (old == oldIndex->end()) return;
    if (starting ? passTransaction.disablesAnimations : !layers_detail::hasRunningGhosts(*old->second, t)) return;
    Layer layer;
    layer.id = id;
    layer.spec = spec;
    layer.modal = false;
    layer.interactive = false;
    layer.leaving = true;
    layer.root = builder.makeRoot(id, old->second->env);
    layer.root->prim = std::make_shared<layers_detail::LayerRoot>(true);
    layer.root->animation = starting ? passTransaction.animation.value_or(Animation::easeOut(0.22)) : std::optional<Animation>();
    builder.child(*layer.root, detail::layerContent(*spec, true), Builder::slotOf(id, 0));
    next[id] = spec;
    leaving.push_back(std::move(layer));
  };
  // Those leaving longer lie below those just dismissed.
  for (auto &[id, spec] : leavingLayers) keep(id, spec, false);
  for (auto &[id, spec] : shownLayers) keep(id, spec, true);
  leavingLayers = std::move(next);
  // Below the presentations still shown.
  for (auto &l : layers) leaving.push_back(std::move(l));
  layers = std::move(leaving);
}

// The shown layers were laid out as they were built; the leaving ones now.
void Host::Impl::layoutLayers() {
  for (auto &l : layers) {
    if (l.leaving) layers_detail::layoutLayer(*this, l);
  }
}

}  // namespace ui
