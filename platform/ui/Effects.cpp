/*
 * Implements the drawing modifiers as small immutable primitives that wrap a content view, with
 * factory functions in `detail` that build them. Most classes draw nothing themselves: their
 * effect() writes settings into a NodeEffect for the node. Those with numeric parameters also list
 * them through animatableData() and rebuild themselves from such a list in withAnimatableData(),
 * so both methods must agree on order and count. Foreground style and tint take another path, as
 * changes to the environment of the content, while borders and style layers are composed from
 * overlays. compositionOf() translates blend modes into QPainter's terms.
 */
#include "platform/ui/EffectModifiers.h"

#include "platform/ui/Modifier.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Shapes.h"

#include <QTransform>

#include <algorithm>

namespace ui {

namespace effects_detail {

using detail::Modifier;
using detail::UnaryModifier;

// Scales the content's opacity. The value is held within 0 to 1 both on construction and when
// rebuilt from animation data, so effect() can pass it on unchecked: 1.3 is stored as 1.
class OpacityEffect final : public Modifier<OpacityEffect, UnaryModifier> {
 public:
  OpacityEffect(View content, double opacity) : Modifier(std::move(content)), opacity_(std::clamp(opacity, 0.0, 1.0)) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override { e.opacity = opacity_; }
  void animatableData(std::vector<double> &out) const override { out.push_back(opacity_); }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    // Primitives are handed out as pointers to const, so an animated step changes a copy and
    // leaves the shared original alone. The other effects follow the same pattern.
    auto c = std::make_shared<OpacityEffect>(*this);
    c->opacity_ = std::clamp(v[0], 0.0, 1.0);
    return c;
  }
  QString debugName() const override { return QStringLiteral("Opacity"); }

 private:
  double opacity_;
};

// Scales and rotates the content about an anchor. Only the transform is written to the effect; no
// measuring or placing is overridden here.
class TransformEffect final : public Modifier<TransformEffect, UnaryModifier> {
 public:
  TransformEffect(View content, QSizeF scale, Angle rotation, UnitPoint anchor)
      : Modifier(std::move(content)), scale_(scale), rotation_(rotation), anchor_(anchor) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &node, NodeEffect &e) const override {
    // The anchor depends on the node's frame size, so the frame must be set before effect() is
    // called, and the matrix has to be computed again after a resize.
    const QPointF a = anchor_.in(node.frame.size());
    QTransform t;
    // QTransform applies the operation added last to a point first. A point is therefore moved so
    // that the anchor is the origin, scaled, rotated, and moved back. With an anchor at (50, 20),
    // scale 2 and no rotation, the point (100, 20) becomes (50, 0), then (100, 0), then (150, 20),
    // while the anchor itself stays put. Another order would make the content drift or skew.
    t.translate(a.x(), a.y());
    t.rotateRadians(rotation_.radians);
    t.scale(scale_.width(), scale_.height());
    t.translate(-a.x(), -a.y());
    e.transform = t;
  }
  void animatableData(std::vector<double> &out) const override {
    // The anchor is not listed, so it does not interpolate: an animated copy keeps the anchor of
    // the primitive it was made from.
    out.insert(out.end(), {scale_.width(), scale_.height(), rotation_.radians});
  }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    auto c = std::make_shared<TransformEffect>(*this);
    c->scale_ = QSizeF(v[0], v[1]);
    c->rotation_ = Angle::ofRadians(v[2]);
    return c;
  }
  QString debugName() const override { return QStringLiteral("Transform"); }

 private:
  QSizeF scale_;
  Angle rotation_;
  UnitPoint anchor_;
};

