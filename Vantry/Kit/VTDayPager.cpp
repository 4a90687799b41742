#include "VTDayPager.h"

#include "Kit/BackToTodayButton.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Lazy.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Task.h"

#include <QCoroTask>

#include <memory>
#include <set>

namespace vantry {
namespace day_pager_detail {

// Page identities: the date's exact value.
using PageId = double;

PageId pageId(platform::Date d) { return d.timeIntervalSinceReferenceDate(); }

QCoro::Task<> landOnToday(platform::CancellationToken token, ui::State<bool> didLandOnToday, ui::ScrollViewProxy proxy,
                          std::optional<platform::Date> landingDay,
                          ui::Binding<std::optional<platform::Date>> shownDay) {
  if (*didLandOnToday) co_return;
  // A cancelled wait still lands, as the pager promises one landing per appearance.
  co_await ui::sleepFor(VTDayPager::landingDelaySeconds, token);
  ui::Transaction still;
  still.disablesAnimations = true;
  const platform::Date target = landingDay.value_or(VTDayPager::today());
  ui::withTransaction(still, [&] {
    proxy.scrollTo(ui::AnyHashable(pageId(target)), ui::UnitPoint::center());
    if (landingDay) shownDay.set(target);
  });
  didLandOnToday.set(true);
}

}  // namespace day_pager_detail

platform::Date VTDayPager::today() { return platform::Calendar::startOfDay(platform::Date::now()); }

bool VTDayPager::isOffToday(const std::optional<platform::Date> &shownDay) {
  return shownDay && !platform::Calendar::isSameDay(*shownDay, today());
}

ui::View VTDayPager::body(ui::Context &ctx) const {
  using namespace day_pager_detail;
  const ui::State<bool> didLandOnToday = ctx.state(false);
  // The page in view as last reported or scrolled to; the pager starts on the first day.
  struct PageInView {
    std::optional<PageId> id;
  };
  const auto inView = ctx.stateObject<PageInView>([first = days.empty() ? std::optional<PageId>()
                                                                        : std::optional<PageId>(pageId(days.front()))] {
    return new PageInView{first};
  });
  auto pageIds = std::make_shared<std::set<PageId>>();
  for (const platform::Date day : days) pageIds->insert(pageId(day));
  const auto shown = shownDay;
  const ui::Binding<std::optional<PageId>> position(
      [shown, inView, pageIds]() -> std::optional<PageId> {
        const auto d = shown.get();
        if (!d) return std::nullopt;
        // A day with a page is where the pager goes.
        if (pageIds->count(pageId(*d))) inView->id = pageId(*d);
        return pageId(*d);
      },
      [shown, inView, pageIds](const std::optional<PageId> &id) {
        // The day in view is written as the user pages. While the binding holds
        // no day, or a day without a page, the unchanged page in view is not
        // written back: the caller's value stands until the page changes.
        const auto current = shown.get();
        const bool namesAPage = current && pageIds->count(pageId(*current));
        if (id == inView->id && !namesAPage) return;
        inView->id = id;
        shown.set(id ? std::optional(platform::Date::fromReferenceSeconds(*id)) : std::nullopt);
      });

  // Pages are built lazily, as they scroll into view; each is identified by its date.
  const auto makePage = page;
  const auto appear = onDayAppear;
  const ui::View pages = ui::ForEach(days, pageId, [makePage, appear](platform::Date day) {
    return makePage(day)
        .containerRelativeFrame(ui::horizontalAxis, ui::Alignment::center())
        .onAppear([appear, day] {
          if (appear) appear(day);
        });
  });

  const bool offToday = isOffToday(shownDay.get());
  const std::optional<platform::Date> landing = landingDay;
  return ui::ScrollViewReader([pages, position, didLandOnToday, offToday, shown, landing](const ui::ScrollViewProxy &proxy) {
    const ui::View pager =
        ui::ScrollView(ui::horizontalAxis, false,
                       ui::LazyHStack(ui::VerticalAlignment::center(), 0.0, ui::Views{pages}).scrollTargetLayout())
            .scrollIndicators(ui::ScrollIndicatorVisibility::hidden)
            .scrollTargetBehavior(ui::ScrollTargetBehavior::paging)
            .scrollPosition(position)
            .task(landOnToday, didLandOnToday, proxy, landing, shown);
    return pager.overlay(ui::when(offToday,
                                  [shown, proxy] {
                                    return BackToTodayButton([shown, proxy] {
                                      ui::withAnimation(ui::Animation::easeInOut(0.25), [&] {
                                        const platform::Date today = VTDayPager::today();
                                        shown.set(today);
                                        // Today's page may not be built yet when the pager is far from
                                        // it; the reader reaches it where the position binding cannot.
                                        proxy.scrollTo(ui::AnyHashable(pageId(today)));
                                      });
                                    });
                                  }),
                         ui::Alignment::bottom());
  });
}

}  // namespace vantry
