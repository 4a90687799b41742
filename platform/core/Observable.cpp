#include "Observable.h"

namespace platform::detail {
namespace {
thread_local std::vector<std::shared_ptr<ObservableCore>> *observableReadSink = nullptr;
}

void ObservableCore::publish() {
  ++changes;
  // A listener may unsubscribe others (or itself) while we call it.
  std::vector<int> ids;
  ids.reserve(listeners.size());
  for (auto &[id, fn] : listeners) ids.push_back(id);
  for (int id : ids) {
    auto it = listeners.find(id);
    if (it == listeners.end()) continue;
    auto fn = it->second;
    fn();
  }
}

void trackObservableRead(const std::shared_ptr<ObservableCore> &core) {
  if (observableReadSink) observableReadSink->push_back(core);
}

std::vector<std::shared_ptr<ObservableCore>> *setObservableReadSink(
    std::vector<std::shared_ptr<ObservableCore>> *sink) {
  auto *previous = observableReadSink;
  observableReadSink = sink;
  return previous;
}

}  // namespace platform::detail
