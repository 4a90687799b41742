/*
 * Draws the home grid of habits and runs the work around it: refreshes, filter status feeds and
 * navigation to pushed pages. body observes the shared controllers, packs its state handles into a
 * Page and the grid's data into GridInputs, and a periodic timeline hands these to habitGrid with
 * the current date. Hooks for appearing, leaving and changed values call Page's methods, which
 * write state or ask the controllers to refresh. Requests from elsewhere arrive through shared
 * request objects, and a handler clears a request as it takes it.
 */
#include "HomeView.h"

#include "Art/ClayStillStore.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Filter/FilterStatusRealtime.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/HabitController.h"
#include "Habits/HabitKinds.h"
#include "Habits/Screens/HabitDetailView.h"
#include "Health/Screens/ProteinLogPage.h"
#include "Health/Screens/SleepGoalPage.h"
#include "Health/VerificationController.h"
#include "Kit/CentredColumn.h"
#include "Kit/ColorHex.h"
#include "Kit/HabitGridSkeleton.h"
#include "Kit/HabitOpenRequest.h"
#include "Kit/ProteinLogRequest.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"
#include "Kit/TutorialAnchorModifier.h"
#include "Kit/VTGiveUpDialog.h"
#include "Kit/VTHapticButtonStyle.h"
#include "Kit/VTPushedPageChrome.h"
#include "Habits/Screens/AddHabitView.h"
#include "Planning/TutorialController.h"
#include "Social/SharingService.h"
#include "Verification/Screens/VideoRecorderView.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AppStorage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Transition.h"

#include <QCoroTask>

#include <algorithm>

