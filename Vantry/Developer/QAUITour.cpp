#include "QAUITour.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<QAUITour> &sharedTour() {
  static std::unique_ptr<QAUITour> tour;
  return tour;
}
}  // namespace

QAUITour &QAUITour::shared() {
  auto &t = sharedTour();
  if (!t) t = std::make_unique<QAUITour>();
  return *t;
}
void QAUITour::resetSharedForTesting() { sharedTour().reset(); }

QCoro::Task<> QAUITour::runAuthTest() {
  ++authTestsStarted_;
  platform::notBuiltYet("QAUITour::runAuthTest");
  co_return;
}

QCoro::Task<> QAUITour::run() {
  ++toursStarted_;
  platform::notBuiltYet("QAUITour::run");
  co_return;
}

}  // namespace vantry
