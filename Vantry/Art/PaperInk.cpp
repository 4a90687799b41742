#include "PaperInk.h"

#include "Kit/VTPalette.h"

namespace vantry {

// The paper palette's ink is the app's ink.
const ui::Color &paperInk() { return palette::ink(); }

}  // namespace vantry
