// Pieces the diagnostics screens share: a labelled value row and the time of
// an event as they print it.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <QString>

namespace vantry {

// The label leading, the value trailing in monospaced footnote, selectable.
// The inspector sets its labels in secondary caption; the doctor in plain text.
ui::View diagnosticsValueRow(const QString &label, const QString &value, bool captionLabel);
// The standard time style with no date.
QString diagnosticsTimeText(platform::Date d);

}  // namespace vantry
