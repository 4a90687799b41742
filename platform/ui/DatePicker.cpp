/*
 * Lets the user edit one platform::Date through a binding, as a month grid, as hour and minute
 * segments, or as a row that opens the grid in a popover. DatePicker::body picks the layout from
 * the style in the environment and passes the same binding and range to the parts, so they stay in
 * step through the selection and not through each other. Edits in the grid and the time field read
 * the current selection, replace the day or the time in it, clamp the result to the range and
 * write it back. The parts scale with the ControlSize in the environment.
 */
#include "platform/ui/DatePicker.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Containers.h"
#include "platform/ui/ControlSize.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimeWheel.h"

#include <QDate>
#include <QLocale>

#include <algorithm>

namespace ui {

// Both bounds are inclusive and a missing one does not limit. The upper bound is applied last, so
// it wins if from is later than through.
platform::Date DateRange::clamp(platform::Date d) const {
  if (from && d < *from) d = *from;
  if (through && d > *through) d = *through;
  return d;
}

namespace datepicker_detail {

using platform::Date;

// Drops the time of day, so that dates can be compared and stepped by calendar day.
QDate civil(Date d) {
  const auto c = platform::Calendar::components(d);
  return QDate(c.year, c.month, c.day);
}

// The same wall-clock time on another day (the day's start when that time does not exist there).
Date onDay(Date time, QDate day) {
  const auto c = platform::Calendar::components(time);
  if (auto d = platform::Calendar::date(day.year(), day.month(), day.day(), c.hour, c.minute, c.second)) return *d;
  // The day's start is tried when the wall-clock time is missing there, and the unchanged date is
  // the last resort, so the caller gets a usable Date in either case.
  return platform::Calendar::date(day.year(), day.month(), day.day()).value_or(time);
}

// Keeps the day and the seconds of the given date. When the calendar has no such time on that day,
// the date comes back unchanged.
Date atTime(Date day, int hour, int minute) {
  const auto c = platform::Calendar::components(day);
  return platform::Calendar::date(c.year, c.month, c.day, hour, minute, c.second).value_or(day);
}

// Compares whole days and not instants, so the first and last day stay selectable even if the
// range starts or ends partway through them. With from at 15:00 on the 10th and a selection at
// 09:00, the 10th is allowed, and the later clamp moves the time to 15:00.
bool dayAllowed(QDate day, const DateRange &range) {
  if (range.from && day < civil(*range.from)) return false;
  if (range.through && day > civil(*range.through)) return false;
  return true;
}

// Months counted from year 0, so stepping across years is addition.
int monthIndex(QDate d) { return d.year() * 12 + d.month() - 1; }
// The inverse of monthIndex: March 2024 is 2024 * 12 + 2 = 24290, which gives back year 2024 and
// remainder 2, so month 3.
QDate firstOfMonth(int index) { return QDate(index / 12, index % 12 + 1, 1); }

// Qt writes the AM/PM marker in a time format with the letter a, as in h:mm AP, so finding that
// letter means a 12-hour clock.
bool uses12Hour() {
  const QString f = QLocale().timeFormat(QLocale::ShortFormat);
  return f.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

// The button shows just an image, so the label is what gives it a name for accessibility.
View stepButton(const char *symbol, const QString &label, std::function<void()> action) {
  return Button(std::move(action), Image::system(QString::fromLatin1(symbol)).font(Font::system(11, Font::Weight::semibold)).frame(18, 18))
      .buttonStyle(BorderlessButtonStyle())
      .accessibilityLabel(label);
}

}  // namespace datepicker_detail

// --- the calendar

View CalendarGrid::body(Context &ctx) const {
  using namespace datepicker_detail;  // NOLINT: function scope
  // Empty means the grid follows the selection's month. The step buttons fill it to browse without
  // touching the selection, and choosing a day empties it again.
  auto shownMonth = ctx.state(std::optional<int>());
  const Date selected = selection.get();
  const QDate day = civil(selected);
  const int month = shownMonth->value_or(monthIndex(day));
  const QDate first = firstOfMonth(month);
  const QLocale locale;
  const int firstWeekday = int(locale.firstDayOfWeek());  // 1 Monday … 7 Sunday
  const double scale = controlScale(ctx.environment<ControlSizeKey>());
  const double cell = 26 * scale;
  const QDate today = civil(Date::now());
  const auto sel = selection;
  const DateRange r = range;

  // The one way the grid changes the selection, for taps and keys alike. A day outside the range
  // is refused before the shown month or the selection is touched. An allowed day keeps the
  // current time of day, and the clamp then corrects that time on a boundary day.
  auto choose = [sel, r, shownMonth](QDate d) {
    if (!dayAllowed(d, r)) return;
    shownMonth = std::optional<int>();
    sel.set(r.clamp(onDay(sel.get(), d)));
  };

  View header = HStack(VerticalAlignment::center(), 4.0,
                       {Text(QStringLiteral("%1 %2").arg(locale.standaloneMonthName(first.month()), QString::number(first.year())))
                            .font(Font::system(13 * scale, Font::Weight::semibold))
                            .accessibilityAddTraits(AccessibilityTrait::header),
                        Spacer(),
                        stepButton("chevron.left", QStringLiteral("Previous Month"), [shownMonth, month] { shownMonth = std::optional<int>(month - 1); }),
                        stepButton("chevron.right", QStringLiteral("Next Month"), [shownMonth, month] { shownMonth = std::optional<int>(month + 1); })});

  Views rows;
  {
    Views names;
    for (int i = 0; i < 7; ++i) {
      // Rotates the weekdays to the locale's first day. With Sunday first, firstWeekday is 7: i =
      // 0 gives 6 % 7 + 1 = 7, Sunday, and i = 1 gives 7 % 7 + 1 = 1, Monday.
      const int wd = (firstWeekday - 1 + i) % 7 + 1;
      names.push_back(Text(locale.standaloneDayName(wd, QLocale::NarrowFormat))
                          .font(Font::system(10 * scale, Font::Weight::medium))
                          .foregroundStyle(ShapeStyle::secondary())
                          .frame(cell, std::nullopt));
    }
    rows.push_back(GridRow(std::move(names)));
  }
  // Blank cells before the 1st. If the month starts on a Wednesday (3) and weeks on Sunday (7),
  // this is (3 - 7 + 7) % 7 = 3. Adding 7 keeps the remainder from going negative.
  const int lead = (first.dayOfWeek() - firstWeekday + 7) % 7;
  const int count = first.daysInMonth();
  Views row;
  for (int i = 0; i < lead; ++i) row.push_back(Color::clear().frame(cell, cell));
  for (int d = 1; d <= count; ++d) {
    const QDate date(first.year(), first.month(), d);
    const bool isSelected = date == day;
    const bool allowed = dayAllowed(date, r);
    // The order decides where cases overlap: the selected day stays white on its filled circle
    // even if it is out of range, and today is dimmed like other days when it is not allowed.
    const ShapeStyle ink = isSelected ? ShapeStyle(Color::white())
                           : !allowed ? ShapeStyle::tertiary()
                           : date == today ? ShapeStyle::tint()
                                           : ShapeStyle::primary();
    row.push_back(Text(QString::number(d))
                      .font(Font::system(12 * scale, isSelected || date == today ? Font::Weight::semibold : Font::Weight::regular))
                      .monospacedDigit()
                      .foregroundStyle(ink)
                      .frame(cell, cell)
                      .background(Circle().fill(isSelected ? ShapeStyle::tint() : ShapeStyle(Color::clear())))
                      .contentShape(Rectangle())
                      .onTapGesture([choose, date] { choose(date); })
                      .accessibilityElement(AccessibilityChildren::ignore)
                      .accessibilityLabel(locale.toString(date, QLocale::LongFormat))
                      .accessibilityAddTraits(isSelected ? (AccessibilityTrait::button | AccessibilityTrait::selected)
                                                         : std::uint32_t(AccessibilityTrait::button))
                      .disabled(!allowed));
    // The exchange hands over the full week and leaves row empty for the next one.
    if (row.size() == 7) rows.push_back(GridRow(std::exchange(row, {})));
  }
  // The last week may be short: 30 days after no blanks make four full rows and one of two cells.
  // When the month ends exactly on a full week, row is empty and no extra row is added.
  if (!row.empty()) rows.push_back(GridRow(std::move(row)));

  // Arrow keys move the chosen day, Page Up and Page Down a month.
  auto move = [choose, sel](int days, int months) {
    const QDate from = civil(sel.get());  // the selection now, after any earlier key
    // A non-zero month count takes precedence over days. QDate::addMonths falls back to the last
    // day of a shorter month, so a month after 31 March is 30 April. A target outside the range
    // leaves the selection as it is, yet the key still counts as handled.
    choose(months ? from.addMonths(months) : from.addDays(days));
    return true;
  };
  return VStack(HorizontalAlignment::leading(), 6.0 * scale,
                {header, Grid(Alignment::center(), 2.0 * scale, 2.0 * scale, std::move(rows))})
      .fixedSize()
      .focusable()
      .accessibilityElement(AccessibilityChildren::contain)
      .accessibilityLabel(QStringLiteral("Calendar"))
      .onKeyPress(Qt::Key_Left, [move] { return move(-1, 0); })
      .onKeyPress(Qt::Key_Right, [move] { return move(1, 0); })
      .onKeyPress(Qt::Key_Up, [move] { return move(-7, 0); })
      .onKeyPress(Qt::Key_Down, [move] { return move(7, 0); })
      .onKeyPress(Qt::Key_PageUp, [move] { return move(0, -1); })
      .onKeyPress(Qt::Key_PageDown, [move] { return move(0, 1); });
}

// --- hour and minute

View TimeField::body(Context &ctx) const {
  using namespace datepicker_detail;  // NOLINT: function scope
  // The two flags hold the focus of the segments, and typed holds the digits entered so far. Both
  // segments share that one buffer, so stepping or tapping a segment empties it.
  auto hourFocus = ctx.state(false);
  auto minuteFocus = ctx.state(false);
  auto typed = ctx.state(QString());
  const auto c = platform::Calendar::components(selection.get());
  const bool twelve = uses12Hour();
  const double scale = controlScale(ctx.environment<ControlSizeKey>());
  const double fontSize = controlFontSize(ctx.environment<ControlSizeKey>());
  const auto sel = selection;
  const DateRange r = range;
  // Reads the selection when called, not when built, so quick edits in a row build on one another.
  // The range has the last word: with an upper bound of 17:00 the same day, setting 18:00 yields
  // 17:00.
  auto set = [sel, r](int hour, int minute) { sel.set(r.clamp(atTime(sel.get(), hour, minute))); };

  // One segment: steps with the arrows, takes up to two typed digits.
  auto segment = [&](bool isHour, State<bool> focus, State<bool> other) {
    const int value = isHour ? c.hour : c.minute;
    const int limit = isHour ? 24 : 60;
    // On a 12-hour clock 0 and 12 both show as 12, and 13 shows as 1. The stored hour stays in 0
    // to 23.
    const int shown = isHour && twelve ? (c.hour % 12 == 0 ? 12 : c.hour % 12) : value;
    // Takes the other half of the time from the current selection, so writing the hour keeps the
    // minute and the reverse.
    auto write = [set, isHour, sel](int v) {
      const auto now = platform::Calendar::components(sel.get());
      isHour ? set(v, now.minute) : set(now.hour, v);
    };
    // Wraps within the segment and carries nothing over: a minute of 59 stepped up gives (59 + 1 +
    // 60) % 60 = 0 with the hour untouched. Adding limit keeps a step down from 0 positive, as in
    // (0 - 1 + 24) % 24 = 23.
    auto stepBy = [write, isHour, limit, typed, sel](int by) {
      typed = QString();
      const auto now = platform::Calendar::components(sel.get());
      write(((isHour ? now.hour : now.minute) + by + limit) % limit);
      return true;
    };
    View v = Text(QStringLiteral("%1").arg(shown, 2, 10, QLatin1Char('0')))
                 .font(Font::system(fontSize))
                 .monospacedDigit()
                 .padding(EdgeInsets(1, 2, 1, 2))
                 .background(RoundedRectangle(3).fill(*focus ? ShapeStyle::tint().opacity(0.3) : ShapeStyle(Color::clear())))
                 .contentShape(Rectangle())
                 .onTapGesture([focus, other, typed] {
                   // Digits left from the other segment must not become the start of a number
                   // here.
                   typed = QString();
                   other = false;
                   focus = true;
                 })
                 .focusable()
                 .focused(focus.binding())
                 .onKeyPress(Qt::Key_Up, [stepBy] { return stepBy(1); })
                 .onKeyPress(Qt::Key_Down, [stepBy] { return stepBy(-1); })
                 .accessibilityLabel(isHour ? QStringLiteral("Hour") : QStringLiteral("Minute"))
                 .accessibilityValue(QString::number(shown))
                 .accessibilityAddTraits(AccessibilityTrait::adjustable)
                 .accessibilityAdjustableAction([stepBy](int by) { stepBy(by); });
    for (int digit = 0; digit <= 9; ++digit) {
      // Digits build the number; the hour hands over to the minute once no further digit could follow.
      v = v.onKeyPress(Qt::Key_0 + digit, [write, typed, digit, isHour, twelve, sel, focus, other] {
        // On a 24-hour clock, 1 then 4 gives 14. After a 2, typing 7 would give 27, which is above
        // 23, so the entry starts over as 7.
        const QString buffer = *typed + QString::number(digit);
        int n = buffer.toInt();
        const int max = isHour ? (twelve ? 12 : 23) : 59;
        if (n > max) n = digit;  // starts over with this digit
        const QString kept = n == digit ? QString::number(digit) : buffer;
        // Typed hours keep the current half of the day. In the afternoon 3 becomes 3 + 12 = 15,
        // and 12 becomes 0 + 12 = 12, noon; in the morning 12 becomes 0, midnight.
        if (isHour && twelve) n = (n % 12) + (platform::Calendar::components(sel.get()).hour >= 12 ? 12 : 0);
        // Written at each digit, so the selection follows the typing and does not wait for a
        // complete number.
        write(n);
        // Full means two digits, or one digit that no other could follow: on a 24-hour clock 3 is
        // full because 30 exceeds 23, while 2 waits for a second digit.
        const bool full = kept.size() >= 2 || kept.toInt() * 10 > max;
        typed = full ? QString() : kept;
        // A full minute just empties the buffer and keeps the focus, since there is no further
        // segment to move to.
        if (full && isHour) {
          focus = false;
          other = true;
        }
        return true;
      });
    }
    return v;
  };
  // Each segment gets the other's focus flag as its second state, which is how a tap or a
  // completed hour moves the focus across.
  Views parts{segment(true, hourFocus, minuteFocus), Text(QStringLiteral(":")).font(Font::system(fontSize)),
              segment(false, minuteFocus, hourFocus)};
  if (twelve) {
    const QLocale locale;
    // Moves the time by half a day on the same date: 9 becomes 21, and 15 becomes (15 + 12) % 24 =
    // 3. It goes through set, so the range still applies.
    auto flip = [set, sel] {
      const auto now = platform::Calendar::components(sel.get());
      set((now.hour + 12) % 24, now.minute);
    };
    parts.push_back(Text(c.hour < 12 ? locale.amText() : locale.pmText())
                        .font(Font::system(fontSize))
                        .padding(Edge::leading, 4)
                        .contentShape(Rectangle())
                        .onTapGesture(flip)
                        .accessibilityAddTraits(AccessibilityTrait::button));
  }
  return HStack(VerticalAlignment::center(), 0.0, parts)
      .padding(EdgeInsets(3 * scale, 6 * scale, 3 * scale, 6 * scale))
      .background(RoundedRectangle(5).fill(Color::white()).overlay(RoundedRectangle(5).strokeBorder(Color::black().opacity(0.15), 0.5)))
      .fixedSize();
}

// --- the picker

DatePicker::DatePicker(const QString &title, Binding<platform::Date> selection, DatePickerComponents components)
    : DatePicker(Text(title), std::move(selection), {}, components) {}

DatePicker::DatePicker(const QString &title, Binding<platform::Date> selection, DateRange range,
                       DatePickerComponents components)
    : DatePicker(Text(title), std::move(selection), range, components) {}

View DatePicker::body(Context &ctx) const {
  // Requested before the style is looked at, though just the compact row uses it, so the state
  // calls are the same whichever layout is returned.
  auto showCalendar = ctx.state(false);
  const DatePickerStyle style = ctx.environment<DatePickerStyleKey>();
  const double scale = controlScale(ctx.environment<ControlSizeKey>());
  // A wheel without a time part has nothing to spin, so a picker with just a date falls through to
  // the compact row below.
  if (style == DatePickerStyle::wheel && components_.hasTime()) {
    return VStack(HorizontalAlignment::center(), 8.0 * scale,
                  {when(components_.hasDate(), [&] { return View(CalendarGrid{{}, selection_, range_}); }),
                   TimeWheel{{}, selection_, range_}});
  }
  if (style == DatePickerStyle::graphical) {
    return VStack(HorizontalAlignment::leading(), 8.0 * scale,
                  {when(components_.hasDate(), [&] { return View(CalendarGrid{{}, selection_, range_}); }),
                   when(components_.hasTime(), [&] {
                     return HStack(VerticalAlignment::center(), 8.0, {label_, Spacer(), TimeField{{}, selection_, range_}});
                   })})
        .fixedSize(false, true);
  }
  Views parts{label_};
  if (components_.hasDate()) {
    const QDate day = datepicker_detail::civil(selection_.get());
    // The popover's closure takes copies of the binding and range and does not capture this, so it
    // does not depend on this DatePicker object still existing when it runs.
    const Binding<platform::Date> sel = selection_;
    const DateRange r = range_;
    // A tap sets showCalendar, which tints the field and opens the popover. The popover is given
    // the same state as a binding.
    parts.push_back(Text(QLocale().toString(day, QLocale::ShortFormat))
                        .font(Font::system(controlFontSize(ctx.environment<ControlSizeKey>())))
                        .monospacedDigit()
                        .padding(EdgeInsets(3 * scale, 6 * scale, 3 * scale, 6 * scale))
                        .background(RoundedRectangle(5)
                                        .fill(*showCalendar ? ShapeStyle::tint().opacity(0.25) : ShapeStyle(Color::white()))
                                        .overlay(RoundedRectangle(5).strokeBorder(Color::black().opacity(0.15), 0.5)))
                        .contentShape(Rectangle())
                        .onTapGesture([showCalendar] { showCalendar = true; })
                        .accessibilityElement(AccessibilityChildren::ignore)
                        .accessibilityLabel(name_.isEmpty() ? QStringLiteral("Date") : name_)
                        .accessibilityValue(QLocale().toString(day, QLocale::LongFormat))
                        .accessibilityAddTraits(AccessibilityTrait::button)
                        .popover(showCalendar.binding(), [sel, r] { return CalendarGrid{{}, sel, r}; }));
  }
  if (components_.hasTime()) parts.push_back(TimeField{{}, selection_, range_});
  return HStack(VerticalAlignment::center(), 8.0 * scale, parts);
}

namespace detail {
// The style reaches pickers through the environment: DatePicker::body reads the same key, so one
// call covers the pickers inside content.
View makeDatePickerStyle(View content, DatePickerStyle style) {
  return makeEnvironment(std::move(content), [style](EnvironmentValues &e) { e.set<DatePickerStyleKey>(style); });
}
}  // namespace detail

}  // namespace ui
