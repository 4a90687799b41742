/*
 * Keeps one realtime connection and turns its broadcasts into changes of published values.
 * client() builds the connection on first use and subscribes to account changes; the watch methods
 * then open channels and attach listeners that raise counters or stamp lastChange. The channel
 * records in Channels are updated before a coroutine suspends, so calls that run during the wait
 * see the new state. When a signed-in user signs out or is replaced, the channels are dropped and
 * have to be watched again, while the published values stay as they were.
 */
#include "FilterStatusRealtime.h"

#include "FilterAccount.h"

#include "Backend/ServerReachability.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/RealtimeClient.h"
#include "platform/core/UserDefaults.h"

#include <QJsonObject>

namespace vantry {

namespace {
// Hands out the pointer itself by reference, so that shared() and resetSharedForTesting() change
// the same variable.
FilterStatusRealtime *&realtimeHubInstance() {
  static FilterStatusRealtime *hub = nullptr;
  return hub;
}

// The realtime endpoint normally lives on the backend's own address; a
// deployment (or the local backend) may serve it elsewhere.
QString realtimeBaseURL() {
  // The environment wins over the stored setting, which wins over the account's backend address.
  // Values are trimmed first, so one of blanks alone counts as unset and falls through to the next
  // source.
  const QString fromEnvironment = qEnvironmentVariable("VANTRY_REALTIME_URL").trimmed();
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const QString stored =
      platform::UserDefaults::standard().string(QStringLiteral("VANTRY_REALTIME_URL")).value_or(QString()).trimmed();
  return stored.isEmpty() ? FilterAccount::current().backendURL : stored;
}
}  // namespace

// `client` is declared first and so destroyed last, after the channel pointers below it.
struct FilterStatusRealtime::Channels {
  using Channel = platform::RealtimeClient::Channel;
  std::unique_ptr<platform::RealtimeClient> client;
  std::map<QString, std::shared_ptr<Channel>> owners;
  std::map<QString, int> ownerListeners;
  std::shared_ptr<Channel> catalog;
  int catalogListener = 0;
  std::shared_ptr<Channel> friends;
  int friendsListener = 0;
  // Set and cleared together with `friends`; watchFriends() compares against it to tell whether
  // the right user's channel is open.
  std::optional<QString> friendsUserId;
  // The account the channels were opened for.
  std::shared_ptr<platform::detail::ObservableCore> authCore;
  int authSubscription = 0;
  // Empty while nobody is signed in; onAccountChanged() compares it with the current user to tell
  // a token refresh from a change of user.
  std::optional<QString> accountUserId;
};

FilterStatusRealtime &FilterStatusRealtime::shared() {
  FilterStatusRealtime *&hub = realtimeHubInstance();
  if (!hub) hub = new FilterStatusRealtime();
  return *hub;
}

void FilterStatusRealtime::resetSharedForTesting() {
  FilterStatusRealtime *&hub = realtimeHubInstance();
  // References obtained from shared() earlier dangle after this. Deleting a null hub does nothing.
  delete hub;
  hub = nullptr;
}

FilterStatusRealtime::FilterStatusRealtime() : channels_(std::make_unique<Channels>()) {}

FilterStatusRealtime::~FilterStatusRealtime() {
  // The account's callback captures `this`, so it must go before the hub does. authCore shares
  // ownership of the listener table, and is null if client() never subscribed.
  if (channels_->authCore) channels_->authCore->listeners.erase(channels_->authSubscription);
}

platform::RealtimeClient &FilterStatusRealtime::client() {
  Channels &c = *channels_;
  if (!c.client) {
    const FilterAccount::Source &account = FilterAccount::current();
    platform::RealtimeClient::Options options;
    // The address and the key are read once, when the client is built; the access token is fetched
    // through a callback, so it can change during the client's life.
    options.url = platform::RealtimeClient::websocketURL(realtimeBaseURL(), account.anonKey);
    options.apiKey = account.anonKey;
    options.accessToken = [] { return FilterAccount::validAccessToken(); };
    options.connectionChanged = [](bool open) { ServerReachability::shared().noteRealtime(open); };
    c.client = std::make_unique<platform::RealtimeClient>(std::move(options));
    // Channels belong to the account that opened them: a sign-out or another
    // user's sign-in leaves them all, and a refreshed token reaches them.
    c.accountUserId = FilterAccount::currentUserId();
    if (account.account) {
      c.authCore = account.account->observableCore();
      // Subscribed after `client` is set, which lets onAccountChanged() use c.client without a
      // check.
      c.authSubscription = account.account->subscribe([this] { onAccountChanged(); });
    }
  }
  return *c.client;
}

// From user A to nobody or to user B, the channels are left. From nobody to A, the user is only
// recorded and open channels stay. With A unchanged, the client refreshes its token.
void FilterStatusRealtime::onAccountChanged() {
  Channels &c = *channels_;
  const std::optional<QString> user = FilterAccount::currentUserId();
  if (user != c.accountUserId) {
    const bool hadUser = c.accountUserId.has_value();
    c.accountUserId = user;
    if (hadUser) leaveAll();
    return;
  }
  if (user) platform::detach(c.client->refreshAccessToken());
}

// The records are cleared without waiting for the removals, so a watch call made right afterwards
// opens a fresh channel.
void FilterStatusRealtime::leaveAll() {
  Channels &c = *channels_;
  // Walks a copy, so a change to `owners` during a removal cannot invalidate the loop.
  for (const auto &[owner, channel] : std::map(c.owners)) platform::detach(c.client->removeChannel(channel));
  c.owners.clear();
  c.ownerListeners.clear();
  if (c.catalog) platform::detach(c.client->removeChannel(c.catalog));
  c.catalog.reset();
  c.catalogListener = 0;
  if (c.friends) platform::detach(c.client->removeChannel(c.friends));
  c.friends.reset();
  c.friendsListener = 0;
  c.friendsUserId.reset();
}

QCoro::Task<> FilterStatusRealtime::subscribeOwner(QString ownerId) {
  platform::RealtimeClient &rt = client();
  Channels &c = *channels_;
  auto channel = rt.channel(QStringLiteral("filter:") + ownerId);
  // Stored before the first suspension, so a concurrent watch sees it.
  if (auto old = c.owners.find(ownerId); old != c.owners.end() && c.ownerListeners.count(ownerId))
    rt.removeListener(old->second, c.ownerListeners[ownerId]);
  c.owners[ownerId] = channel;
  // The payload is ignored; the broadcast itself is the news. seq_ is shared by the owners and
  // keeps repeats apart: two broadcasts for "a" give {a, 1} and {a, 2}, which would otherwise
  // compare equal.
  c.ownerListeners[ownerId] = rt.onBroadcast(channel, QStringLiteral("status"), [this, ownerId](const QJsonObject &) {
    ++seq_;
    lastChange = Change{ownerId, seq_};
  });
  co_await rt.subscribe(channel);
}

QCoro::Task<> FilterStatusRealtime::closeOwner(QString ownerId) {
  Channels &c = *channels_;
  const auto it = c.owners.find(ownerId);
  if (it == c.owners.end()) co_return;
  // Copied out because erasing the entry below would drop the map's reference before
  // removeChannel() uses the channel.
  const auto channel = it->second;
  if (auto l = c.ownerListeners.find(ownerId); l != c.ownerListeners.end()) {
    c.client->removeListener(channel, l->second);
    c.ownerListeners.erase(l);
  }
  // Erased before the wait, so a watch() during the removal opens the owner anew instead of taking
  // it for open.
  c.owners.erase(it);
  co_await c.client->removeChannel(channel);
}

QCoro::Task<> FilterStatusRealtime::watch(QString ownerId) {
  if (ownerId.isEmpty() || channels_->owners.count(ownerId)) co_return;
  co_await subscribeOwner(ownerId);
}

// With "a" and "b" open and "b", "c" wanted, this closes "a", opens "c" and leaves "b" connected
// throughout.
QCoro::Task<> FilterStatusRealtime::setWatchedOwners(QStringList ownerIds) {
  QStringList wanted;
  for (const QString &id : ownerIds)
    if (!id.isEmpty() && !wanted.contains(id)) wanted.push_back(id);
  // watchedOwners() returns a snapshot, which is needed because closeOwner() erases from the map
  // inside the loop.
  for (const QString &open : watchedOwners())
    if (!wanted.contains(open)) co_await closeOwner(open);
  for (const QString &id : wanted)
    if (!channels_->owners.count(id)) co_await subscribeOwner(id);
}

QCoro::Task<> FilterStatusRealtime::watchCatalog() {
  if (channels_->catalog) co_return;
  platform::RealtimeClient &rt = client();
  Channels &c = *channels_;
  c.catalog = rt.channel(QStringLiteral("catalog"));
  c.catalogListener =
      rt.onBroadcast(c.catalog, QStringLiteral("updated"), [this](const QJsonObject &) { catalogSeq = catalogSeq + 1; });
  // A local reference keeps the channel alive through the wait even if leaveAll() resets c.catalog
  // meanwhile.
  const auto channel = c.catalog;
  co_await rt.subscribe(channel);
}

QCoro::Task<> FilterStatusRealtime::watchFriends(QString userId) {
  if (userId.isEmpty() || channels_->friendsUserId == userId) co_return;
  platform::RealtimeClient &rt = client();
  Channels &c = *channels_;
  // One friends channel is held at a time. The old one's fields are cleared before the wait, so
  // leaveAll() running meanwhile does not remove it a second time.
  if (c.friends) {
    const auto previous = c.friends;
    rt.removeListener(previous, c.friendsListener);
    c.friends.reset();
    c.friendsListener = 0;
    c.friendsUserId.reset();
    co_await rt.removeChannel(previous);
  }
  co_await openFriends(userId);
}

QCoro::Task<> FilterStatusRealtime::openFriends(QString userId) {
  platform::RealtimeClient &rt = client();
  Channels &c = *channels_;
  const auto channel = rt.channel(QStringLiteral("friends:") + userId);
  c.friends = channel;
  c.friendsUserId = userId;
  c.friendsListener = rt.onBroadcast(channel, QStringLiteral("changed"), [this](const QJsonObject &message) {
    const QJsonValue payload = message.value(QStringLiteral("payload"));
    // The change description may sit under "payload" or be the message itself; both shapes are
    // read alike.
    const QJsonObject about = payload.isObject() ? payload.toObject() : message;
    const QJsonValue table = about.value(QStringLiteral("table"));
    // A missing or non-text table reads as an empty name. It fails the "pokes" test and then
    // counts as a friendship change through the isString() check; a table name not listed here
    // raises friendsDataSeq.
    const QString name = table.toString();
    if (name == u"pokes")
      pokesSeq = pokesSeq + 1;
    else if (!table.isString() || name == u"friends" || name == u"friend_requests")
      friendsSeq = friendsSeq + 1;
    else
      friendsDataSeq = friendsDataSeq + 1;
  });
  co_await rt.subscribe(channel);
}

QStringList FilterStatusRealtime::watchedOwners() const {
  QStringList out;
  for (const auto &[id, channel] : channels_->owners) out.push_back(id);
  return out;
}

}  // namespace vantry
