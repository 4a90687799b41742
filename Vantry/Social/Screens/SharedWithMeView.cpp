/*
 * Builds the friends page from one shared page state and several app-wide services. body()
 * observes them, so a change redraws the page, and passes the state to the section builders, which
 * read scores and lists from it and write the user's choices back. Buttons that start longer work
 * go through starting(), which runs it detached while holding the state. Appearing, a refresh, and
 * changes in the filter, the realtime feed or the friends list start either a reload or a narrower
 * update, and the outcome reaches the screen as another redraw.
 */
#include "SharedWithMeView.h"

#include "Social/SharingService.h"
#include "Backend/ServerReachability.h"
#include "Filter/FilterStatusRealtime.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/Screens/FilterHistoryPages.h"
#include "Habits/HabitCompletionHistory.h"
#include "Habits/HabitController.h"
#include "Habits/Screens/HabitDetailView.h"
#include "Health/Screens/SleepGoalPage.h"
#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/FriendPeriodRowSkeleton.h"
#include "Kit/NavigationLink.h"
#include "Kit/TutorialAnchorModifier.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPageBar.h"
#include "Kit/VTPushedPageChrome.h"
#include "Kit/VTRefreshMenu.h"
#include "Social/Screens/AddFriendView.h"
#include "Social/AppPresenceService.h"
#include "Habits/DisplayNameFromEmail.h"
#include "Social/Screens/FriendChatDestination.h"
#include "Social/FriendContract.h"
#include "Social/FriendContractService.h"
#include "Social/Screens/FriendContractsPage.h"
#include "Social/Screens/FriendHabitDestination.h"
#include "Social/FriendOrderings.h"
#include "Social/Screens/FriendsPageModel.h"
#include "Social/Screens/HabitPeriodIconsRow.h"
#include "Social/Screens/ServerUnreachableLine.h"
#include "Health/LastNightSleep.h"
#include "Social/PeriodSlots.h"
#include "Social/PokeService.h"
#include "Verification/VerificationJobQueue.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AccessibilityModifiers.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Label.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

