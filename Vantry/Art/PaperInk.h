// The paper palette's ink, shared by the art views and the habit cells' names and marks.
#pragma once

#include "platform/ui/Color.h"

namespace vantry {

// #241C12.
const ui::Color &paperInk();

}  // namespace vantry
