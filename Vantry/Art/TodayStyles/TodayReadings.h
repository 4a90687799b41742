// What many today styles share: a habit paired with one of its measures, the
// spread of kept days over a row of slots, readers of a measure's clock text,
// the scrolling body of the long styles and the span picker.
#pragma once

#include "Art/TodayStyles/HabitTodayData.h"

#include "platform/ui/Font.h"
#include "platform/ui/State.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// One habit with one of its measures.
struct HTReading {
  HabitTodaySnapshot habit;
  HabitTodayMeasure measure;

  // "<kind raw value>-<label>": rows key on it.
  QString id() const;
  // "Sleep · Bed" when the habit has several measures, else the kind's title.
  QString title() const;
  // The whole number the value starts with ("25 min" 25, "92%" 92, "—" 0).
  qint64 leadingNumber() const;
};

// Every measure of every habit, in the data's order.
std::vector<HTReading> htReadings(const HabitTodayData &data);

// `total` slots (0 empty, 0.5 half, 1 full) with `half` and then `full` marks
// spread evenly, full ones pushed right past taken slots.
std::vector<double> htSpreadMarks(int total, int full, int half);

// The span's slots for a habit: 1 for today, 7 for the week, the month's days.
std::vector<double> htSpanMarks(const HabitTodaySnapshot &habit, HabitSpan span);

// Minutes after midnight of "7:30 PM" (12 counts as 0, PM adds 12 hours).
std::optional<int> htClockMinutes(const std::optional<QString> &clock);
// "7:30 PM" gives "7:30"; none gives "—".
QString htClockDigits(const std::optional<QString> &clock);
// "7:30 PM" gives "7:30p"; none gives "—"; any other form comes back as it was.
QString htShortClock(const std::optional<QString> &clock);

// The styles' faces: the system font's rounded and serif designs.
ui::Font htRounded(double size, ui::Font::Weight weight = ui::Font::Weight::regular);
ui::Font htSerif(double size, ui::Font::Weight weight = ui::Font::Weight::regular);
// A text in a font and colour.
ui::Text htText(const QString &text, const ui::Font &font, const ui::Color &color);

// "on" for a filter on now, "off" when off or not known.
QString htOnOffWord(std::optional<bool> onNow);
// "on" when the habit's first measure says the filter is on now, else "off".
QString htOnOff(const HabitTodaySnapshot &habit);
// The measure at `index`, or none.
const HabitTodayMeasure *htMeasure(const HabitTodaySnapshot *habit, std::size_t index);

// The vertical scroll view, indicators shown, the long styles place their layout in.
ui::View htScrollBody(ui::View content);

// The chips of the three spans on a sand capsule; a tap chooses one under a spring.
ui::View todaySpanPicker(ui::Binding<HabitSpan> span);

}  // namespace vantry
