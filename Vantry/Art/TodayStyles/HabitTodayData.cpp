/*
 * Turns a habit kind and a done flag into measures, then measures into today's texts and fraction,
 * and collects both with day counts into a snapshot. The figures asked of a snapshot for a longer
 * span come from its day counts, and those for today from its fraction and met flag. The sample
 * data runs through the same steps with fixed counts. Two tables are indexed by the kind's raw
 * value, so their rows must keep the order of the enum.
 */
#include "HabitTodayData.h"

#include "Kit/ColorHex.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantry {

namespace {

struct TodayKindRow {
  const char16_t *hex;
  const char *shortName;
  const char *title;
  const char *verb;  // how today's line starts
};

// The tech-use title is the product's own name for that habit.
constexpr TodayKindRow kTodayKinds[] = {
    {u"5C6B8A", "Sleep", "Sleep", "Slept"},        {u"8E7CC3", "Mind", "Mindfulness", "Sat"},
    {u"C0714E", "Move", "Exercise", "Moved"},      {u"8B6F4E", "Read", "Reading", "Read"},
    {u"5E97A6", "Teeth", "Brush teeth", "Brushed"}, {u"4F6472", "Write", "Writing", "Wrote"},
    {u"7F9A5E", "Tech", "Vadezav urer ide", "Filter on"},
};

// Does not check the range, so a number from elsewhere should pass through todayKindFromRaw first.
const TodayKindRow &todayKindRow(HabitTodayKind kind) { return kTodayKinds[rawValue(kind)]; }

}  // namespace

// Looks the text up in the "HabitToday" context; Qt returns the source text itself when there is
// no translation, so a missing entry shows in its original wording.
QString htTr(const char *text) { return QCoreApplication::translate("HabitToday", text); }
QString htDash() { return QStringLiteral("\u2014"); }

// Turns away numbers outside the list of kinds before they can become an index into the tables.
std::optional<HabitTodayKind> todayKindFromRaw(int raw) {
  if (raw < 0 || raw >= int(allTodayKinds.size())) return std::nullopt;
  return static_cast<HabitTodayKind>(raw);
}
ui::Color todayKindColor(HabitTodayKind kind) { return colorFromHex(todayKindRow(kind).hex); }
QString todayKindShortName(HabitTodayKind kind) { return htTr(todayKindRow(kind).shortName); }
QString todayKindTitle(HabitTodayKind kind) { return htTr(todayKindRow(kind).title); }

QString habitSpanTitle(HabitSpan span) {
  switch (span) {
    case HabitSpan::today: return htTr("Today");
    case HabitSpan::week: return htTr("Week");
    case HabitSpan::month: return htTr("Month");
  }
  return {};
}

// Positive minutes mean late, negative early, and 15 either way still counts as kept. Beyond that
// the fraction falls by 1/60 a minute and reaches 0 at 75. So 25 minutes early gives "25m earlier"
// and 1 - 10/60 = 0.83, while 95 late gives 0.
HabitTodayMeasure HabitTodayMeasure::timed(const QString &label, const QString &clock, int minutesOff) {
  HabitTodayMeasure m;
  m.label = label;
  const int off = std::abs(minutesOff);
  if (off <= 15) {
    m.value = m.word = QStringLiteral("on time");
    m.met = true;
  } else {
    m.word = minutesOff > 0 ? QStringLiteral("later") : QStringLiteral("earlier");
    m.value = QStringLiteral("%1m %2").arg(off).arg(m.word);
  }
  m.fraction = std::max(0.0, 1.0 - std::max(0, off - 15) / 60.0);
  m.clock = clock;
  m.minutesOff = minutesOff;
  return m;
}