// Describes a shadow by colour, blur radius and offset. The colour is kept as resolved components
// so that it can be animated number by number.
class ShadowEffect final : public Modifier<ShadowEffect, UnaryModifier> {
 public:
  ShadowEffect(View content, Color::Rgba color, double radius, QPointF offset)
      : Modifier(std::move(content)), color_(color), radius_(radius), offset_(offset) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    // The constructor stores the radius as given, so a negative one is raised to 0 here, before it
    // reaches the effect.
    e.shadow = ShadowSpec{toQColor(color_), std::max(0.0, radius_), offset_};
  }
  void animatableData(std::vector<double> &out) const override {
    // Seven numbers in a fixed order: four colour components, the radius, then the offset.
    // withAnimatableData reads them back by index, so a value inserted here shifts every index
    // after it.
    out.insert(out.end(), {color_.r, color_.g, color_.b, color_.a, radius_, offset_.x(), offset_.y()});
  }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    auto c = std::make_shared<ShadowEffect>(*this);
    // Only alpha is clamped. Red, green and blue are taken as they come, even outside 0 to 1.
    c->color_ = {v[0], v[1], v[2], std::clamp(v[3], 0.0, 1.0)};
    c->radius_ = std::max(0.0, v[4]);
    c->offset_ = QPointF(v[5], v[6]);
    return c;
  }
  QString debugName() const override { return QStringLiteral("Shadow"); }

 private:
  Color::Rgba color_;
  double radius_;
  QPointF offset_;
};

// Blurs the content. The radius animates; the opaque flag does not and is carried over by the
// copy.
class BlurEffect final : public Modifier<BlurEffect, UnaryModifier> {
 public:
  BlurEffect(View content, double radius, bool opaque) : Modifier(std::move(content)), radius_(radius), opaque_(opaque) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    // Guards against a negative radius from the constructor, which does not clamp; a radius of -3
    // becomes 0.
    e.blur = std::max(0.0, radius_);
    e.blurOpaque = opaque_;
  }
  void animatableData(std::vector<double> &out) const override { out.push_back(radius_); }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    auto c = std::make_shared<BlurEffect>(*this);
    c->radius_ = std::max(0.0, v[0]);
    return c;
  }
  QString debugName() const override { return QStringLiteral("Blur"); }

 private:
  double radius_;
  bool opaque_;
};

// Clips the content either to a shape or, when `shape_` is null, to the node's bounds. The shape
// is shared and const, so copies of the effect can hold the same one.
class ClipEffect final : public Modifier<ClipEffect, UnaryModifier> {
 public:
  ClipEffect(View content, std::shared_ptr<const AnyShape> shape, bool evenOdd, bool antialiased)
      : Modifier(std::move(content)), shape_(std::move(shape)), evenOdd_(evenOdd), antialiased_(antialiased) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    if (shape_) e.clipShape = shape_;
    else e.clipToBounds = true;
    e.clipAntialiased = antialiased_;
    e.clipEvenOdd = evenOdd_;
  }
  void animatableData(std::vector<double> &out) const override {
    // The numbers belong to the shape, such as whatever it exposes for animation. A clip to bounds
    // adds none.
    if (shape_) shape_->shapeAnimatableData(out);
  }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    // Null means that there is no animated version: either there is no shape, or the shape could
    // not produce one from these values. Callers must expect it.
    if (!shape_) return nullptr;
    auto s = shape_->withShapeAnimatableData(v);
    if (!s) return nullptr;
    auto c = std::make_shared<ClipEffect>(*this);
    c->shape_ = std::make_shared<AnyShape>(s);
    return c;
  }
  QString debugName() const override { return QStringLiteral("Clip"); }

 private:
  std::shared_ptr<const AnyShape> shape_;
  bool evenOdd_;
  bool antialiased_;
};

