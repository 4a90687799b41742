/*
 * Keeps one in-memory message list in step with the backend table: `load` replaces it, `send`
 * appends to it, `markSeen` stamps it and `reset` empties it. Each request remembers the `user_id`
 * it started with and compares it with the stored one after the await, before touching the list,
 * so a reply cannot land in another user's conversation. A new coroutine here needs the same check
 * after its await.
 */
#include "FeedbackService.h"

#include "Social/SharingService.h"

#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"

#include <QJsonObject>

#include <algorithm>

namespace vantry {

FeedbackService &FeedbackService::shared() {
  // Never deleted, so no destructor runs at process exit.
  static FeedbackService *service = new FeedbackService();
  return *service;
}

QCoro::Task<> FeedbackService::load() {
  const std::optional<QString> userId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  QueryItems query;  // built item by item: GCC 12 mishandles braced lists in coroutines
  platform::Result<QByteArray> reply;
  std::optional<std::vector<FeedbackMessage>> list;
  if (!userId) {
    // Nobody signed in counts as loaded with an empty list, and no request is made.
    messages.set(std::vector<FeedbackMessage>());
    hasLoaded = true;
    co_return;
  }
  query.emplace_back(QStringLiteral("user_id"), QStringLiteral("eq.") + *userId);
  // The newest 500, turned oldest first below: a long conversation shows its latest messages.
  query.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.desc"));
  query.emplace_back(QStringLiteral("limit"), QStringLiteral("500"));
  reply = co_await SharingService::shared().get(QStringLiteral("feedback_messages"), query);
  // `list` stays unset for a failed request and for a body that does not decode, so one test below
  // covers both.
  if (reply.ok()) list = FeedbackMessage::listFromJson(reply.value());
  // A reply that arrives after the user signed out (or another signed in) belongs to nobody here.
  if (platform::UserDefaults::standard().string(QStringLiteral("user_id")) != userId) co_return;
  if (list) {
    // Rows timed 12:00, 11:00, 10:00 become 10:00, 11:00, 12:00. `send` relies on this order when
    // it appends at the end and when it takes back().
    std::reverse(list->begin(), list->end());
    messages = std::move(*list);
    errorMessage.set(std::nullopt);
  }
  hasLoaded = true;
}

QCoro::Task<platform::Result<std::optional<FeedbackMessage>>> FeedbackService::send(QString text) {
  using Sent = std::optional<FeedbackMessage>;
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  const std::optional<QString> userId = defaults.string(QStringLiteral("user_id"));
  if (!userId) co_return platform::Error(QStringLiteral("FeedbackService"), 401, QStringLiteral("Sign in to send feedback."));
  const QString body = text.trimmed();
  // Blank text is a success without a message, which the caller can tell apart from an error.
  if (body.isEmpty()) co_return Sent();
  QJsonObject row;
  row.insert(QLatin1String("user_id"), *userId);
  row.insert(QLatin1String("user_email"), defaults.string(QStringLiteral("user_email")).value_or(QString()));
  row.insert(QLatin1String("from_developer"), false);
  row.insert(QLatin1String("body"), body);
  const platform::Result<QByteArray> reply =
      co_await SharingService::shared().post(QStringLiteral("feedback_messages"), platform::json::compact(row));
  if (!reply.ok()) co_return reply.error();
  // Signed out (or someone else signed in) meanwhile: the row is stored but not this list's.
  if (defaults.string(QStringLiteral("user_id")) != userId) co_return Sent();
  std::optional<std::vector<FeedbackMessage>> stored = FeedbackMessage::listFromJson(reply.value());
  // Without a stored row in the reply there is nothing to append, so the list is fetched again
  // below.
  if (stored && !stored->empty()) {
    const FeedbackMessage message = stored->front();
    messages.mutate([&message](std::vector<FeedbackMessage> &list) { list.push_back(message); });
    co_return Sent(message);
  }
  co_await load();
  if (messages().empty()) co_return Sent();
  co_return Sent(messages().back());
}

QCoro::Task<> FeedbackService::markSeen() {
  const std::optional<QString> userId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  QueryItems filter;
  if (!userId || unreadDeveloperMessageCount(messages()) < 1) co_return;
  // Taken once, so the backend rows and the local copies carry the same time.
  const QString now = platform::Iso8601::format(platform::Date::now());
  filter.emplace_back(QStringLiteral("user_id"), QStringLiteral("eq.") + *userId);
  filter.emplace_back(QStringLiteral("from_developer"), QStringLiteral("is.true"));
  // Rows that already have a time are left out, so they keep their earlier one.
  filter.emplace_back(QStringLiteral("seen_at"), QStringLiteral("is.null"));
  QJsonObject stamp;
  stamp.insert(QLatin1String("seen_at"), now);
  const platform::Result<void> done =
      co_await SharingService::shared().patch(QStringLiteral("feedback_messages"), filter, platform::json::compact(stamp));
  if (!done.ok() || platform::UserDefaults::standard().string(QStringLiteral("user_id")) != userId) co_return;
  messages.mutate([&now](std::vector<FeedbackMessage> &list) {
    for (FeedbackMessage &m : list)
      if (m.fromDeveloper && (!m.seenAt || m.seenAt->isEmpty())) m.seenAt = now;
  });
}

void FeedbackService::reset() {
  // Does not cancel a request in flight; such a reply is dropped only when the stored `user_id`
  // has changed by then.
  messages.set(std::vector<FeedbackMessage>());
  hasLoaded = false;
  errorMessage.set(std::nullopt);
}

}  // namespace vantry
