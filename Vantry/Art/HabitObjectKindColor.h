// Each habit object kind's signature colour, as its hex text and as a colour.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Color.h"

#include <QString>

namespace vantry {

QString habitObjectKindColorHex(HabitObjectKind kind);
ui::Color habitObjectKindColor(HabitObjectKind kind);

}  // namespace vantry
