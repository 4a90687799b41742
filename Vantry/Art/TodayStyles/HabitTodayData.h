// The numbers every today style draws: one snapshot per habit kind with
// today's measures and its week and month counts, plus the built-in samples
// that stand in for kinds the person has no habit of. Plain values; the live
// data from the person's habits is built in Habits/HabitTodayLive.h.
#pragma once

#include "platform/ui/Color.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantry {

// A text of the today styles through the translator ("HabitToday" context).
QString htTr(const char *text);
// What a missing time or figure shows: an em dash.
QString htDash();

// The kind of a habit as the today styles see it, in drawing order.
enum class HabitTodayKind { sleep, mindfulness, exercise, reading, brushTeeth, writing, techUse };

inline constexpr std::array<HabitTodayKind, 7> allTodayKinds{
    HabitTodayKind::sleep,      HabitTodayKind::mindfulness, HabitTodayKind::exercise, HabitTodayKind::reading,
    HabitTodayKind::brushTeeth, HabitTodayKind::writing,     HabitTodayKind::techUse};

inline int rawValue(HabitTodayKind kind) { return static_cast<int>(kind); }
std::optional<HabitTodayKind> todayKindFromRaw(int raw);
ui::Color todayKindColor(HabitTodayKind kind);
QString todayKindShortName(HabitTodayKind kind);  // "Sleep", "Mind", "Move"…
QString todayKindTitle(HabitTodayKind kind);      // "Sleep", "Mindfulness"…

// The stretch of time a style shows.
enum class HabitSpan { today, week, month };
inline constexpr std::array<HabitSpan, 3> allHabitSpans{HabitSpan::today, HabitSpan::week, HabitSpan::month};
inline int rawValue(HabitSpan span) { return static_cast<int>(span); }
QString habitSpanTitle(HabitSpan span);  // "Today", "Week", "Month"

// One measured line of a habit today.
struct HabitTodayMeasure {
  QString label;   // "Bed", "Wake", "Sat", "Moved"…
  QString value;   // "on time", "25m earlier", "10m", "88%"
  QString word;    // "on time", "later", "done", "short", "clean"…
  std::optional<QString> clock;  // "6:05 AM"; none without a time
  bool met = false;
  double fraction = 0;           // 0...1
  std::optional<int> minutesOff; // the sleep measures: + later, − earlier
  std::optional<bool> onNow;     // the filter measure

  bool operator==(const HabitTodayMeasure &) const = default;

  // A clock measure m minutes off its planned time (within 15 is on time).
  static HabitTodayMeasure timed(const QString &label, const QString &clock, int minutesOff);
  // The kind's measures for a done flag and an optional goal in minutes.
  static std::vector<HabitTodayMeasure> todayMeasures(HabitTodayKind kind, bool done, std::optional<qint64> goal);
};

// One habit's state for the styles.
struct HabitTodaySnapshot {
  HabitTodayKind kind = HabitTodayKind::sleep;
  bool met = false;
  double fraction = 0;
  bool recorded = false;
  QString todayLine;
  QString todayValue;
  int weekDaysMet = 0;
  int monthDaysMet = 0;
  int monthTracked = 30;
  int weekHalfDays = 0;
  int monthHalfDays = 0;
  double weekCloseness = 0;
  std::vector<HabitTodayMeasure> measures;

  bool operator==(const HabitTodaySnapshot &) const = default;

  // The share of the span kept, unclamped: full days plus half of the half days.
  double share(HabitSpan span) const;
  // The share as a whole percent, halves away from zero: "79%".
  QString percentText(HabitSpan span) const;
  // "5 of 7 days", or "4 full · 2 half of 7" when there are half days.
  QString summaryText(HabitSpan span) const;

  struct TodayTexts {
    QString line;
    QString value;
    double fraction = 0;
  };
  // Today's line, figure and fraction from the kind's measures.
  static TodayTexts todayTexts(HabitTodayKind kind, bool done, const std::vector<HabitTodayMeasure> &measures);
  // The built-in sample of a kind.
  static HabitTodaySnapshot sample(HabitTodayKind kind);
};

// What every style receives.
struct HabitTodayData {
  std::vector<HabitTodaySnapshot> habits;

  bool operator==(const HabitTodayData &) const = default;

  // The first snapshot of that kind, if any.
  const HabitTodaySnapshot *habit(HabitTodayKind kind) const;
  std::vector<HabitTodaySnapshot> metHabits() const;
  // A hash of the habits' kinds in order: which habits a drawing shows.
  std::uint64_t habitIdsKey() const;

  // The seven samples in kind order, made once.
  static const HabitTodayData &samples();
};

}  // namespace vantry