namespace vantry {
namespace friends_view_detail {

using Model = std::shared_ptr<FriendsPageModel>;

ui::Color grey() { return colorFromHex(u"3C3C43").opacity(0.6); }
ui::Color ink() { return colorFromHex(u"241C12"); }

ui::View card(ui::View content) {
  return content.background(colorFromHex(u"D6CFB8"), ui::AnyShape(ui::RoundedRectangle(18)));
}

// Upper-cases the title itself, so callers pass it in ordinary case.
ui::View sectionHeader(const QString &title) {
  return ui::Text(title.toUpper())
      .kerning(0.8)
      .font(ui::Font::caption().weight(ui::Font::Weight::semibold))
      .foregroundColor(grey())
      .padding(ui::Edge::leading, 4);
}

// The model comes as a shared pointer by value, so this coroutine's frame keeps the page state
// alive across the wait. The first showing and a manual refresh both run it.
QCoro::Task<> reloadTask(platform::CancellationToken, Model m) { co_await FriendsPageModel::reloadHeld(m); }

// Narrower than a reload: it asks only for the filter status of the one owner whose change was
// announced.
QCoro::Task<> filterStatusTask(Model m, QString ownerId) { co_await m->loadFilterStatus(ownerId); }

// A tapped poke notification asks for its friend's thread; the request is cleared once read.
QCoro::Task<> openThreadTask(Model m, std::optional<QString> friendUserId) {
  // The clearing is handed over as a callback, so the model decides at which point the request
  // counts as read. The value that this empties is watched by body(), which ignores a change to
  // nothing, so clearing does not start another run.
  const std::function<void()> clear = [] { PokeService::shared().threadToOpen = std::nullopt; };
  co_await m->openRequestedThread(friendUserId, clear);
}

// The recount itself is synchronous; the co_return only gives the function the coroutine form that
// the calendar's task needs.
QCoro::Task<> recomputeScoresTask(platform::CancellationToken, Model m) {
  m->recomputeCalendarCounts();
  co_return;
}

// The page's work outlives a tap: it holds the page state until it ends.
QCoro::Task<> holding(Model m, std::function<QCoro::Task<>(Model)> work) {
  // Both parameters live in this coroutine's frame: m keeps the page state, and work keeps the
  // closure together with the request or friend it captured. The inner task may refer to either,
  // so neither may go before the wait below is over.
  QCoro::Task<> task = work(m);
  co_await task;
}

// Every button that starts page work returns at once; the work runs on.
std::function<void()> starting(Model m, std::function<QCoro::Task<>(Model)> work) {
  // Each press makes a new detached run from copies of m and work, so the button can be pressed
  // again or disappear without touching a run already under way.
  return [m, work] { platform::detach(holding(m, work)); };
}

// ---- Destinations

std::optional<ui::View> selfHabitDestination(const FriendsPageModel &m, const HabitPeriodScore &score) {
  // Finds the page behind one of the user's own icons, or nothing when no habit fits. The card
  // asks twice, once whether the icon opens and once for the page, and both answers come from here
  // so that they agree.
  const std::vector<UserHabit> own = m.ownHabits();
  // A sleep score is matched by what the habit is, not by its id, and opens the sleep goal page
  // instead of the habit's details.
  if (score.habit.kind == HabitObjectKind::sleep) {
    // The first fitting habit in list order wins. A bed and wake window is enough, and so is the
    // name: "Wake up early" is lower-cased and matches "wake up" even without a window.
    for (const UserHabit &h : own) {
      const QString lower = h.templateName.toLower();
      if (h.bedWakeWindow() || lower.contains(QLatin1String("sleep")) || lower.contains(QLatin1String("wake up")))
        return ui::View(SleepGoalPage{{}, h, std::nullopt, {}});
    }
  }
  // A sleep score for which no habit fitted above also ends up here. Habits without an id are
  // passed over, since there is nothing to compare. The id's text is lower-cased because the
  // comparison is exact and expects score ids in lower case.
  for (const UserHabit &h : own)
    if (h.id && platform::json::uuidText(*h.id).toLower() == score.habit.id)
      return ui::View(HabitDetailView{{}, h.id, std::nullopt, false, {}, std::nullopt});
  return std::nullopt;
}

// ---- Sections

ui::View dayCalendar(const Model &m) {
  // Seven equal columns, one for each day of the week; each may grow from 10 without limit, with
  // gaps of 2.
  std::vector<ui::GridItem> columns(7, ui::GridItem::flexible(10, ui::infinity, 2.0));
  // The bindings write straight into the page state, so choosing a day here also changes the day
  // for which selfPeriodCard() asks its scores.
  const ui::Binding<platform::Date> selected([m] { return m->selectedDay.get(); },
                                             [m](const platform::Date &d) { m->selectedDay = d; });
  const ui::Binding<platform::Date> month([m] { return m->shownMonth.get(); },
                                          [m](const platform::Date &d) { m->shownMonth = d; });
  // The calendar is given counts that are already worked out; drawing it does not compute them.
  FriendsDayCalendar calendar{{}, selected, month, FriendsPageModel::earliestCalendarDay(), m->calendarCounts.get(),
                              FriendsDayCalendar::localeFirstWeekday(), columns};
  // The joined signature is the task's key: when it changes, the counts are worked out again, and
  // other redraws leave them alone. The separator keeps different lists apart: without it, "a",
  // "bc" and "ab", "c" would both read "abc".
  return ui::View(calendar).task(ui::AnyHashable(m->scoreSignature().join(QChar(0x1f))), &recomputeScoresTask, m);
}

// Leaves the title and the poke recipient unset, which is what makes this the user's own card.
// kindOrder is computed once in body() and passed in, so the icons follow the same order as on the
// friends' cards.
ui::View selfPeriodCard(const Model &m, const std::vector<int> &kindOrder) {
  HabitPeriodIconsRow row;
  row.slots = orderedHabitSlots(m->selfScores(m->selectedDay.get()), kindOrder);
  row.period = m->period;
  const FriendsPageModel *page = m.get();
  // The row expects a view, so a missing page becomes an empty one. iconOpens reports the same
  // icons as not opening.
  row.iconDestination = [m](const HabitPeriodScore &s) { return selfHabitDestination(*m, s).value_or(ui::View()); };
  row.iconOpens = [page](const HabitPeriodScore &s) { return selfHabitDestination(*page, s).has_value(); };
  return ui::View(row).accessibilityIdentifier("friends-self-period-card");
}

// The label is stretched, not the button, so two of these side by side share the row's width.
ui::View requestButton(const QString &title, VTHapticButtonStyle::Base base, const char *identifier,
                       std::function<void()> action) {
  return ui::Button(std::move(action), ui::Text(title).frame(ui::FrameLimits{.maxWidth = ui::infinity}))
      .buttonStyle(VTHapticButtonStyle(base, VTHaptics::Feel::tap))
      .accessibilityIdentifier(identifier);
}

// The other party is an address: the heading shows a name derived from it, and the line below
// shows it in full, so the user can tell who is really asking.
ui::View incomingRequestRow(const Model &m, const FriendRequest &r) {
  const QString other = FriendsPageModel::requestOtherParty(r, FriendsPageModel::me());
  // Both actions capture a copy of the request, because the reference belongs to the service's
  // list, which may have changed by the time a button is pressed.
  const auto accept = starting(m, [r](Model p) { return p->acceptRequest(r); });
  const auto ignore = starting(m, [r](Model p) { return p->dropRequest(r); });
  return card(ui::VStack(ui::HorizontalAlignment::leading(), 12.0,
                         {
                             ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                        {
                                            ui::Text(displayNameFromEmail(other) + QStringLiteral(" wants to be friends"))
                                                .font(ui::Font::system(18, ui::Font::Weight::regular,
                                                                       ui::Font::Design::serif))
                                                .foregroundColor(ink()),
                                            ui::Text(other).font(ui::Font::footnote()).foregroundColor(grey()),
                                        }),
                             ui::Text(QStringLiteral("Accepting lets you both see each other's habits."))
                                 .font(ui::Font::footnote())
                                 .foregroundColor(grey()),
                             ui::HStack(ui::VerticalAlignment::center(), 10.0,
                                        {
                                            requestButton(QStringLiteral("Accept"),
                                                          VTHapticButtonStyle::Base::borderedProminent,
                                                          "friends-request-accept", accept),
                                            requestButton(QStringLiteral("Ignore"), VTHapticButtonStyle::Base::bordered,
                                                          "friends-request-ignore", ignore),
                                        }),
                         })
                  .padding(16)
                  .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()}))
      .accessibilityIdentifier("friends-request-incoming");
}

