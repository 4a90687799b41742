#include "DevScreenRegistrations.h"

#include "Art/DayViews/DayViewsSupport.h"
#include "Art/Galleries/ArtGalleries.h"
#include "Developer/DevScreenDestinations.h"
#include "Developer/QADebugMenuView.h"
#include "Filter/FilterTrafficInspectorModel.h"
#include "Filter/NetworkFilterController.h"
#include "Filter/Screens/FilterDevOverlay.h"
#include "Filter/Screens/FilterDoctorView.h"
#include "Filter/Screens/FilterTrafficInspectorView.h"
#include "Habits/HabitController.h"
#include "Habits/HabitTodayLive.h"
#include "HabitsRestoringView.h"
#include "Health/ActivityProtoDay.h"
#include "Health/VerificationController.h"

namespace vantry {
namespace {

// The day views read the hub and the recordings through these; reading the
// hub's maps while drawing subscribes the gallery to them.
void installDayViewsSupport() {
  using Hub = VerificationController;
  const auto has = [](auto member) {
    return [member](platform::Date dayStart) { return (Hub::shared().*member).get().contains(dayStart); };
  };
  DayViewsSupport::install({
      .protoDay = [](platform::Date day) { return activityProtoDay(day, Hub::shared()); },
      .hasHourlyBuckets = has(&Hub::dailyHourlyBuckets),
      .hasOtherDeviceBlocks = has(&Hub::dailyRemoteBlocks),
      .hasOtherDeviceSteps = has(&Hub::dailyRemoteSteps),
      .loadHourlyBuckets = [](platform::Date day) { Hub::shared().loadHourlyBuckets(day); },
      .loadOtherDeviceDays = [](platform::Date day) { Hub::shared().loadOtherDeviceDays(day); },
  });
}

}  // namespace

void registerDevScreenDestinations() {
  static const bool done = [] {
    namespace D = DevScreenDestinations;
    D::set(QStringLiteral("filter.doctor"), [] { return ui::View(FilterDoctorView{}); });
    D::set(QStringLiteral("filter.traffic"), [] {
      return ui::View(FilterTrafficInspectorView{
          {}, std::make_shared<FilterTrafficInspectorModel>(NetworkFilterController::shared())});
    });
    D::set(QStringLiteral("filter.internals"), [] { return ui::View(FilterDevOverlay{}); });
    D::set(QStringLiteral("qa.harness"), [] { return ui::View(QADebugMenuView{}); });
    D::set(QStringLiteral("design.habitSkeleton"), [] { return ui::View(HabitSkeletonDevScreen{}); });
    // The today styles draw the person's habits, read afresh each pass.
    setHabitTodayDataSource([] { return liveHabitTodayData(HabitController::shared()); });
    D::set(QStringLiteral("design.prototypesHub"), [] { return ui::View(HabitPrototypesHubView{}); });
    D::set(QStringLiteral("design.habitToday"), [] { return ui::View(HabitTodayGalleryView{}); });
    installDayViewsSupport();
    D::set(QStringLiteral("design.dayViews"), [] { return ui::View(DayViewsGalleryView{}); });
    D::set(QStringLiteral("design.calendarDayProgress"),
           [] { return ui::View(CalendarDayProgressGalleryView{}); });
    D::set(QStringLiteral("design.chosenIconsLab"), [] { return ui::View(HabitObjectIconLabView{}); });
    D::set(QStringLiteral("design.clayIconsLab"), [] { return ui::View(HabitClayIconLabView{}); });
    D::set(QStringLiteral("design.tabIconPacks"), [] { return ui::View(VTTabIconPacksGalleryView{}); });
    D::set(QStringLiteral("design.clayIconVersions"), [] { return ui::View(ClayIconVersionsLabView{}); });
    return true;
  }();
  (void)done;
}

}  // namespace vantry
