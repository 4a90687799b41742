/*
 * Composes labels, links and the empty-content view from simpler views, with the environment
 * supplying the label style and the action that opens a link.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"

namespace ui {

View Label::body(Context &ctx) const {
  switch (ctx.environment<LabelStyleKey>()) {
    case LabelStyle::titleOnly: return title_;
    case LabelStyle::iconOnly: return icon_;
    // Both `automatic` and `titleAndIcon` end up here.
    default: return HStack(VerticalAlignment::center(), 6.0, {icon_, title_});
  }
}

View Link::body(Context &ctx) const {
  const OpenURLAction open = ctx.environment<OpenURLKey>();
  // The button's closure takes copies rather than `this`, so it does not depend on the link's
  // lifetime.
  const QUrl url = url_;
  return Button([open, url] { open(url); }, label_)
      .buttonStyle(BorderlessButtonStyle())
      .accessibilityAddTraits(AccessibilityTrait::link);
}

View ContentUnavailableView::body() const {
  // The symbol name is read only without a custom icon; the constructor that takes an icon leaves
  // it empty.
  Views parts{(icon_ ? *icon_ : View(Image::system(image_).font(Font::system(40)))).foregroundStyle(ShapeStyle::secondary()),
              Text(title_).font(Font::title2()).bold()};
  if (description_) parts.push_back(Text(*description_).font(Font::callout()).foregroundStyle(ShapeStyle::secondary()));
  return VStack(HorizontalAlignment::center(), 8.0, parts)
      .multilineTextAlignment(TextAlignment::center)
      .padding()
      .frameMax();
}

namespace detail {
View makeLabelStyle(View content, LabelStyle style) {
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) { e.set<LabelStyleKey>(style); });
}
}  // namespace detail

}  // namespace ui
