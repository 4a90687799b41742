/*
 * Keeps the signed-in user's poke lists in step with the backend table. A load asks currentUser
 * who is signed in, fetches rows through SharingService, decodes them and updates a published
 * list. A new value of the realtime poke counter starts refreshIncoming, which announces new pokes
 * and, while a thread is open, goes on to markSeen. The user can change during a request, so
 * refreshIncoming, loadLatest and loadSent check the user again after the reply, before they touch
 * a list.
 */
#include "PokeService.h"

#include "Account/AuthManager.h"
#include "Backend/BackendSettings.h"
#include "Backend/PostgrestQuery.h"
#include "Social/SharingService.h"
#include "Filter/FilterStatusRealtime.h"
#include "Social/FriendChatStyle.h"

#include "platform/core/Async.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonObject>

#include <algorithm>

namespace vantry {
namespace {
// Handed out by reference so that shared() can fill it and the test reset can empty it.
std::unique_ptr<PokeService> &sharedPokeService() {
  static std::unique_ptr<PokeService> instance;
  return instance;
}

const QString kPokesTable = QStringLiteral("pokes");

std::optional<QString> pokeUserId() { return friend_chat::signedInUserId(); }
// The user id is part of both keys, so accounts on one machine do not share their remembered ids.
QString pokeNotifiedKey(const QString &me) { return QStringLiteral("poke.notified.") + me; }
QString acknowledgedKey(const QString &me) { return QStringLiteral("poke.acknowledged.") + me; }
std::set<QString> rememberedPokeIds(const QString &key) {
  const QStringList list = platform::UserDefaults::standard().stringArray(key);
  return {list.begin(), list.end()};
}

// Queries and bodies are built outside the coroutines (GCC 12 and braced lists).
QueryItems pokeQuery(std::initializer_list<std::pair<const char *, QString>> list) {
  QueryItems out;
  for (const auto &[name, value] : list) out.emplace_back(QString::fromLatin1(name), value);
  return out;
}
// The ascending order is what makes unread oldest first. If more than 200 rows are unseen, the
// oldest 200 come back.
QueryItems incomingQuery(const QString &me) {
  return pokeQuery({{"to_user_id", postgrest::eq(me)}, {"seen_at", QStringLiteral("is.null")},
                {"order", QStringLiteral("created_at.asc")}, {"limit", QStringLiteral("200")}});
}
// The newest pokes of the thread; the caller turns them oldest first.
QueryItems threadQuery(const QString &me, const QString &friendId) {
  // One pair for each direction, joined by "or", so the thread holds what both sides wrote. The
  // friend's id goes into the filter text as it stands, which is why thread() first requires a
  // UUID.
  const auto pair = [](const QString &from, const QString &to) {
    return QStringLiteral("and(from_user_id.eq.%1,to_user_id.eq.%2)").arg(from, to);
  };
  return pokeQuery({{"or", u'(' + pair(me, friendId) + u',' + pair(friendId, me) + u')'},
                {"order", QStringLiteral("created_at.desc")},
                {"limit", QString::number(PokeService::kThreadLimit)}});
}
// The limit is for all friends together: a friend whose last poke lies beyond the newest 500 rows
// gets no entry from this load.
QueryItems latestQuery(const QString &me) {
  return pokeQuery({{"or", QStringLiteral("(from_user_id.eq.%1,to_user_id.eq.%1)").arg(me)},
                {"order", QStringLiteral("created_at.desc")}, {"limit", QStringLiteral("500")}});
}
QueryItems sentQuery(const QString &me) {
  return pokeQuery({{"from_user_id", postgrest::eq(me)}, {"order", QStringLiteral("created_at.desc")},
                {"limit", QStringLiteral("200")}});
}
QByteArray insertBody(const QString &me, const QString &to, const std::optional<QString> &habitId,
                      const std::optional<QString> &habitName, const QString &message) {
  const QString trimmed = message.trimmed();
  QJsonObject body{{QStringLiteral("from_user_id"), me},
                   {QStringLiteral("to_user_id"), to},
                   {QStringLiteral("from_username"),
                    platform::UserDefaults::standard().string(QStringLiteral("user_email")).value_or(QString())},
                   {QStringLiteral("message"), trimmed.isEmpty() ? kDefaultPokeText : trimmed}};
  // A habit id that is not a UUID is left out and the poke still goes, with the habit name if
  // there is one.
  if (habitId && postgrest::isUuid(*habitId)) body.insert(QStringLiteral("habit_id"), *habitId);
  if (habitName && !habitName->isEmpty()) body.insert(QStringLiteral("habit_name"), *habitName);
  return platform::json::compact(body);
}
QByteArray seenBody() {
  return platform::json::compact(
      QJsonObject{{QStringLiteral("seen_at"), platform::Iso8601::format(platform::Date::now())}});
}
QueryItems idsQuery(const QString &list) { return pokeQuery({{"id", list}}); }
QByteArray chatPushBody(const QString &pokeId) {
  return platform::json::compact(QJsonObject{{QStringLiteral("poke_id"), pokeId}});
}
platform::Error signInToPoke() {
  return platform::Error(QStringLiteral("PokeService"), 401, QStringLiteral("Sign in to poke a friend."));
}
std::vector<QString> idsOf(const std::vector<Poke> &pokes) {
  std::vector<QString> ids;
  for (const Poke &p : pokes) ids.push_back(p.id);
  return ids;
}
// The friend's unread pokes, then the thread's unseen ones from the friend to me; one per id.
std::vector<QString> pokesToMarkSeen(const std::vector<Poke> &unread, const std::vector<Poke> &thread,
                                     const QString &friendUserId, const QString &me) {
  std::vector<QString> order;
  std::set<QString> collected;
  for (const Poke &p : unread)
    if (p.fromUserId == friendUserId && collected.insert(p.id).second) order.push_back(p.id);
  for (const Poke &p : thread)
    if (p.fromUserId == friendUserId && p.toUserId == me && !p.seenAt && collected.insert(p.id).second)
      order.push_back(p.id);
  return order;
}
}  // namespace

PokeService &PokeService::shared() {
  auto &p = sharedPokeService();
  if (!p) p = std::make_unique<PokeService>();
  return *p;
}
void PokeService::resetSharedForTesting() { sharedPokeService().reset(); }

PokeService::PokeService() {
  // Each later value of the realtime poke signal starts a refresh.
  FilterStatusRealtime &hub = FilterStatusRealtime::shared();
  // Read before subscribing, so the value already there does not start a refresh.
  lastPokesSeq_ = hub.pokesSeq.get();
  // alive_ is owned by the service alone, so this weak copy expires with it and a late call
  // returns before it touches the service.
  std::weak_ptr<bool> alive = alive_;
  hubToken_ = hub.subscribe([this, alive, &hub] {
    if (alive.expired()) return;
    const qint64 seq = hub.pokesSeq.get();
    // The hub can call without a new poke value; only a changed counter starts a request.
    if (seq == lastPokesSeq_) return;
    lastPokesSeq_ = seq;
    platform::detach(refreshIncoming());
  });
  // Holding the core lets the destructor remove its listener even when the hub itself is already
  // gone.
  hubCore_ = hub.observableCore();
}

PokeService::~PokeService() {
  *alive_ = false;
  if (hubCore_) hubCore_->listeners.erase(hubToken_);
}

std::optional<QString> PokeService::currentUser() {
  std::optional<QString> me = pokeUserId();
  // Runs before the new owner is noted, because the reset clears listsOwner_ as well. While nobody
  // is signed in the lists stay, until resetForSignOut is called or another user appears.
  if (me && listsOwner_ && *listsOwner_ != *me) resetForSignOut();
  if (me) listsOwner_ = me;
  return me;
}

// Lists that are already empty are not assigned again. incomingSeq keeps its count, since it only
// marks that something arrived.
void PokeService::resetForSignOut() {
  listsOwner_.reset();
  openThreadUserId.reset();
  if (!sent.get().empty()) sent = {};
  if (!unread.get().empty()) unread = {};
  if (!latest.get().empty()) latest = {};
  if (threadToOpen.get()) threadToOpen = std::nullopt;
}

int PokeService::unreadCount(const QString &userId) const {
  const std::vector<Poke> &list = unread.get();
  return int(std::count_if(list.begin(), list.end(), [&](const Poke &p) { return p.fromUserId == userId; }));
}

void PokeService::rememberIds(const std::vector<QString> &ids, const QString &key) {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  QStringList list = defaults.stringArray(key);
  for (const QString &id : ids)
    if (!list.contains(id)) list.append(id);
  // Drops the oldest ids from the front: 598 remembered and 5 new make 603, so the first 3 go. An
  // id already in the list keeps its old place.
  if (list.size() > kRememberedIds) list = list.mid(list.size() - kRememberedIds);
  defaults.set(key, QJsonValue::fromVariant(list));
}

std::map<QString, Poke> PokeService::mergeLatest(const std::vector<Poke> &pokes, const QString &me,
                                                 std::map<QString, Poke> latest) {
  for (const Poke &p : pokes) {
    // The key is the other person, whichever of the two sent the poke.
    const QString key = p.fromUserId == me ? p.toUserId : p.fromUserId;
    const auto it = latest.find(key);
    if (it != latest.end()) {
      if (const auto held = pokeTimestamp(it->second.createdAt)) {
        // A poke without a readable time counts as the oldest possible, so it never replaces one
        // with a readable time. A held poke whose own time is unreadable is always replaced. On
        // equal times the held one stays, and the rows may come in any order: 9:00 and 11:00
        // merged into a held 10:00 leave 11:00.
        const platform::Date mine = pokeTimestamp(p.createdAt).value_or(platform::Date::distantPast());
        if (!(*held < mine)) continue;
      }
    }
    latest[key] = p;
  }
  return latest;
}

QCoro::Task<> PokeService::refreshIncoming() {
  const std::optional<QString> me = currentUser();
  if (!me) co_return;
  const QueryItems query = incomingQuery(*me);
  const platform::Result<QByteArray> reply = co_await SharingService::shared().get(kPokesTable, query);
  if (!reply.ok()) co_return;
  const std::optional<std::vector<Poke>> loaded = decodePokes(reply.value());
  // A reply that does not decode leaves unread as it was. The second check drops a reply that
  // belongs to a user who has since signed out or changed.
  if (!loaded || pokeUserId() != me) co_return;

  // markSeen notes an id here before its PATCH goes out, so a row can still arrive as unseen after
  // the user has read it.
  const std::set<QString> acknowledged = rememberedPokeIds(acknowledgedKey(*me));
  std::vector<Poke> fresh;
  std::vector<QString> seenButUnmarked;  // acknowledged here, still unseen on the backend
  for (const Poke &p : *loaded) {
    if (acknowledged.count(p.id)) seenButUnmarked.push_back(p.id);
    else fresh.push_back(p);
  }

  // Must be read before the fresh ids are remembered below, or no new poke would ever be
  // announced.
  const std::set<QString> notified = rememberedPokeIds(pokeNotifiedKey(*me));
  for (const Poke &p : fresh) {
    // Skips a poke announced before, one the backend marks as pushed, and one whose sender's chat
    // is open.
    if (notified.count(p.id) || p.pushedAt || (openThreadUserId && *openThreadUserId == p.fromUserId)) continue;
    postNotification(p);
  }
  // Skipped pokes are remembered too, so a poke that arrived while its chat was open is not
  // announced after the chat closes.
  rememberIds(idsOf(fresh), pokeNotifiedKey(*me));

  // The old ids have to be taken before unread is replaced. With 1 and 2 held, a reply of 2 and 3
  // raises incomingSeq by one, while a reply of 2 alone leaves it.
  std::set<QString> before;
  for (const Poke &p : unread.get()) before.insert(p.id);
  const bool brought = std::any_of(fresh.begin(), fresh.end(), [&](const Poke &p) { return !before.count(p.id); });
  // Comes before the move below, which empties fresh.
  latest = mergeLatest(fresh, *me, latest.get());
  unread = std::move(fresh);
  if (brought) incomingSeq = incomingSeq.get() + 1;

  if (openThreadUserId) {
    // With no thread rows, markSeen works from the unread list that was just replaced.
    const std::vector<Poke> none;
    co_await markSeen(*openThreadUserId, none);
  } else {
    updateBadge();
  }
  // A seen mark whose PATCH failed earlier goes out again, so the sender does see it.
  if (!seenButUnmarked.empty()) co_await patchSeen(seenButUnmarked);
}

QCoro::Task<platform::Result<std::vector<Poke>>> PokeService::thread(QString friendUserId) {
  const std::optional<QString> me = currentUser();
  // An id that is not a UUID gives an empty thread, not an error, and sends no request.
  if (!me || !postgrest::isUuid(friendUserId)) co_return std::vector<Poke>{};
  const QueryItems query = threadQuery(*me, friendUserId);
  const platform::Result<QByteArray> reply = co_await SharingService::shared().get(kPokesTable, query);
  if (!reply.ok()) co_return reply.error();
  std::optional<std::vector<Poke>> pokes = decodePokes(reply.value());
  if (!pokes) co_return std::vector<Poke>{};
  // The query asks for descending order so that the limit keeps the newest rows; only then are
  // they turned round.
  std::reverse(pokes->begin(), pokes->end());
  co_return std::move(*pokes);
}

QCoro::Task<> PokeService::markSeen(QString friendUserId, std::vector<Poke> thread) {
  const std::optional<QString> me = currentUser();
  if (!me) co_return;
  // Both arguments are held by value, so they stay valid while the coroutine waits.
  const std::vector<QString> order = pokesToMarkSeen(unread.get(), thread, friendUserId, *me);
  if (order.empty()) co_return;
  const std::set<QString> collected(order.begin(), order.end());

  // Everything local is done before the request, so the badge and lists change at once. If the
  // PATCH fails, the acknowledged list lets refreshIncoming send the mark again.
  std::vector<Poke> left;
  for (const Poke &p : unread.get())
    if (!collected.count(p.id)) left.push_back(p);
  unread = std::move(left);
  rememberIds(order, acknowledgedKey(*me));
  // Also counted as announced, because a poke found only in the thread may never have passed
  // through refreshIncoming.
  rememberIds(order, pokeNotifiedKey(*me));
  clearDeliveredNotifications(collected, friendUserId);
  updateBadge();
  co_await patchSeen(order);
}

QCoro::Task<bool> PokeService::patchSeen(std::vector<QString> ids) {
  const std::optional<QString> list = postgrest::inList(ids);
  // No request goes out when the ids give no filter. Both callers drop the result and rely on the
  // acknowledged list for another try.
  if (!list) co_return false;
  const QueryItems query = idsQuery(*list);
  const platform::Result<void> done = co_await SharingService::shared().patch(kPokesTable, query, seenBody());
  co_return done.ok();
}

QCoro::Task<> PokeService::loadLatest() {
  const std::optional<QString> me = currentUser();
  if (!me) co_return;
  const QueryItems query = latestQuery(*me);
  const platform::Result<QByteArray> reply = co_await SharingService::shared().get(kPokesTable, query);
  if (!reply.ok()) co_return;
  const std::optional<std::vector<Poke>> pokes = decodePokes(reply.value());
  if (!pokes || pokeUserId() != me) co_return;
  // Merged into the list as it is now, after the wait, so a newer poke that arrived meanwhile is
  // kept.
  latest = mergeLatest(*pokes, *me, latest.get());
}

QCoro::Task<> PokeService::loadSent() {
  const std::optional<QString> me = currentUser();
  if (!me) co_return;
  const QueryItems query = sentQuery(*me);
  const platform::Result<QByteArray> reply = co_await SharingService::shared().get(kPokesTable, query);
  if (!reply.ok()) co_return;
  std::optional<std::vector<Poke>> pokes = decodePokes(reply.value());
  if (!pokes || pokeUserId() != me) co_return;
  // Replaces the whole list, unlike latest, and keeps the query's newest-first order.
  sent = std::move(*pokes);
}

QCoro::Task<platform::Result<void>> PokeService::send(QString toUserId, std::optional<QString> habitId,
                                                      std::optional<QString> habitName, QString message) {
  const std::optional<QString> me = currentUser();
  if (!me) co_return signInToPoke();
  const QByteArray body = insertBody(*me, toUserId, habitId, habitName, message);
  const platform::Result<QByteArray> reply = co_await SharingService::shared().post(kPokesTable, body);
  if (!reply.ok()) co_return reply.error();
  const std::optional<std::vector<Poke>> inserted = decodePokes(reply.value());
  // The insert itself succeeded, so unreadable rows are no failure; the sent list is fetched again
  // instead. No push is requested on this path, as there is no poke id.
  if (!inserted) {
    co_await loadSent();
    co_return platform::Result<void>::success();
  }
  // The new rows go in front to keep the list newest first.
  std::vector<Poke> all = *inserted;
  for (const Poke &p : sent.get()) all.push_back(p);
  sent = std::move(all);
  latest = mergeLatest(*inserted, *me, latest.get());
  // Detached, so the sender does not wait for the push and its outcome cannot change the result.
  for (const Poke &p : *inserted) platform::detach(requestChatPush(p.id));
  co_return platform::Result<void>::success();
}

// Takes the id by value because send detaches this coroutine and its own rows may be gone before
// the token arrives.
QCoro::Task<> PokeService::requestChatPush(QString pokeId) {
  const std::optional<QString> token = co_await AuthManager::shared().validAccessToken();
  // Without a token the push is skipped silently; the poke is already stored.
  if (!token || token->isEmpty()) co_return;
  const BackendSettings settings = BackendSettings::current();
  const QUrl url(settings.projectURL + QStringLiteral("/functions/v1/chat-push"));
  // The token never goes out over a clear connection to another machine.
  if (!settings.isConfigured() || !platform::isSecureOrLocal(url)) co_return;
  platform::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.header("Authorization", "Bearer " + token->toUtf8())
      .header("apikey", settings.anonKey.toUtf8())
      .header("Content-Type", "application/json");
  request.body = chatPushBody(pokeId);
  // Whatever comes back, the poke is sent; the push is a courtesy.
  const platform::HttpResponse ignored = co_await platform::HttpClient::shared().send(std::move(request));
  Q_UNUSED(ignored);
}

}  // namespace vantry
