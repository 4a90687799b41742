/*
 * Builds the sample habits and works out what a frame shows while a changed fraction eases in.
 * applyHabitFraction notes the old fraction and the moment, then stores the new one; shownFraction
 * blends the two as time passes, and ringItems does so for a whole list. The caller owns the list
 * and the transitions and passes in the time.
 */
#include "PaperHabit.h"

#include "ArtMath.h"

#include "Kit/ColorHex.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantry {

namespace paper_habit_detail {

struct SampleRow {
  const char16_t *name;
  const char16_t *hex;
  PaperHabit::Kind kind;
  double fraction;
};

constexpr std::array<SampleRow, 8> kSampleRows{{
    {u"Walk", u"C99A3F", PaperHabit::Kind::simple, 1.0},
    {u"Sleep", u"5C6B8A", PaperHabit::Kind::sleep, 0.5},
    {u"Exercise", u"C0714E", PaperHabit::Kind::simple, 0.0},
    {u"Tech use", u"7F9A5E", PaperHabit::Kind::filter, 0.82},
    {u"Writing", u"4F6472", PaperHabit::Kind::simple, 0.0},
    {u"Reading", u"8B6F4E", PaperHabit::Kind::simple, 1.0},
    {u"Brush teeth", u"5E97A6", PaperHabit::Kind::simple, 0.0},
    {u"Mindfulness", u"8E7CC3", PaperHabit::Kind::simple, 0.0},
}};

}  // namespace paper_habit_detail
using namespace paper_habit_detail;

std::vector<PaperHabit> PaperHabit::samples(int count) {
  const int n = std::clamp(count, 3, 8);
  std::vector<PaperHabit> list;
  list.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const SampleRow &row = kSampleRows[std::size_t(i)];
    // The id is the row index, which lets a resize match habits between lists of different counts.
    list.push_back({i, QString::fromUtf16(row.name), colorFromHex(row.hex), row.kind, row.fraction});
  }
  return list;
}

// The 0.999 limit lets a sum that rounding left just under 1 count as done. Sleep at 0.5 reads
// "half", and a filter at 0.82 reads "82%".
std::optional<QString> statusMark(PaperHabit::Kind kind, double fraction) {
  switch (kind) {
    case PaperHabit::Kind::simple:
      if (fraction >= 0.999) return QString::fromUtf8("✓");
      return std::nullopt;
    case PaperHabit::Kind::sleep:
      if (fraction >= 0.999) return QString::fromUtf8("✓");
      if (fraction >= 0.25) return QStringLiteral("half");
      return std::nullopt;
    case PaperHabit::Kind::filter:
      // std::round takes halves away from zero; a fraction that is not a number reads 0%.
      return QStringLiteral("%1%").arg(std::isfinite(fraction) ? qint64(std::round(fraction * 100)) : 0);
  }
  return std::nullopt;
}

// Going from 0.2 to 1.0, a habit shows 0.6 after 0.8 s: p is 0.5, where smoothstep is also 0.5.
double shownFraction(const PaperHabit &habit, const RingTransitions &transitions, platform::Date now) {
  const auto it = transitions.find(habit.id);
  if (it == transitions.end()) return habit.fraction;
  const double p = now.timeIntervalSince(it->second.at) / kRingTransitionSeconds;
  return it->second.from + (habit.fraction - it->second.from) * art::smoothstep(p);
}

std::vector<RingItem> ringItems(const std::vector<PaperHabit> &habits, const RingTransitions &transitions,
                                platform::Date now) {
  std::vector<RingItem> items;
  items.reserve(habits.size());
  for (std::size_t i = 0; i < habits.size(); ++i)
    items.push_back({habits[i], shownFraction(habits[i], transitions, now), int(i)});
  return items;
}

void applyHabitFraction(std::vector<PaperHabit> &habits, RingTransitions &transitions, qint64 id, double fraction,
                        platform::Date now) {
  const auto it = std::find_if(habits.begin(), habits.end(), [id](const PaperHabit &h) { return h.id == id; });
  if (it == habits.end()) return;
  // Replaces any earlier entry, so the map holds at most one transition per habit.
  transitions[id] = {it->fraction, now};
  it->fraction = fraction;
}

std::vector<PaperHabit> resizeSampleHabits(const std::vector<PaperHabit> &current, int count) {
  return resizeSampleHabits(current, PaperHabit::samples(count));
}

// Just the fraction is carried over; name, tint and kind come from `fresh`. A habit dropped and
// added back has lost its changes: Reading returns at 1.0.
std::vector<PaperHabit> resizeSampleHabits(const std::vector<PaperHabit> &current, std::vector<PaperHabit> fresh) {
  return art::resizeById(current, std::move(fresh),
                         [](PaperHabit &fresh, const PaperHabit &old) { fresh.fraction = old.fraction; },
                         [](PaperHabit &) {});
}

}  // namespace vantry
