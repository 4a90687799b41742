// A page's content kept together on a wide window: at most `maxWidth` points
// wide (640 unless given), centred in the width offered. Rows whose control
// sits after a flexible space keep it near their label this way.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

constexpr double kCentredColumnMaxWidth = 640;

ui::View centredColumn(ui::View content, double maxWidth = kCentredColumnMaxWidth);

}  // namespace vantry
