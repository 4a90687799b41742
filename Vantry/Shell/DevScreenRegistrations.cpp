#include "DevScreenRegistrations.h"

#include "Developer/DevScreenDestinations.h"
#include "Developer/QADebugMenuView.h"
#include "Filter/FilterDevOverlay.h"
#include "Filter/FilterDoctorView.h"
#include "Filter/FilterTrafficInspectorModel.h"
#include "Filter/FilterTrafficInspectorView.h"
#include "Filter/NetworkFilterController.h"
#include "HabitsRestoringView.h"

namespace vantry {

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
    return true;
  }();
  (void)done;
}

}  // namespace vantry
