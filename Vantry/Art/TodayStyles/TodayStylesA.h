// The views of thirteen today styles; each draws only from its data and span.
#pragma once

#include "Art/TodayStyles/TodayReadings.h"

#include "platform/ui/View.h"

namespace vantry {

#define VANTRY_TODAY_STYLE_VIEW(Name)          \
  struct Name : ui::Component<Name> {          \
    HabitTodayData data;                       \
    HabitSpan span = HabitSpan::today;         \
    ui::View body() const;                     \
  };

VANTRY_TODAY_STYLE_VIEW(HTTallyView)
VANTRY_TODAY_STYLE_VIEW(HTPostcardView)
VANTRY_TODAY_STYLE_VIEW(HTQuietHoursView)
VANTRY_TODAY_STYLE_VIEW(HTFogLineView)
VANTRY_TODAY_STYLE_VIEW(HTLongBreathView)
VANTRY_TODAY_STYLE_VIEW(HTMorningPageView)
VANTRY_TODAY_STYLE_VIEW(HTShinglePathView)
VANTRY_TODAY_STYLE_VIEW(HTDewView)
VANTRY_TODAY_STYLE_VIEW(HTTrailMarksView)
VANTRY_TODAY_STYLE_VIEW(HTOpenFieldView)
VANTRY_TODAY_STYLE_VIEW(HTSoftGridView)
VANTRY_TODAY_STYLE_VIEW(HTRingGardenView)
VANTRY_TODAY_STYLE_VIEW(HTNestView)

#undef VANTRY_TODAY_STYLE_VIEW

// The tally's mark count of a reading: quarter hours off for clock readings,
// else one a 5 minutes (a 10 percent for the filter).
int htTallyMarkCount(const HTReading &reading);
// The postcard's sentence of a habit and its closing line.
QString htPostcardSentence(const HabitTodaySnapshot &habit, HabitSpan span);
QString htPostcardClosingLine(const HabitTodayData &data, HabitSpan span);
// The fog line's places of bed and wake along a night from 18:00 to 10:00.
double htFogBedPosition(const HabitTodayData &data);
double htFogWakePosition(const HabitTodayData &data);

}  // namespace vantry
