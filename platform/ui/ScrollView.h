// A scrollable region. Content is offered unlimited length along the scroll
// axes; the view itself takes the space it is given, clips, and scrolls with
// the wheel or trackpad. Scroll views reach under bars (safe-area insets)
// and inset their content by them.
#pragma once

#include "platform/ui/ScrollModifiers.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>

namespace ui {


class ScrollView final : public Primitive, public Component<ScrollView> {
 public:
  explicit ScrollView(View content) : content_(std::move(content)) {}
  ScrollView(Axes axes, View content) : axes_(axes), content_(std::move(content)) {}
  ScrollView(Axes axes, bool showsIndicators, View content)
      : axes_(axes), showsIndicators_(showsIndicators), content_(std::move(content)) {}

  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  bool hasEffect() const override { return true; }
  void effect(const Node &node, NodeEffect &e) const override;
  bool wheel(Node &node, QPointF delta, bool ended) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("ScrollView"); }

  Axes axes() const { return axes_; }
  bool showsIndicators() const { return showsIndicators_; }

 private:
  Axes axes_ = verticalAxis;
  bool showsIndicators_ = true;
  View content_;
};

// Scrolls scroll views to views by their id (.id() or the ForEach key).
class ScrollViewProxy {
 public:
  ScrollViewProxy() = default;
  ScrollViewProxy(Host *host, Identity reader) : host_(host), reader_(reader) {}
  // anchor: where the view should land in the visible area; none scrolls as
  // little as makes it visible. Animates inside withAnimation.
  void scrollTo(const AnyHashable &id, std::optional<UnitPoint> anchor = std::nullopt) const;

 private:
  Host *host_ = nullptr;
  Identity reader_ = 0;
};

class ScrollViewReader final : public Primitive, public Component<ScrollViewReader> {
 public:
  explicit ScrollViewReader(std::function<View(const ScrollViewProxy &)> content) : content_(std::move(content)) {}
  void build(Builder &builder, Node &node) const override;
  QString debugName() const override { return QStringLiteral("ScrollViewReader"); }

 private:
  std::function<View(const ScrollViewProxy &)> content_;
};


}  // namespace ui
