/*
 * Builds the wheels as columns of five text rows around the current value, and turns taps, drags,
 * arrow keys and screen reader adjustments into one signed step count. A step goes through a
 * closure that rereads the bound date, changes its hour or minute, clamps the result to the range
 * and writes it back. The rows are drawn from the time read when the body ran, so they move once
 * the body runs again with the new value.
 */
#include "platform/ui/TimeWheel.h"

#include <QLocale>
#include <cmath>

#include "platform/core/Calendar.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace ui {

namespace timewheel_detail {

using platform::Date;

// Looks for the AM/PM marker in the locale's short time pattern: "h:mm AP" has one, "HH:mm" does
// not.
bool uses12Hour() {
  return QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

// The same day at another wall-clock time (unchanged when the calendar has no such time).
Date atTime(Date day, int hour, int minute) {
  // Seconds are dropped: 14:05:37 set to hour 15 becomes 15:05:00.
  const auto c = platform::Calendar::components(day);
  return platform::Calendar::date(c.year, c.month, c.day, hour, minute, 0).value_or(day);
}

// What sets one wheel apart from another. Offsets and steps share a sign: positive means later,
// and later rows stand below the middle.
struct Wheel {
  QString label;
  QString value;
  double width;
  std::function<QString(int offset)> textAt;  // empty: no row there
  std::function<void(int rows)> step;
};

// Tapping a row steps by its offset, which brings that row to the middle. `dragged` holds the rows
// the current drag has already stepped.
View wheelView(const Wheel &w, State<bool> focus, State<int> dragged) {
  constexpr int half = TimeWheel::shownRows / 2;
  Views rows;
  for (int offset = -half; offset <= half; ++offset) {
    const QString text = w.textAt(offset);
    const double fade = offset == 0 ? 1.0 : std::abs(offset) == 1 ? 0.55 : 0.25;
    View row = Text(text)
                   .font(Font::system(20, offset == 0 ? Font::Weight::medium : Font::Weight::regular))
                   .monospacedDigit()
                   .opacity(fade)
                   .frame(w.width, TimeWheel::rowHeight)
                   .contentShape(Rectangle());
    // Copied because the handlers outlive this call, while `w` refers to a temporary of the
    // caller.
    const auto step = w.step;
    // A blank row keeps its height, so the chosen row stays in the middle, but takes no tap.
    if (!text.isEmpty()) {
      row = row.onTapGesture([step, offset, focus] {
        focus = true;
        if (offset != 0) step(offset);
      });
    }
    rows.push_back(row.accessibilityHidden());
  }
  const auto step = w.step;
  // A drag moves one row per row height travelled, upwards to later values.
  auto drag = DragGesture(4)
                  .onChanged([step, dragged](const DragValue &v) {
                    // The translation counts from the start of the drag, so only the difference
                    // from the rows already stepped is applied. At -40 points, -40 / 34 rounds to
                    // -1 and gives step(1); at -70 the total is 2 and one more step follows; back
                    // at -10 it is 0 and gives step(-2).
                    const int rowsNow = -int(std::lround(v.translation.y() / TimeWheel::rowHeight));
                    if (rowsNow != *dragged) step(rowsNow - *dragged);
                    dragged = rowsNow;
                  })
                  .onEnded([dragged](const DragValue &) { dragged = 0; });
  return VStack(HorizontalAlignment::center(), 0.0, std::move(rows))
      .contentShape(Rectangle())
      .gesture(drag)
      .focusable()
      .focused(focus.binding())
      .onKeyPress(Qt::Key_Up, [step] { return step(1), true; })
      .onKeyPress(Qt::Key_Down, [step] { return step(-1), true; })
      .accessibilityElement(AccessibilityChildren::ignore)
      .accessibilityLabel(w.label)
      .accessibilityValue(w.value)
      .accessibilityAddTraits(AccessibilityTrait::adjustable)
      .accessibilityAdjustableAction([step](int by) { step(by); });
}

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace timewheel_detail

// All six states are requested on every pass, even when the AM/PM wheel is not shown.
View TimeWheel::body(Context &ctx) const {
  using namespace timewheel_detail;  // NOLINT: function scope
  const State<bool> hourFocus = ctx.state(false);
  const State<bool> minuteFocus = ctx.state(false);
  const State<bool> halfFocus = ctx.state(false);
  const State<int> hourDrag = ctx.state(0);
  const State<int> minuteDrag = ctx.state(0);
  const State<int> halfDrag = ctx.state(0);
  const auto c = platform::Calendar::components(selection.get());
  const bool twelve = uses12Hour();
  // Copies, so that the step closures do not depend on this TimeWheel staying alive.
  const Binding<platform::Date> sel = selection;
  const DateRange r = range;
  // Each wheel reads the bound time afresh, so steps made within one pass add up.
  auto set = [sel, r](auto change) {
    const auto now = platform::Calendar::components(sel.get());
    int hour = now.hour, minute = now.minute;
    change(hour, minute);
    sel.set(r.clamp(atTime(sel.get(), hour, minute)));
  };
  // On a 12-hour clock 0 and 12 both read 12, and 13 reads 1.
  auto hourText = [twelve](int hour) {
    return twelve ? QString::number(hour % 12 == 0 ? 12 : hour % 12) : twoDigits(hour);
  };

  Views wheels;
  // Hours wrap within the same day: 23 plus 2 gives 1, and 1 minus 2 gives 23. Adding 24 before
  // the second remainder keeps negative sums in range.
  wheels.push_back(
      wheelView(Wheel{QStringLiteral("Hour"), hourText(c.hour), 64,
                      [hour = c.hour, hourText](int k) { return hourText(((hour + k) % 24 + 24) % 24); },
                      [set](int by) { set([by](int &h, int &) { h = ((h + by) % 24 + 24) % 24; }); }},
                hourFocus, hourDrag));
  // Minutes wrap without a carry: one step past 10:59 is 10:00.
  wheels.push_back(
      wheelView(Wheel{QStringLiteral("Minute"), twoDigits(c.minute), 64,
                      [minute = c.minute](int k) { return twoDigits(((minute + k) % 60 + 60) % 60); },
                      [set](int by) { set([by](int &, int &m) { m = ((m + by) % 60 + 60) % 60; }); }},
                minuteFocus, minuteDrag));
  if (twelve) {
    const QLocale locale;
    const QString am = locale.amText(), pm = locale.pmText();
    const int half = c.hour >= 12 ? 1 : 0;
    wheels.push_back(wheelView(Wheel{QStringLiteral("AM/PM"), half ? pm : am, 72,
                                     [half, am, pm](int k) {
                                       return half + k == 0 ? am : half + k == 1 ? pm : QString();
                                     },
                                     [set](int by) {
                                       set([by](int &h, int &) {
                                         // This wheel stops at its ends instead of wrapping, so a
                                         // step further changes nothing. Hour 15 moved to AM
                                         // becomes 3, and hour 0 moved to PM becomes 12.
                                         const int to = std::clamp((h >= 12 ? 1 : 0) + by, 0, 1);
                                         h = h % 12 + 12 * to;
                                       });
                                     }},
                               halfFocus, halfDrag));
  }
  return HStack(VerticalAlignment::center(), 4.0, std::move(wheels))
      .padding(Edges::horizontal(), 8)
      .background(RoundedRectangle(8).fill(Color::gray().opacity(0.16)).frame(std::nullopt, rowHeight))
      .frame(std::nullopt, rowHeight * shownRows)
      .accessibilityElement(AccessibilityChildren::contain);
}

}  // namespace ui
