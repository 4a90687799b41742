// Inline definitions of TextModifiers (included by View.h).
#pragma once

namespace ui {

// Casts down to the concrete view that inherits this template and wraps it in a View, so Self must
// derive from TextModifiers<Self> and convert to View. The modifiers are const and build on the
// result, leaving the receiver as it was.
template <class Self>
View TextModifiers<Self>::view() const {
  return View(self_());
}

// Only this modifier hands over a Font; the others pass null and carry their setting in the
// number. The pointer is to the caller's object, which may be a temporary, so it must not be kept
// past the call.
template <class Self>
View TextModifiers<Self>::font(const Font &font) const {
  return detail::makeFontEnvironment(view(), 0, &font, 0);
}

template <class Self>
View TextModifiers<Self>::fontWeight(Font::Weight weight) const {
  return detail::makeFontEnvironment(view(), 1, nullptr, double(int(weight)));
}

template <class Self>
View TextModifiers<Self>::fontDesign(Font::Design design) const {
  return detail::makeFontEnvironment(view(), 2, nullptr, double(int(design)));
}

template <class Self>
View TextModifiers<Self>::bold(bool on) const {
  // Turning bold off sends -1 under the same code as fontWeight instead of naming a regular
  // weight. Both modifiers therefore write one setting.
  return on ? fontWeight(Font::Weight::bold) : detail::makeFontEnvironment(view(), 1, nullptr, -1);
}

template <class Self>
View TextModifiers<Self>::italic(bool on) const {
  return detail::makeFontEnvironment(view(), 3, nullptr, on ? 1 : 0);
}

template <class Self>
View TextModifiers<Self>::monospacedDigit() const {
  return detail::makeFontEnvironment(view(), 4, nullptr, 1);
}

// No limit travels as -1, because the number has no empty state.
template <class Self>
View TextModifiers<Self>::lineLimit(std::optional<int> lines) const {
  return detail::makeFontEnvironment(view(), 5, nullptr, lines ? double(*lines) : -1);
}

template <class Self>
View TextModifiers<Self>::lineLimit(int minimum, std::optional<int> maximum) const {
  // Two nested environments: the inner one carries the minimum, the outer one the maximum under
  // the code the single-value overload uses.
  return detail::makeFontEnvironment(detail::makeFontEnvironment(view(), 12, nullptr, double(minimum)), 5, nullptr,
                                     maximum ? double(*maximum) : -1);
}

template <class Self>
View TextModifiers<Self>::multilineTextAlignment(TextAlignment alignment) const {
  return detail::makeFontEnvironment(view(), 6, nullptr, double(int(alignment)));
}

template <class Self>
View TextModifiers<Self>::truncationMode(TruncationMode mode) const {
  return detail::makeFontEnvironment(view(), 7, nullptr, double(int(mode)));
}

template <class Self>
View TextModifiers<Self>::minimumScaleFactor(double factor) const {
  return detail::makeFontEnvironment(view(), 8, nullptr, factor);
}

template <class Self>
View TextModifiers<Self>::lineSpacing(double spacing) const {
  return detail::makeFontEnvironment(view(), 9, nullptr, spacing);
}

template <class Self>
View TextModifiers<Self>::textCase(std::optional<TextCase> c) const {
  return detail::makeFontEnvironment(view(), 10, nullptr, c ? double(int(*c)) : -1);
}

template <class Self>
View TextModifiers<Self>::textSelection(bool enabled) const {
  return detail::makeFontEnvironment(view(), 11, nullptr, enabled ? 1 : 0);
}

}  // namespace ui
