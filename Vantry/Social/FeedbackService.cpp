#include "FeedbackService.h"

#include "platform/core/Log.h"

namespace vantry {

FeedbackService &FeedbackService::shared() {
  static FeedbackService *service = new FeedbackService();
  return *service;
}

void FeedbackService::reset() { platform::notBuiltYet("FeedbackService::reset"); }

}  // namespace vantry
