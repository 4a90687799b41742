#include "PaperInk.h"

#include "Kit/ColorHex.h"

namespace vantry {

const ui::Color &paperInk() {
  static const ui::Color ink = colorFromHex(u"241C12");
  return ink;
}

}  // namespace vantry