// The goal matters only to the kinds counted in minutes; sleep, teeth and tech use ignore it.
// Sleep returns bed first and wake second, and readers rely on those positions.
std::vector<HabitTodayMeasure> HabitTodayMeasure::todayMeasures(HabitTodayKind kind, bool done,
                                                                std::optional<qint64> goal) {
  struct Minutes {
    const char *label;
    qint64 defaultGoal;
    qint64 fallback;  // minutes done when not done today
    const char *clock;
  };
  auto minutesMeasure = [&](const Minutes &k) {
    // Done means exactly the goal was reached; otherwise the kind's fallback stands in. Exercise
    // that is not done, with no goal given, has 18 of 30 minutes: "18m", "short", fraction 0.6.
    const qint64 g = goal.value_or(k.defaultGoal);
    const qint64 d = done ? g : k.fallback;
    HabitTodayMeasure m;
    m.label = QString::fromLatin1(k.label);
    m.value = QStringLiteral("%1m").arg(d);
    m.word = d >= g ? QStringLiteral("done") : d == 0 ? QStringLiteral("not yet") : QStringLiteral("short");
    // Zero minutes leave the clock empty, as there is no moment to name.
    if (d > 0) m.clock = QString::fromLatin1(k.clock);
    m.met = d >= g;
    // The inner max keeps a goal of 0 from dividing by zero, and the outer min caps time beyond
    // the goal at 1.
    m.fraction = std::min(1.0, double(d) / double(std::max<qint64>(g, 1)));
    return m;
  };
  switch (kind) {
    case HabitTodayKind::sleep: {
      if (!done)
        return {timed(QStringLiteral("Bed"), QStringLiteral("12:10 AM"), 95),
                timed(QStringLiteral("Wake"), QStringLiteral("6:05 AM"), -25)};
      auto kept = [](const char *label, const char *clock, int off) {
        HabitTodayMeasure m;
        m.label = QString::fromLatin1(label);
        m.value = m.word = QStringLiteral("on time");
        m.clock = QString::fromLatin1(clock);
        m.met = true;
        m.fraction = 1;
        m.minutesOff = off;
        return m;
      };
      return {kept("Bed", "10:35 PM", 5), kept("Wake", "6:30 AM", 0)};
    }
    case HabitTodayKind::mindfulness: return {minutesMeasure({"Sat", 10, 0, "7:20 AM"})};
    case HabitTodayKind::exercise: return {minutesMeasure({"Moved", 30, 18, "5:45 PM"})};
    case HabitTodayKind::reading: return {minutesMeasure({"Read", 15, 8, "9:30 PM"})};
    case HabitTodayKind::writing: return {minutesMeasure({"Wrote", 15, 0, "8:10 PM"})};
    case HabitTodayKind::brushTeeth: {
      // Each minute is worth a quarter, so 2 gives 0.5 and 4 gives 1.
      const int n = done ? 4 : 2;
      return {{.label = QStringLiteral("Brushed"),
               .value = QStringLiteral("%1m").arg(n),
               .word = done ? QStringLiteral("done") : QStringLiteral("short"),
               .clock = QStringLiteral("7:05 AM"),
               .met = done,
               .fraction = std::min(1.0, n * 0.25)}};
    }
    case HabitTodayKind::techUse: {
      // The percentage is also the fraction, 74 becoming 0.74. Of all the kinds this one alone
      // sets onNow, and it has no clock.
      const int p = done ? 88 : 74;
      return {{.label = QStringLiteral("Filter"),
               .value = QStringLiteral("%1%").arg(p),
               .word = done ? QStringLiteral("clean") : QStringLiteral("leaky"),
               .met = done,
               .fraction = p / 100.0,
               .onNow = done}};
    }
  }
  return {};
}

// A half day counts 0.5. The sleep sample, with 4 full and 2 half days, has 5 / 7 = 0.71 for the
// week and (18 + 3) / 30 = 0.7 for the month. A month with nothing tracked is divided by 1 instead
// of 0.
double HabitTodaySnapshot::share(HabitSpan span) const {
  switch (span) {
    case HabitSpan::today: return fraction;
    case HabitSpan::week: return (weekDaysMet + 0.5 * weekHalfDays) / 7.0;
    case HabitSpan::month: return (monthDaysMet + 0.5 * monthHalfDays) / double(std::max(monthTracked, 1));
  }
  return 0;
}

QString HabitTodaySnapshot::percentText(HabitSpan span) const {
  const double percent = std::round(share(span) * 100);  // halves away from zero
  // Tested before the cast, because converting a non-finite or too large double to an integer is
  // undefined in C++.
  if (!std::isfinite(percent) || std::abs(percent) > double(std::numeric_limits<qint64>::max() / 2)) return htDash();
  return QString::number(qint64(percent)) + u'%';
}

// Half days are named only when there are some: the sleep sample's week reads "4 full · 2 half of
// 7", and a week without them "3 of 7 days". Today is a span of one day with no halves.
QString HabitTodaySnapshot::summaryText(HabitSpan span) const {
  int kept = 0, half = 0, length = 1;
  switch (span) {
    case HabitSpan::today: kept = met ? 1 : 0; break;
    case HabitSpan::week: kept = weekDaysMet, half = weekHalfDays, length = 7; break;
    case HabitSpan::month: kept = monthDaysMet, half = monthHalfDays, length = monthTracked; break;
  }
  if (half > 0) return htTr("%1 full \u00B7 %2 half of %3").arg(kept).arg(half).arg(length);
  return htTr("%1 of %2 days").arg(kept).arg(length);
}

