// What a page whose own subsystem is not built yet shows in its place; logs it once.
#pragma once

#include "platform/ui/View.h"

namespace vantry {

ui::View notBuiltPage(const char *member);

}  // namespace vantry
