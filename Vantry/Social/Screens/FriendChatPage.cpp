/*
 * Runs one friend's chat: the model fetches pokes, waivers, contracts and exceptions, merges them
 * into a timeline, and sends messages or answers, reloading afterwards. The page observes the
 * model and the shared services, and starts a new load when it appears again, when a poke arrives
 * or when friends' data changes. Loads may overlap, so each takes a number and gives up once a
 * newer one has started. A process-wide copy of the last whole thread stands in when the server
 * gives no answer on a first load.
 */
#include "FriendChatPage.h"

#include "Social/SharingService.h"
#include "Backend/BackendRefusals.h"
#include "Backend/ServerReachability.h"
#include "Backend/TransportError.h"
#include "Filter/FilterStatusRealtime.h"
#include "Social/Screens/ServerUnreachableLine.h"
#include "Habits/DelayWaiverService.h"
#include "Kit/ColorHex.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"
#include "Social/FriendChatStyle.h"
#include "Social/FriendContractService.h"
#include "Social/Screens/FriendPhotoStore.h"
#include "Social/Screens/FriendProfilePage.h"
#include "Social/PokeService.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <map>

namespace vantry {
namespace {
using friend_chat::signedInUserId;

// The token is not consulted: a load runs on once started, and the model's load counter decides
// whether its result still counts.
QCoro::Task<> loadChat(platform::CancellationToken, std::shared_ptr<FriendChatModel> model) { co_await model->load(); }
QCoro::Task<> reloadChat(std::shared_ptr<FriendChatModel> model) { co_await model->load(); }
QCoro::Task<> refreshChat(platform::CancellationToken, std::shared_ptr<FriendChatModel> model) { co_await model->load(); }

// The last thread each chat loaded whole in this process, by the signed-in user
// and the friendship: a page opened while the server gives no answer starts from
// it instead of an empty conversation.
std::map<QString, std::vector<FriendChatEntry>> &lastLoadedThreads() {
  static std::map<QString, std::vector<FriendChatEntry>> threads;
  return threads;
}
// The user is part of the key so that a second account signed in during the same process does not
// get the first one's thread: user u1 and friendship f7 give "u1/f7".
QString threadKey(const QString &friendshipId) { return signedInUserId().value_or(QString()) + u'/' + friendshipId; }

// The rows of one of the chat's reads; a failed read has none, and one the
// server gave no answer to sets `noAnswer`.
template <typename T>
std::vector<T> rowsOf(platform::Result<std::vector<T>> read, bool &noAnswer) {
  // `noAnswer` is only ever raised, so one flag can be passed through several reads. A read the
  // server refused also gives no rows but leaves the flag as it was.
  if (read) return std::move(*read);
  noAnswer = noAnswer || isNoAnswer(read.error());
  return {};
}
}  // namespace

// ---- Derived from the friendship

std::optional<QString> FriendChatPage::friendUserId(const QString &friendshipId) {
  const std::optional<Friend> f = SharingService::shared().friendById(friendshipId);
  if (!f) return std::nullopt;
  const std::optional<QString> me = signedInUserId();
  // Picks the side that is not the signed-in user: for u1, a friendship with `userId` u1 and
  // `friendId` u2 gives u2. With nobody signed in it falls back to `userId`.
  return me && *me == f->userId ? f->friendId : f->userId;
}

QString FriendChatPage::friendName(const QString &friendshipId) {
  const std::optional<Friend> f = SharingService::shared().friendById(friendshipId);
  return f ? f->displayName(signedInUserId()) : QStringLiteral("Friend");
}

std::optional<PokeRecipient> FriendChatPage::recipient(const QString &friendshipId) {
  const std::optional<Friend> f = SharingService::shared().friendById(friendshipId);
  const std::optional<QString> userId = friendUserId(friendshipId);
  if (!f || !userId) return std::nullopt;
  const std::optional<QString> me = signedInUserId();
  // Takes the username from the same side that `friendUserId` chose, and that side's user id when
  // it has no username. The two choices must stay in step, or the recipient would mix two people.
  const QString email = me && *me == f->userId ? f->friendUsername.value_or(f->friendId) : f->userUsername.value_or(f->userId);
  return PokeRecipient{*userId, email, f->nickname(me)};
}

// ---- The model

QCoro::Task<> FriendChatModel::load() {
  // Read before the first suspension and used for the whole load, so all the reads concern the
  // same user even if the friends list changes meanwhile.
  const std::optional<QString> friendId = FriendChatPage::friendUserId(friendshipId);
  if (!friendId) co_return;
  // Numbered before anything is awaited, so the numbers follow the order of starting. If load 1 is
  // still waiting when load 2 starts, the counter is 2 and load 1 drops out at its next check.
  const quint64 mine = ++loadsStarted_;
  co_await SharingService::shared().loadFriends();

  // The three independent fetches run together; the day-off asks need the contracts.
  QCoro::Task<platform::Result<std::vector<Poke>>> pokesTask = PokeService::shared().thread(*friendId);
  // A QCoro task starts running when it is created, so these requests are already under way before
  // the first of them is awaited.
  QCoro::Task<platform::Result<std::vector<DelayWaiver>>> waiversTask =
      DelayWaiverService::shared().fetchWithFriend(*friendId);
  QCoro::Task<platform::Result<std::vector<FriendContract>>> contractsTask =
      FriendContractService::shared().fetchContractsWithFriend(*friendId);
  // Only this load's own reads count: a request elsewhere that got no answer
  // says nothing about them.
  bool readsFailed = false;
  // Awaited first because the exceptions are asked for by contract. Failed contracts come back as
  // an empty list, and the exceptions request is then made for no contracts.
  const std::vector<FriendContract> contracts = rowsOf(co_await std::move(contractsTask), readsFailed);
  const std::vector<FriendContractException> exceptions =
      rowsOf(co_await FriendContractService::shared().fetchExceptionsForContracts(contracts), readsFailed);
  const std::vector<Poke> pokes = rowsOf(co_await std::move(pokesTask), readsFailed);
  const std::vector<DelayWaiver> waivers = rowsOf(co_await std::move(waiversTask), readsFailed);
  // Last started wins: an older load finishing late would show a stale thread.
  if (mine != loadsStarted_) co_return;
  // Reads that got no answer count as empty lists; over a thread already shown
  // they would pass an unreachable server off as an empty conversation.
  if (readsFailed && loaded.get()) co_return;
  // With failed reads this point is reached only when nothing has been shown yet. The kept thread
  // then fills the page, while `askable` stays as it was and no poke is marked seen.
  const auto kept = lastLoadedThreads().find(threadKey(friendshipId));
  if (readsFailed && kept != lastLoadedThreads().end()) {
    entries = kept->second;
    loaded = true;
    co_return;
  }

  // Also runs on a first load with failed reads and no kept thread, so the page shows whatever
  // rows did arrive.
  entries = FriendChatEntry::timeline(pokes, waivers, contracts, exceptions);
  // A thread with unanswered reads is not kept, or its gaps would come back as the starting point
  // of the next page.
  if (!readsFailed) lastLoadedThreads()[threadKey(friendshipId)] = entries.get();
  // The entries are published before this wait, so the thread does not depend on how long marking
  // takes. Waiting lets a newer load start, hence the second check of the number.
  co_await PokeService::shared().markSeen(*friendId, pokes);
  if (mine != loadsStarted_) co_return;
  // Judged against the current time, so the list can change between loads even when the contracts
  // do not.
  askable = contractLinesInForce(contracts, signedInUserId(), platform::Date::now());
  loaded = true;
}

bool FriendChatModel::canSend() const {
  // Trimmed, so a draft of spaces alone has length 0 and cannot be sent. `size()` counts UTF-16
  // units: most emoji count as two or more.
  const qsizetype length = draft.get().trimmed().size();
  return !isSending.get() && length > 0 && length <= kChatMessageLimit;
}

std::optional<QString> FriendChatModel::lengthLine() const {
  return boundLengthLine(draft.get().trimmed().size(), kChatMessageLimit, kLengthShownWithin, QStringLiteral("A message"),
                         QStringLiteral(". Shorten it to send."));
}

QCoro::Task<> FriendChatModel::sendMessage(std::vector<QString> missedHabits) {
  const std::optional<PokeRecipient> to = FriendChatPage::recipient(friendshipId);
  // Nothing is awaited between this check and setting `isSending`, so a second tap finds the flag
  // up and does not send the message twice.
  if (!to || isSending.get()) co_return;
  // The text is fixed here, before the wait, and compared with the draft afterwards to tell
  // whether the user has typed on.
  const QString text = draft.get().trimmed();
  if (text.isEmpty()) co_return;
  isSending = true;
  errorText = std::nullopt;
  PokeService::requestNotificationPermission();
  const std::optional<QString> habitName = joinedWithOr(missedHabits);
  const platform::Result<void> sent = co_await PokeService::shared().send(to->userId, std::nullopt, habitName, text);
  // The draft is left alone on failure so the user can try again. This path returns early and has
  // to lower `isSending` itself, or the composer would stay locked.
  if (!sent.ok()) {
    errorText = QStringLiteral("Couldn't send: ") + sent.error().localizedDescription();
    isSending = false;
    co_return;
  }
  // Only the sent text goes: what was typed meanwhile stays.
  if (draft.get().trimmed() == text) draft = QString();
  // The flag stays up through the reload, so the spinner lasts until the load has ended, and text
  // typed meanwhile can only be sent after that.
  co_await load();
  isSending = false;
}

void FriendChatModel::fillPoke(const std::vector<QString> &missedHabits, std::optional<HabitPeriod> period) {
  // Replaces the whole draft, including anything already typed.
  draft = defaultPokeMessage(missedHabits, period);
  composerFocused = true;
}

QCoro::Task<> FriendChatModel::answerWaiver(DelayWaiver waiver, bool approved) {
  // The guard goes by entry, not by model: a second tap on the same ask is dropped, while another
  // ask can be answered at the same time.
  const QString id = FriendChatEntry::ofWaiver(waiver, false).id();
  if (answering.get().count(id)) co_return;
  answering.mutate([&](std::set<QString> &s) { s.insert(id); });
  errorText = std::nullopt;
  const platform::Result<void> done = co_await DelayWaiverService::shared().answer(waiver, approved);
  if (!done.ok()) errorText = QStringLiteral("Couldn't answer: ") + done.error().localizedDescription();
  // Reloads after a failure too, since the ask may have changed on the server. The id is erased
  // only after that, so the buttons stay disabled until the load has ended.
  co_await load();
  answering.mutate([&](std::set<QString> &s) { s.erase(id); });
}

// Follows the same steps as `answerWaiver`: mark the id, clear the error, send the answer, reload,
// unmark. Both write the same error line, so starting one answer clears the message of an earlier
// one.
QCoro::Task<> FriendChatModel::answerException(FriendContractException exception, bool approved) {
  const QString id = FriendChatEntry::ofException(exception, false).id();
  if (answering.get().count(id)) co_return;
  answering.mutate([&](std::set<QString> &s) { s.insert(id); });
  errorText = std::nullopt;
  const platform::Result<void> done = co_await FriendContractService::shared().decideException(exception, approved);
  if (!done.ok()) errorText = QStringLiteral("Couldn't answer: ") + done.error().localizedDescription();
  co_await load();
  answering.mutate([&](std::set<QString> &s) { s.erase(id); });
}

void FriendChatModel::appeared() {
  // Set at each appearance, because `disappeared` takes it away when the page is covered or
  // closed.
  PokeService::shared().openThreadUserId = FriendChatPage::friendUserId(friendshipId);
  PokeService::requestNotificationPermission();
}

void FriendChatModel::disappeared() {
  PokeService &pokes = PokeService::shared();
  // Another chat page may have registered its thread meanwhile.
  if (pokes.openThreadUserId == FriendChatPage::friendUserId(friendshipId)) pokes.openThreadUserId.reset();
}

// ---- The page

namespace {
// `showProfile` is a handle to the page's state, captured by value; the lambda is mutable so that
// it can assign through its copy. Without a friendship the button is disabled, as there is no
// profile to open.
ui::View chatHeader(const std::shared_ptr<FriendChatModel> &model, ui::State<bool> showProfile, bool exists) {
  const QString name = FriendChatPage::friendName(model->friendshipId);
  return ui::Button([showProfile]() mutable { showProfile = true; },
                    ui::HStack(ui::VerticalAlignment::center(), 7.0, {
                        FriendAvatarView{{}, name, FriendChatPage::friendUserId(model->friendshipId), 26},
                        ui::Text(name)
                            .font(ui::Font::system(17, ui::Font::Weight::semibold, ui::Font::Design::serif))
                            .foregroundColor(colorFromHex(u"241C12"))
                            .lineLimit(1),
                    })
                        .frame(ui::FrameLimits{.minWidth = 240, .minHeight = 44})
                        .contentShape(ui::Rectangle()))
      .buttonStyle(VTHapticButtonStyle::plainTap())
      .disabled(!exists)
      .accessibilityIdentifier(QStringLiteral("friend-chat-name"));
}

ui::View threadList(const std::shared_ptr<FriendChatModel> &model, bool unreachable) {
  // Taken when the view is built and watched below: a change in the number of entries scrolls to
  // the end, while a row that merely changes its content does not.
  const auto count = static_cast<qint64>(model->entries.get().size());
  ui::View thread = ui::ScrollViewReader([model, count](const ui::ScrollViewProxy &proxy) -> ui::View {
    const ui::AnyHashable bottom(QStringLiteral("friend-chat-bottom"));
    // Resting at the end, the thread keeps its newest entry in sight while rows
    // arrive or finish laying out.
    // The bottom element stands after the lazy rows, not among them: built
    // always, it is found at once wherever the thread rests.
    ui::Views rows = FriendChatPage::threadContent(model);
    // Relies on `threadContent` returning at least one view with the bottom element last; `back()`
    // on an empty list is undefined. It must be moved out before `pop_back` destroys it.
    ui::View end = std::move(rows.back());
    rows.pop_back();
    return ui::ScrollView(ui::verticalAxis, true,
                          ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                                     {ui::LazyVStack(ui::HorizontalAlignment::leading(), 10.0, std::move(rows)), std::move(end)})
                              .padding(ui::EdgeInsets(6, 16, 0, 16)))
        .defaultScrollAnchor(ui::UnitPoint::bottom())
        .onAppear([proxy, bottom] { proxy.scrollTo(bottom, ui::UnitPoint::bottom()); })
        .onChange(count, [proxy, bottom](const qint64 &, const qint64 &) {
          ui::withAnimation(ui::Animation::easeOut(0.25), [&] { proxy.scrollTo(bottom, ui::UnitPoint::bottom()); });
        });
  });
  // Above the thread, not in it: a long chat would scroll the line away.
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {ui::when(unreachable, [] { return serverUnreachableLine(); }), std::move(thread)});
}
}  // namespace

