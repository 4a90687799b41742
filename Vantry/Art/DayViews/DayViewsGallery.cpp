/*
 * Shows one day as a series of pages, with a title, dots and two buttons above the page itself.
 * The page index lives in the view's state; the buttons change it, and body() then looks up the
 * page and hands it a fresh context from shownDay(). Data comes through the installed
 * DayViewsSupport, whose functions may be unset, so they are tested before use. When the view
 * appears, loadDayIfNeeded() asks for what the day lacks.
 */
#include "DayViewsGallery.h"

#include "Art/GalleryHeader.h"
#include "Art/SceneKit/TodayPalette.h"
#include "DayViewsSupport.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {
namespace {

// The list is built on the first call and kept for the life of the program, so references to it
// and its entries stay valid.
const std::vector<DayViewPage> &pages() {
  static const std::vector<DayViewPage> all = dayViewPages();
  return all;
}

ui::View pageDots(int current, int count) {
  ui::Views dots;
  for (int i = 0; i < count; ++i) {
    const bool on = i == current;
    dots.push_back(ui::Capsule()
                       .fill(on ? ui::ShapeStyle(ui::Color::primary())
                                : ui::ShapeStyle(ui::Color::secondary().opacity(0.25)))
                       .frame(on ? 12 : 4, 4)
                       .accessibilityIdentifier(QStringLiteral("day-views-dot-%1").arg(i)));
  }
  // The spring is tied to current, so a page turn animates the widths, 4 to 12 and back. Assistive
  // tools get one element instead of the single dots: index 2 of 46 reads "3 of 46".
  return ui::HStack(ui::VerticalAlignment::center(), 3.5, std::move(dots))
      .animation(ui::Animation::spring(0.3, 1, 0), current)
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityIdentifier(QStringLiteral("day-views-dots"))
      .accessibilityValue(QStringLiteral("%1 of %2").arg(current + 1).arg(count));
}

}  // namespace

DayViewContext DayViewsGalleryView::shownDay(platform::Date day, platform::Date now) {
  const DayViewsSupport &support = DayViewsSupport::current();
  ProtoDay proto = support.protoDay ? support.protoDay(day) : ProtoDay::empty();
  // A day the support knows but that has no active hour is replaced too, so the pages have
  // something to draw.
  if (!proto.firstActiveHour()) proto = ProtoDay::sample();
  // Must come before the return: the braces there are evaluated left to right, so proto has
  // already been moved from when the second value is made.
  BinaryDay binary(proto);
  return {std::move(proto), std::move(binary), day, now, std::nullopt};
}

void DayViewsGalleryView::loadDayIfNeeded(platform::Date day) {
  const DayViewsSupport &support = DayViewsSupport::current();
  const platform::Date start = platform::Calendar::startOfDay(day);
  // True only when the query is installed and answers no. A query that is not set counts as
  // nothing lacking, so it triggers no load. Queries get the start of the day, their key, while
  // the loads get the day as passed in.
  const auto lacks = [&](const std::function<bool(platform::Date)> &has) { return has && !has(start); };
  if (lacks(support.hasHourlyBuckets) && support.loadHourlyBuckets) support.loadHourlyBuckets(day);
  if (!support.loadOtherDeviceDays) return;
  // Blocks and steps are tested apart, so a day that has one but not the other still triggers the
  // load they share.
  if (lacks(support.hasOtherDeviceBlocks)) support.loadOtherDeviceDays(day);
  if (lacks(support.hasOtherDeviceSteps)) support.loadOtherDeviceDays(day);
}

ui::View DayViewsGalleryView::body(ui::Context &ctx) const {
  const auto index = ctx.state(0);
  const std::vector<DayViewPage> &all = pages();
  // An empty list would give -1 here; std::clamp needs its upper bound not to be below the lower
  // one.
  const int last = std::max(int(all.size()) - 1, 0);
  // Keeps a stored index inside the list: with 46 pages, 50 would show page 45.
  const int current = std::clamp(*index, 0, last);

  GalleryHeader header;
  header.spacing = 10;
  header.padding = ui::EdgeInsets(18, 0, 14, 0);
  header.title = ui::Text(all.empty() ? QString() : all[size_t(current)].title)
                     .font(ui::Font::title2().design(ui::Font::Design::rounded).weight(ui::Font::Weight::semibold))
                     .accessibilityIdentifier(QStringLiteral("day-views-title"));
  header.subtitle = ui::Text(all.empty() ? QString() : all[size_t(current)].subtitle)
                        .font(ui::Font::footnote())
                        .foregroundStyle(ui::ShapeStyle::secondary())
                        .accessibilityIdentifier(QStringLiteral("day-views-subtitle"));
  header.rows.push_back({pageDots(current, int(all.size())), 2});
  // The actions read the index when pressed, not when the row was built, and limit it again
  // themselves, so quick presses cannot run past either end.
  header.rows.push_back(
      {galleryControlRow({.spacing = 24,
                          .items = {galleryControlButton({.systemImage = QStringLiteral("chevron.left"),
                                                          .action = [index] { index = std::max(*index - 1, 0); },
                                                          .enabled = current > 0,
                                                          .identifier = QStringLiteral("day-views-previous"),
                                                          .label = QStringLiteral("Previous page")}),
                                    galleryControlButton({.systemImage = QStringLiteral("chevron.right"),
                                                          .action = [index, last] { index = std::min(*index + 1, last); },
                                                          .enabled = current < last,
                                                          .identifier = QStringLiteral("day-views-next"),
                                                          .label = QStringLiteral("Next page")})}}),
       4});

  // Only the page on screen is made; a turn makes the next one afresh.
  ui::View page = ui::Spacer(0);
  if (!all.empty()) page = all[size_t(current)].make(shownDay(day, platform::Date::now())).id(current);

  // The handler keeps its own copy of the date and so does not rely on this view object still
  // existing when it runs.
  const platform::Date shown = day;
  return ui::VStack(ui::HorizontalAlignment::center(), 0.0,
                    {header, page.padding(ui::EdgeInsets(0, 24, 28, 24)).frameMax()})
      .background(ui::View(htGround()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("Day views"))
      .onAppear([shown] { loadDayIfNeeded(shown); });
}

}  // namespace vantry
