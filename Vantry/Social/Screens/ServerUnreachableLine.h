// The line a friends page puts above what it shows while the backend gives no
// answer: the lists under it are the last ones that came, or empty.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

ui::View serverUnreachableLine();

}  // namespace vantry
