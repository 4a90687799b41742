#include "FeedbackService.h"

#include "Backend/SharingService.h"

#include "platform/core/UserDefaults.h"

namespace vantry {

FeedbackService &FeedbackService::shared() {
  static FeedbackService *service = new FeedbackService();
  return *service;
}

QCoro::Task<> FeedbackService::load() {
  const std::optional<QString> userId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  QueryItems query;  // built item by item: GCC 12 mishandles braced lists in coroutines
  platform::Result<QByteArray> reply;
  std::optional<std::vector<FeedbackMessage>> list;
  if (!userId) {
    messages.set(std::vector<FeedbackMessage>());
    hasLoaded = true;
    co_return;
  }
  query.emplace_back(QStringLiteral("user_id"), QStringLiteral("eq.") + *userId);
  query.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.asc"));
  query.emplace_back(QStringLiteral("limit"), QStringLiteral("500"));
  reply = co_await SharingService::shared().get(QStringLiteral("feedback_messages"), query);
  if (reply.ok()) list = FeedbackMessage::listFromJson(reply.value());
  // A reply that arrives after the user signed out (or another signed in) belongs to nobody here.
  if (platform::UserDefaults::standard().string(QStringLiteral("user_id")) != userId) co_return;
  if (list) {
    messages = std::move(*list);
    errorMessage.set(std::nullopt);
  }
  hasLoaded = true;
}

void FeedbackService::reset() {
  messages.set(std::vector<FeedbackMessage>());
  hasLoaded = false;
  errorMessage.set(std::nullopt);
}

}  // namespace vantry