// Mirrors the incoming row for a request the user sent. Cancel goes through the same dropRequest()
// as Ignore does on the incoming side.
ui::View outgoingRequestRow(const Model &m, const FriendRequest &r) {
  const QString other = FriendsPageModel::requestOtherParty(r, FriendsPageModel::me());
  const auto cancel = starting(m, [r](Model p) { return p->dropRequest(r); });
  return card(ui::HStack(ui::VerticalAlignment::center(), 12.0,
                         {
                             ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                        {
                                            ui::Text(QStringLiteral("Waiting on ") + displayNameFromEmail(other))
                                                .font(ui::Font::system(17, ui::Font::Weight::regular,
                                                                       ui::Font::Design::serif))
                                                .foregroundColor(ink()),
                                            // A request reaches a friend's running app at once.
                                            ui::Text(QStringLiteral("They'll see your request now if their app is "
                                                                    "open, or the next time they open it."))
                                                .font(ui::Font::footnote())
                                                .foregroundColor(grey()),
                                        }),
                             ui::Spacer(0),
                             ui::Button(QStringLiteral("Cancel"), cancel)
                                 .buttonStyle(VTHapticButtonStyle::plainTap())
                                 .font(ui::Font::subheadline())
                                 .foregroundColor(grey())
                                 .accessibilityIdentifier("friends-request-cancel"),
                         })
                  .padding(16)
                  .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()}))
      .accessibilityIdentifier("friends-request-outgoing");
}

