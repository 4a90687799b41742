// The app's one content width: a page's column, insets included, is at most
// `maxWidth` points wide (620, the column most pages are given, unless a page
// has its own) and centred in the width offered, so on a wide window every
// page keeps its content together in the middle. Rows and steps inside keep
// their own alignment; backgrounds belong outside the column.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

constexpr double kCentredColumnMaxWidth = 620;

ui::View centredColumn(ui::View content, double maxWidth = kCentredColumnMaxWidth);

}  // namespace vantry
