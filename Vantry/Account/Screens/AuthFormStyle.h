// The one look of the sign-in screens: light text with soft dark shadows over
// the backdrop, frosted rounded fields and one accent colour.
#pragma once

#include <QString>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace vantry {

struct AuthFormStyle {
  static const ui::Color &accent();  // "5B674B"
  static ui::Color text();           // white
  static ui::Color prompt();         // white at 65 %
  static constexpr double cornerRadius = 14;

  // Body font, 16 × 15 points of inner space, a frosted rounded rectangle with
  // a faint white border.
  static ui::View field(ui::View content);
  // A field's prompt, drawn over the empty entry in the prompt colour (the
  // entry's own prompt would take a dim secondary colour).
  static ui::View withPrompt(ui::View entry, const QString &prompt, bool isEmpty, bool centred = false);
  // The kit's button style on a button.
  static ui::View button(ui::View button);
};

}  // namespace vantry
