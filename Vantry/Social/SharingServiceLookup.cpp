// User look-up by e-mail, friend invitations and the alerts for new friend
// requests, for SharingService.
#include "SharingService.h"

#include "Backend/RowDecoding.h"
#include "Habits/DisplayNameFromEmail.h"

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace vantry {
namespace sharing_lookup_detail {

QueryItems unseenRequestsQuery(const QString &userId) {
  QueryItems items;
  items.emplace_back(QStringLiteral("to_user"), postgrest::eq(userId));
  items.emplace_back(QStringLiteral("seen_at"), QStringLiteral("is.null"));
  items.emplace_back(QStringLiteral("order"), QStringLiteral("created_at.asc"));
  items.emplace_back(QStringLiteral("limit"), QStringLiteral("20"));
  return items;
}

QByteArray lookupBatchBody(const std::vector<QString> &emails, size_t from, size_t to) {
  QJsonArray batch;
  for (size_t i = from; i < to; ++i) batch.append(emails[i]);
  QJsonObject body;
  body.insert(QLatin1String("lookup_emails"), batch);
  return platform::json::compact(body);
}

// Awaits one poster call; resumes at once when the poster answers inline.
class PostedNotification {
 public:
  PostedNotification(SharingService::NotificationPoster poster, QString id, QString title, QString body)
      : poster_(std::move(poster)), id_(std::move(id)), title_(std::move(title)), body_(std::move(body)) {}
  bool await_ready() const { return !poster_; }
  bool await_suspend(std::coroutine_handle<> h) {
    std::shared_ptr<State> state = state_;
    poster_(id_, title_, body_, [state](bool added) {
      state->added = added;
      state->done = true;
      if (std::coroutine_handle<> waiting = std::exchange(state->waiter, nullptr)) waiting.resume();
    });
    if (state->done) return false;
    state->waiter = h;
    return true;
  }
  bool await_resume() const { return state_->added; }

 private:
  struct State {
    bool done = false;
    bool added = false;
    std::coroutine_handle<> waiter;
  };
  SharingService::NotificationPoster poster_;
  QString id_, title_, body_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

bool areFriends(const std::vector<Friend> &friends, const QString &me, const QString &other) {
  for (const Friend &f : friends)
    if ((f.userId == me && f.friendId == other) || (f.friendId == me && f.userId == other)) return true;
  return false;
}

QString askerName(const FriendRequest &r, const QString &me) {
  if (r.fromUser == me) return displayNameFromEmail(r.toUsername.value_or(r.toUser));
  return displayNameFromEmail(r.fromUsername.value_or(r.fromUser));
}

}  // namespace sharing_lookup_detail

QCoro::Task<platform::Result<std::optional<PartnerProfile>>> SharingService::findUserByEmail(QString email) {
  using Found = std::optional<PartnerProfile>;
  const QString trimmed = email.trimmed();
  if (trimmed.isEmpty()) co_return Found();
  QJsonObject body;
  body.insert(QLatin1String("lookup_email"), trimmed);
  const platform::Result<QByteArray> reply =
      co_await post(QStringLiteral("rpc/find_user_by_email"), platform::json::compact(body));
  if (!reply.ok()) co_return reply.error();
  QString error;
  const auto profiles = decodeBackendRows<PartnerProfile>(reply.value(), PartnerProfile::fromJson, &error);
  if (!profiles) co_return serviceError(error);
  if (profiles->empty()) co_return Found();
  co_return Found(profiles->front());
}

QCoro::Task<platform::Result<std::vector<PartnerProfile>>> SharingService::findUsersByEmails(
    std::vector<QString> emails) {
  std::vector<QString> addresses;
  for (const QString &e : emails)
    if (!e.trimmed().isEmpty()) addresses.push_back(e.trimmed());
  std::vector<PartnerProfile> found;
  // One call per batch of 200, one after another.
  for (size_t from = 0; from < addresses.size(); from += kLookupBatchSize) {
    const size_t to = std::min(addresses.size(), from + size_t(kLookupBatchSize));
    const platform::Result<QByteArray> reply = co_await post(
        QStringLiteral("rpc/find_users_by_emails"), sharing_lookup_detail::lookupBatchBody(addresses, from, to));
    if (!reply.ok()) co_return reply.error();
    QString error;
    const auto profiles = decodeBackendRows<PartnerProfile>(reply.value(), PartnerProfile::fromJson, &error);
    if (!profiles) co_return serviceError(error);
    found.insert(found.end(), profiles->begin(), profiles->end());
  }
  co_return found;
}

QCoro::Task<platform::Result<bool>> SharingService::sendFriendRequest(QString email) {
  const std::optional<QString> me = signedInUserId();
  if (!me) co_return serviceError(QStringLiteral("Sign in to add a friend."), 401);

  const platform::Result<std::optional<PartnerProfile>> lookup = co_await findUserByEmail(email);
  if (!lookup.ok()) co_return lookup.error();
  if (!lookup.value()) co_return serviceError(QStringLiteral("No Vantry user found with that email."), 404);
  const PartnerProfile profile = *lookup.value();
  if (profile.id == *me) co_return serviceError(QStringLiteral("You can't add yourself as a friend."), 422);
  if (sharing_lookup_detail::areFriends(friends.get(), *me, profile.id))
    co_return serviceError(profile.username + QStringLiteral(" is already your friend."), 409);

  co_await loadFriendRequests();
  // They asked first: accepting theirs makes the friendship.
  std::optional<FriendRequest> theirs;
  for (const FriendRequest &r : incomingRequests.get())
    if (r.fromUser == profile.id) {
      theirs = r;
      break;
    }
  if (theirs) {
    const platform::Result<void> accepted = co_await acceptFriendRequest(*theirs);
    if (!accepted.ok()) co_return accepted.error();
    co_return true;
  }
  for (const FriendRequest &r : outgoingRequests.get())
    if (r.toUser == profile.id)
      co_return serviceError(
          QStringLiteral("You've already asked ") + profile.username + QStringLiteral(". Waiting on them to accept."),
          409);

  QJsonObject body;
  body.insert(QLatin1String("from_user"), *me);
  body.insert(QLatin1String("to_user"), profile.id);
  body.insert(QLatin1String("from_username"),
              platform::UserDefaults::standard().string(QStringLiteral("user_email")).value_or(QString()));
  body.insert(QLatin1String("to_username"), profile.username);
  const platform::Result<QByteArray> inserted =
      co_await post(QStringLiteral("friend_requests"), platform::json::compact(body));
  if (!inserted.ok()) co_return inserted.error();
  co_await loadFriendRequests();
  co_return false;
}

QCoro::Task<> SharingService::notifyNewFriendRequests() {
  namespace d = sharing_lookup_detail;
  const std::optional<QString> me = signedInUserId();
  if (!me) co_return;
  const platform::Result<QByteArray> reply =
      co_await get(QStringLiteral("friend_requests"), d::unseenRequestsQuery(*me));
  if (!reply.ok()) co_return;
  const auto requests = decodeBackendRows<FriendRequest>(reply.value(), FriendRequest::fromBackendJson);
  if (!requests || requests->empty()) co_return;

  std::vector<QString> ids;
  for (const FriendRequest &r : *requests) {
    d::PostedNotification posted(notificationPoster_, QStringLiteral("friendrequest.") + r.id,
                                 d::askerName(r, *me) + QStringLiteral(" wants to be friends"),
                                 QStringLiteral("Open Friends to accept, and you'll see each other's habits."));
    const bool added = co_await posted;
    if (!added) platform::logInfo(QStringLiteral("a friend request alert could not be shown"));
    ids.push_back(r.id);  // marked seen whether or not its alert was shown
  }
  const std::optional<QString> inList = postgrest::inList(ids);
  if (!inList) co_return;
  QueryItems query;
  query.emplace_back(QStringLiteral("id"), *inList);
  QJsonObject body;
  body.insert(QLatin1String("seen_at"), platform::Iso8601::format(platform::Date::now()));
  const platform::Result<void> marked =
      co_await patch(QStringLiteral("friend_requests"), query, platform::json::compact(body));
  if (!marked.ok()) platform::logInfo(QStringLiteral("could not mark friend requests as seen"));
}

}  // namespace vantry
