/*
 * Shows one off period with its times on the left and its length on the right, wording the times
 * by whether the period is still running.
 */
#include "FilterOffPeriodRow.h"

#include "Filter/FilterDurationText.h"

#include "Kit/ColorHex.h"

#include "platform/core/DateFormat.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

QString FilterOffPeriodRow::label() const {
  if (!ongoing) return QStringLiteral("Off ") + formatTimeRange(period.start, period.end, showsDate);
  // An ongoing period names only its start, but body still subtracts start from end, so the length
  // is as current as the end the caller supplied.
  return QStringLiteral("Off since ") +
         platform::DateFormat::fromTemplate(period.start, showsDate ? QStringLiteral("MMMdjmm") : QStringLiteral("jmm"));
}

ui::View FilterOffPeriodRow::body() const {
  return ui::HStack(ui::VerticalAlignment::center(), 8.0,
                    {ui::Text(label()).foregroundStyle(colorFromHex(u"000000")),
                     ui::Spacer(),
                     ui::Text(formatDuration(period.end.timeIntervalSince(period.start)))
                         .foregroundStyle(ui::ShapeStyle::secondary())})
      .font(ui::Font::subheadline());
}

}  // namespace vantry
