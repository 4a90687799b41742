/*
 * Formats what the diagnostics screens have in common, so that a value, a time or a device's state
 * reads the same on each of them.
 */
#include "FilterDiagnosticsRows.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/DateFormat.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

ui::View diagnosticsValueRow(const QString &label, const QString &value, bool captionLabel) {
  // Only the label's style depends on captionLabel; the value looks the same either way.
  const ui::View title = captionLabel ? ui::View(ui::Text(label).font(ui::Font::caption()).foregroundStyle(ui::ShapeStyle::secondary()))
                                      : ui::View(ui::Text(label));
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

// Only the kind of the latest event decides, not its age. The end of learning counts as on. With
// no default case, a compiler that checks switches over enums can point out a kind added later,
// which would otherwise read as off.
bool deviceStatusReadsOn(FilterEventKind kind) {
  switch (kind) {
    case FilterEventKind::tunnelStarted:
    case FilterEventKind::heartbeat:
    case FilterEventKind::configEnabledAttestation:
    case FilterEventKind::learnModeStarted:
    case FilterEventKind::learnModeEnded: return true;
    case FilterEventKind::tunnelStopped:
    case FilterEventKind::enrolled:
    case FilterEventKind::unenrolled: break;
  }
  return false;
}

QString deviceStatusName(const FilterDeviceStatus &status) {
  return filterDeviceDisplayName(status.deviceId, status.platform);
}

}  // namespace vantry
