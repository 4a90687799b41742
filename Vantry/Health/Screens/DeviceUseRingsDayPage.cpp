/*
 * Turns an opening day into a run of day pages and gives it to the pager, with the day in view
 * kept in state so that the title follows it. With no owner, the shared verification controller is
 * asked to load days ahead of need; with an owner these preloads are skipped.
 */
#include "DeviceUseRingsDayPage.h"

#include "Health/Screens/DeviceUseRingsDayView.h"
#include "Health/DeviceUseSources.h"
#include "Health/VerificationController.h"
#include "Kit/ColorHex.h"
#include "Kit/VTDayPager.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/ui/Context.h"
#include "platform/ui/Environment.h"
#include "platform/ui/NavigationModifiers.h"

namespace vantry {

// d is positive for a past opening day. One 45 days ago gives back 45 and 46 pages; one 3 days
// ahead gives d = -3, so back 30, ahead 3 and 34 pages. The opening day is thus in the list either
// way.
std::vector<platform::Date> DeviceUseRingsDayPage::pageDays(platform::Date openingDay, platform::Date now) {
  const platform::Date today = platform::Calendar::startOfDay(now);
  const int d = platform::Calendar::daysBetween(platform::Calendar::startOfDay(openingDay), today);
  const int back = d >= 31 ? d : 30;
  const int ahead = d < 0 ? -d : 0;
  std::vector<platform::Date> days;
  days.reserve(std::size_t(back + ahead + 1));
  for (int v = -back; v <= ahead; ++v) days.push_back(platform::Calendar::startOfDay(platform::Calendar::addingDays(today, v)));
  return days;
}

QString DeviceUseRingsDayPage::titleText(platform::Date shownDay) {
  return platform::DateFormat::fromTemplate(shownDay, QStringLiteral("EEEEMMMd"));
}

ui::View DeviceUseRingsDayPage::body(ui::Context &ctx) const {
  const auto shownDay = ctx.state(std::optional<platform::Date>());
  const bool dark = ctx.environment<ui::ColorSchemeKey>() == ui::ColorScheme::dark;
  const platform::Date opening = platform::Calendar::startOfDay(day);
  const std::optional<QString> owner = ownerId;
  // The callbacks capture a copy of the owner rather than this view, since they run after body has
  // returned.
  const auto preloadAround = [owner](platform::Date pageDay) {
    if (!owner) device_use_sources::preloadDaysAround(VerificationController::shared(), pageDay, 2);
  };
  const auto page = [owner](platform::Date pageDay) { return ui::View(DeviceUseRingsDayView{{}, pageDay, owner}); };
  return VTDayPager(pageDays(day, platform::Clock::now()), shownDay.binding(), preloadAround, page, opening)
      .background(colorFromHex(dark ? u"#241F18" : u"#C9C6BC"))
      .navigationTitle(titleText(shownDay->value_or(opening)))
      .onAppear([owner] {
        if (!owner) VerificationController::shared().preloadRecentDays(7);
      });
}

}  // namespace vantry
