#include "QATapModifier.h"

#include "platform/core/Log.h"

namespace vantry {

ui::View QATapModifier::body() const {
  // The tap indicator comes with the QA tools; until then the name is not reported.
  platform::notBuiltYet("QATapModifier (tap indicator positions)");
  return content;
}

}  // namespace vantry