// The fraction is the mean over the measures. Sleep at 0 and 0.83 gives 0.42, with the line "Bed
// 95m later, woke 25m earlier" and the value "later / earlier". Without measures the done flag
// decides, but only for sleep and tech use, as the other kinds leave at the check below with 0.
HabitTodaySnapshot::TodayTexts HabitTodaySnapshot::todayTexts(HabitTodayKind kind, bool done,
                                                              const std::vector<HabitTodayMeasure> &measures) {
  double f = done ? 1 : 0;
  if (!measures.empty()) {
    double sum = 0;
    for (const auto &m : measures) sum += m.fraction;
    f = sum / double(measures.size());
  }
  auto valueAt = [&](std::size_t i) { return i < measures.size() ? measures[i].value : htDash(); };
  auto wordAt = [&](std::size_t i) { return i < measures.size() ? measures[i].word : htDash(); };
  switch (kind) {
    case HabitTodayKind::techUse:
      return {QStringLiteral("Filter on %1 of today").arg(valueAt(0)), valueAt(0), f};
    case HabitTodayKind::sleep:
      return {QStringLiteral("Bed %1, woke %2").arg(valueAt(0), valueAt(1)),
              QStringLiteral("%1 / %2").arg(wordAt(0), wordAt(1)), f};
    default: break;
  }
  // Comes after the switch on purpose: a sleep or tech-use fraction of 0 is still a recorded
  // result and keeps its text.
  if (measures.empty() || measures.front().fraction == 0) return {QStringLiteral("Not recorded yet"), htDash(), 0};
  const HabitTodayMeasure &first = measures.front();
  // Gives for example "Moved 18m at 5:45 PM"; the time is left off when the measure has no clock.
  QString line = QString::fromLatin1(todayKindRow(kind).verb) + u' ' + first.value;
  if (first.clock) line += QStringLiteral(" at ") + *first.clock;
  return {line, first.value, f};
}

HabitTodaySnapshot HabitTodaySnapshot::sample(HabitTodayKind kind) {
  struct Counts {
    bool done;
    int weekMet, monthMet, weekHalf, monthHalf;
    double closeness;
  };
  // One row per kind, in the order of kTodayKinds.
  static constexpr Counts kCounts[] = {
      {false, 4, 18, 2, 6, 0.6}, {false, 4, 15, 0, 0, 0.3}, {false, 3, 12, 0, 0, 0.5}, {true, 6, 24, 0, 0, 0.7},
      {false, 7, 27, 0, 0, 0.5}, {true, 2, 9, 0, 0, 0.2},   {false, 5, 20, 0, 0, 0.6},
  };
  const Counts &c = kCounts[rawValue(kind)];
  HabitTodaySnapshot s;
  s.kind = kind;
  // Measures come first, since the texts, met and recorded are all worked out from them.
  s.measures = HabitTodayMeasure::todayMeasures(kind, c.done, std::nullopt);
  const TodayTexts texts = todayTexts(kind, c.done, s.measures);
  s.todayLine = texts.line;
  s.todayValue = texts.value;
  s.fraction = texts.fraction;
  // Met needs every measure to hold, recorded just one above 0. The sleep sample is recorded
  // through its wake time, yet not met. all_of is true for an empty list, but each kind gives at
  // least one measure here.
  s.met = std::all_of(s.measures.begin(), s.measures.end(), [](const auto &m) { return m.met; });
  s.recorded = std::any_of(s.measures.begin(), s.measures.end(), [](const auto &m) { return m.fraction > 0; });
  s.weekDaysMet = c.weekMet;
  s.monthDaysMet = c.monthMet;
  s.monthTracked = 30;
  s.weekHalfDays = c.weekHalf;
  s.monthHalfDays = c.monthHalf;
  s.weekCloseness = c.closeness;
  return s;
}

// Returns null when the kind is absent, otherwise the first match. The pointer leads into `habits`
// and is good only until that vector changes or goes away.
const HabitTodaySnapshot *HabitTodayData::habit(HabitTodayKind kind) const {
  auto it = std::find_if(habits.begin(), habits.end(), [kind](const auto &h) { return h.kind == kind; });
  return it == habits.end() ? nullptr : &*it;
}

std::vector<HabitTodaySnapshot> HabitTodayData::metHabits() const {
  std::vector<HabitTodaySnapshot> met;
  std::copy_if(habits.begin(), habits.end(), std::back_inserter(met), [](const auto &h) { return h.met; });
  return met;
}

std::uint64_t HabitTodayData::habitIdsKey() const {
  std::uint64_t key = 1469598103934665603ull;  // FNV-1a over the kinds in order
  // Adding 1 makes raw value 0 alter the key as well. Order counts, but progress does not: two
  // sets with the same kinds in the same order share a key whatever their figures.
  for (const auto &h : habits) key = (key ^ std::uint64_t(rawValue(h.kind) + 1)) * 1099511628211ull;
  return key;
}

// Built on the first call and shared from then on, with one sample for each kind in the order of
// allTodayKinds.
const HabitTodayData &HabitTodayData::samples() {
  static const HabitTodayData data = [] {
    HabitTodayData d;
    for (HabitTodayKind kind : allTodayKinds) d.habits.push_back(HabitTodaySnapshot::sample(kind));
    return d;
  }();
  return data;
}

}  // namespace vantry
