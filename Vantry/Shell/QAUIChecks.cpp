/*
 * Drives the main window through LiveDriver and compares what it shows with the app's own state. A
 * check gets its window from qaMainWindow and fails without one; rootScreen then waits for the tab
 * container or the sign-in gate. Checks that need a page go on through tabContainerShown and
 * showTab in that order, since a tab can be reached only once the container is up. The driver is a
 * local of the check's coroutine and the helpers borrow it by pointer, which holds because the
 * check awaits each helper before it ends. The limit applies to a single wait, not to a whole
 * check.
 */
#include "QAUIChecks.h"

#include "Account/AuthManager.h"
#include "Account/SessionTokenStore.h"
#include "Developer/QAMainWindow.h"
#include "Developer/QARunnerStore.h"
#include "Habits/HabitController.h"
#include "Kit/TabSelectionRequest.h"
#include "Shell/MainTabView.h"
#include "Shell/RootContentView.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/LiveDriver.h"

#include <QStringList>

#include <chrono>
#include <map>

namespace vantry {
namespace {
using platform::Result;
using ui::testing::Element;
using ui::testing::LiveDriver;

using std::chrono::milliseconds;
// These are the element identifiers rootScreen searches for and returns, so callers compare its
// result with the same constants.
const char *const kTabBar = "vt-tab-bar";
const char *const kGate = "auth-gate";

// Joins the titles for a message: A, B and C become "A, B and C". The tab list must not be empty,
// because takeLast needs an element to take.
QString tabTitles() {
  QStringList titles;
  for (const MainTab &tab : MainTabView::tabs()) titles << tab.title;
  const QString last = titles.takeLast();
  return titles.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Finds a tab by its exact title. Action tabs are skipped because the checks need a tab with a
// page to show; an unknown title gives nullopt.
std::optional<MainTab> pageTab(const QString &title) {
  for (const MainTab &tab : MainTabView::tabs())
    if (tab.title == title && !tab.isAction) return tab;
  return std::nullopt;
}

Result<void> noWindow() { return deviceCheckFailed(QStringLiteral("The main window is not open")); }

// The root content past the splash: the tab container or the sign-in gate,
// whichever the window shows; empty when neither came.
QCoro::Task<QString> rootScreen(LiveDriver *live, milliseconds limit) {
  QString shown;
  // The predicate writes to shown by reference. That is sound because both live in this
  // coroutine's frame, which stays alive while waitUntil is awaited.
  const std::function<bool()> found = [live, &shown] {
    // The tab bar is looked for first, so it wins if both are on screen at the same moment.
    for (const char *id : {kTabBar, kGate}) {
      if (!live->isOnScreen(live->find(QString::fromLatin1(id)))) continue;
      shown = QString::fromLatin1(id);
      return true;
    }
    return false;
  };
  // The wait's own result is not needed: shown stays empty unless the predicate succeeded.
  co_await live->waitUntil(found, limit);
  co_return shown;
}

// Turns rootScreen's answer into a result. The gate and an empty window fail with different
// messages, so being signed out is not mistaken for a window that never built its content.
QCoro::Task<Result<void>> tabContainerShown(LiveDriver *live, milliseconds limit) {
  const QString shown = co_await rootScreen(live, limit);
  if (shown == QLatin1String(kGate))
    co_return deviceCheckFailed(QStringLiteral("Signed out: the sign-in gate shows instead of the tab container"));
  if (shown.isEmpty())
    co_return deviceCheckFailed(QStringLiteral("The main window shows neither the tab container nor the sign-in gate"));
  co_return Result<void>{};
}

// Brings a tab's page forward as a user would, with a click on its tab item;
// where something lies over the tab bar (the QA harness's own sheet) the
// click would land there, so the app's tab request does it instead.
QCoro::Task<Result<void>> showTab(LiveDriver *live, MainTab tab, milliseconds limit) {
  const QString pageId = MainTabView::pageIdentifier(tab);
  // A page already on screen passes at once, with no click and no tab request.
  if (live->isOnScreen(live->find(pageId))) co_return Result<void>{};
  // The return value of press decides the route: only when the click could not be made does the
  // tab request take over.
  if (!live->press(live->find(tab.id))) TabSelectionRequest::shared().select(tab.tag);
  const Element page = co_await live->waitFor(pageId, limit);
  // The limit is in milliseconds and the division is whole: 5000 reads as 5 seconds in the
  // message.
  if (!page)
    co_return deviceCheckFailed(QStringLiteral("The %1 tab's page did not show within %2 seconds")
                                    .arg(tab.title)
                                    .arg(limit.count() / 1000));
  co_return Result<void>{};
}

// The title is taken by value because a coroutine's parameters are kept in its frame, whereas a
// reference could outlive the caller's string across the waits.
QCoro::Task<Result<void>> tabPageLoads(QString title, milliseconds limit) {
  const std::optional<MainTab> tab = pageTab(title);
  // The tab is looked up before the window, so a renamed or removed tab fails at once and the
  // message lists the titles that do exist.
  if (!tab)
    co_return deviceCheckFailed(
        QStringLiteral("The tab container has no %1 tab: it holds %2").arg(title, tabTitles()));
  ui::WindowHost *window = qaMainWindow();
  if (!window) co_return noWindow();
  LiveDriver live(*window);
  const Result<void> container = co_await tabContainerShown(&live, limit);
  if (!container.ok()) co_return container;
  const Result<void> shown = co_await showTab(&live, *tab, limit);
  co_return shown;
}

// Either root screen passes, so this check works signed in or signed out; only a window still
// showing neither after the limit fails.
QCoro::Task<Result<void>> appLaunch(milliseconds limit) {
  ui::WindowHost *window = qaMainWindow();
  if (!window) co_return noWindow();
  LiveDriver live(*window);
  const QString shown = co_await rootScreen(&live, limit);
  if (shown.isEmpty())
    co_return deviceCheckFailed(QStringLiteral("The main window shows neither the tab container nor the sign-in gate"));
  co_return Result<void>{};
}

// Every page of the container in turn, then back to the first.
QCoro::Task<Result<void>> mainTabNavigation(milliseconds limit) {
  ui::WindowHost *window = qaMainWindow();
  if (!window) co_return noWindow();
  LiveDriver live(*window);
  const Result<void> container = co_await tabContainerShown(&live, limit);
  if (!container.ok()) co_return container;
  std::vector<MainTab> walk;
  for (const MainTab &tab : MainTabView::tabs())
    if (!tab.isAction) walk.push_back(tab);
  // With pages A, B and C the walk is A, B, C, A. If A is showing at the start, its first step
  // passes without a click, and the last step is the one that has to bring it back.
  if (!walk.empty()) walk.push_back(walk.front());
  for (const MainTab &tab : walk) {
    const Result<void> shown = co_await showTab(&live, tab, limit);
    // The first page that does not show ends the walk, and its message names the tab.
    if (!shown.ok()) co_return shown;
  }
  co_return Result<void>{};
}

// The names of the controller's habits that have no cell on the habits page
// (a cell reads "<name>, …"); a name held twice needs two cells.
QStringList habitsNotListed(const LiveDriver &live, const Element &page) {
  std::map<QString, int> wanted;
  // Counts habits per name. Run, Run and Read give Read 1 and Run 2.
  for (const UserHabit &habit : HabitController::shared().habits()) ++wanted[habit.templateName];
  QStringList missing;
  for (const auto &entry : wanted) {
    // The comma and space end the name, so a cell for "Running, …" does not count for the habit
    // "Run".
    const QString prefix = entry.first + QStringLiteral(", ");
    // Only visible cells inside the given page count, so the same label elsewhere in the window
    // does not hide a missing cell.
    const auto cells = live.findAll([&](const Element &e) {
      return e.label().startsWith(prefix) && e.isInside(page) && !e.isHidden();
    });
    // Fewer cells than habits of that name is a miss: two habits called Run with one cell report
    // Run once. Extra cells are accepted.
    if (int(cells.size()) < entry.second) missing << entry.first;
  }
  return missing;
}

// Compares the habits page with HabitController after the restore has finished. It can wait up to
// four times in turn, for the container, the page, the restore and the cells, so a limit of 5000
// ms allows about 20 seconds.
QCoro::Task<Result<void>> habitListShowsTheControllersHabits(milliseconds limit) {
  ui::WindowHost *window = qaMainWindow();
  if (!window) co_return noWindow();
  LiveDriver live(*window);
  const Result<void> container = co_await tabContainerShown(&live, limit);
  if (!container.ok()) co_return container;
  const std::optional<MainTab> habitsTab = pageTab(QStringLiteral("Habits"));
  if (!habitsTab) co_return deviceCheckFailed(QStringLiteral("The tab container has no Habits tab"));
  const Result<void> shown = co_await showTab(&live, *habitsTab, limit);
  if (!shown.ok()) co_return shown;
  // The controller's list may still be changing during a restore, so comparing earlier could test
  // the page against an unfinished list.
  const std::function<bool()> restored = [] { return !HabitController::shared().isRestoringHabits(); };
  const bool settled = co_await live.waitUntil(restored, limit);
  if (!settled) co_return deviceCheckFailed(QStringLiteral("HabitController is still restoring habits"));
  // Without this test an account with no habits would pass, since nothing would be missing from
  // the page.
  if (HabitController::shared().habits().empty())
    co_return deviceCheckFailed(QStringLiteral("HabitController has no habits to list"));
  const QString pageId = MainTabView::pageIdentifier(*habitsTab);
  const std::function<bool()> listed = [&live, pageId] {
    // The page is looked up again on each poll and the controller's habits are read again too, so
    // a page rebuilt during the wait is compared in its current form.
    const Element page = live.find(pageId);
    return page && habitsNotListed(live, page).isEmpty();
  };
  const bool all = co_await live.waitUntil(listed, limit);
  if (!all) {
    // The list is worked out once more for the message, because the predicate returns only yes or
    // no.
    const QStringList missing = habitsNotListed(live, live.find(pageId));
    co_return deviceCheckFailed(QStringLiteral("The habit list does not show ") + missing.join(QStringLiteral(", ")));
  }
  co_return Result<void>{};
}

// The stored session, AuthManager and the window tell the same story.
QCoro::Task<Result<void>> authState(milliseconds limit) {
  AuthManager &auth = AuthManager::shared();
  const bool loggedIn = auth.isLoggedIn.get();
  const std::optional<QString> storedId = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  const bool hasToken = SessionTokenStore::shared().accessToken().has_value();
  // The ids are compared as optionals, so a stored id that is absent differs from any id
  // AuthManager holds. Signed out, the stored id is not looked at.
  if (loggedIn && auth.currentUserId.get() != storedId)
    co_return deviceCheckFailed(QStringLiteral("AuthManager user ID does not match stored user ID"));
  if (loggedIn && !hasToken)
    co_return deviceCheckFailed(QStringLiteral("AuthManager is signed in but no access token is stored"));
  // Together with the test above, this makes the token and the signed-in flag agree in both
  // directions.
  if (!loggedIn && hasToken)
    co_return deviceCheckFailed(QStringLiteral("An access token is stored while AuthManager is signed out"));
  ui::WindowHost *window = qaMainWindow();
  if (!window) co_return noWindow();
  LiveDriver live(*window);
  // The expected screen comes from the same rule RootContentView uses to choose its content. A
  // signed-in user whose session has lapsed is therefore expected at the gate.
  const bool signedInContent = RootContentView::showsSignedInContent(loggedIn, auth.sessionLapsed.get());
  const QString shown = co_await rootScreen(&live, limit);
  if (shown.isEmpty())
    co_return deviceCheckFailed(QStringLiteral("The main window shows neither the tab container nor the sign-in gate"));
  if (signedInContent && shown == QLatin1String(kGate))
    co_return deviceCheckFailed(QStringLiteral("AuthManager is signed in but the window shows the sign-in gate"));
  if (!signedInContent && shown == QLatin1String(kTabBar))
    co_return deviceCheckFailed(QStringLiteral("AuthManager is signed out but the window shows the tab container"));
  co_return Result<void>{};
}

// The lambda owns a QString copy of the title, so the callback does not depend on the caller's
// pointers when it runs later.
void installTabPage(const char *checkName, const char *tabTitle, milliseconds limit) {
  const QString title = QString::fromUtf8(tabTitle);
  QARunnerStore::installCheck(QString::fromUtf8(checkName), [title, limit] { return tabPageLoads(title, limit); });
}
}  // namespace

void installQAUIChecks(milliseconds screenLimit) {
  installTabPage("UI: Habits Tab Loads", "Habits", screenLimit);
  installTabPage("UI: Verification Tab Loads", "Verification", screenLimit);
  installTabPage("UI: Screen Time Tab Loads", "Screen Time", screenLimit);
  installTabPage("UI: History Tab Loads", "History", screenLimit);
  installTabPage("UI: Account Tab Loads", "Account", screenLimit);
  // This name and the three after it run the same page check as the matching "UI:" names above.
  installTabPage("Verification Hub", "Verification", screenLimit);
  installTabPage("Screen Time Tab", "Screen Time", screenLimit);
  installTabPage("History Tab", "History", screenLimit);
  installTabPage("Account Tab", "Account", screenLimit);
  QARunnerStore::installCheck(QStringLiteral("App Launch"), [screenLimit] { return appLaunch(screenLimit); });
  QARunnerStore::installCheck(QStringLiteral("Main Tab Navigation"),
                              [screenLimit] { return mainTabNavigation(screenLimit); });
  QARunnerStore::installCheck(QStringLiteral("Habit List Loads"),
                              [screenLimit] { return habitListShowsTheControllersHabits(screenLimit); });
  // Runs the same comparison as "Habit List Loads", under a second name.
  QARunnerStore::installCheck(QStringLiteral("HabitController Load"),
                              [screenLimit] { return habitListShowsTheControllersHabits(screenLimit); });
  QARunnerStore::installCheck(QStringLiteral("Auth State Check"), [screenLimit] { return authState(screenLimit); });
}

}  // namespace vantry
