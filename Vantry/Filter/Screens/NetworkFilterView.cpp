/*
 * Builds the filter page and ties the model's tasks to its life. The outer `body` finds or makes
 * the model, starts the tasks and passes on changes of run state and account history, while
 * `Content` observes the model and the controller and draws from them. Navigation is held in the
 * model's flags: setting one pushes a page or opens the dialog, and the binding clears it on the
 * way back. Parts supplied by upper layers are looked up at each build and left out when absent.
 * Callbacks lead back into the model, which does the changing and saving.
 */
#include "NetworkFilterView.h"

#include "FilterCatalogPage.h"
#include "FilterDetailedControlPage.h"
#include "FilterSiteListPage.h"
#include "FilterStatusCard.h"
#include "Filter/FilterStatusRealtime.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"
#include "NetworkFilterPageModel.h"
#include "NetworkFilterPageSupport.h"
#include "RecordingFlowView.h"

#include "Kit/TutorialAnchorModifier.h"
#include "Kit/VTGiveUpDialog.h"
#include "Kit/VTPageBar.h"
#include "Kit/VTPushedPageChrome.h"

#include "platform/core/Log.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/ScrollView.h"

namespace vantry {

using namespace filter_page;

namespace {

using Model = NetworkFilterPageModel;

ui::Binding<bool> flag(const std::shared_ptr<Model> &m, platform::Published<bool> Model::*member) {
  // The binding shares ownership of the model, so it stays valid for as long as a view holds it.
  // Writing the value already there publishes nothing, which spares a rebuild.
  return ui::Binding<bool>([m, member] { return ((*m).*member).get(); },
                           [m, member](const bool &v) { ((*m).*member).setIfChanged(v); });
}

ui::View lightPage(ui::View content) {
  // The colour extends under the safe areas, so no strip of another background shows at the
  // window's edges.
  return content.background(ui::View(paper()).ignoresSafeArea()).environmentColorScheme(ui::ColorScheme::light);
}

// The support of the layers above is installed by the app; a page of the
// filter layer alone (its tests) shows nothing in its place.
ui::View supportMissing(const char *what) {
  // The key includes the part's name, so each missing part is logged once however often the page
  // is rebuilt.
  platform::logOnce(QStringLiteral("filter-page-support: ") + QLatin1String(what),
                    QStringLiteral("filter page: the layers above the filter are not installed (%1)").arg(QLatin1String(what)));
  return ui::EmptyView();
}

template <class T>
ui::Binding<T> bound(const std::shared_ptr<Model> &m, platform::Published<T> Model::*member) {
  return ui::Binding<T>([m, member] { return ((*m).*member).get(); },
                        [m, member](const T &v) { ((*m).*member).setIfChanged(v); });
}

// The list and catalogue pages change the page's set: each change starts from
// a set saved elsewhere meanwhile, and saves once.
FilterListPageHost listHost(const std::shared_ptr<Model> &m) {
  FilterListPageHost host;
  // The setter replaces the whole set, including anything `edit` has just taken from the store. A
  // page must therefore build its change on `latestSet`; one built on an older copy would drop
  // what another writer saved.
  host.blockSet = ui::Binding<FilterBlockSet>([m] { return m->blockSet.get(); },
                                              [m](const FilterBlockSet &set) { m->edit([set](FilterBlockSet &b) { b = set; }); });
  // Lends the set without copying it, which matters for long lists. The reference shows later
  // changes too, so a caller that needs a fixed state has to copy.
  host.lendSet = [m]() -> const FilterBlockSet & { return m->blockSet.get(); };
  host.transferAlert = bound(m, &Model::transferAlert);
  host.openSwipeRowId = bound(m, &Model::openSwipeRowId);
  host.latestSet = [m] {
    m->adoptSavedIfChanged();
    return m->blockSet.get();
  };
  return host;
}

ui::View siteListPage(const std::shared_ptr<Model> &m, FilterListSide side) {
  // Both sides share one page type, but each has its own search and entry text, so what is typed
  // on one does not turn up on the other.
  const bool allowed = side == FilterListSide::allowed;
  const FilterListPageHost host = listHost(m);
  return withListTransferAlert(FilterSiteListPage{{}, host, allowed, bound(m, allowed ? &Model::allowSearch : &Model::blockSearch),
                                                  bound(m, allowed ? &Model::allowAddText : &Model::blockAddText)},
                               host.transferAlert);
}

ui::View catalogPage(const std::shared_ptr<Model> &m) {
  const FilterListPageHost host = listHost(m);
  return withListTransferAlert(FilterCatalogPage{{}, host, bound(m, &Model::catalogSearch)}, host.transferAlert);
}

ui::View recordingPage(const std::shared_ptr<Model> &m) {
  // One session per visit: it holds the recording while the page is rebuilt.
  if (!m->recordingSession) {
    // The model owns the session, so a shared pointer in its callbacks would form a cycle and
    // neither would be freed. If the session outlasts the model, the callbacks do nothing.
    const std::weak_ptr<Model> weak = m;
    // The session gets the block set as it is at this moment. Its result is applied through
    // `edit`, so changes made during the recording are kept.
    m->recordingSession = std::make_shared<RecordingFlowView::Session>(
        m->blockSet.get(),
        [weak](std::vector<CapturedDomain> allow, std::vector<CapturedDomain> block) {
          if (auto model = weak.lock()) model->applyRecordedSites(allow, block);
        },
        [weak] {
          if (auto model = weak.lock()) model->showRecordingFlow.set(false);
        },
        QStringLiteral("Either way, click the copy button at the top right and send what it copies \u2014 it carries "
                       "the tunnel's own log."));
  }
  return RecordingFlowView{{}, m->recordingSession};
}

ui::View detailedControlPage(const std::shared_ptr<Model> &m) {
  ui::View page = lightPage(ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, FilterDetailedControlContent{{}, m})
                                .navigationTitle(QStringLiteral("Detailed control")));
  // These four destinations hang on this page and not on the main one, so they open on top of
  // Detailed control and going back returns to it.
  page = pushedPageDestination(std::move(page), flag(m, &Model::showRecordingFlow), [m] { return recordingPage(m); });
  page = pushedPageDestination(std::move(page), flag(m, &Model::showAllowSheet),
                               [m] { return siteListPage(m, FilterListSide::allowed); });
  page = pushedPageDestination(std::move(page), flag(m, &Model::showBlockSheet),
                               [m] { return siteListPage(m, FilterListSide::blocked); });
  return pushedPageDestination(std::move(page), flag(m, &Model::showCatalogPage), [m] { return catalogPage(m); });
}

ui::View editDelayPage(const std::shared_ptr<Model> &m) {
  const auto &make = NetworkFilterPageSupport::current().delayPage;
  if (!make) return supportMissing("edit delay page");
  // The page is made by another layer that may keep the callbacks, so they hold the model weakly.
  const std::weak_ptr<Model> weak = m;
  return lightPage(make(
      m->blockSet.get(),
      [weak](double seconds) {
        if (auto model = weak.lock()) model->setEditDelay(seconds);
      },
      [weak] {
        if (auto model = weak.lock()) model->cancelDelayChange();
      }));
}

}  // namespace