// Shows the content through a second view. Unlike the other effects it has two children, so it
// builds, measures and places them itself. The content is child 0 and the mask child 1;
// placeChildren() and effect() rely on that order.
class MaskEffect final : public Modifier<MaskEffect, detail::ContentModifier> {
 public:
  MaskEffect(View content, View mask, Alignment alignment)
      : Modifier(std::move(content)), mask_(std::move(mask)), alignment_(alignment) {}
  void build(Builder &builder, Node &node) const override {
    // The slot numbers 0 and 1 give the two children separate identities under this node, and the
    // content must be added first because later code finds both by position.
    builder.child(node, content_, Builder::slotOf(node.id, 0));
    const std::optional<Axis> none;
    Node *m = builder.child(node, mask_, Builder::slotOf(node.id, 1), &none);
    // Marks the node as a mask, so that it can be told apart from an ordinary child.
    m->isMask = true;
  }
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override {
    // The content alone decides the size; the mask never enlarges or shrinks the view. Without
    // children the size is QSizeF(), which is invalid (-1 by -1) rather than zero.
    return node.children.empty() ? QSizeF() : node.children[0]->measure(p);
  }
  void placeChildren(Node &node, const ProposedSize &p) const override {
    if (node.children.empty()) return;
    const QSizeF b = node.frame.size();
    Node *c = node.children[0].get();
    const QSizeF s = c->measure(p);
    // The content is centred in the frame whatever `alignment_` says, since that applies to the
    // mask only. Content 60 wide in a frame 100 wide starts at x = 20. If it is larger than the
    // frame, the offset turns negative and it overhangs evenly on both sides.
    c->place(QRectF(QPointF((b.width() - s.width()) / 2, (b.height() - s.height()) / 2), s), p);
    if (node.children.size() > 1) {
      Node *m = node.children[1].get();
      // The mask is offered the final frame size, not the proposal the content received, so a
      // flexible mask can cover the whole view.
      const ProposedSize mp = ProposedSize::of(b);
      const QSizeF ms = m->measure(mp);
      // Turns an alignment id into the share of free space placed before the mask: 0 for id 0, all
      // of it for id 2, half for any other id. A mask 40 wide in a frame 100 wide has 60 free, so
      // it starts at 0, 60 or 30.
      auto frac = [](int id) { return id == 0 ? 0.0 : id == 2 ? 1.0 : 0.5; };
      m->place(QRectF(QPointF((b.width() - ms.width()) * frac(alignment_.horizontal.id),
                              (b.height() - ms.height()) * frac(alignment_.vertical.id)),
                      ms),
               mp);
    }
  }
  bool hasEffect() const override { return true; }
  void effect(const Node &node, NodeEffect &e) const override {
    // The effect receives a raw pointer to a node that the parent's child list owns, so it is
    // valid only while that child exists.
    if (node.children.size() > 1) e.mask = node.children[1].get();
  }
  QString debugName() const override { return QStringLiteral("Mask"); }

 private:
  View mask_;
  Alignment alignment_;
};

// Sets how the content is blended with what lies beneath. It exposes no animatable data, so a mode
// is not interpolated.
class BlendModeEffect final : public Modifier<BlendModeEffect, UnaryModifier> {
 public:
  BlendModeEffect(View content, BlendMode mode) : Modifier(std::move(content)), mode_(mode) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    // Normal leaves the effect's blend mode untouched instead of setting source-over explicitly.
    if (mode_ != BlendMode::normal) e.blendMode = compositionOf(mode_);
  }
  QString debugName() const override { return QStringLiteral("BlendMode"); }

 private:
  BlendMode mode_;
};

// One class for five colour adjustments, told apart by `kind_`. Each instance writes a single
// field of the colour filter; an unknown kind writes nothing.
class ColorFilterEffect final : public Modifier<ColorFilterEffect, UnaryModifier> {
 public:
  ColorFilterEffect(View content, int kind, double amount, std::optional<Color::Rgba> color)
      : Modifier(std::move(content)), kind_(kind), amount_(amount), color_(color) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    switch (kind_) {
      case 0: e.colorFilter.saturation = amount_; break;
      case 1: e.colorFilter.brightness = amount_; break;
      case 2: e.colorFilter.contrast = amount_; break;
      case 3: e.colorFilter.grayscale = std::clamp(amount_, 0.0, 1.0); break;
      case 4:
        // Without a colour, multiply leaves the filter as it was.
        if (color_) e.colorFilter.multiply = toQColor(*color_);
        break;
      default: break;
    }
  }
  void animatableData(std::vector<double> &out) const override {
    // The amount comes first and the four colour components follow only if there is a colour, so
    // the list holds one or five numbers. The check in withAnimatableData keeps it from reading
    // past a list of one.
    out.push_back(amount_);
    if (color_) out.insert(out.end(), {color_->r, color_->g, color_->b, color_->a});
  }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    auto c = std::make_shared<ColorFilterEffect>(*this);
    c->amount_ = v[0];
    if (color_) c->color_ = Color::Rgba{v[1], v[2], v[3], v[4]};
    return c;
  }
  QString debugName() const override { return QStringLiteral("ColorFilter"); }

 private:
  int kind_;
  double amount_;
  std::optional<Color::Rgba> color_;
};

