/*
 * Builds the centred warning line about an unreachable server; it holds no state and makes no
 * check itself, so the caller decides when the line is shown.
 */
#include "ServerUnreachableLine.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Text.h"

namespace vantry {

ui::View serverUnreachableLine() {
  return ui::Text(QStringLiteral("Can't reach the server. What you see may be out of date."))
      .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
      .foregroundColor(colorFromHex(u"8A3B2E"))
      .multilineTextAlignment(ui::TextAlignment::center)
      .frameMaxWidth()
      .padding(ui::EdgeInsets(8, 12, 4, 12))
      .accessibilityIdentifier(QStringLiteral("server-unreachable"));
}

}  // namespace vantry