ui::View NetworkFilterView::Content::body(ui::Context &ctx) const {
  const std::shared_ptr<Model> m = model;
  // Both are needed: the model for the page's own state, the controller for the run state, which
  // can change without any action on the page.
  ctx.observe(*m);
  ctx.observe(NetworkFilterController::shared());
  const NetworkFilterPageSupport &support = NetworkFilterPageSupport::current();
  const FilterBlockSet &set = m->blockSet.get();

  ui::View padlock = ui::EmptyView();
  // The tutorial anchor is added only around a real padlock; without one the page bar gets an
  // empty view.
  if (support.padlock)
    padlock = TutorialAnchorModifier(QStringLiteral("filter-lock"),
                                     support.padlock(set, [m] { m->showEditDelayPage.set(true); }));
  ui::View banner = ui::EmptyView();
  // The rows are worked out at each rebuild, so an edit that has landed or been cancelled leaves
  // the banner with the next one.
  if (support.banner) banner = support.banner(set, m->pendingChangeRows(), [m] { m->cancelDelayChange(); });

  ui::View page = ui::ScrollView(ui::Axes::only(ui::Axis::vertical), true, FilterMainColumn{{}, m})
                      .accessibilityIdentifier(QStringLiteral("filter-page-scroll"));
  page = pageBar(std::move(page), padlock).navigationTitle(QStringLiteral("Network Filter"));
  // The inset is added before the light styling, so the banner gets the same colour scheme as the
  // page. The list scrolls clear of it instead of ending underneath.
  page = lightPage(page.safeAreaInset(ui::Edge::bottom, banner, 0.0));
  page = pushedPageDestination(std::move(page), flag(m, &Model::showDetailedControl), [m] { return detailedControlPage(m); });
  page = pushedPageDestination(std::move(page), flag(m, &Model::showEditDelayPage), [m] { return editDelayPage(m); });
  // `setFilterOn(false)` only raises this flag. The filter is stopped by the confirm action alone,
  // so closing the dialog any other way leaves it running.
  return vtGiveUpDialog(std::move(page), flag(m, &Model::confirmOff), QStringLiteral("Turn off the filter?"),
                        QStringLiteral("This forfeits an active staked month."), QStringLiteral("Turn off"),
                        [m] { m->confirmTurnOff(); });
}

ui::View NetworkFilterView::body(ui::Context &ctx) const {
  // A model handed in takes precedence. Otherwise the state object keeps one model over all
  // rebuilds, so the page's flags, texts and record of its own saves survive them.
  const std::shared_ptr<Model> m = model ? model : ctx.stateObject<Model>([] { return new Model; });
  // Used twice below: a new state starts the delayed history refresh, and it is also the key of
  // the enforced-state task. When the filter goes on, the task that ended for an off filter is
  // thus replaced by one that polls. The other three tasks have no key and run on through such a
  // change.
  const FilterRunState state = NetworkFilterController::shared().runState.get();
  const std::optional<FilterStatusRealtime::Change> change = FilterStatusRealtime::shared().lastChange.get();
  return ui::View(Content{{}, m})
      .onChange(change,
                [m](const std::optional<FilterStatusRealtime::Change> &, const std::optional<FilterStatusRealtime::Change> &now) {
                  m->realtimeChanged(now);
                })
      .onChange(state, [m](const FilterRunState &, const FilterRunState &) { m->runStateChanged(); })
      .task(&Model::syncTask, m)
      .task(&Model::historyTask, m)
      .task(&Model::landingLoop, m)
      .task(ui::AnyHashable(int(state)), &Model::enforcedStateLoop, m);
}

}  // namespace vantry