// body() calls this only when at least one of the two lists has an entry, so the heading never
// stands alone. Incoming requests come first.
ui::View requestsSection(const Model &m, const SharingService &sharing) {
  ui::Views rows;
  // The request's id becomes the row's identity, so when one request goes, the remaining rows keep
  // theirs instead of taking over a neighbour's.
  for (const FriendRequest &r : sharing.incomingRequests.get()) rows.push_back(incomingRequestRow(m, r).id(r.id));
  for (const FriendRequest &r : sharing.outgoingRequests.get()) rows.push_back(outgoingRequestRow(m, r).id(r.id));
  return ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                    {sectionHeader(QStringLiteral("Requests")),
                     ui::VStack(ui::HorizontalAlignment::center(), 10.0, rows)});
}

// Takes two plain figures instead of the service, so the drawing is separate from the counting in
// contractsCard(). The summary turns from grey to gold as soon as the count is not zero.
ui::View contractsCardContent(int habitCount, qint64 rateCents) {
  const ui::View summary = ui::HStack(
      ui::VerticalAlignment::center(), 10.0,
      {
          ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                     {
                         ui::Text(QStringLiteral("Contracts"))
                             .font(ui::Font::system(18, ui::Font::Weight::regular, ui::Font::Design::serif))
                             .foregroundColor(ink()),
                         ui::Text(underContractSummaryText(habitCount, rateCents))
                             .font(ui::Font::footnote())
                             .foregroundColor(habitCount != 0 ? colorFromHex(u"B8860B") : grey()),
                     }),
          ui::Spacer(0),
          ui::Image::system("chevron.right")
              .font(ui::Font::caption2().weight(ui::Font::Weight::semibold))
              .foregroundColor(grey()),
      });
  // Only the summary is a link, not the whole card, because the button below it leads elsewhere.
  // The rectangular content shape makes the gap between the text and the chevron part of the link.
  const ui::View open = ui::View(NavigationLink([] { return ui::View(FriendContractsPage{}); },
                                                    summary.contentShape(ui::AnyShape(ui::Rectangle()))))
                            .buttonStyle(VTHapticButtonStyle::plainTap())
                            .accessibilityIdentifier("friends-contracts-open");
  // The link takes a builder for its label, so this button supplies only the look; what a press
  // does is up to StartContractLink.
  const ui::View start = StartContractLink{{}, [] {
    return ui::View(ui::Text(QStringLiteral("Start a contract"))
                        .font(ui::Font::system(16, ui::Font::Weight::semibold))
                        .frame(ui::FrameLimits{.maxWidth = ui::infinity})
                        .frame(std::nullopt, 44)
                        .foregroundColor(ui::Color::accentColor())
                        .background(ui::Color::accentColor().opacity(0.14), ui::AnyShape(ui::Capsule())));
  }};
  return ui::VStack(ui::HorizontalAlignment::leading(), 12.0, {open, start});
}

// One reading of the clock serves both totals. With two, a contract ending in between could be
// counted among the habits and yet be missing from the rate.
ui::View contractsCard() {
  const auto &contracts = FriendContractService::shared().mine.get();
  const std::optional<QString> me = FriendsPageModel::me();
  const platform::Date now = platform::Date::now();
  return card(contractsCardContent(liveContractHabitCount(contracts, me, now),
                                   liveContractRateCentsTotal(contracts, me, now))
                  .padding(16)
                  .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading()}))
      .accessibilityIdentifier("friends-contracts-card");
}

// Shown only once the friends have been fetched and there are none. Its button sets the same flag
// as the one in the page bar, and body() pushes the page for adding a friend in answer to it.
ui::View emptyFriendsCard(const Model &m) {
  return card(ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                         {
                             ui::Image::system("person.2.fill").font(ui::Font::title()).foregroundColor(grey()),
                             ui::Text(QStringLiteral("No friends yet")).font(ui::Font::headline()),
                             ui::Text(QStringLiteral("Ask a friend by email. Once they accept, you\u2019ll follow "
                                                     "each other\u2019s habits."))
                                 .font(ui::Font::subheadline())
                                 .foregroundColor(grey())
                                 .multilineTextAlignment(ui::TextAlignment::center)
                                 .padding(ui::Edges::horizontal(), 24),
                             ui::Button([m] { m->showAddFriend = true; },
                                        ui::Label(QStringLiteral("Add a friend"), QStringLiteral("person.badge.plus")))
                                 .buttonStyle(VTHapticButtonStyle(VTHapticButtonStyle::Base::borderedProminent,
                                                                  VTHaptics::Feel::tap))
                                 .controlSize(ui::ControlSize::large)
                                 .padding(ui::Edge::top, 2)
                                 .accessibilityIdentifier("friends-empty-add"),
                         })
                  .frame(ui::FrameLimits{.maxWidth = ui::infinity})
                  .padding(ui::Edges::vertical(), 30))
      .accessibilityIdentifier("friends-empty");
}

