/*
 * Turns the habits' data into the pieces the today styles draw: one reading per measure, a row of
 * marks for a span, and clock texts in several forms. A reading carries its habit beside its
 * measure, so its title and id need no second lookup. For the marks, the span picks the counts and
 * a separate step spreads them over the slots. Missing or oddly shaped input ends in a dash, a
 * zero or an empty result. The span picker keeps no state and works through its caller's binding.
 */
#include "TodayReadings.h"

#include "Art/SceneKit/TodayPalette.h"
#include "Kit/VTHapticButtonStyle.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {

// Unique only while a habit's measures have different labels and each kind occurs once.
QString HTReading::id() const { return QString::number(rawValue(habit.kind)) + u'-' + measure.label; }

// The label is needed only to tell several measures of one habit apart; a lone measure goes by the
// habit's full title.
QString HTReading::title() const {
  if (habit.measures.size() >= 2) return todayKindShortName(habit.kind) + QStringLiteral(" \u00B7 ") + measure.label;
  return todayKindTitle(habit.kind);
}

// Reads the digits up to the first other character: "45m" gives 45, "7.5" gives 7. No leading
// digit, or a number too large, fails the conversion and gives 0.
qint64 HTReading::leadingNumber() const {
  qsizetype end = 0;
  while (end < measure.value.size() && measure.value.at(end).isNumber()) ++end;
  bool ok = false;
  const qint64 n = measure.value.left(end).toLongLong(&ok);
  return ok ? n : 0;
}

// Keeps the order of habits and, within each, of measures. A habit without measures adds nothing.
// The copies let a reading outlive the data it came from.
std::vector<HTReading> htReadings(const HabitTodayData &data) {
  std::vector<HTReading> readings;
  for (const auto &habit : data.habits)
    for (const auto &measure : habit.measures) readings.push_back({habit, measure});
  return readings;
}

// Spreads the counts evenly and doesn't tell which day was which. With total 7, full 3 and half 2
// the result is 0, 0.5, 1, 1, 0, 0.5, 1.
std::vector<double> htSpreadMarks(int total, int full, int half) {
  if (total <= 0) return {};
  std::vector<double> slots(std::size_t(total), 0.0);
  const int h = half > 0 ? std::min(half, total) : 0;
  for (int i = 0; i < h; ++i) {
    // Takes the middle of each of h equal parts: for 2 halves in 7 slots, 1.75 and 5.25 give slots
    // 1 and 5. As h is at most total, no two halves meet.
    const int index = std::min(int((i + 0.5) / h * total), total - 1);
    slots[std::size_t(index)] = 0.5;
  }
  // Full days get only the slots the halves left. This bound also guarantees a free slot for each
  // of them, which the backward search below needs to stop in range.
  const int f = std::min(full, total - h);
  for (int j = 0; j < f; ++j) {
    int index = int((j + 0.5) / f * total);
    while (index < total && slots[std::size_t(index)] != 0) ++index;
    // Nothing free to the right, so it looks back from the end. With 2 slots, 1 half and 1 full
    // both aim at slot 1; the full day ends up in slot 0.
    if (index >= total) {
      index = total - 1;
      while (slots[std::size_t(index)] != 0) --index;
    }
    slots[std::size_t(index)] = 1;
  }
  return slots;
}

// Today is one slot, met or not, with no half. The week always has 7, while the month has as many
// as were tracked, so none tracked gives an empty list.
std::vector<double> htSpanMarks(const HabitTodaySnapshot &habit, HabitSpan span) {
  switch (span) {
    case HabitSpan::today: return htSpreadMarks(1, habit.met ? 1 : 0, 0);
    case HabitSpan::week: return htSpreadMarks(7, habit.weekDaysMet, habit.weekHalfDays);
    case HabitSpan::month: return htSpreadMarks(habit.monthTracked, habit.monthDaysMet, habit.monthHalfDays);
  }
  return {};
}

