// Choosing a date, a time of day, or both. The compact style shows the date
// and the time as fields (the date opens a calendar in a popover); the
// graphical style shows the month calendar in place. Dates are read and
// written in the local time zone; the time field keeps the day.
//
//   ui::DatePicker("Day off", day.binding(), ui::DatePickerComponents::date)
//       .datePickerStyle(ui::DatePickerStyle::graphical)
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <optional>

namespace ui {

struct DatePickerComponents {
  std::uint8_t bits = 3;
  static constexpr DatePickerComponents date() { return {1}; }
  static constexpr DatePickerComponents hourAndMinute() { return {2}; }
  static constexpr DatePickerComponents all() { return {3}; }
  constexpr DatePickerComponents operator|(DatePickerComponents o) const { return {std::uint8_t(bits | o.bits)}; }
  constexpr bool hasDate() const { return bits & 1; }
  constexpr bool hasTime() const { return bits & 2; }
};

// The wheel style shows the time as wheels (TimeWheel.h) and no label.
enum class DatePickerStyle { automatic, compact, graphical, wheel };
struct DatePickerStyleKey {
  using Value = DatePickerStyle;
  static Value defaultValue() { return DatePickerStyle::automatic; }
};

// The dates a picker may choose (either end open).
struct DateRange {
  std::optional<platform::Date> from, through;
  platform::Date clamp(platform::Date d) const;
};

class DatePicker final : public Component<DatePicker> {
 public:
  DatePicker(const QString &title, Binding<platform::Date> selection,
             DatePickerComponents components = DatePickerComponents::all());
  DatePicker(const QString &title, Binding<platform::Date> selection, DateRange range,
             DatePickerComponents components = DatePickerComponents::all());
  // `name` is what a screen reader calls the date field ("Date" when empty), for a
  // picker whose label does not show.
  DatePicker(View label, Binding<platform::Date> selection, DateRange range, DatePickerComponents components,
             QString name = {})
      : label_(std::move(label)), selection_(std::move(selection)), range_(range), components_(components),
        name_(std::move(name)) {}
  View body(Context &ctx) const;

 private:
  View label_;
  Binding<platform::Date> selection_;
  DateRange range_;
  DatePickerComponents components_;
  QString name_;
};

// The month calendar alone (what the graphical style and the compact
// style's popover show); a tap on a day chooses it, keeping the time.
struct CalendarGrid : Component<CalendarGrid> {
  Binding<platform::Date> selection;
  DateRange range;
  View body(Context &ctx) const;
};

// Hour and minute as two fields: click one (or Tab to it), then type digits
// or step with the arrow keys.
struct TimeField : Component<TimeField> {
  Binding<platform::Date> selection;
  DateRange range;
  View body(Context &ctx) const;
};

}  // namespace ui