ui::View FriendChatPage::body(ui::Context &ctx) const {
  // The factory captures the id by value; the model belongs to the page's state and so outlives a
  // single call of `body`, keeping draft and entries across rebuilds.
  const auto model = ctx.stateObject<FriendChatModel>([id = friendshipId] { return new FriendChatModel(id); });
  ctx.observe(*model);
  auto showProfile = ctx.state(false);
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();
  SharingService &sharing = ctx.observe(SharingService::shared());
  PokeService &pokes = ctx.observe(PokeService::shared());
  // Read from the observed friends on each build, so when the friendship ends while the chat is
  // open, the thread gives way to the notice and the composer disappears.
  const bool exists = sharing.friendById(friendshipId).has_value();
  const qint64 seq = pokes.incomingSeq.get();
  // A contract, exception or waiver the friend changed shows in the thread.
  const qint64 friendsData = ctx.observe(FilterStatusRealtime::shared()).friendsDataSeq.get();
  const bool unreachable = ctx.observe(ServerReachability::shared()).unreachable.get();

  ui::View content = exists ? threadList(model, unreachable)
                            : ui::View(ui::VStack(ui::HorizontalAlignment::center(), std::nullopt, {
                                  ui::Spacer(),
                                  ui::Text(QStringLiteral("You're not friends any more."))
                                      .font(ui::Font::system(17, ui::Font::Weight::regular, ui::Font::Design::serif))
                                      .foregroundColor(colorFromHex(u"3C3C43").opacity(0.6)),
                                  ui::Spacer(),
                              }).frameMax());
  const ui::View bottomBar =
      exists ? ui::View(ui::VStack(ui::HorizontalAlignment::center(), 10.0, {composerArea(model, missedHabits, period)})
                            .padding(ui::EdgeInsets(8, 16, 6, 16))
                            .background(ui::View(ui::Rectangle().fill(ui::ShapeStyle::material(ui::Material::ultraThin)))
                                            .ignoresSafeArea(ui::Edges::of(ui::Edge::bottom))))
             : ui::View(ui::EmptyView());
  // Copied into a local so that the profile closure does not hold on to this component, whose
  // `body` call is over by the time the profile opens.
  const QString id = friendshipId;
  ui::View page = content.background(ui::View(friend_chat::pageBackground()).ignoresSafeArea())
                      .safeAreaInset(ui::Edge::bottom, bottomBar, 0.0)
                      .navigationTitle(friendName(friendshipId))
                      .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::principal, chatHeader(model, showProfile, exists)}});
  // The profile page is given a callback that dismisses the chat itself, not only the profile.
  page = pushedPageDestination(std::move(page), showProfile.binding(),
                               [id, dismiss] { return ui::View(FriendProfilePage{{}, id, [dismiss] { dismiss(); }}); });
  // The task makes the first load. `onAppear` reloads only once something is loaded, as when
  // returning from a pushed page, so the first appearance does not fetch twice. The detached
  // reloads can overlap with each other and with a pull to refresh; `load` sorts that out by its
  // counter.
  return page.task(&loadChat, model)
      .onAppear([model] {
        model->appeared();
        if (model->loaded.get()) platform::detach(reloadChat(model));
      })
      .onDisappear([model] { model->disappeared(); })
      .onChange(seq, [model](const qint64 &, const qint64 &) { platform::detach(reloadChat(model)); })
      .onChange(friendsData, [model](const qint64 &, const qint64 &) { platform::detach(reloadChat(model)); })
      .refreshable(&refreshChat, model)
      .accessibilityIdentifier(QStringLiteral("friend-chat"));
}

}  // namespace vantry
