// Observable services come from platform/core, shared by services and screens:
// a view whose body reads a published field subscribes its host, and every
// published change schedules one coalesced pass.
#pragma once

#include "platform/core/Observable.h"

#include <memory>
#include <vector>

namespace ui {

using platform::ObservableObject;
using platform::Published;

namespace detail {
using ObservableCore = platform::detail::ObservableCore;
inline void trackObservableRead(const std::shared_ptr<ObservableCore> &core) {
  platform::detail::trackObservableRead(core);
}
std::vector<std::shared_ptr<ObservableCore>> *setObservableReadSink(
    std::vector<std::shared_ptr<ObservableCore>> *sink);
}  // namespace detail

}  // namespace ui