namespace vantry {
namespace home_view_detail {

// An empty stored id counts as signed out, so callers have a single case to test.
std::optional<QString> signedInUserId() {
  const std::optional<QString> id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

// What lives beside the view's state: the pending delayed refresh, and the
// habits and grid cells of the last pass, so that a pass that changes neither
// (a redraw, a tick on the same day) shares them instead of copying.
struct Session {
  // Set by handleAppear and dropped by cancelReturnRefresh. It stays set after the refresh has
  // run, so a value here does not prove that one is still waiting.
  std::optional<platform::CancellationToken> returnRefresh;
  // Lines up by index with the list given to the last share call.
  std::vector<std::shared_ptr<const UserHabit>> habits;
  // The result of one gridCells call, kept with the inputs it was built from so that cellsFor can
  // tell whether it still applies.
  struct Cells {
    std::vector<std::shared_ptr<const UserHabit>> habits;
    HomeView::TickInputs tick;
    platform::Date date;
    std::shared_ptr<const std::vector<HomeView::GridCell>> cells;
  };
  std::optional<Cells> lastCells;

  // The controller's habits, each one shared for as long as it stays equal.
  const std::vector<std::shared_ptr<const UserHabit>> &share(const std::vector<UserHabit> &now);
  std::shared_ptr<const std::vector<HomeView::GridCell>> cellsFor(
      const std::vector<std::shared_ptr<const UserHabit>> &from, const HomeView::TickInputs &tick, platform::Date date);
};

// Returns a reference to the session's own vector, which the next call changes in place. Callers
// that keep the list must copy it, as GridInputs does.
const std::vector<std::shared_ptr<const UserHabit>> &Session::share(const std::vector<UserHabit> &now) {
  // Shrinking drops the surplus pointers, and growing adds null ones, which is why the loop tests
  // for null before comparing.
  habits.resize(now.size());
  for (size_t i = 0; i < now.size(); ++i) {
    // Habits are compared slot by slot, not by id. If [A, B] becomes [B], slot 0 still holds A, so
    // B gets a new object there. Objects that were replaced live on for as long as a cell or
    // handler holds them.
    if (!habits[i] || !(*habits[i] == now[i])) habits[i] = std::make_shared<const UserHabit>(now[i]);
  }
  return habits;
}

std::shared_ptr<const std::vector<HomeView::GridCell>> Session::cellsFor(
    const std::vector<std::shared_ptr<const UserHabit>> &from, const HomeView::TickInputs &tick, platform::Date date) {
  // The two habit lists are compared by pointer, not by content. That is enough because share
  // keeps the pointer of an equal habit and makes a new one for a changed habit.
  if (!lastCells || lastCells->habits != from || !(lastCells->tick == tick) || !(lastCells->date == date)) {
    lastCells = Cells{from, tick, date,
                      std::make_shared<const std::vector<HomeView::GridCell>>(HomeView::gridCells(from, tick))};
  }
  return lastCells->cells;
}

// The page's state handles and the operations its hooks run; a copy acts on the same state.
struct Page {
  // State handles: a copied Page reads and writes the same values, which lets hooks and tasks
  // carry a Page by value.
  ui::State<bool> showAddHabit, showRecorder, showProteinLog, hasAppeared, clayWaitExpired;
  ui::State<std::optional<UserHabit>> showDetail, givingUpOn;
  ui::State<std::vector<FilterStatusEvent>> filterEvents;
  ui::State<std::vector<FilterDeviceShareStatus>> filterDevices;
  std::shared_ptr<Session> session;
  // Unlike the handles above, this is a plain value from the body pass that built the Page. A Page
  // kept by a running task does not see later phase changes.
  ui::ScenePhase scenePhase = ui::ScenePhase::active;

  void handleAppear() const;
  void handleHabitOpenRequest() const;
  void handleProteinLogRequest() const;
  void handleRecorderRequest() const;
  void onRecorderClosed(bool wasShown, bool isShown) const;
  void cancelReturnRefresh() const;
  void refreshHabits() const;
  void refreshSleepEvaluation() const;
  void loadCachedFilterStatus() const;
  void onOwnFilterChange(const std::optional<FilterStatusRealtime::Change> &change) const;
  void onFilterRunningChange() const;
};

// The page is a reference used after two awaits, so the caller must own a Page for the whole wait.
// The tasks below do this by taking theirs by value.
QCoro::Task<> loadFilterStatus(const Page &page) {
  const std::optional<QString> user = signedInUserId();
  if (!user) co_return;
  // One after the other, never in parallel.
  std::vector<FilterStatusEvent> events = co_await SharingService::shared().fetchFilterStatusHistory(*user, true);
  std::vector<FilterDeviceShareStatus> devices = co_await SharingService::shared().fetchFilterDeviceStatuses(*user, true);
  // Both lists are stored after both fetches have returned, so an exception in either one leaves
  // the two old lists in place.
  page.filterEvents = std::move(events);
  page.filterDevices = std::move(devices);
  HabitController::shared().publishWidgetSnapshot();
}

QCoro::Task<> returnRefreshTask(platform::CancellationToken token, Page page) {
  // The sleep yields false when the token is cancelled, and the refresh is then skipped.
  const bool slept = co_await ui::sleepFor(0.45, token);
  if (slept) page.refreshHabits();
}

// A covered page (something pushed over it) counts as gone: the wait ends at once.
QCoro::Task<> clayWaitTask(platform::CancellationToken token, ui::State<bool> expired, bool covered) {
  if (!covered) co_await ui::sleepFor(0.9, token);
  // Nothing sets the flag back to false, so after the first wait the grid no longer waits for
  // stills, even when the task starts again.
  expired = true;  // also when cut short
}

// The task ends at once while the page is covered. Uncovering changes the task key, which starts
// it again with `covered` false and so reloads the status before the feeds.
QCoro::Task<> startFilterFeeds(platform::CancellationToken token, Page page, bool covered) {
  if (covered) co_return;
  co_await loadFilterStatus(page);
  // Read again because the account may have changed during the load, and because the load returns
  // without a sign when nobody is signed in.
  const std::optional<QString> user = signedInUserId();
  // The load is not given the token and runs to its end even after a cancel. This check keeps a
  // cancelled task from going on to open the feeds.
  if (!user || token.isCancelled()) co_return;
  FilterStatusRealtime &feed = FilterStatusRealtime::shared();
  co_await feed.watch(*user);
  co_await feed.watchCatalog();
  co_await feed.watchFriends(*user);
}

// Owns the Page that loadFilterStatus refers to, so the reload can be detached after the calling
// hook has returned.
QCoro::Task<> reloadFilterStatusTask(Page page) { co_await loadFilterStatus(page); }

QCoro::Task<> delayedFilterStatusReload(Page page) {
  // No token is passed, so this wait goes on even if the page leaves. Each call reloads
  // separately: two filter changes within two seconds give two reloads.
  co_await ui::sleepFor(2.0);
  co_await loadFilterStatus(page);
}

// Runs when the view appears and also when a pushed page closes, through the `covered` hook in
// body, so it has to cope with repeated calls.
void Page::handleAppear() const {
  // Read before the flag is set, since it decides the path at the end: the first appearance
  // refreshes at once, later ones after 0.45 s.
  const bool appearedBefore = *hasAppeared;
  hasAppeared = true;
  handleHabitOpenRequest();
  handleProteinLogRequest();
  // While the scene is not active the recorder request stays pending, and the scene phase hook in
  // body takes it up on activation.
  if (scenePhase == ui::ScenePhase::active) handleRecorderRequest();

  const std::vector<UserHabit> sorted = sortedByHabitCategory(
      HabitController::shared().habits.get(), [](const UserHabit &h) -> const QString & { return h.templateName; });
  // The kinds follow the category order of the sorted habits, and the prewarm list is passed on in
  // that order.
  std::vector<HabitObjectKind> kinds;
  kinds.reserve(sorted.size());
  for (const UserHabit &h : sorted)
    kinds.push_back(HabitObjectKinds::make(h.templateName, h.bedWakeWindow().has_value(), h.stepGoal.has_value()));
  ClayStillStore::shared().prewarm(kinds);

  // The earlier refresh is cancelled before a new one is scheduled, so quick returns leave one
  // waiting: coming back twice within 0.45 s refreshes once.
  if (session->returnRefresh) session->returnRefresh->cancel();
  if (appearedBefore) {
    const platform::CancellationToken token;
    // The session and the task must hold the same token, or cancelReturnRefresh could not reach
    // the waiting task.
    session->returnRefresh = token;
    platform::detach(returnRefreshTask(token, *this));
  } else {
    refreshHabits();
  }
}

void Page::handleHabitOpenRequest() const {
  HabitOpenRequest &request = HabitOpenRequest::shared();
  const std::optional<QUuid> id = request.habitId();
  request.habitId = std::nullopt;  // consumed even when nothing opens
  if (!id) return;
  // Habits without an id are passed over. An id that matches no current habit, for example one
  // already deleted, opens nothing.
  for (const UserHabit &h : HabitController::shared().habits.get()) {
    if (h.id && *h.id == *id) {
      showDetail = std::optional<UserHabit>(h);
      return;
    }
  }
}

void Page::handleProteinLogRequest() const {
  ProteinLogRequest &request = ProteinLogRequest::shared();
  if (!request.isPending()) return;
  // Cleared before the page is shown. The appear hook and the count hook can both call this for
  // one request, and the second call then finds nothing pending.
  request.isPending = false;
  showProteinLog = true;
}

// The callers each check that the scene is active first; this method does not check it itself.
void Page::handleRecorderRequest() const {
  RecorderLaunchRequest &request = RecorderLaunchRequest::shared();
  if (!request.isPending()) return;
  request.isPending = false;
  showRecorder = true;
}

void Page::onRecorderClosed(bool wasShown, bool isShown) const {
  // Acts on the change from shown to hidden and ignores the recorder being opened.
  if (!wasShown || isShown) return;
  RecorderLaunchRequest &request = RecorderLaunchRequest::shared();
  const std::optional<int> tab = request.returnTab();
  if (!tab) return;
  // The tab is used once. If it were kept, closing a recorder opened later from this page would
  // also switch tabs.
  request.returnTab = std::nullopt;
  TabSelectionRequest::shared().select(*tab);
}

// Runs when the page leaves the view or is covered. Nothing is lost by dropping the refresh,
// because the return goes through handleAppear, which schedules a new one.
void Page::cancelReturnRefresh() const {
  if (session->returnRefresh) session->returnRefresh->cancel();
  session->returnRefresh.reset();
}

void Page::refreshHabits() const {
  HabitController &habits = HabitController::shared();
  // Keep the day reset first, or the steps after it would run on habits that have not been reset
  // yet.
  habits.resetForNewDay();
  habits.refreshStepHabits();
  habits.updateWaterWatching();
  habits.updateProteinWatching();
  refreshSleepEvaluation();
  loadCachedFilterStatus();
}

// Evaluates the sleep habit at once with the data at hand, and a second time from the callback
// below if a new sleep result has to be worked out.
void Page::refreshSleepEvaluation() const {
  HabitController &habits = HabitController::shared();
  habits.evaluateSleepHabit();
  const std::vector<UserHabit> sorted =
      sortedByHabitCategory(habits.habits.get(), [](const UserHabit &h) -> const QString & { return h.templateName; });
  // With several sleep habits the first in category order is taken, not the first in the
  // controller's list.
  const auto sleep = std::find_if(sorted.begin(), sorted.end(), [](const UserHabit &h) {
    return h.bedWakeWindow().has_value() || isSleepHabitName(h.templateName);
  });
  if (sleep == sorted.end()) return;
  const std::optional<std::pair<QString, QString>> window = sleep->bedWakeWindow();
  // A habit can be found by its name alone and have no bed and wake times. There is then nothing
  // to evaluate a night against.
  if (!window) return;
  VerificationController &activity = VerificationController::shared();
  const platform::Date now = platform::Clock::now();
  activity.preloadDaysAround(now, 1);
  activity.ensureNightQuarterBuckets(now);
  // An existing result skips the new evaluation, but by now the nearby days and the night's
  // buckets have already been requested.
  if (activity.latestSleepResult.get()) return;
  // The callback ignores its argument and calls the controller's method, not this one, so
  // finishing an evaluation does not start another.
  activity.evaluateSleep(window->first, window->second, 10, [](bool) { HabitController::shared().evaluateSleepHabit(); });
}

void Page::loadCachedFilterStatus() const {
  const std::optional<QString> user = signedInUserId();
  if (!user) return;
  SharingService &sharing = SharingService::shared();
  std::vector<FilterStatusEvent> events = sharing.cachedFilterStatusHistory(*user);
  // An empty cached list does not replace what is shown. With cached events but no cached devices,
  // the events are updated and the devices stay as they were.
  if (!events.empty()) filterEvents = std::move(events);
  std::vector<FilterDeviceShareStatus> devices = sharing.cachedFilterDevices(*user);
  if (!devices.empty()) filterDevices = std::move(devices);
}

void Page::onOwnFilterChange(const std::optional<FilterStatusRealtime::Change> &change) const {
  // Changes that belong to other users arrive on the same feed and are dropped here.
  if (!change || change->ownerId != signedInUserId()) return;
  platform::detach(reloadFilterStatusTask(*this));
}

void Page::onFilterRunningChange() const { platform::detach(delayedFilterStatusReload(*this)); }

// Everything one tick of the grid reads, taken when the page is built.
struct GridInputs {
  // Read through its handles, so a timeline tick sees the current filter events and devices even
  // when body has not run again.
  Page page;
  // Shared pointers, so copying the inputs into the timeline's closure does not copy the habits.
  std::vector<std::shared_ptr<const UserHabit>> habits;
  FilterRunState runState = FilterRunState::notInstalled;
  HomeGrid grid;
  // Feeds both the grid's items and the add button in the corner.
  bool canAdd = false;
  std::optional<QUuid> lessonHabitId;
};

ui::View gridFiller(const HomeGrid &g) {
  const double height = 6 + g.iconHeight + (g.showLabels && g.columns != 1 ? 4 + g.labelHeight : 0);
  return ui::Group({ui::Spacer(0), ui::Rectangle().fill(ui::Color::clear()).frame(g.cellWidth, height)});
}

ui::View gridItemView(const GridInputs &in, const HomeView::HomeItem &item, bool revealed, const QString &firstId) {
  const Page &page = in.page;
  // An item without a cell is the place for adding a habit.
  if (!item.cell) {
    HomeMarkObjectCell mark;
    mark.grid = in.grid;
    mark.systemName = QStringLiteral("plus");
    mark.label = QStringLiteral("Add Habit");
    mark.identifier = QStringLiteral("habits-add");
    mark.onTap = [page] { page.showAddHabit = true; };
    return TutorialAnchorModifier(QStringLiteral("habits-add"), mark, QUuid());
  }
  const HomeView::GridCell &c = *item.cell;
  // The handlers below hold this pointer, so the habit stays valid after the grid has been
  // rebuilt. A tap opens the habit as it was when the cell was made.
  const std::shared_ptr<const UserHabit> habit = c.habit;
  HabitHomeObjectCell object;
  object.habit = habit;
  object.met = c.met;
  object.progressFraction = c.fraction;
  object.filterOffSeconds = c.offSeconds;
  object.water = c.water;
  object.isRevealed = revealed;
  object.grid = in.grid;
  object.onOpen = [page, habit] { page.showDetail = std::optional<UserHabit>(*habit); };
  object.onGiveUp = [page, habit] { page.givingUpOn = std::optional<UserHabit>(*habit); };
  ui::View cell = object;
  if (c.id == firstId) cell = TutorialAnchorModifier(QStringLiteral("habits-first"), cell, QUuid());
  // The first test matters: an absent habit id would otherwise equal an absent lesson id and mark
  // the wrong cell. A cell that is both first and the lesson's carries both anchors, one around
  // the other.
  if (habit->id && habit->id == in.lessonHabitId) cell = TutorialAnchorModifier(QStringLiteral("habits-lesson"), cell, QUuid());
  return cell;
}

ui::View gridRow(const GridInputs &in, const std::vector<HomeView::HomeItem> &row, bool revealed,
                 const QString &firstId) {
  const int columns = in.grid.columns;
  ui::Views views;
  // With several columns there is a spacer before, between and after the cells, so the gaps share
  // the free width equally. A single column gets none at its edges.
  if (columns != 1) views.push_back(ui::Spacer(0));
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) views.push_back(ui::Spacer(0));
    // The id comes from the item and not its position, so a cell keeps its identity when it moves.
    views.push_back(gridItemView(in, row[i], revealed, firstId).id(ui::AnyHashable(row[i].id())));
  }
  // A short last row is filled up so its cells line up with those above: two items in three
  // columns become space, cell, space, cell, space, filler, space.
  for (int missing = int(row.size()); missing < columns; ++missing) views.push_back(gridFiller(in.grid));
  if (columns != 1) views.push_back(ui::Spacer(0));
  return ui::HStack(ui::VerticalAlignment::center(), 0.0, std::move(views));
}

ui::View habitGrid(const GridInputs &in, platform::Date now) {
  const Page &page = in.page;
  // Reduces the filter state and the time to the values the cells depend on, which cellsFor can
  // then compare with the last pass.
  const HomeView::TickInputs tick = HomeView::tickInputs(*page.filterEvents, *page.filterDevices, in.runState, now);
  // This local pointer keeps the cells alive for the whole function, since the reference and the
  // items below are taken from them.
  const std::shared_ptr<const std::vector<HomeView::GridCell>> shared = page.session->cellsFor(in.habits, tick, now);
  const std::vector<HomeView::GridCell> &cells = *shared;
  const std::vector<HomeView::HomeItem> items = HomeView::gridItems(cells, in.canAdd);
  // Cells without a still name add nothing here and so do not delay the reveal.
  std::vector<QString> stills;
  for (const HomeView::GridCell &c : cells)
    if (c.stillName) stills.push_back(*c.stillName);
  const bool revealed =
      HomeView::isRevealed(*page.hasAppeared, *page.clayWaitExpired, ClayStillStore::shared().isSettled(stills));
  const QString firstId = cells.empty() ? QString() : cells.front().id;

  ui::Views rows;
  for (const auto &row : HomeView::gridRows(items, in.grid.columns)) rows.push_back(gridRow(in, row, revealed, firstId));
  // A plain stack: a context menu inside a lazy stack's rows does not open (a kit limit), and
  // twelve template habits make at most twelve rows.
  ui::View grid = ui::VStack(ui::HorizontalAlignment::center(), 18.0, std::move(rows))
                      .frameMaxWidth()
                      .accessibilityIdentifier(QStringLiteral("habits-objects"))
                      .opacity(revealed ? 1.0 : 0.0);
  // The grid is part of the stack from the start, at zero opacity, and the skeleton is there until
  // the reveal. Both fade over the same 0.35 s, and the skeleton takes no taps.
  return ui::ZStack(ui::Alignment::top(),
                    {ui::when(!revealed,
                              [&] {
                                return HabitGridSkeleton(int(items.size()), in.grid)
                                    .allowsHitTesting(false)
                                    .transition(ui::Transition::fade());
                              }),
                     TutorialAnchorModifier(QStringLiteral("habits-objects"), grid, QUuid())})
      .animation(ui::Animation::easeOut(0.35), revealed);
}

// The frame and the content shape make the full 44 by 44 square respond to taps, not just the
// strokes of the plus.
ui::View addButton(const Page &page) {
  const Page p = page;
  return TutorialAnchorModifier(
      QStringLiteral("habits-add"),
      ui::Button([p] { p.showAddHabit = true; },
                 ui::Image::system(QStringLiteral("plus"))
                     .font(ui::Font::system(22, ui::Font::Weight::medium))
                     .foregroundColor(paperInk().opacity(0.6))
                     .frame(44, 44)
                     .contentShape(ui::Rectangle()))
          .buttonStyle(VTHapticButtonStyle::plainTap())
          .accessibilityLabel(QStringLiteral("Add Habit"))
          .accessibilityIdentifier(QStringLiteral("habits-add"))
          .padding(ui::EdgeInsets(2, 0, 0, 12)),
      QUuid());
}

ui::View habitPage(const UserHabit &habit) {
  if (HomeView::opensSleepPage(habit)) {
    SleepGoalPage page;
    // `habit` is the copy stored when the page was opened, so the sleep page asks the controller
    // for its present state. The detail page is given just the id.
    page.habit = HabitController::shared().currentHabit(habit);
    return page;
  }
  HabitDetailView detail;
  detail.habitId = habit.id;
  return detail;
}

}  // namespace home_view_detail

