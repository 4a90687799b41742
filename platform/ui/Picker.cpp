/*
 * Draws a picker as a segmented bar, a radio list or a pull-down menu, as the environment's style
 * asks. pickerBody first reduces the option views to label and tag pairs, then hands them with the
 * selection binding to one of three builders. Each builder reads the selection once to mark the
 * current option and writes the tapped option's tag back through the binding. Values travel as
 * AnyHashable, so this code is independent of the picker's value type.
 */
#include "platform/ui/Picker.h"

#include "platform/ui/Builder.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Presentation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace ui {

// Lets the template constructor in the header turn a string into a label without naming Text
// itself.
View pickerTitle(const QString &title) { return Text(title); }

namespace picker_detail {

struct Option {
  View label;
  AnyHashable tag;
};

// Keeps the order of the views. A view without a tag has no value to select, so it is dropped and
// never shown.
std::vector<Option> optionsOf(const Views &views) {
  std::vector<Option> out;
  for (auto &e : Builder::expandTagged(views)) {
    if (e.tag) out.push_back({e.view, *e.tag});
  }
  return out;
}

View segmented(const Binding<AnyHashable> &selection, const std::vector<Option> &options, double k) {
  const AnyHashable current = selection.get();
  Views segments;
  for (const auto &o : options) {
    const bool on = o.tag == current;
    // The tap handler outlives the option list, which is local to pickerBody, so it captures its
    // own copy of the tag.
    const AnyHashable tag = o.tag;
    segments.push_back(o.label.lineLimit(1)
                           .padding(EdgeInsets(3 * k, 10 * k, 3 * k, 10 * k))
                           .frame(FrameLimits{.minWidth = 36.0 * k, .maxWidth = infinity})
                           .background(RoundedRectangle(5)
                                           .fill(on ? ShapeStyle(Color::white()) : ShapeStyle(Color::clear()))
                                           .shadow(Color::black().opacity(on ? 0.18 : 0.0), 1, 0, 0.5))
                           .contentShape(Rectangle())
                           .onTapGesture([selection, tag] { selection.set(tag); })
                           .accessibilityAddTraits(on ? (AccessibilityTrait::button | AccessibilityTrait::selected)
                                                      : std::uint32_t(AccessibilityTrait::button)));
  }
  return HStack(VerticalAlignment::center(), 2.0, segments)
      .padding(2)
      .background(RoundedRectangle(7).fill(Color::black().opacity(0.07)))
      .fixedSize(false, true);
}

View radioList(const Binding<AnyHashable> &selection, const std::vector<Option> &options, double k) {
  const AnyHashable current = selection.get();
  Views rows;
  for (const auto &o : options) {
    const bool on = o.tag == current;
    const AnyHashable tag = o.tag;
    // A selected dot is a tinted disc with a white centre; an unselected one is white with a faint
    // rim.
    View dot = ZStack({Circle().fill(on ? ShapeStyle::tint() : ShapeStyle(Color::white()))
                           .overlay(Circle().strokeBorder(Color::black().opacity(on ? 0.0 : 0.25), 0.75)),
                       when(on, [k] { return Circle().fill(Color::white()).frame(6 * k, 6 * k); })})
                   .frame(14 * k, 14 * k);
    rows.push_back(HStack(VerticalAlignment::center(), 6.0, {dot, o.label})
                       .contentShape(Rectangle())
                       .onTapGesture([selection, tag] { selection.set(tag); })
                       .accessibilityAddTraits(on ? (AccessibilityTrait::button | AccessibilityTrait::selected)
                                                  : std::uint32_t(AccessibilityTrait::button)));
  }
  return VStack(HorizontalAlignment::leading(), 6.0, rows);
}

View menu(const Binding<AnyHashable> &selection, const std::vector<Option> &options) {
  const AnyHashable current = selection.get();
  // Stays an empty text when no tag equals the selection. If several options share the selected
  // tag, the last one is shown.
  View shown = Text("");
  Views items;
  for (const auto &o : options) {
    const AnyHashable tag = o.tag;
    if (o.tag == current) shown = o.label;
    items.push_back(Button([selection, tag] { selection.set(tag); },
                           HStack(VerticalAlignment::center(), 6.0,
                                  {Image::system(QStringLiteral("checkmark"))
                                       .font(Font::system(11, Font::Weight::semibold))
                                       .opacity(o.tag == current ? 1.0 : 0.0),
                                   o.label})));
  }
  return Menu(HStack(VerticalAlignment::center(), 6.0,
                     {shown.lineLimit(1),
                      Image::system(QStringLiteral("chevron.up.chevron.down")).font(Font::system(9, Font::Weight::semibold))}),
              items);
}

}  // namespace picker_detail

namespace detail {

View pickerBody(Context &ctx, const View &label, const Binding<AnyHashable> &selection, const Views &options) {
  const auto list = picker_detail::optionsOf(options);
  const ControlSize size = ctx.environment<ControlSizeKey>();
  const double k = controlScale(size);
  View control;
  switch (ctx.environment<PickerStyleKey>()) {
    case PickerStyle::segmented: control = picker_detail::segmented(selection, list, k); break;
    case PickerStyle::inlineList:
    case PickerStyle::radioGroup: control = picker_detail::radioList(selection, list, k); break;
    // The automatic style, which is also the default, is a menu.
    case PickerStyle::automatic:
    case PickerStyle::menu: control = picker_detail::menu(selection, list); break;
  }
  // The label stands before the control; a segmented control stands alone.
  if (size != ControlSize::regular) control = control.font(Font::system(controlFontSize(size)));
  // The visible label is dropped for this style and an empty accessibility label is set.
  if (ctx.environment<PickerStyleKey>() == PickerStyle::segmented) return control.accessibilityLabel(QString());
  return HStack(VerticalAlignment::center(), 8.0, {size == ControlSize::regular ? label : label.font(Font::system(controlFontSize(size))), control});
}

View makePickerStyle(View content, PickerStyle style) {
  // Set through the environment, so one call can style every picker inside the content.
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) { e.set<PickerStyleKey>(style); });
}

}  // namespace detail

}  // namespace ui
