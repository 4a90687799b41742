// The thirty today styles. Each style's file gives its entry: its place in
// the gallery, title, blurb and the view it draws for the day's data and a
// span. The gallery reads `todayStyles()`, the two halves put together in order.
#pragma once

#include "Art/TodayStyles/HabitTodayData.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantry {

// The styles in gallery order; a style's raw value is its place.
enum class HabitTodayStyle {
  tally, postcard, quietHours, sevenStones, longBreath, softLeaves, morningPage, fogLine, meadow, shinglePath,
  dew, openField, softGrid, ringGarden, trailMarks, nest, stillWater, lanterns, branch, prayerBeads,
  tide, cloudBank, whisper, compass, seedCups, windBars, clayTablets, constellation, mossBeds, emptyRoom,
};
inline constexpr int kTodayStyleCount = 30;
inline int rawValue(HabitTodayStyle style) { return static_cast<int>(style); }

struct TodayStyleEntry {
  HabitTodayStyle style;
  QString title;  // "The wall tally"
  QString blurb;  // "chalk marks on a wall — nothing but the count"
  std::function<ui::View(const HabitTodayData &, HabitSpan)> view;
};

// tally, postcard, quiet hours, long breath, morning page, fog line, shingle
// path, dew, trail marks, open field, soft grid, ring garden and nest.
std::vector<TodayStyleEntry> todayStylesA();
// The other seventeen.
std::vector<TodayStyleEntry> todayStylesB();
// Both, ordered by place; made once.
const std::vector<TodayStyleEntry> &todayStyles();
// The entry of a style, or none while its drawing is missing.
const TodayStyleEntry *todayStyleEntry(HabitTodayStyle style);

// One style drawn for the data and span, filling the page from the top. A
// pass that meets the same style, data and span keeps what it built.
struct HabitTodayStylePage : ui::Component<HabitTodayStylePage> {
  HabitTodayStyle style = HabitTodayStyle::tally;
  HabitTodayData data;
  HabitSpan span = HabitSpan::today;

  ui::View body() const;
  bool sameInputs(const HabitTodayStylePage &last) const {
    return style == last.style && span == last.span && data == last.data;
  }
};

// Where the gallery and the detail page get the person's data. The Shell
// installs one that reads the habit controller; without one they draw the
// samples. Called inside a body, so a source that reads observed habits
// redraws the page when they change.
void setHabitTodayDataSource(std::function<HabitTodayData()> source);
HabitTodayData habitTodayDataForScreens();

// A style's layer that stays the same while the style, span, size, display
// scale and the habits shown do: painted once into a kept image, then copied.
void htStaticLayer(ui::GraphicsContext &g, HabitTodayStyle style, HabitSpan span, const HabitTodayData &data,
                   const std::function<void(ui::GraphicsContext &)> &draw);

}  // namespace vantry
