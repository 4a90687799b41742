// The art's galleries and labs, opened from the developer tools index and the
// prototypes hub: every folder's galleries in one place above them all.
#pragma once

#include "Art/DayViews/DayViewsGallery.h"
#include "Art/HabitGalleries.h"
#include "Art/Nature/NatureGalleries.h"
#include "Art/Parchment/ParchmentGalleries.h"
#include "Art/TodayStyles/TodayGallery.h"

#include "platform/ui/View.h"

namespace vantry {

// "Today, all the ways": every design gallery, each row opening it fresh (PrototypesHub.cpp).
struct HabitPrototypesHubView : ui::Component<HabitPrototypesHubView> {
  ui::View body() const;
};

}  // namespace vantry
