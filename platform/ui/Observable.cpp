/*
 * Forwards the read sink to the platform layer and returns its result.
 */
#include "platform/ui/Observable.h"

namespace ui::detail {

std::vector<std::shared_ptr<ObservableCore>> *setObservableReadSink(
    std::vector<std::shared_ptr<ObservableCore>> *sink) {
  return platform::detail::setObservableReadSink(sink);
}

}  // namespace ui::detail
