#include "MediaStack.h"

#include "platform/core/Plugins.h"

namespace platform::media {

Stack *stack() {
  // QtMultimedia, GStreamer and PulseAudio load here, the first time.
  static Stack *const opened = [] {
    auto *make = plugins::function<Stack *()>("media", "vantryMediaStack");
    return make ? make() : nullptr;
  }();
  return opened;
}

}  // namespace platform::media