// Stands in while it is not yet known whether there are friends, so the two skeletons carry no
// names.
ui::View loadingPlaceholder() {
  return ui::VStack(ui::HorizontalAlignment::leading(), 22.0,
                    {FriendPeriodRowSkeleton(std::nullopt, 0), FriendPeriodRowSkeleton(std::nullopt, 1)});
}

// Gathers what the page state knows about one friend, then fills a row whose callbacks keep that
// data. The friend's user id has to be set first, because the look-ups that follow use it as their
// key.
ui::View friendPeriodCard(const Model &m, const Friend &row, const std::vector<int> &kindOrder) {
  const std::optional<QString> me = FriendsPageModel::me();
  FriendCardData c;
  c.userId = friendUserId(row, me);
  c.name = row.displayName(me);
  c.habits = m->sortedFriendHabits(row);
  // A friend missing from a map gets an empty value of that map's type, so a card can be drawn
  // before the reports, devices or history have come in. It uses find() and so adds no entry to
  // the page's maps.
  const auto entry = [&c](const auto &map) {
    const auto it = map.find(c.userId);
    return it == map.end() ? typename std::decay_t<decltype(map)>::mapped_type{} : it->second;
  };
  c.reports = entry(m->dayReportsMap.get());
  c.devices = entry(m->filterDeviceMap.get());
  c.history = entry(m->filterHistoryMap.get());

  // Within this function the name hides the card() helper above.
  HabitPeriodIconsRow card;
  card.title = c.name;
  card.slots = orderedHabitSlots(m->friendScores(row), kindOrder);
  card.period = m->period;
  card.pokeRecipient = c.userId;
  // The data moves into one read-only block that both icon callbacks share, instead of a copy for
  // each. c must not be read after this line: the title and the recipient are taken from it above,
  // and the user id further down comes from the block.
  const auto data = std::make_shared<const FriendCardData>(std::move(c));
  // The destination and the question whether there is one use the same look-up on the same data,
  // as on the user's own card.
  card.iconDestination = [data](const HabitPeriodScore &s) {
    return friendHabitDestination(s, *data).value_or(ui::View());
  };
  card.iconOpens = [data](const HabitPeriodScore &s) { return friendHabitDestination(s, *data).has_value(); };
  // The chat page takes the friendship alone for now.
  card.titleDestination = [id = row.id](const std::vector<QString> &) { return friendChatPage(id); };
  // Carries the time since which the friend has not opened the app; the row words its captions
  // differently for a friend who is away.
  card.unseenSince = m->unseenSince(data->userId);
  // Captures the whole friendship by value, so the menu entry still knows whom to remove after the
  // list has changed.
  const auto remove = starting(m, [row](Model p) { return p->removeFriend(row); });
  return ui::View(card)
      .contextMenu({ui::Button(remove, ui::Label(QStringLiteral("Remove friend"), QStringLiteral("person.badge.minus")),
                               ui::ButtonRole::destructive)})
      .accessibilityIdentifier("friends-period-card");
}

// Draws either the finished card or a skeleton that already bears the friend's name.
ui::View friendRow(const Model &m, int index, const Friend &row, const std::vector<int> &kindOrder) {
  // Having an entry is what counts, not what is in it: a friend whose habits came back as an empty
  // list is loaded and gets a real card. This map is keyed by the friendship's id, whereas the
  // maps read in friendPeriodCard() are keyed by the friend's user id.
  const bool loaded = m->friendHabitsMap.get().count(row.id) > 0;
  const ui::View content = loaded ? friendPeriodCard(m, row, kindOrder)
                                  : ui::View(FriendPeriodRowSkeleton(row.displayName(FriendsPageModel::me()), index));
  // The divider belongs to the row beneath it, so the first row has none: three friends with
  // indices 0, 1 and 2 give two dividers.
  if (index == 0) return content;
  return ui::VStack(ui::HorizontalAlignment::leading(), 18.0,
                    {ui::Rectangle().fill(colorFromHex(u"3C3C43").opacity(0.29)).frame(std::nullopt, 0.5), content});
}

