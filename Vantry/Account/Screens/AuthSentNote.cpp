/*
 * Draws the given text centred and slightly faded, with a shadow for contrast and padding that
 * separates it from what is above.
 */
#include "AuthSentNote.h"

#include "platform/ui/Text.h"

namespace vantry {

ui::View AuthSentNote::body() const {
  return ui::Text(text)
      .font(ui::Font::subheadline())
      .foregroundStyle(ui::Color::white().opacity(0.85))
      .multilineTextAlignment(ui::TextAlignment::center)
      .shadow(ui::Color::black().opacity(0.5), 8)
      .padding(ui::Edge::top, 16)
      .padding(ui::Edges::horizontal(), 8);
}

}  // namespace vantry
