#include "VerificationJobQueue.h"

#include "platform/core/Log.h"

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<VerificationJobQueue> &sharedVerificationJobQueue() {
  static std::unique_ptr<VerificationJobQueue> instance;
  return instance;
}
}  // namespace

VerificationJobQueue &VerificationJobQueue::shared() {
  auto &p = sharedVerificationJobQueue();
  if (!p) p = std::make_unique<VerificationJobQueue>();
  return *p;
}
void VerificationJobQueue::resetSharedForTesting() { sharedVerificationJobQueue().reset(); }

// The bodies below come with this service's own subsystem.
void VerificationJobQueue::start(const QString &) { platform::notBuiltYet("VerificationJobQueue::start"); }
QCoro::Task<> VerificationJobQueue::drain() {
  platform::notBuiltYet("VerificationJobQueue::drain");
  co_return;
}

}  // namespace vantry
