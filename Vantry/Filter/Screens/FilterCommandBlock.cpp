/*
 * Shows a command as selectable text beside a button that copies it. The button's action stores
 * the copied text in the view's state, or clears it if the clipboard refused, and the next build
 * compares that state with the command to choose the label and icon.
 */
#include "FilterCommandBlock.h"

#include "Kit/VTHapticButtonStyle.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <optional>

namespace vantry {

ui::View FilterCommandBlock::body(ui::Context &ctx) const {
  // The command the clipboard was last seen to hold after a copy.
  auto copied = ctx.state(std::optional<QString>());
  // Compares the text instead of keeping a flag, so the button goes back to "Copy" by itself when
  // the block is given another command. An empty state equals no command, not even an empty one.
  const bool isCopied = *copied == command;
  // The button's action keeps this copy, so it doesn't depend on the component still being there
  // when clicked.
  const QString text = command;
  return ui::HStack(ui::VerticalAlignment::center(), 10.0,
                    {ui::Text(command)
                         .font(ui::Font::footnote().monospaced())
                         .foregroundStyle(ui::ShapeStyle::primary())
                         .textSelection(true)
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                         .layoutPriority(1)
                         .accessibilityIdentifier(identifier),
                     ui::Button(
                         [copied, text] {
                           // Only what the clipboard took counts as copied.
                           copied = platform::Pasteboard::setString(text) ? std::optional<QString>(text) : std::nullopt;
                         },
                         ui::Label(isCopied ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                                   isCopied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"))
                             .fixedSize())
                         .font(ui::Font::footnote().weight(ui::Font::Weight::semibold))
                         .buttonStyle(VTHapticButtonStyle::plainTap())
                         .accessibilityIdentifier(identifier + QStringLiteral("-copy"))})
      .padding(ui::EdgeInsets(8, 10, 8, 10))
      .background(ui::Color::white().opacity(0.55), ui::AnyShape(ui::RoundedRectangle(8)));
}

}  // namespace vantry
