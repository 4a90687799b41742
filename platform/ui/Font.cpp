/*
 * Builds fonts as plain values. The factories fill a fresh Font, from a given size or by looking a
 * text style up in the size and weight tables, and the modifiers change one field on a copy, so
 * calls can be chained.
 */
#include "platform/ui/Font.h"

namespace ui {

double Font::sizeOf(TextStyle style) {
  switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::subheadline: return 11;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
  }
  // Reached only by a value outside the enumerators; it gives the body size.
  return 13;
}

Font::Weight Font::weightOf(TextStyle style) {
  switch (style) {
    case TextStyle::headline: return Weight::bold;
    case TextStyle::caption2: return Weight::medium;
    default: return Weight::regular;
  }
}

Font Font::system(double size, Weight weight, Design design) {
  Font f;
  f.size_ = size;
  f.weight_ = weight;
  f.design_ = design;
  // A new Font starts as body, so without this a regular 13-point font would equal body().
  f.style_.reset();
  return f;
}

Font Font::system(TextStyle style, Design design) {
  Font f;
  f.size_ = sizeOf(style);
  f.weight_ = weightOf(style);
  f.design_ = design;
  f.style_ = style;
  return f;
}

Font Font::custom(const QString &family, double size) {
  Font f;
  f.family_ = family;
  f.size_ = size;
  f.style_.reset();
  return f;
}

Font Font::weight(Weight w) const {
  Font f = *this;
  f.weight_ = w;
  return f;
}

Font Font::italic() const {
  Font f = *this;
  f.italic_ = true;
  return f;
}

Font Font::design(Design d) const {
  Font f = *this;
  f.design_ = d;
  return f;
}

Font Font::monospacedDigit() const {
  Font f = *this;
  f.monoDigits_ = true;
  return f;
}

// The text style stays, so body().size(20) still reports body and differs from system(20).
Font Font::size(double points) const {
  Font f = *this;
  f.size_ = points;
  return f;
}

}  // namespace ui
