/*
 * Keeps the signed-in user's waiver asks in step with the backend table and acts on the answers.
 * Each refresh reads the stored user id, fetches rows, drops them if the account changed
 * meanwhile, then updates the published lists and posts notifications. Ids kept in the user
 * defaults stop a later refresh from notifying or releasing the same row again. An approved ask is
 * parsed back into its target and the matching filter or habit change is released on this device.
 * A change of the realtime hub's friends counter starts both the arrivals and the decisions
 * refresh.
 */
#include "DelayWaiverService.h"

#include "HabitController.h"
#include "HabitPendingEditRules.h"

#include "Backend/PostgrestQuery.h"
#include "Backend/RowDecoding.h"
#include "Habits/HabitSeams.h"
#include "Filter/FilterStatusRealtime.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/DisplayNameFromEmail.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/Async.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <set>

namespace vantry {
namespace {
// A function static, so the slot exists from its first use and resetSharedForTesting can empty it
// for shared() to fill again.
std::unique_ptr<DelayWaiverService> &sharedDelayWaiverService() {
  static std::unique_ptr<DelayWaiverService> instance;
  return instance;
}

const QString kTable = QStringLiteral("delay_waivers");

// An empty stored id counts as signed out, so callers need only one test.
std::optional<QString> storedUserId() {
  const auto id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}
// The user id is part of both keys, so accounts on one device keep separate memories. One list
// holds asks already notified, the other decisions already dealt with.
QString notifiedKey(const QString &me) { return QStringLiteral("waiver.notified.") + me; }
QString actedKey(const QString &me) { return QStringLiteral("waiver.acted.") + me; }

std::set<QString> rememberedIds(const QString &key) {
  const QStringList list = platform::UserDefaults::standard().stringArray(key);
  return {list.begin(), list.end()};
}

// A missing or unreadable time becomes the distant past, which sorts the row last instead of
// dropping it.
platform::Date createdTime(const DelayWaiver &w) {
  return waiverTimestamp(w.createdAt).value_or(platform::Date::distantPast());
}
// The two overloads let mergeNewestFirst serve plain waivers and arrivals alike.
const DelayWaiver &waiverOf(const DelayWaiver &w) { return w; }
const DelayWaiver &waiverOf(const DelayWaiverArrival &a) { return a.waiver; }

// New items first so a fetched row replaces its stale copy; then newest first.
template <class T>
std::vector<T> mergeNewestFirst(const std::vector<T> &old, const std::vector<T> &fresh) {
  // The first item with an id wins. With fresh {b answered} and old {a, b open}, the open b is
  // skipped and the result holds the answered b and a, ordered by creation time.
  std::vector<T> out;
  std::set<QString> seen;
  for (const std::vector<T> *list : {&fresh, &old})
    for (const T &item : *list)
      if (seen.insert(waiverOf(item).id).second) out.push_back(item);
  // The comparison is turned round for newest first. Being stable, the sort leaves rows of equal
  // time in the order they were collected, fresh before old.
  std::stable_sort(out.begin(), out.end(),
                   [](const T &a, const T &b) { return createdTime(waiverOf(b)) < createdTime(waiverOf(a)); });
  return out;
}

// A failed request gives none, not an empty list, so the refreshes can keep what they already show
// instead of clearing it.
std::optional<std::vector<DelayWaiver>> decodeWaivers(const platform::Result<QByteArray> &reply) {
  if (!reply.ok()) return std::nullopt;
  return decodeBackendRows<DelayWaiver>(reply.value(), DelayWaiver::fromBackendJson);
}

// Queries and bodies are built outside the coroutines: GCC 12 miscompiles
// braced lists inside them.
QueryItems items(std::initializer_list<std::pair<const char *, QString>> list) {
  QueryItems out;
  for (const auto &[name, value] : list) out.emplace_back(QString::fromLatin1(name), value);
  return out;
}
// Oldest first with a limit of 20: when more asks are open, the longest waiting are listed and the
// rest move up as those are answered.
QueryItems arrivalsQuery(const QString &me) {
  return items({{"to_user_id", postgrest::eq(me)}, {"decided_at", QStringLiteral("is.null")},
                {"order", QStringLiteral("created_at.asc")}, {"limit", QStringLiteral("20")}});
}
// The 40 latest decisions, newest first; refreshDecisions walks them backwards.
QueryItems decisionsQuery(const QString &me) {
  return items({{"from_user_id", postgrest::eq(me)}, {"decided_at", QStringLiteral("not.is.null")},
                {"order", QStringLiteral("decided_at.desc")}, {"limit", QStringLiteral("40")}});
}
QueryItems mineQuery(const QString &me) {
  return items({{"from_user_id", postgrest::eq(me)}, {"order", QStringLiteral("created_at.desc")},
                {"limit", QStringLiteral("100")}});
}
// Matches both directions in one request: for ids A and B the value is
// "(and(from_user_id.eq.A,to_user_id.eq.B),and(from_user_id.eq.B,to_user_id.eq.A))". The ids go in
// unescaped, so the caller must have checked that they are UUIDs.
QueryItems withFriendQuery(const QString &me, const QString &friendId) {
  const auto pair = [](const QString &from, const QString &to) {
    return QStringLiteral("and(from_user_id.eq.%1,to_user_id.eq.%2)").arg(from, to);
  };
  return items({{"or", u'(' + pair(me, friendId) + u',' + pair(friendId, me) + u')'},
                {"order", QStringLiteral("created_at.asc")}, {"limit", QStringLiteral("200")}});
}
QueryItems byIdQuery(const QString &id) { return items({{"id", postgrest::eq(id)}}); }
// Matches by sender and target, whichever friend was asked. The null test on "decided_at" keeps a
// row answered in the meantime, even if the local copy still looks open.
QueryItems withdrawQuery(const QString &me, const QString &key) {
  return items({{"from_user_id", postgrest::eq(me)}, {"target", postgrest::eq(key)},
                {"decided_at", QStringLiteral("is.null")}});
}
QByteArray askBody(const QString &me, const QString &friendId, const DelayWaiverTarget &target,
                   const QString &subject, const std::optional<QString> &detail,
                   const std::optional<platform::Date> &landsAt, const std::optional<QString> &message) {
  // "from_username" carries the stored email, or empty text when there is none; on the friend's
  // side askerName turns it into a display name.
  QJsonObject body{{QStringLiteral("from_user_id"), me},
                   {QStringLiteral("to_user_id"), friendId},
                   {QStringLiteral("from_username"),
                    platform::UserDefaults::standard().string(QStringLiteral("user_email")).value_or(QString())},
                   {QStringLiteral("target"), target.key()},
                   {QStringLiteral("subject"), subject}};
  // Empty optional texts are left out of the row, as absent ones are.
  if (detail && !detail->isEmpty()) body.insert(QStringLiteral("detail"), *detail);
  if (landsAt) body.insert(QStringLiteral("lands_at"), waiverTimeText(*landsAt));
  if (message && !message->isEmpty()) body.insert(QStringLiteral("message"), *message);
  return platform::json::compact(body);
}
QByteArray answerBody(bool approved) {
  // One moment for both times. "seen_at" must go with the decision: refreshDecisions takes a
  // refusal without it as an ask that ended with the friendship.
  const QString now = waiverTimeText(platform::Date::now());
  return platform::json::compact(QJsonObject{{QStringLiteral("decided_at"), now},
                                             {QStringLiteral("approved"), approved},
                                             {QStringLiteral("seen_at"), now}});
}

platform::Error signInToAsk() {
  return platform::Error(QStringLiteral("DelayWaiverService"), 401, QStringLiteral("Sign in to ask a friend."));
}

// Resumes when the notification centre has taken (or refused) the request.
class Posted {
 public:
  // Posted at once, with the default sound.
  Posted(QString identifier, QString title, QString body)
      : request_{std::move(identifier), platform::NotificationContent{std::move(title), std::move(body)}, std::nullopt} {}
  bool await_ready() const { return false; }
  bool await_suspend(std::coroutine_handle<> h) {
    // The callback holds this state and not the awaiter, so what it writes stays valid however
    // long the notification centre keeps it.
    std::shared_ptr<State> state = state_;
    platform::NotificationCenter::current().add(request_, [state](bool) {
      state->done = true;
      if (std::coroutine_handle<> waiting = std::exchange(state->waiter, nullptr)) waiting.resume();
    });
    // The callback may already have run inside add(). It then found no waiter to resume, so
    // returning false lets the coroutine go on at once; suspending here would leave it waiting for
    // good.
    if (state_->done) return false;
    state_->waiter = h;
    return true;
  }
  void await_resume() const {}

