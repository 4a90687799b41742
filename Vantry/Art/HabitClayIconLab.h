// The clay icon lab's texts and tables (HabitClayIconLabView): percent and
// pose readouts, the sample habits and the sizes it shows.
#pragma once

#include "Art/HabitObjectKind.h"

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <array>
#include <utility>

namespace vantry::clay_lab {

inline constexpr double kGrowDuration = 1.8;
inline constexpr std::array<double, 4> kIconSizes{56, 44, 32, 22};
inline constexpr std::array<int, 5> kPercentPresets{0, 25, 50, 75, 100};

// Ten habits with their names (no water, protein or supplements).
const std::array<std::pair<HabitObjectKind, const char *>, 10> &sampleHabits();

// Halves away from zero: 49.5 → 50.
long long wholePercent(double percent);
// 0 "Left", 1 "Mid", anything else "Right".
QString leafName(int index);
// The labs' bottom panel: "Complete" with the whole percent, the slider and the
// preset chips, all writing `percent`; identified `<idPrefix>-percent` and `<idPrefix>-slider`.
ui::View percentPanel(ui::State<double> percent, const QString &idPrefix, const ui::Color &tint);
// Whole degrees, halves away from zero: -0.5 → "-1°", -0.4 → "0°".
QString angleText(double degrees);
// Always a sign and two decimals: "+0.00", "-0.15".
QString offsetText(double offset);

}  // namespace vantry::clay_lab