// Asks for the content to be composited as one group. It has no parameters, hence the inherited
// constructor and no animation data.
class CompositingGroupEffect final : public Modifier<CompositingGroupEffect, UnaryModifier> {
 public:
  using Modifier::Modifier;
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override { e.compositingGroup = true; }
  QString debugName() const override { return QStringLiteral("CompositingGroup"); }
};

// A compositing group whose finished pixels are kept while its drawing stays the same.
class DrawingGroupEffect final : public Modifier<DrawingGroupEffect, UnaryModifier> {
 public:
  using Modifier::Modifier;
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    e.compositingGroup = true;
    e.keepRaster = true;
  }
  QString debugName() const override { return QStringLiteral("DrawingGroup"); }
};

// Suppresses drawing and hit testing together. The child is still part of the tree and is not
// removed from layout here.
class HiddenEffect final : public Modifier<HiddenEffect, UnaryModifier> {
 public:
  using Modifier::Modifier;
  bool hasEffect() const override { return true; }
  void effect(const Node &, NodeEffect &e) const override {
    e.hidden = true;
    e.hitTestingDisabled = true;
  }
  QString debugName() const override { return QStringLiteral("Hidden"); }
};

}  // namespace effects_detail

namespace detail {

View makeOpacity(View content, double opacity) {
  return View(std::make_shared<effects_detail::OpacityEffect>(std::move(content), opacity));
}
View makeTransformEffect(View content, QSizeF scale, Angle rotation, UnitPoint anchor) {
  return View(std::make_shared<effects_detail::TransformEffect>(std::move(content), scale, rotation, anchor));
}
View makeShadow(View content, const Color &color, double radius, QPointF offset) {
  // The colour is resolved once, when the modifier is made, so the effect stores plain components
  // rather than the Color.
  return View(std::make_shared<effects_detail::ShadowEffect>(std::move(content), color.resolve(), radius, offset));
}
View makeDefaultShadow(View content, double radius, QPointF offset) {
  return makeShadow(std::move(content), Color::black().opacity(0.33), radius, offset);
}
View makeBlur(View content, double radius, bool opaque) {
  return View(std::make_shared<effects_detail::BlurEffect>(std::move(content), radius, opaque));
}
View makeClip(View content, const AnyShape *shape, bool evenOdd, bool antialiased) {
  // The copy lets the effect own its shape independently of the caller's pointer. makeCornerRadius
  // depends on this, since it passes the address of a local.
  return View(std::make_shared<effects_detail::ClipEffect>(
      std::move(content), shape ? std::make_shared<const AnyShape>(*shape) : nullptr, evenOdd, antialiased));
}
View makeCornerRadius(View content, double radius, bool antialiased) {
  const AnyShape shape(RoundedRectangle(radius, RoundedCornerStyle::circular));
  return makeClip(std::move(content), &shape, false, antialiased);
}
View makeMask(View content, View mask, Alignment alignment) {
  return View(std::make_shared<effects_detail::MaskEffect>(std::move(content), std::move(mask), alignment));
}
View makeBlendMode(View content, BlendMode mode) {
  return View(std::make_shared<effects_detail::BlendModeEffect>(std::move(content), mode));
}
View makeColorFilter(View content, int kind, double amount, const Color *color) {
  // A null colour becomes an empty optional, which also decides how many numbers the effect lists
  // for animation.
  return View(std::make_shared<effects_detail::ColorFilterEffect>(
      std::move(content), kind, amount, color ? std::optional<Color::Rgba>(color->resolve()) : std::nullopt));
}
View makeCompositingGroup(View content) {
  return View(std::make_shared<effects_detail::CompositingGroupEffect>(std::move(content)));
}
View makeDrawingGroup(View content) {
  return View(std::make_shared<effects_detail::DrawingGroupEffect>(std::move(content)));
}
View makeHidden(View content) { return View(std::make_shared<effects_detail::HiddenEffect>(std::move(content))); }
// A plain colour is wrapped as a ShapeStyle, so both foreground modifiers store their value under
// the same environment key.
View makeForegroundColor(View content, const Color &color) { return makeForegroundStyle(std::move(content), ShapeStyle(color)); }
View makeForegroundStyle(View content, const ShapeStyle &style) {
  // The style is captured by value because the function may run after the caller's reference has
  // gone.
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) {
    // A hierarchical level is relative to the colour set above it.
    if (style.kind() == ShapeStyle::Kind::hierarchical) {
      // The surrounding style must be read before it is overwritten below. If there is none, or it
      // is itself hierarchical or `foreground`, there is no concrete style to derive from, and the
      // level is stored unchanged.
      if (const auto outer = e.get<ForegroundStyleKey>();
          outer && outer->kind() != ShapeStyle::Kind::hierarchical && outer->kind() != ShapeStyle::Kind::foreground) {
        static const double levels[] = {1.0, 0.55, 0.3, 0.15};
        // The level picks a fraction, clamped so that the index stays inside the table: level 5
        // uses 0.15. With level 1 and an opacity factor of 0.5, the outer style is stored at 0.55
        // * 0.5 = 0.275 opacity.
        e.set<ForegroundStyleKey>(outer->opacity(levels[std::clamp(style.level(), 0, 3)] * style.opacityFactor()));
        return;
      }
    }
    e.set<ForegroundStyleKey>(style);
  });
}
View makeTint(View content, const Color *tint) {
  // Copying into an optional removes the dependence on the caller's pointer and keeps "no tint" as
  // a value of its own, which is then written to the environment.
  std::optional<Color> t;
  if (tint) t = *tint;
  return makeEnvironment(std::move(content), [t](EnvironmentValues &e) { e.set<TintKey>(t); });
}
View makeBorder(View content, const ShapeStyle &style, double width) {
  // The final false is the argument that makeStyleLayer fills from `background`, so the border is
  // layered in front of the content.
  return makeOverlay(std::move(content), Rectangle().strokeBorder(style, width), Alignment::center(), false);
}
View makeStyleLayer(View content, const ShapeStyle &style, const AnyShape *shape, bool background) {
  // With a shape the style fills just that shape. Without one it fills a rectangle that also
  // extends into the safe area.
  View layer = shape ? shape->fill(style) : Rectangle().fill(style).ignoresSafeArea();
  return makeOverlay(std::move(content), std::move(layer), Alignment::center(), background);
}

}  // namespace detail

