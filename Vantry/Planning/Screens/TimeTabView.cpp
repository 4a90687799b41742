/*
 * Builds the Time tab from one state value that holds the evidence and a loading flag. The state
 * starts from the caches, and a task then loads the same span and swaps the result in, so pages
 * can show before the load ends. Each redraw reads the stored scope and a snapshot of the state,
 * then puts either a notice or a sideways pager under the scope picker. The picker writes only the
 * stored text; the pager changes because the body reads that text back.
 */
#include "TimeTabView.h"

#include "Kit/ColorHex.h"
#include "Planning/TimeLoad.h"
#include "Planning/Screens/TimePeriodPage.h"

#include "platform/ui/AppStorage.h"
#include "platform/ui/Context.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/Picker.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"
#include "platform/ui/Animation.h"

namespace vantry {
namespace time_tab_detail {

struct TabState {
  TimeEvidence evidence;
  bool isLoading = true;
  bool operator==(const TabState &) const = default;
};

// A tab that went away meanwhile applies nothing.
QCoro::Task<> loadTimeTab(platform::CancellationToken token, ui::State<TabState> state, platform::Date spanStart) {
  const std::optional<TimeEvidence> loaded = co_await loadTimeEvidence(token, spanStart);
  // Cancellation can arrive while the load is suspended, so the check has to stand after the await
  // and before the first touch of the state.
  if (token.isCancelled()) co_return;
  // Fresh evidence replaces the cached pages in place; without this transaction the swap could run
  // as an animation.
  ui::Transaction still;
  still.disablesAnimations = true;
  ui::withTransaction(still, [&] {
    state.mutate([&](TabState &s) {
      // A load that returns nothing keeps the cached evidence, yet the flag is cleared either way,
      // so the spinner also ends after a failure.
      if (loaded) s.evidence = *loaded;
      s.isLoading = false;
    });
  });
}

ui::View scopePicker(const ui::Binding<QString> &scopeRaw) {
  ui::Views options;
  // Each tag is the scope's raw text, the same type as the binding, so a choice is stored in the
  // form the body reads.
  for (const TimeScope scope : allTimeScopes) options.push_back(ui::Text(label(scope)).tag(rawValue(scope)));
  return ui::Picker<QString>(QStringLiteral("Period"), scopeRaw, std::move(options))
      .pickerStyle(ui::PickerStyle::segmented)
      .padding(ui::EdgeInsets(8, 16, 4, 16))
      .accessibilityIdentifier(QStringLiteral("time-scope-picker"));
}

ui::View emptyState(bool dark) {
  return ui::VStack(ui::HorizontalAlignment::center(), 10.0,
                    {ui::Image::system(QStringLiteral("calendar"))
                         .font(ui::Font::system(40))
                         .foregroundColor(timeColor(TimeInk::faint, dark)),
                     ui::Text(QStringLiteral("Add habits to see your progress over time."))
                         .font(ui::Font::subheadline())
                         .foregroundColor(timeColor(TimeInk::muted, dark))
                         .multilineTextAlignment(ui::TextAlignment::center)})
      .frameMax()
      .padding(32);
}

ui::View pager(TimeScope scope, const TimeEvidence &evidence, bool dark, double width) {
  // The page builder captures by value because the lazy stack can call it after this function has
  // returned.
  const ui::View pages = ui::ForEach(periodOffsets(scope), [](int offset) { return offset; },
                                     [scope, evidence, dark, width](int offset) {
                                       TimePeriodPage page;
                                       page.scope = scope;
                                       page.interval = periodInterval(scope, offset, platform::Date::now());
                                       // Both assignments share the evidence's tables by pointer,
                                       // so no page carries its own copy.
                                       page.segments = evidence.segments;
                                       page.days = evidence.days;
                                       page.darkScheme = dark;
                                       page.width = width;
                                       // Each page takes the scroll view's width, so one paging
                                       // step moves by one whole page. The width set above only
                                       // feeds the page's own measures.
                                       return ui::View(page).containerRelativeFrame(ui::horizontalAxis,
                                                                                    ui::Alignment::center());
                                     });
  // Identified by the scope: another scope is a new pager, opening on the current period.
  return ui::ScrollView(ui::horizontalAxis, false,
                        ui::LazyHStack(ui::VerticalAlignment::center(), 0.0, ui::Views{pages}).scrollTargetLayout())
      .scrollTargetBehavior(ui::ScrollTargetBehavior::paging)
      .defaultScrollAnchor(ui::UnitPoint::trailing())
      .scrollIndicators(ui::ScrollIndicatorVisibility::hidden)
      .id(ui::AnyHashable(rawValue(scope)));
}

}  // namespace time_tab_detail

platform::Date TimeTabView::currentSpanStart() { return timeSpanStart(platform::Date::now()); }

ui::View TimeTabView::body(ui::Context &ctx) const {
  using namespace time_tab_detail;
  // Copied to a local so that the cache read and the load use one start, and no closure has to
  // hold on to this view.
  const platform::Date start = spanStart;
  // First value of the state: the spinner shows from the start only if the caches hold no records.
  // Otherwise the cached pages stand uncovered while the load runs.
  const ui::State<TabState> state = ctx.stateWith<TabState>([start] {
    const CachedTimeEvidence cached = timeEvidenceFromCaches(start);
    return TabState{cached.evidence, !cached.hasRecords};
  });
  // Month is the default while nothing is stored. The text goes through effectiveTimeScope before
  // use, so the rest of the body handles a scope and not raw text.
  const ui::Binding<QString> scopeRaw = ui::appStorage(QString::fromLatin1(scopeKey), rawValue(TimeScope::month));
  const TimeScope scope = effectiveTimeScope(scopeRaw.get());
  const bool dark = ctx.environment<ui::ColorSchemeKey>() == ui::ColorScheme::dark;
  const TabState current = *state;
  // A null segment list counts as empty, the same as a list without habits.
  const bool empty = !current.evidence.segments || current.evidence.segments->empty();
  return ui::GeometryReader([scopeRaw, scope, current, dark, empty](const ui::GeometryProxy &g) {
           // Both branches are built as arguments before one is picked, so pager() also runs with
           // null segments and must not dereference them itself.
           return ui::View(ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                                      {scopePicker(scopeRaw),
                                       ui::either(empty, emptyState(dark),
                                                  pager(scope, current.evidence, dark, g.size().width()))}));
         })
      .background(ui::View(colorFromHex(dark ? u"#241F18" : u"#C9C6BC")).ignoresSafeArea())
      .overlay(ui::when(current.isLoading, [] {
                 return ui::View(ui::ProgressView().tint(colorFromHex(u"#879C73")))
                     .accessibilityIdentifier(QStringLiteral("time-loading"));
               }))
      .task(&loadTimeTab, state, start);
}

}  // namespace vantry