ui::View friendsSection(const Model &m, const SharingService &sharing, const std::vector<int> &kindOrder) {
  // An empty list alone does not say whether there are no friends or no answer yet. friendsFetched
  // decides, so a user who has friends is not told "No friends yet" during the first load.
  if (sharing.friends.get().empty())
    return m->friendsFetched.get() ? emptyFriendsCard(m) : loadingPlaceholder();
  // Each friend is paired with a position in the sorted order, which friendRow() needs for the
  // divider and the skeleton. The identity below is still the friendship's id, so a friend who
  // moves from position 2 to 0 remains the same row.
  std::vector<std::pair<int, Friend>> rows;
  for (const Friend &f : m->sortedFriends()) rows.emplace_back(int(rows.size()), f);
  // Lazy: a card is scored and built only while it is near the screen.
  return ui::LazyVStack(ui::HorizontalAlignment::leading(), 18.0,
                        {ui::ForEach(
                            rows, [](const std::pair<int, Friend> &r) { return r.second.id; },
                            [m, kindOrder](const std::pair<int, Friend> &r) {
                              // The model and the order are captured by value, because the lazy
                              // stack can build a row after this function has returned.
                              return friendRow(m, r.first, r.second, kindOrder);
                            })});
}

// Wrapped in the tutorial's anchor so that a tutorial step can point at the button by the name
// "friends-add".
ui::View addFriendButton(const Model &m) {
  return TutorialAnchorModifier(QStringLiteral("friends-add"),
                                ui::Button([m] { m->showAddFriend = true; }, ui::Image::system("person.badge.plus"))
                                    .buttonStyle(VTHapticButtonStyle::plainTap())
                                    .accessibilityLabel("Add friend")
                                    .accessibilityIdentifier("friends-add"));
}

}  // namespace friends_view_detail