QPainter::CompositionMode compositionOf(BlendMode m) {

  // Leaving out a default case lets compilers warn when a new BlendMode has no mapping.
  switch (m) {
    case BlendMode::normal: return QPainter::CompositionMode_SourceOver;
    case BlendMode::multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::screen: return QPainter::CompositionMode_Screen;
    case BlendMode::overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::darken: return QPainter::CompositionMode_Darken;
    case BlendMode::lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::colorDodge: return QPainter::CompositionMode_ColorDodge;
    case BlendMode::colorBurn: return QPainter::CompositionMode_ColorBurn;
    case BlendMode::softLight: return QPainter::CompositionMode_SoftLight;
    case BlendMode::hardLight: return QPainter::CompositionMode_HardLight;
    case BlendMode::difference: return QPainter::CompositionMode_Difference;
    case BlendMode::exclusion: return QPainter::CompositionMode_Exclusion;
    case BlendMode::plusDarker: return QPainter::CompositionMode_Darken;
    case BlendMode::plusLighter: return QPainter::CompositionMode_Plus;
    case BlendMode::sourceAtop: return QPainter::CompositionMode_SourceAtop;
    case BlendMode::destinationOver: return QPainter::CompositionMode_DestinationOver;
    case BlendMode::destinationOut: return QPainter::CompositionMode_DestinationOut;
  }
  // Reached only for a value that matches no enumerator, such as one cast from an integer; it then
  // draws as normal.
  return QPainter::CompositionMode_SourceOver;
}

}  // namespace ui
