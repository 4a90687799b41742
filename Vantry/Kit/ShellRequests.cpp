// The four shell request objects and their shared instances.
#include "HabitOpenRequest.h"
#include "ProteinLogRequest.h"
#include "RecorderLaunchRequest.h"
#include "TabSelectionRequest.h"

#include <memory>

namespace vantry {
namespace {
template <class T>
std::unique_ptr<T> &sharedRequest() {
  static std::unique_ptr<T> instance;
  return instance;
}
template <class T>
T &sharedOf() {
  auto &p = sharedRequest<T>();
  if (!p) p = std::make_unique<T>();
  return *p;
}
}  // namespace

TabSelectionRequest &TabSelectionRequest::shared() { return sharedOf<TabSelectionRequest>(); }
void TabSelectionRequest::resetSharedForTesting() { sharedRequest<TabSelectionRequest>().reset(); }
void TabSelectionRequest::select(int newTab, bool firstPage) {
  tab.setIfChanged(newTab);
  toFirstPage.setIfChanged(firstPage);
  requestCount = requestCount.get() + 1;
}

RecorderLaunchRequest &RecorderLaunchRequest::shared() { return sharedOf<RecorderLaunchRequest>(); }
void RecorderLaunchRequest::resetSharedForTesting() { sharedRequest<RecorderLaunchRequest>().reset(); }
void RecorderLaunchRequest::request(std::optional<int> returnToTab) {
  returnTab.setIfChanged(returnToTab);
  isPending = true;
  requestCount = requestCount.get() + 1;
}

HabitOpenRequest &HabitOpenRequest::shared() { return sharedOf<HabitOpenRequest>(); }
void HabitOpenRequest::resetSharedForTesting() { sharedRequest<HabitOpenRequest>().reset(); }
void HabitOpenRequest::request(const QUuid &id) {
  habitId.setIfChanged(id);
  requestCount = requestCount.get() + 1;
}

ProteinLogRequest &ProteinLogRequest::shared() { return sharedOf<ProteinLogRequest>(); }
void ProteinLogRequest::resetSharedForTesting() { sharedRequest<ProteinLogRequest>().reset(); }
void ProteinLogRequest::request() {
  isPending = true;
  requestCount = requestCount.get() + 1;
}

}  // namespace vantry