// Takes its values from the observed services, builds the sections from top to bottom, then
// attaches the pushed pages and the triggers that keep the state current. Values used by a trigger
// are read here, since onChange() compares what one drawing passed with what the next one passes.
ui::View SharedWithMeView::body(ui::Context &ctx) const {
  namespace d = friends_view_detail;
  // A state handed in by the caller takes precedence; otherwise the page keeps its own from one
  // drawing to the next.
  const d::Model m = model ? model : ctx.stateObject<FriendsPageModel>([] { return new FriendsPageModel(); });
  ctx.observe(*m);
  SharingService &sharing = ctx.observe(SharingService::shared());
  ctx.observe(HabitController::shared());
  ctx.observe(FriendContractService::shared());
  ctx.observe(AppPresenceService::shared());
  ctx.observe(VerificationJobQueue::shared());
  ctx.observe(HabitCompletionHistory::shared());
  const FilterRunState runState = ctx.observe(NetworkFilterController::shared()).runState.get();
  const auto lastChange = ctx.observe(FilterStatusRealtime::shared()).lastChange.get();
  // The number itself is not shown; a change in it is the signal to reload further down.
  const qint64 friendsData = FilterStatusRealtime::shared().friendsDataSeq.get();
  const std::optional<QString> threadToOpen = ctx.observe(PokeService::shared()).threadToOpen.get();
  const ui::DismissAction dismiss = ctx.environment<ui::DismissKey>();

  const bool unreachable = ctx.observe(ServerReachability::shared()).unreachable.get();
  const bool hasOwnHabits = !HabitController::shared().habits.get().empty();
  const std::vector<int> kindOrder = m->slotKindOrder();  // one order for every card
  const bool hasRequests = !sharing.incomingRequests.get().empty() || !sharing.outgoingRequests.get().empty();
  const ui::View content = centredColumn(
      ui::VStack(ui::HorizontalAlignment::leading(), 26.0,
                 {
                     ui::when(unreachable, [] { return serverUnreachableLine(); }),
                     d::dayCalendar(m),
                     ui::when(hasOwnHabits,
                              [&] {
                                // Switching the day replaces the scores without an animation; the
                                // friends' section below does the same.
                                return ui::View(ui::VStack(ui::HorizontalAlignment::leading(), 10.0,
                                                           {d::sectionHeader(QStringLiteral("You")), d::selfPeriodCard(m, kindOrder)}))
                                    .animation(std::nullopt, m->selectedDay.get());
                              }),
                     ui::when(hasRequests, [&] { return d::requestsSection(m, sharing); }),
                     d::contractsCard(),
                     d::friendsSection(m, sharing, kindOrder).animation(std::nullopt, m->selectedDay.get()),
                 })
          .padding(20)
          .padding(ui::Edge::bottom, 200));

  // Done appears only when the caller asks for it; otherwise the toolbar stays empty.
  std::vector<ui::ToolbarItem> toolbar;
  if (showsDismiss)
    toolbar.push_back(ui::ToolbarItem{ui::ToolbarPlacement::cancellationAction,
                                      ui::Button(QStringLiteral("Done"), [dismiss] { dismiss(); })});
  ui::View page = VTPageBar(ui::View(ui::ScrollView(ui::verticalAxis, true, content))
                                .background(colorFromHex(u"C9C6BC").ignoresSafeArea())
                                .navigationTitle(QStringLiteral("Friends"))
                                .toolbar(std::move(toolbar)),
                            ui::View(),
                            ui::HStack(ui::VerticalAlignment::center(), 12.0,
                                       {VTRefreshMenu{{}, QStringLiteral("friends-more")}, d::addFriendButton(m)}),
                            false, true);
  // Setting showAddFriend pushes the page. The binding also works the other way: leaving the page
  // writes false back, so the next press is a change again.
  page = pushedPageDestination(std::move(page),
                               ui::Binding<bool>([m] { return m->showAddFriend.get(); },
                                                 [m](const bool &on) { m->showAddFriend = on; }),
                               [] { return ui::View(AddFriendView{}); });
  // Works like the flag above, but the value also says which chat to open, and an empty one means
  // that no chat is pushed.
  page = withFriendChatDestination(std::move(page),
                                   ui::Binding<std::optional<QString>>([m] { return m->notifiedChat.get(); },
                                                                       [m](const std::optional<QString> &v) {
                                                                         m->notifiedChat = v;
                                                                       }));
  return ui::NavigationStack(page
      .onAppear([m] {
        m->restoreCachedState();
        m->prewarmClayStills();
        // A request made before the page appeared is already in place at the first drawing, so
        // onChange() would not report it; it is picked up here instead.
        if (const auto requested = PokeService::shared().threadToOpen.get()) platform::detach(d::openThreadTask(m, requested));
      })
      .task(&d::reloadTask, m)
      .refreshable(&d::reloadTask, m)
      .onChange(runState, [m](const FilterRunState &, const FilterRunState &) { platform::detach(FriendsPageModel::reloadHeld(m)); })
      .onChange(lastChange,
                [m](const std::optional<FilterStatusRealtime::Change> &,
                    const std::optional<FilterStatusRealtime::Change> &now) {
                  // The first value of each pair is the old one and is ignored. A cleared change
                  // names no owner, so there is nothing to ask for.
                  if (now) platform::detach(d::filterStatusTask(m, now->ownerId));
                })
      .onChange(friendsData, [m](const qint64 &, const qint64 &) { platform::detach(FriendsPageModel::reloadHeld(m)); })
      .onChange(threadToOpen,
                [m](const std::optional<QString> &, const std::optional<QString> &now) {
                  // Covers a notification tapped while the page is already showing. The change
                  // back to empty, once the request has been read, stops at this check.
                  if (now) platform::detach(d::openThreadTask(m, now));
                })
      .onChange(sharing.friends.get(),
                [m](const std::vector<Friend> &, const std::vector<Friend> &) { m->friendsListChanged(); }));
}

}  // namespace vantry