// Accepts only the form "9:15 PM", two pieces with a colon in the first, and returns minutes since
// midnight, here 1275.
std::optional<int> htClockMinutes(const std::optional<QString> &clock) {
  if (!clock) return std::nullopt;
  const QStringList pieces = clock->split(u' ', Qt::SkipEmptyParts);
  if (pieces.size() != 2) return std::nullopt;
  const QStringList parts = pieces[0].split(u':', Qt::SkipEmptyParts);
  if (parts.size() != 2) return std::nullopt;
  bool hourOk = false, minuteOk = false;
  int hour = parts[0].toInt(&hourOk);
  const int minutes = parts[1].toInt(&minuteOk);
  if (!hourOk || !minuteOk) return std::nullopt;
  // Twelve has to become 0 before the afternoon is added: 12:05 AM gives 5 and 12:30 PM gives 750.
  if (hour == 12) hour = 0;
  if (pieces[1].toUpper() == QStringLiteral("PM")) hour += 12;
  return hour * 60 + minutes;
}

QString htClockDigits(const std::optional<QString> &clock) {
  if (!clock) return htDash();
  const QStringList pieces = clock->split(u' ', Qt::SkipEmptyParts);
  return pieces.isEmpty() ? htDash() : pieces.first();
}

// Cuts "10:45 PM" to "10:45p". A text that isn't two pieces comes back unchanged.
QString htShortClock(const std::optional<QString> &clock) {
  if (!clock) return htDash();
  const QStringList pieces = clock->split(u' ', Qt::SkipEmptyParts);
  if (pieces.size() != 2) return *clock;
  return pieces[0] + pieces[1].left(1).toLower();
}

ui::Font htRounded(double size, ui::Font::Weight weight) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}
ui::Font htSerif(double size, ui::Font::Weight weight) { return ui::Font::system(size, weight, ui::Font::Design::serif); }
ui::Text htText(const QString &text, const ui::Font &font, const ui::Color &color) {
  return ui::Text(text).font(font).foregroundColor(color);
}

QString htOnOffWord(std::optional<bool> onNow) {
  return onNow.value_or(false) ? QStringLiteral("on") : QStringLiteral("off");
}

QString htOnOff(const HabitTodaySnapshot &habit) {
  const HabitTodayMeasure *first = htMeasure(&habit, 0);
  return htOnOffWord(first ? first->onNow : std::nullopt);
}

// Accepts a null habit and an index past the end, giving null for both. The pointer leads into the
// habit's own vector, so it holds only while that habit lives and its measures stay unchanged.
const HabitTodayMeasure *htMeasure(const HabitTodaySnapshot *habit, std::size_t index) {
  return habit && index < habit->measures.size() ? &habit->measures[index] : nullptr;
}

ui::View htScrollBody(ui::View content) { return ui::ScrollView(ui::verticalAxis, true, std::move(content)); }

// The selected chip follows from the binding's value at build time, so a tap shows only once the
// owner of the span rebuilds the picker.
ui::View todaySpanPicker(ui::Binding<HabitSpan> span) {
  ui::Views chips;
  const HabitSpan current = span.get();
  for (HabitSpan s : allHabitSpans) {
    const bool selected = s == current;
    ui::View chip = ui::Text(habitSpanTitle(s))
                        .font(ui::Font::system(ui::Font::TextStyle::caption, ui::Font::Design::rounded)
                                  .weight(ui::Font::Weight::semibold))
                        .foregroundColor(selected ? htGround() : htInkSoft())
                        .padding(ui::EdgeInsets(6, 12, 6, 12))
                        .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(selected ? htInk() : ui::Color::clear()));
    // The action copies the binding and its own span, because it runs long after this loop has
    // ended.
    chips.push_back(ui::Button(
                        [span, s] {
                          // Writing the span inside withAnimation lets the views that depend on it
                          // move with the spring.
                          ui::withAnimation(ui::Animation::spring(0.28, 1, 0), [&] { span.set(s); });
                        },
                        std::move(chip))
                        .buttonStyle(VTHapticButtonStyle::plainTap())
                        .accessibilityIdentifier(QStringLiteral("today-span-%1").arg(rawValue(s)))
                        .accessibilityAddTraits(selected ? ui::AccessibilityTrait::selected
                                                         : ui::AccessibilityTrait::none));
  }
  return ui::HStack(ui::VerticalAlignment::center(), 4.0, chips)
      .padding(3)
      .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(htSand().opacity(0.7)));
}

}  // namespace vantry
