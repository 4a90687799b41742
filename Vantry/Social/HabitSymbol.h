// A habit's icon: the system symbol of that name when there is one, else the
// app's own image of that name.
#pragma once

#include "platform/ui/Image.h"

namespace vantry {

ui::Image habitSymbol(const QString &icon);

}  // namespace vantry
