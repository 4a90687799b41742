// Pieces the diagnostics screens share: a labelled value row and the time of
// an event as they print it.
#pragma once

#include "filter-model/src/FilterDeviceStatus.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

// The label leading, the value trailing in monospaced footnote, selectable.
// The inspector sets its labels in secondary caption; the doctor in plain text.
ui::View diagnosticsValueRow(const QString &label, const QString &value, bool captionLabel);
// The standard time style with no date.
QString diagnosticsTimeText(platform::Date d);
// Whether a device whose latest event is of this kind reads as on (the filter
// running or learning) rather than off (stopped, only enrolled, unenrolled).
bool deviceStatusReadsOn(FilterEventKind kind);
// The name remembered for the device, else its platform's label.
QString deviceStatusName(const FilterDeviceStatus &status);

}  // namespace vantry
