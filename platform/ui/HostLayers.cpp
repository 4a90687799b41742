// Presentation layers: each presented sheet, alert, dialog, menu or overlay
// is a tree of its own above the window's content, built in the same pass.
#include "platform/ui/HostPrivate.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/ScrollModifiers.h"

namespace ui {

namespace detail {
View layerContent(const PresentationSpec &spec);
}

namespace layers_detail {

// A layer covers the window; its content is offered all of it.
class LayerRoot final : public Primitive {
 public:
  QSizeF sizeThatFits(Node &, const ProposedSize &p) const override { return p.replacingUnspecified(); }
  void placeChildren(Node &node, const ProposedSize &) const override {
    const QSizeF window = node.frame.size();
    const ProposedSize p = ProposedSize::of(window);
    for (auto &c : node.children) {
      const QSizeF s = c->measure(p);
      const EdgeInsets none;
      c->place(QRectF(QPointF((window.width() - s.width()) / 2, (window.height() - s.height()) / 2), s), p, &none, &none);
    }
  }
  QString debugName() const override { return QStringLiteral("Layer"); }
};

}  // namespace layers_detail

void Host::Impl::buildLayers(Builder &builder) {
  std::unordered_map<Identity, std::shared_ptr<const PresentationSpec>> now;
  // Presentations inside presentations add requests while this runs.
  for (size_t i = 0; i < layerRequests.size(); ++i) {
    const LayerRequest req = layerRequests[i];
    if (now.count(req.id)) continue;
    Layer layer;
    layer.id = req.id;
    layer.spec = req.spec;
    layer.presenter = req.presenter->id;
    EnvironmentValues env = req.presenter->env;
    env.set<DismissKey>(DismissAction(req.spec->dismiss));
    env.set<IsPresentedKey>(true);
    env.set<ScrollOptionsKey>(ScrollOptions{});
    layer.root = builder.makeRoot(layer.id, env);
    layer.root->prim = std::make_shared<layers_detail::LayerRoot>();
    if (!shownLayers.count(req.id) && !passTransaction.disablesAnimations) {
      layer.root->animation = passTransaction.animation.value_or(Animation::easeOut(0.22));
    }
    now[req.id] = req.spec;
    builder.child(*layer.root, detail::layerContent(*req.spec), Builder::slotOf(layer.id, 0));
    auto disabled = reducePreference(*layer.root, detail::preferenceOps<InteractiveDismissDisabledKey>());
    layer.interactive = !*static_cast<bool *>(disabled.get());
    layers.push_back(std::move(layer));
  }
  layerRequests.clear();
  for (auto &[id, spec] : shownLayers) {
    if (!now.count(id) && spec->onDismiss) queued.push_back(spec->onDismiss);
  }
  shownLayers = std::move(now);
}

void Host::Impl::layoutLayers() {
  for (auto &l : layers) {
    if (!l.root) continue;
    if (Node *p = find(l.presenter)) l.root->layerAnchor = p->globalFrame();
    if (l.spec && l.spec->anchorPoint) l.root->layerAnchor = QRectF(*l.spec->anchorPoint, QSizeF(0, 0));
    layoutRoot(*l.root, QRectF(QPointF(0, 0), size), EdgeInsets());
  }
}

}  // namespace ui
