// Text modifiers on any view: they set the environment every Text under the
// view reads (font, weight, line limit, alignment, truncation, scaling).
#pragma once

#include "platform/ui/Font.h"

#include <optional>

namespace ui {

class View;

namespace detail {
View makeFontEnvironment(View content, int what, const Font *font, double number);
}

template <class Self>
class TextModifiers {
 public:
  View font(const Font &font) const;
  View fontWeight(Font::Weight weight) const;
  View fontDesign(Font::Design design) const;
  View bold(bool on = true) const;
  View italic(bool on = true) const;
  View monospacedDigit() const;
  // At most this many lines (none: no limit).
  View lineLimit(std::optional<int> lines) const;
  // A vertical text field shows at least `minimum` lines and grows to `maximum` (none: no limit).
  View lineLimit(int minimum, std::optional<int> maximum) const;
  View multilineTextAlignment(TextAlignment alignment) const;
  View truncationMode(TruncationMode mode) const;
  View minimumScaleFactor(double factor) const;
  View lineSpacing(double spacing) const;
  View textCase(std::optional<TextCase> c) const;
  // Static text selects by dragging and copies the selection (else all of it) with Control+C.
  View textSelection(bool enabled) const;

 private:
  View view() const;
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
