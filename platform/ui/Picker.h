// Choosing one of several options. Each option is a view tagged with its
// value (`.tag(value)`); the selection binding holds the chosen value.
//
//   ui::Picker<int>("Columns", columns, {ui::Text("2").tag(2), ui::Text("3").tag(3)})
#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace ui {

// Offers a typed picker over a type-erased implementation. The template part only holds the label,
// binding and options and wraps the binding, while pickerBody does the drawing. The style is read
// from the environment, with automatic as the default.
enum class PickerStyle { automatic, menu, segmented, inlineList, radioGroup };
struct PickerStyleKey {
  using Value = PickerStyle;
  static Value defaultValue() { return PickerStyle::automatic; }
};

namespace detail {
View pickerBody(Context &ctx, const View &label, const Binding<AnyHashable> &selection, const Views &options);
}

template <class T>
class Picker final : public Component<Picker<T>> {
 public:
  Picker(const QString &title, Binding<T> selection, Views options);
  Picker(View label, Binding<T> selection, Views options)
      : label_(std::move(label)), selection_(std::move(selection)), options_(std::move(options)) {}
  View body(Context &ctx) const {
    const Binding<T> sel = selection_;
    // Wraps the typed binding in an erased one: reads box the value, writes unbox it. The lambdas
    // hold a copy of the binding, not this component, so they stay valid after it is gone.
    const Binding<AnyHashable> erased([sel] { return AnyHashable(sel.get()); },
                                      [sel](const AnyHashable &v) {
                                        // A tag of another type is ignored: in a Picker<int>,
                                        // tapping an option tagged with a string leaves the
                                        // selection as it was.
                                        if (const T *t = v.template as<T>()) sel.set(*t);
                                      });
    return detail::pickerBody(ctx, label_, erased, options_);
  }

 private:
  View label_;
  Binding<T> selection_;
  Views options_;
};

View pickerTitle(const QString &title);
template <class T>
Picker<T>::Picker(const QString &title, Binding<T> selection, Views options)
    : label_(pickerTitle(title)), selection_(std::move(selection)), options_(std::move(options)) {}

}  // namespace ui