ui::View HomeView::body(ui::Context &ctx) const {
  namespace d = home_view_detail;
  HabitController &habits = ctx.observe(HabitController::shared());
  NetworkFilterController &filter = ctx.observe(NetworkFilterController::shared());
  FilterStatusRealtime &feed = ctx.observe(FilterStatusRealtime::shared());
  RecorderLaunchRequest &recorder = ctx.observe(RecorderLaunchRequest::shared());
  HabitOpenRequest &openRequest = ctx.observe(HabitOpenRequest::shared());
  ProteinLogRequest &proteinRequest = ctx.observe(ProteinLogRequest::shared());
  TutorialController &tutorial = ctx.observe(TutorialController::shared());

  // Filled in the order of Page's members, so a member added there needs its initialiser at the
  // same position here.
  const d::Page page{ctx.state(false),
                     ctx.state(false),
                     ctx.state(false),
                     ctx.state(false),
                     ctx.state(false),
                     ctx.state<std::optional<UserHabit>>(std::nullopt),
                     ctx.state<std::optional<UserHabit>>(std::nullopt),
                     ctx.state(std::vector<FilterStatusEvent>{}),
                     ctx.state(std::vector<FilterDeviceShareStatus>{}),
                     ctx.stateObject<d::Session>([] { return new d::Session; }),
                     ctx.environment<ui::ScenePhaseKey>()};

  const qint64 storedColumns = ui::appStorage(QStringLiteral("habits.gridColumns"), qint64(2)).get();
  const bool hideLabels = ui::appStorage(QStringLiteral("habits.hideLabels"), false).get();
  // The stored column count is clamped before it is narrowed to int. A value such as 4294967298
  // becomes 99, where a bare cast would wrap it to 2.
  const d::GridInputs inputs{page,
                             page.session->share(habits.habits.get()),
                             filter.runState(),
                             HomeGrid::make(int(std::clamp<qint64>(storedColumns, -1, 99)), hideLabels),
                             canAddHabit(habits.templates, habits.habits.get()),
                             tutorial.lessonHabitId()};

  // A page pushed over the home page counts as the page leaving the view.
  const bool covered = *page.showAddHabit || *page.showRecorder || *page.showProteinLog || page.showDetail->has_value();
  // The two tasks start again whenever the page comes back from under a pushed page.
  const ui::AnyHashable taskKey(covered);

  // The timeline's closure owns a copy of the inputs, so ticks can redraw the grid without body
  // running. New habits reach it with the next body pass.
  ui::View content =
      ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true,
                     centredColumn(ui::VStack(ui::HorizontalAlignment::leading(), 24.0,
                                              {ui::TimelineView(ui::TimelineSchedule::periodic(timelineStart(), 30),
                                                                [inputs](const ui::TimelineContext &t) {
                                                                  return d::habitGrid(inputs, t.date);
                                                                })})
                                       .padding(ui::EdgeInsets(52, 0, 100, 0))))
          // A colour view, not a style: a window clears with it instead of drawing it over its clear.
          .background(ui::View(colorFromHex(u"C9C6BC")).ignoresSafeArea())
          .overlay(ui::when(!inputs.habits.empty() && inputs.canAdd,
                            [&] { return d::addButton(page).transition(ui::Transition::fade()); }),
                   ui::Alignment::topTrailing());

  // Reduced to a bool so that the hook below fires when the filter turns on or off, not on a move
  // between two states that are both not on.
  const bool filterOn = filter.runState() == FilterRunState::on;
  // The page pushed on top is handled by the `covered` hook at the end of this chain, which
  // cancels or repeats the same work as the first two hooks.
  content = content.onAppear([page] { page.handleAppear(); })
                .onDisappear([page] { page.cancelReturnRefresh(); })
                .task(taskKey, &d::clayWaitTask, page.clayWaitExpired, covered)
                .task(taskKey, &d::startFilterFeeds, page, covered)
                .onChange(feed.lastChange(),
                          [page](const std::optional<FilterStatusRealtime::Change> &,
                                 const std::optional<FilterStatusRealtime::Change> &now) { page.onOwnFilterChange(now); })
                .onChange(recorder.requestCount(),
                          [page](const int &, const int &) {
                            // A request that comes in while the scene is inactive is left pending
                            // instead of dropped.
                            if (page.scenePhase == ui::ScenePhase::active) page.handleRecorderRequest();
                          })
                .onChange(page.scenePhase,
                          [page](const ui::ScenePhase &, const ui::ScenePhase &now) {
                            if (now == ui::ScenePhase::active) page.handleRecorderRequest();
                          })
                .onChange(openRequest.requestCount(), [page](const int &, const int &) { page.handleHabitOpenRequest(); })
                .onChange(proteinRequest.requestCount(),
                          [page](const int &, const int &) { page.handleProteinLogRequest(); })
                .onChange(*page.showRecorder,
                          [page](const bool &was, const bool &now) { page.onRecorderClosed(was, now); })
                .onChange(filterOn, [page](const bool &, const bool &) { page.onFilterRunningChange(); })
                .onChange(covered, [page](const bool &, const bool &now) {
                  // Being covered cancels the waiting refresh, and being uncovered runs the full
                  // appear path, including any requests that are still pending.
                  if (now) page.cancelReturnRefresh();
                  else page.handleAppear();
                });

  content = pushedPageDestination(content, page.showAddHabit.binding(), [] { return ui::View(AddHabitView{}); });
  const ui::State<bool> showRecorder = page.showRecorder;
  // Closing the recorder just clears the flag. The change hook on showRecorder then runs
  // onRecorderClosed, which goes back to the tab that was asked for.
  content = pushedPageDestination(content, page.showRecorder.binding(), [showRecorder] {
    return ui::View(VideoRecorderView([showRecorder] { showRecorder = false; }));
  });
  content = pushedPageDestination(content, page.showProteinLog.binding(), [] { return ui::View(ProteinLogPage{}); });
  const ui::State<std::optional<UserHabit>> detail = page.showDetail;
  // The stored habit doubles as the shown flag. Dismissing empties it, while a write of true is
  // ignored because it names no habit to show.
  content = pushedPageDestination(
      content,
      ui::Binding<bool>([detail] { return detail->has_value(); },
                        [detail](const bool &shown) {
                          if (!shown) detail = std::optional<UserHabit>();
                        }),
      [detail] { return *detail ? d::habitPage(**detail) : ui::View(); });
  // Opens once a cell's give-up action stores a habit in givingUpOn, and the delete runs from the
  // handler passed here, not from the cell.
  content = vtGiveUpDialog<UserHabit>(
      content, page.givingUpOn.binding(), &deleteDialogTitle, &deleteDialogMessage, QStringLiteral("Delete"),
      [](const UserHabit &habit) { HabitController::shared().deleteHabit(habit); });
  return ui::NavigationStack(content);
}

}  // namespace vantry
