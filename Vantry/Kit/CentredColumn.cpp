#include "CentredColumn.h"

namespace vantry {

ui::View centredColumn(ui::View content, double maxWidth) {
  return content.frameMaxWidth(maxWidth).frameMaxWidth(ui::infinity);
}

}  // namespace vantry