 private:
  struct State {
    bool done = false;
    std::coroutine_handle<> waiter;
  };
  platform::NotificationRequest request_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
}  // namespace

namespace {
// Asks first, then answers, as the session's refresh reads them.
QCoro::Task<> refreshAfterBroadcast() {
  co_await DelayWaiverService::shared().refreshArrivals();
  co_await DelayWaiverService::shared().refreshDecisions();
}
}  // namespace

DelayWaiverService &DelayWaiverService::shared() {
  auto &p = sharedDelayWaiverService();
  if (!p) p = std::make_unique<DelayWaiverService>();
  return *p;
}
void DelayWaiverService::resetSharedForTesting() { sharedDelayWaiverService().reset(); }

DelayWaiverService::DelayWaiverService() {
  FilterStatusRealtime &hub = FilterStatusRealtime::shared();
  // Starts from the current count, so only broadcasts after construction cause a refresh.
  heardSeq_ = hub.friendsDataSeq.get();
  // Holding the core keeps the listener table alive for the destructor, whatever becomes of the
  // hub.
  hubCore_ = hub.observableCore();
  hubToken_ = hub.subscribe([this, &hub] {
    const qint64 seq = hub.friendsDataSeq.get();
    // The hub reports its other changes through the same subscription; an unchanged count means
    // this one was not about friends.
    if (seq == heardSeq_) return;
    heardSeq_ = seq;
    platform::detach(refreshAfterBroadcast());
  });
}

// The listener captures this, so it has to go before the object does.
DelayWaiverService::~DelayWaiverService() { hubCore_->listeners.erase(hubToken_); }

// The remembered ids stay in the defaults under their user, so someone who signs in again is not
// notified twice.
void DelayWaiverService::resetForSignOut() {
  mine.set({});
  arrivals.set({});
}

std::vector<DelayWaiver> DelayWaiverService::mergeWaivers(const std::vector<DelayWaiver> &old,
                                                          const std::vector<DelayWaiver> &fresh) {
  return mergeNewestFirst(old, fresh);
}
std::vector<DelayWaiverArrival> DelayWaiverService::mergeArrivals(const std::vector<DelayWaiverArrival> &old,
                                                                  const std::vector<DelayWaiverArrival> &fresh) {
  return mergeNewestFirst(old, fresh);
}

void DelayWaiverService::rememberIds(const std::vector<QString> &ids, const QString &key) {
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  QStringList list = defaults.stringArray(key);
  for (const QString &id : ids)
    if (!list.contains(id)) list << id;
  // Drops from the front, where the oldest ids are: 302 ids lose their first two. An id already
  // listed keeps its place and is not moved to the end.
  if (list.size() > kRememberedIds) list = list.mid(list.size() - kRememberedIds);
  defaults.set(key, QJsonArray::fromStringList(list));
}

std::optional<QString> DelayWaiverService::friendName(const QString &userId) const {
  return HabitSeams::installed().friendName(userId, storedUserId());
}

// The name from the friends list comes first, then the one made from the row's email, then a
// neutral phrase, so a notification has a subject even before the friends list has loaded.
QString DelayWaiverService::askerName(const DelayWaiver &waiver) const {
  if (const auto name = friendName(waiver.fromUserId)) return *name;
  if (waiver.fromUsername) return displayNameFromEmail(*waiver.fromUsername);
  return QStringLiteral("A friend");
}

// An answered ask does not count, so the change can be asked about again.
std::optional<DelayWaiver> DelayWaiverService::waiverFor(const DelayWaiverTarget &target) const {
  const QString key = target.key();
  for (const DelayWaiver &w : mine.get())
    if (w.target == key && !w.decidedAt) return w;
  return std::nullopt;
}

// Resumes whether the request was taken or refused; the outcome is not reported to the caller.
QCoro::Task<> DelayWaiverService::post(QString identifier, QString title, QString body) {
  Posted posted(std::move(identifier), std::move(title), std::move(body));
  co_await posted;
}

QCoro::Task<> DelayWaiverService::refreshArrivals() {
  const std::optional<QString> me = storedUserId();
  if (!me) co_return;
  const QueryItems query = arrivalsQuery(*me);
  const auto rows = decodeWaivers(co_await HabitSeams::installed().get(kTable, query));
  // The account may have changed while the request was under way; these rows then belong to the
  // earlier user and must not reach the lists or the remembered ids.
  if (!rows || storedUserId() != me) co_return;

  const QString key = notifiedKey(*me);
  const std::set<QString> notified = rememberedIds(key);
  std::vector<QString> ids;
  std::vector<DelayWaiverArrival> fresh;
  for (const DelayWaiver &w : *rows) {
    const QString name = askerName(w);
    if (!notified.count(w.id))
      co_await post(QStringLiteral("waiver.ask.") + w.id, name + QStringLiteral(" is asking you"),
                    waiverRequestText(name, w.subject, waiverTimeLeft(w.landsAt, platform::Date::now())));
    // Collected for known asks as well as new ones; rememberIds skips those it already holds.
    ids.push_back(w.id);
    fresh.push_back(DelayWaiverArrival{w, name});
  }
  // Written after the loop, once the notification centre has replied to each new post.
  rememberIds(ids, key);
  // What the backend no longer lists as undecided (answered elsewhere,
  // withdrawn) leaves, so a stale ask never holds the window.
  arrivals.set(mergeArrivals(std::vector<DelayWaiverArrival>(), fresh));
}

QCoro::Task<> DelayWaiverService::refreshDecisions() {
  const std::optional<QString> me = storedUserId();
  if (!me) co_return;
  const QueryItems query = decisionsQuery(*me);
  const auto rows = decodeWaivers(co_await HabitSeams::installed().get(kTable, query));
  if (!rows || storedUserId() != me) co_return;
  // Merged, not replaced: the query returns only answered rows, so replacing would drop the user's
  // open asks. The fetched row takes the place of its open copy, and waiverFor stops finding it.
  mine.set(mergeWaivers(mine.get(), *rows));

  const QString key = actedKey(*me);
  const std::set<QString> acted = rememberedIds(key);
  // Oldest decision first.
  for (auto it = rows->rbegin(); it != rows->rend(); ++it) {
    const DelayWaiver w = *it;
    // A row skipped here or by the tests below is not remembered, so it is looked at again while
    // the query still returns it.
    if (acted.count(w.id) || w.fromUserId != *me) continue;
    const std::optional<DelayWaiverTarget> target = DelayWaiverTarget::fromKey(w.target);
    const bool habitTarget = target && (target->kind == DelayWaiverTarget::Kind::habitEdit ||
                                        target->kind == DelayWaiverTarget::Kind::habitDelay);
    // Habits still on their way in: the next refresh finds the habit and releases it.
    if (habitTarget && HabitController::shared().isRestoringHabits.get()) continue;
    const std::optional<QString> answerer = friendName(w.toUserId);
    // Only a friend other than me lets a change through: an approval from
    // anyone else is a row the backend should not have taken. Left for a
    // later refresh, as the friends list may not be loaded yet.
    if (w.approved && (!answerer || w.toUserId.compare(*me, Qt::CaseInsensitive) == 0)) continue;
    // The neutral name is only used for refusals, since an approval without a known friend was
    // skipped above.
    const QString name = answerer.value_or(QStringLiteral("A friend"));
    if (!w.approved && !w.seenAt) {
      // A friend's answer is seen when it is given; one with none the backend
      // wrote when the friendship ended.
      co_await post(QStringLiteral("waiver.ended.") + w.id, QStringLiteral("Your ask ended with the friendship"),
                    QStringLiteral("Your change is still waiting out the delay."));
    } else if (!w.approved) {
      co_await post(QStringLiteral("waiver.no.") + w.id, name + QStringLiteral(" said not now"),
                    QStringLiteral("Your change is still waiting out the delay."));
    } else if (w.decidedAt && target) {
      // The success text depends on this result, so a change that was gone or could not be
      // released is not announced as live.
      const bool applied = co_await applyApprovedWaiver(*target);
      if (applied)
        co_await post(QStringLiteral("waiver.ok.") + w.id, name + QStringLiteral(" let it through"),
                      w.subject + QStringLiteral(" is live now."));
    }
    // Also reached when an approval released nothing or its target did not parse, so such a row is
    // not tried again. Remembered one by one, so a row finished before a later wait is already on
    // record.
    rememberIds(std::vector<QString>(1, w.id), key);
  }
}

QCoro::Task<bool> DelayWaiverService::applyApprovedWaiver(DelayWaiverTarget target) {
  using Kind = DelayWaiverTarget::Kind;
  if (target.kind == Kind::filterEdit || target.kind == Kind::filterDelay) {
    // Works on a set loaded at this moment, so edits stored since the ask was made are part of
    // what gets saved.
    FilterBlockSet set = loadFilterBlockSet(filterAppGroupDefaults());
    const bool released = target.kind == Kind::filterEdit ? set.releasePendingEdit(target.id, platform::Date::now())
                                                          : set.releaseLockDelayChange(platform::Date::now());
    // Nothing was released, so the set is neither landed nor saved.
    if (!released) co_return false;
    // Comes after the release, which is what makes the waiting edit due, and before the save, so
    // the stored set already has it in force.
    set.landDueEdits(platform::Date::now());
    co_await NetworkFilterController::shared().saveBlockSet(std::move(set));
    co_return true;
  }
  HabitController &controller = HabitController::shared();
  std::optional<UserHabit> habit;
  // Habits without an id cannot match. The id is compared without regard to case, because the key
  // holds it as text from whoever wrote the row.
  for (const UserHabit &h : controller.habits.get())
    if (h.id && platform::json::uuidText(*h.id).compare(target.id, Qt::CaseInsensitive) == 0) {
      habit = h;
      break;
    }
  if (!habit) co_return false;
  const bool advanced = target.kind == Kind::habitEdit
                            ? advancePendingEdit(*habit, target.field, platform::Date::now())
                            : advanceEditDelayChange(*habit, platform::Date::now());
  if (!advanced) co_return false;
  // Works on the copy; the controller sees the habit only once the change has been both moved and
  // landed.
  landDueChanges(*habit, platform::Date::now());
  controller.updateHabit(*habit);
  co_return true;
}

QCoro::Task<> DelayWaiverService::refreshMine() {
  const std::optional<QString> me = storedUserId();
  if (!me) co_return;
  const QueryItems query = mineQuery(*me);
  const auto rows = decodeWaivers(co_await HabitSeams::installed().get(kTable, query));
  // Replaces the list, unlike refreshDecisions, so asks no longer on the backend disappear. After
  // a failure or an account change the old list stays.
  if (rows && storedUserId() == me) mine.set(*rows);
}

QCoro::Task<platform::Result<std::vector<DelayWaiver>>> DelayWaiverService::fetchWithFriend(QString friendId) {
  const std::optional<QString> me = storedUserId();
  // Both ids go inside the "or" expression, which PostgREST parses further.
  if (!me || !postgrest::isUuid(*me) || !postgrest::isUuid(friendId)) co_return std::vector<DelayWaiver>{};
  const QueryItems query = withFriendQuery(*me, friendId);
  const platform::Result<QByteArray> reply = co_await HabitSeams::installed().get(kTable, query);
  if (!reply) co_return reply.error();
  std::optional<std::vector<DelayWaiver>> rows = decodeWaivers(reply);
  if (!rows) co_return std::vector<DelayWaiver>();
  co_return std::move(*rows);
}

QCoro::Task<platform::Result<void>> DelayWaiverService::ask(QString friendId, DelayWaiverTarget target,
                                                           QString subject, std::optional<QString> detail,
                                                           std::optional<platform::Date> landsAt,
                                                           std::optional<QString> message) {
  const std::optional<QString> me = storedUserId();
  if (!me) co_return signInToAsk();
  // Must come before the post: the withdrawal matches by target, so run afterwards it could delete
  // the new ask too.
  co_await withdraw(target);

  const QByteArray body = askBody(*me, friendId, target, subject, detail, landsAt, message);
  const platform::Result<QByteArray> reply = co_await HabitSeams::installed().post(kTable, body, std::nullopt);
  if (!reply.ok()) co_return reply.error();
  // The reply's rows go in front of the older ones, which keeps the list newest first without
  // another request. Only a reply that does not decode costs a full refetch.
  if (const auto rows = decodeBackendRows<DelayWaiver>(reply.value(), DelayWaiver::fromBackendJson)) {
    std::vector<DelayWaiver> list = *rows;
      const std::vector<DelayWaiver> &old = mine.get();
    list.insert(list.end(), old.begin(), old.end());
    mine.set(std::move(list));
  } else {
    co_await refreshMine();
  }
  co_return platform::Result<void>::success();
}

QCoro::Task<> DelayWaiverService::withdraw(DelayWaiverTarget target) {
  const std::optional<QString> me = storedUserId();
  if (!me) co_return;
  const QString key = target.key();
  std::vector<DelayWaiver> kept;
  for (const DelayWaiver &w : mine.get())
    if (w.target != key || w.decidedAt) kept.push_back(w);
  // Equal sizes mean no open ask for this target is held here, so no request is sent.
  if (kept.size() == mine.get().size()) co_return;
  // The ask leaves the list before the request, so waiverFor stops reporting it at once. If the
  // removal fails it stays out of the list until a fetch brings it back.
  mine.set(std::move(kept));
  const QueryItems query = withdrawQuery(*me, key);
  const platform::Result<void> removed = co_await HabitSeams::installed().remove(kTable, query);
  if (!removed.ok()) platform::logInfo(QStringLiteral("a waiver ask could not be withdrawn"));
}

QCoro::Task<> DelayWaiverService::answerArrival(DelayWaiverArrival arrival, bool approved) {
  const platform::Result<void> sent = co_await sendAnswer(arrival, approved);
  // A card that could not be answered waits for the next refresh, which
  // brings it back while the ask is still undecided.
  if (!sent.ok()) platform::logInfo(QStringLiteral("a waiver answer could not be sent"));
}

QCoro::Task<platform::Result<void>> DelayWaiverService::sendAnswer(DelayWaiverArrival arrival, bool approved) {
  // Removed by id before the request goes out, so the card closes without waiting for the network.
  // An ask that is not in the list leaves it as it was.
  std::vector<DelayWaiverArrival> left;
  for (const DelayWaiverArrival &a : arrivals.get())
    if (a.id() != arrival.id()) left.push_back(a);
  arrivals.set(std::move(left));

  const QueryItems query = byIdQuery(arrival.id());
  co_return co_await HabitSeams::installed().patch(kTable, query, answerBody(approved));
}

QCoro::Task<platform::Result<void>> DelayWaiverService::answer(DelayWaiver waiver, bool approved) {
  for (const DelayWaiverArrival &a : arrivals.get())
    if (a.id() == waiver.id) {
      // sendAnswer replaces the list this reference points into, so it is given a copy.
      const DelayWaiverArrival held = a;
      co_return co_await sendAnswer(held, approved);
    }
  // The ask may be missing from arrivals, for example past its limit of 20. The row itself is
  // enough, since sendAnswer needs only the id.
  const DelayWaiverArrival built{waiver, askerName(waiver)};
  co_return co_await sendAnswer(built, approved);
}

}  // namespace vantry
