/*
 * Builds a page for every tab on each pass, stacks them, and makes only the selected one visible,
 * clickable and readable by accessibility tools. The selection comes from a local state or, during
 * the tour, from the tour's own. Clicks in the bar and outside tab requests are both written
 * through one wrapping binding, which turns the Record tag into a recorder request. A separate
 * counter per tab tells a page's navigation to go back to its start.
 */
#include "MainTabView.h"

#include "Account/Screens/AccountOverviewView.h"
#include "Developer/QAUITour.h"
#include "Habits/HabitController.h"
#include "Habits/Screens/HomeView.h"
#include "Planning/Screens/OnboardingFlow.h"
#include "Shell/HabitsRestoringView.h"
#include "Kit/RecorderLaunchRequest.h"
#include "Kit/TabSelectionRequest.h"
#include "Kit/VTTabBar.h"
#include "Social/PokeService.h"
#include "Social/Screens/SharedWithMeView.h"
#include "Verification/MacTabActiveKey.h"

#include "platform/ui/AccessibilityModifiers.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"

#include <map>

namespace vantry {
namespace main_tab_detail {

// The order matters: habits already present win even while a restore is running, and onboarding
// appears only when there are none and no restore is under way.
ui::View habitsPage(HabitController &habits) {
  if (!habits.habits().empty()) return HomeView{};
  if (habits.isRestoringHabits()) return HabitsRestoringView{};
  return OnboardingFlow{};
}

ui::View pageFor(int tag, HabitController &habits) {
  switch (tag) {
    case 0: return habitsPage(habits);
    case 1: return SharedWithMeView{};
    case 4: return AccountOverviewView{};
    default: return ui::View();  // Record has an empty page
  }
}

}  // namespace main_tab_detail

const std::vector<MainTab> &MainTabView::tabs() {
  // The tags are fixed numbers, not positions: Friends is third here but has tag 1. A new tab also
  // needs a case in pageFor, or its page stays empty.
  static const std::vector<MainTab> list = {
      {0, QStringLiteral("Habits"), VTTabGlyphKind::habits, QStringLiteral("tab-habits"), false},
      {8, QStringLiteral("Record"), VTTabGlyphKind::record, QStringLiteral("tab-record"), true},
      {1, QStringLiteral("Friends"), VTTabGlyphKind::friends, QStringLiteral("tab-friends"), false},
      {4, QStringLiteral("Account"), VTTabGlyphKind::account, QStringLiteral("tab-account"), false},
  };
  return list;
}

void MainTabView::selectTab(int tag, const ui::Binding<int> &base) {
  if (tag != 8) {
    base.set(tag);
    return;
  }
  // Read before the next line overwrites it. From Account, previous is 4, the selection becomes 0
  // and the request carries 4; from Habits the request carries nothing.
  const int previous = base.get();
  base.set(0);
  RecorderLaunchRequest::shared().request(previous == 0 ? std::nullopt : std::optional<int>(previous));
}

QString MainTabView::pageIdentifier(const MainTab &tab) {
  // Takes everything after the first hyphen, so "tab-friends" gives "friends" and then
  // "page-friends".
  return tab.isAction ? QString() : QStringLiteral("page-") + tab.id.section(u'-', 1);
}

ui::View MainTabView::body(ui::Context &ctx) const {
  HabitController &habits = ctx.observe(HabitController::shared());
  QAUITour &tour = ctx.observe(QAUITour::shared());
  TabSelectionRequest &requests = ctx.observe(TabSelectionRequest::shared());
  PokeService &pokes = ctx.observe(PokeService::shared());
  const auto friendsUnread = static_cast<long long>(pokes.unread.get().size());
  const ui::State<int> selection = ctx.state(0);
  // Per tab, how often it was sent back to its first page (a click on the tab
  // already shown, or a request that asks for it).
  const ui::State<std::map<int, int>> toRoot = ctx.state(std::map<int, int>());
  // A tag not yet in the map starts at 0, so its first send makes the count 1.
  const auto sendToRoot = [toRoot](int tag) { toRoot.mutate([tag](std::map<int, int> &m) { ++m[tag]; }); };

  ui::Binding<int> base = tour.isRunning()
                              ? ui::Binding<int>([] { return QAUITour::shared().selectedTab(); },
                                                 [](const int &v) { QAUITour::shared().selectedTab.setIfChanged(v); })
                              : selection.binding();
  // Reads pass straight through, but writes go by selectTab, so an 8 written here never lands in
  // the selection itself.
  const ui::Binding<int> handed([base] { return base.get(); }, [base](const int &v) { selectTab(v, base); });

  const int selected = handed.get();
  ui::Views pages;
  for (const MainTab &tab : tabs()) {
    const bool isSelected = selected == tab.tag;
    ui::View page = main_tab_detail::pageFor(tab.tag, habits);
    if (!tab.isAction) page = page.accessibilityIdentifier(pageIdentifier(tab));
    pages.push_back(page.opacity(isSelected ? 1.0 : 0.0)
                        .allowsHitTesting(isSelected)
                        .accessibilityHidden(!isSelected)
                        .environment<MacTabActiveKey>(isSelected)
                        .environment<ui::NavigationRootRequestKey>(toRoot->count(tab.tag) ? toRoot->at(tab.tag) : 0)
                        .id(tab.id));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {ui::ZStack(std::move(pages)).frameMaxWidth().frameMaxHeight(),
                     VTTabBar(tabs(), handed, friendsUnread, sendToRoot)})
      .onChange(requests.requestCount(), [handed, sendToRoot](const int &, const int &) {
        // The counts handed to the handler only signal that something was asked; the tab and the
        // first-page wish are read from the shared request.
        const TabSelectionRequest &request = TabSelectionRequest::shared();
        handed.set(request.tab());
        if (request.toFirstPage()) sendToRoot(request.tab());
      });
}

}  // namespace vantry
