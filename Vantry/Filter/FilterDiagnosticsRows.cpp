/*
 * Stateless helpers: each call turns its arguments into a view or a string and keeps nothing.
 */
#include "FilterDiagnosticsRows.h"

#include "platform/core/DateFormat.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View diagnosticsValueRow(const QString &label, const QString &value, bool captionLabel) {
  const ui::View title = captionLabel ? ui::View(ui::Text(label).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()))
                                      : ui::View(ui::Text(label));
  // The spacer takes up the slack between the two texts, which pushes the value to the trailing
  // edge. First-baseline alignment keeps a caption label level with the first line of a value that
  // wraps.
  return ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                    {title, ui::Spacer(),
                     ui::Text(value)
                         .font(ui::Font::footnote().monospaced())
                         .multilineTextAlignment(ui::TextAlignment::trailing)
                         .textSelection(true)});
}

QString diagnosticsTimeText(platform::Date d) {
  return platform::DateFormat::styled(d, platform::DateFormat::Style::none, platform::DateFormat::Style::medium);
}

}  // namespace vantry
