/*
 * Builds the app's own image only after the system lookup reports missing.
 */
#include "HabitSymbol.h"

namespace vantry {

ui::Image habitSymbol(const QString &icon) {
  ui::Image symbol = ui::Image::system(icon);
  return symbol.isMissing() ? ui::Image(icon) : symbol;
}

}  // namespace vantry
