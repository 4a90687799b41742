/*
 * Shows one page per day in a horizontal paging strip and keeps its scroll position in step with
 * shownDay. Page ids are the dates' seconds, so a position converts to a day and back. The strip
 * first lands on today without animation; whenever another day is shown, a button over the strip
 * leads back.
 */
#include "VTDayPager.h"

#include "Health/BackToTodayButton.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Task.h"

#include <QCoroTask>

namespace vantry {
namespace day_pager_detail {

// Page identities: the date's exact value.
using PageId = double;

// Ids match only for the same instant: midnight at 1000000.0 and noon that day at 1043200.0 are
// different pages. Landing on today therefore needs the list to hold today's exact start of day.
PageId pageId(platform::Date d) { return d.timeIntervalSinceReferenceDate(); }

QCoro::Task<> landOnToday(platform::CancellationToken token, ui::State<bool> didLandOnToday, ui::ScrollViewProxy proxy) {
  // The flag is view state, so a task that starts again after landing does not pull the person
  // back to today.
  if (*didLandOnToday) co_return;
  // A cancelled wait still lands, as the pager promises one landing per appearance.
  co_await ui::sleepFor(VTDayPager::landingDelaySeconds, token);
  ui::Transaction still;
  still.disablesAnimations = true;
  // Today is worked out after the wait, so a midnight passed meanwhile is taken into account.
  ui::withTransaction(still, [&] { proxy.scrollTo(ui::AnyHashable(pageId(VTDayPager::today())), ui::UnitPoint::center()); });
  didLandOnToday.set(true);
}

}  // namespace day_pager_detail

platform::Date VTDayPager::today() { return platform::Calendar::startOfDay(platform::Date::now()); }

// No shown day counts as being on today, so no button appears. Days are compared by calendar, so
// 15:00 today is not off today.
bool VTDayPager::isOffToday(const std::optional<platform::Date> &shownDay) {
  return shownDay && !platform::Calendar::isSameDay(*shownDay, today());
}

ui::View VTDayPager::body(ui::Context &ctx) const {
  using namespace day_pager_detail;
  const ui::State<bool> didLandOnToday = ctx.state(false);
  const auto shown = shownDay;
  // An empty position and an empty shownDay map to each other in both directions.
  const ui::Binding<std::optional<PageId>> position(
      [shown]() -> std::optional<PageId> {
        const auto d = shown.get();
        return d ? std::optional<PageId>(pageId(*d)) : std::nullopt;
      },
      [shown](const std::optional<PageId> &id) {
        shown.set(id ? std::optional(platform::Date::fromReferenceSeconds(*id)) : std::nullopt);
      });

  ui::Views pages;
  pages.reserve(days.size());
  for (const platform::Date day : days) {
    // Copied so the page's closure holds the callback itself and not this view.
    const auto appear = onDayAppear;
    pages.push_back(page(day)
                        .containerRelativeFrame(ui::horizontalAxis, ui::Alignment::center())
                        .id(pageId(day))
                        .onAppear([appear, day] {
                          if (appear) appear(day);
                        }));
  }

  const std::vector<platform::Date> dayList = days;
  auto reader = ui::ScrollViewReader([pages, position, didLandOnToday](const ui::ScrollViewProxy &proxy) {
    return ui::ScrollView(ui::horizontalAxis, false,
                          ui::LazyHStack(ui::VerticalAlignment::center(), 0.0, pages).scrollTargetLayout())
        .scrollIndicators(ui::ScrollIndicatorVisibility::hidden)
        .scrollTargetBehavior(ui::ScrollTargetBehavior::paging)
        .scrollPosition(position)
        .task(landOnToday, didLandOnToday, proxy);
  });

  const bool offToday = isOffToday(shownDay.get());
  return reader.overlay(ui::when(offToday,
                                 [shown] {
                                   return BackToTodayButton([shown] {
                                     // Setting shownDay is enough to move the strip, since its
                                     // position is read through the binding above.
                                     ui::withAnimation(ui::Animation::easeInOut(0.25),
                                                       [&] { shown.set(VTDayPager::today()); });
                                   });
                                 }),
                        ui::Alignment::bottom());
}

}  // namespace vantry
