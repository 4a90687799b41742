/*
 * Loads one day's steps or water and draws it as a chart under a title and a total. The body
 * starts refresh as a task tied to the day; refresh awaits load, which gets the data from
 * hourlySteps or the water reader and puts it in the series state, from which content draws. Small
 * awaiter structs turn the callbacks of both sources into something a coroutine can wait for. The
 * latest counter is shared by overlapping loads, so one begun earlier cannot overwrite the result
 * of a newer one.
 */
#include "HabitIntradayChartCard.h"

#include "Habits/HabitAmounts.h"
#include "Health/HealthWaterReader.h"
#include "Habits/MotionAccessGate.h"
#include "Health/SleepGoalPageHelpers.h"
#include "Kit/ColorHex.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pedometer.h"
#include "platform/ui/AccessibilityModifiersImpl.h"
#include "platform/ui/Chart.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Task.h"
#include "platform/ui/Text.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace vantry {
namespace intraday_chart_detail {

using Card = HabitIntradayChartCard;
using platform::Date;

constexpr double kRefreshSeconds = 30;
constexpr double kHour = 3600;

// One pedometer for every card of the process, made on first use.
platform::Pedometer &sharedPedometer() {
  // The object is never deleted, so no destructor runs at process exit, when a query could still
  // be outstanding.
  static platform::Pedometer *pedometer = new platform::Pedometer;
  return *pedometer;
}

// The hourly queries of one load: each handler hands its bucket to the main
// thread; the coroutine resumes there when the last one has come back.
struct HourQueries {
  // There is no lock here: results, pending and waiter must be touched on the main thread only.
  std::vector<Card::StepBucket> results;
  size_t pending = 0;
  std::coroutine_handle<> waiter;

  void arrived(Card::StepBucket bucket) {
    results.push_back(bucket);
    // The last answer can come before the coroutine has suspended; waiter is then still null, and
    // await_ready finds pending at 0 instead. The handle is cleared before it is resumed, so it
    // cannot be resumed twice.
    if (--pending == 0 && waiter) std::exchange(waiter, {}).resume();
  }
};

struct AllHoursAnswered {
  std::shared_ptr<HourQueries> queries;
  // When no hour was queried, pending is 0 from the start. Suspending then would wait for ever, as
  // no answer would come to resume the coroutine.
  bool await_ready() const noexcept { return queries->pending == 0; }
  void await_suspend(std::coroutine_handle<> h) { queries->waiter = h; }
  void await_resume() const noexcept {}
};

// The water reader answers once with the day's entries.
struct WaterRead {
  Date day;
  std::optional<std::vector<Card::WaterSample>> samples;
  std::coroutine_handle<> waiter;
  // The read begins here, before any suspension, and its handler captures this. The object must
  // therefore stay in place until the answer comes, which load ensures by keeping it as a named
  // local in its coroutine frame.
  bool await_ready() {
    HealthWaterReader::shared().readDayEntries(day, [this](std::vector<std::pair<Date, double>> entries) {
      std::vector<Card::WaterSample> list;
      list.reserve(entries.size());
      for (const auto &entry : entries) list.push_back({entry.first, entry.second});
      samples = std::move(list);
      if (waiter) std::exchange(waiter, {}).resume();
    });
    // If the handler already ran inside the call above, samples is set and the coroutine goes on
    // without suspending; otherwise the handler resumes it through waiter.
    return samples.has_value();
  }
  void await_suspend(std::coroutine_handle<> h) { waiter = h; }
  std::vector<Card::WaterSample> await_resume() { return std::move(*samples); }
};

QCoro::Task<> load(Card::Kind kind, Date day, ui::State<Card::Series> series, ui::State<quint64> latest) {
  const Date dayStart = platform::Calendar::startOfDay(day);
  // A load that a later one overtook (the card was given another day) is dropped.
  const quint64 mine = *latest + 1;
  // With latest at 4 this load becomes number 5. If another starts during the wait below, it sets
  // 6, and this one then finds that 5 is no longer the latest and drops its result.
  latest.set(mine);
  // Starting from a copy keeps the samples of the other kind, since only one of the two lists is
  // replaced.
  Card::Series next = *series;
  if (kind.isWater()) {
    WaterRead read{dayStart, std::nullopt, {}};
    next.waterSamples = co_await read;
  } else {
    next.stepBuckets = co_await Card::hourlySteps(dayStart);
  }
  // The parameter day does not change during the wait, so its start can differ from dayStart only
  // if the calendar itself changed, for example its time zone.
  if (*latest != mine || platform::Calendar::startOfDay(day) != dayStart) co_return;
  series.set(std::move(next));
}

QCoro::Task<> refresh(platform::CancellationToken token, Card::Kind kind, Date day, ui::State<Card::Series> series,
                      ui::State<quint64> latest) {
  while (!token.isCancelled()) {
    co_await load(kind, day, series, latest);
    // Tested after the load, so a past day is still loaded once. A card left open over midnight
    // gets one more load of its day and then stops.
    if (!platform::Calendar::isDateInToday(platform::Calendar::startOfDay(day))) co_return;
    // The loop condition is tested again after the sleep, so a cancelled task begins no further
    // load.
    co_await ui::sleepFor(kRefreshSeconds, token);
  }
}

ui::AxisMarks hourAxis() {
  ui::AxisMarks axis;
  axis.stride = 6 * kHour;
  return axis;
}

ui::AxisMarks leadingAxis(std::function<QString(double)> format) {
  ui::AxisMarks axis;
  axis.position = ui::AxisMarks::Position::leading;
  axis.format = std::move(format);
  return axis;
}

ui::View stepsChart(const ui::Color &accent, Date dayStart, const std::vector<Card::StepBucket> &buckets) {
  std::vector<ui::ChartMark> marks;
  marks.reserve(buckets.size());
  // The hour's length is given along with its start, so a bar covers its whole hour even when the
  // count so far is for part of it.
  for (const Card::StepBucket &b : buckets)
    marks.push_back(ui::BarMark(ui::PlottableValue::value(QStringLiteral("Hour"), b.start, kHour),
                                ui::PlottableValue::value(QStringLiteral("Steps"), double(b.steps)))
                        .foregroundStyle(accent)
                        .cornerRadius(3));
  return ui::Chart(std::move(marks))
      .chartXScale(dayStart, Card::dayEnd(dayStart))
      .chartXAxis(hourAxis())
      .chartYAxis(leadingAxis([](double v) { return formatCompactCount(qint64(v)); }));
}

// For 2500 ml the rounding gives 250 hundredths, and %g drops trailing zeros, so the text is "Goal
// 2.5 L". For 2345 ml, 234.5 rounds to 235 and gives "Goal 2.35 L".
QString goalAnnotation(qint64 goalMilliliters) {
  // Hundredths of a litre, rounded half away from zero.
  const double liters = std::round(double(goalMilliliters) / 10.0) / 100.0;
  return QStringLiteral("Goal ") + QString::asprintf("%g", liters) + QStringLiteral(" L");
}

ui::View waterChart(const ui::Color &accent, Date dayStart, qint64 goalMilliliters,
                    const std::vector<Card::WaterSample> &samples, Date now) {
  // Today's curve stops at now, while the x scale below still spans the whole day; a past day's
  // curve runs to the day's end.
  const Date end = std::min(Card::dayEnd(dayStart), now);
  const std::vector<Card::WaterPoint> points = Card::waterPoints(samples, dayStart, end);
  const double goalLiters = double(goalMilliliters) / 1000.0;
  std::vector<ui::ChartMark> marks;
  ui::StrokeStyle line;
  line.lineWidth = 2.5;
  line.cap = ui::LineCap::round;
  line.join = ui::LineJoin::round;
  // Monotone keeps the running total from dipping between entries.
  for (const Card::WaterPoint &p : points) {
    const auto x = ui::PlottableValue::value(QStringLiteral("Time"), p.at);
    const auto y = ui::PlottableValue::value(QStringLiteral("Liters"), p.liters);
    marks.push_back(ui::AreaMark(x, y)
                        .foregroundStyle(accent.opacity(0.15))
                        .interpolationMethod(ui::InterpolationMethod::monotone));
    marks.push_back(ui::LineMark(x, y)
                        .foregroundStyle(accent)
                        .lineStyle(line)
                        .interpolationMethod(ui::InterpolationMethod::monotone));
  }
  ui::StrokeStyle dashed;
  dashed.lineWidth = 1;
  dashed.dash = {4, 4};
  marks.push_back(ui::RuleMark::y(ui::PlottableValue::value(QStringLiteral("Goal"), goalLiters))
                      .foregroundStyle(ui::ShapeStyle::secondary())
                      .lineStyle(dashed)
                      .annotation(ui::AnnotationPosition::top, ui::Alignment::leading(),
                                  ui::Text(goalAnnotation(goalMilliliters))
                                      .font(ui::Font::caption2())
                                      .foregroundStyle(ui::ShapeStyle::secondary())));
  // The last point holds the full running total. The scale ends a tenth above the larger of goal
  // and total: a goal of 2 L with 2.5 L drunk gives 2.75, and with 1 L drunk 2.2, which leaves
  // room for the goal's label above its line.
  const double top = std::max(goalLiters, points.empty() ? 0.0 : points.back().liters);
  return ui::Chart(std::move(marks))
      .chartXScale(dayStart, Card::dayEnd(dayStart))
      .chartYScale(0, 1.1 * top)
      .chartXAxis(hourAxis())
      .chartYAxis(leadingAxis([](double v) { return platform::Format::number(v, 1, 0) + QStringLiteral(" L"); }));
}

}  // namespace intraday_chart_detail

using namespace intraday_chart_detail;

bool HabitIntradayChartCard::isWithinLastSevenDays(const Kind &kind, Date day) {
  if (kind.isWater()) return true;
  // Today and the six days before it make seven: on the 20th the earliest day is the 14th.
  // Counting in calendar days keeps the limit at a day's start across clock changes.
  const Date earliest = platform::Calendar::addingDays(platform::Calendar::startOfDay(Date::now()), -6);
  return platform::Calendar::startOfDay(day) >= earliest;
}

Date HabitIntradayChartCard::dayEnd(Date dayStart) { return platform::Calendar::nextStartOfDay(dayStart); }

QCoro::Task<std::vector<HabitIntradayChartCard::StepBucket>> HabitIntradayChartCard::hourlySteps(Date dayStart) {
  if (!platform::Pedometer::isStepCountingAvailable() ||
      !platform::UserDefaults::standard().boolValue(QString::fromLatin1(kMotionAccessAllowedKey)))
    co_return std::vector<StepBucket>{};
  const Date now = Date::now();
  // A 23-hour day ends before its 24th hour starts: the next day's steps are not this day's.
  const Date end = dayEnd(dayStart);
  std::vector<Date> starts;
  for (int i = 0; i < 24; ++i) {
    const Date h = dayStart.addingTimeInterval(i * kHour);
    // At 10:30 the hours from 0 to 10 have begun, which makes 11 queries, the last covering only
    // 10:00 to 10:30. A day still to come yields none, and the result is empty.
    if (!(h < now) || !(h < end)) break;
    starts.push_back(h);
  }
  auto queries = std::make_shared<HourQueries>();
  // The full count is set before the first query goes out, so an early answer cannot bring it to
  // zero while other hours are still to be asked.
  queries->pending = starts.size();
  for (const Date start : starts) {
    const Date until = std::min(start.addingTimeInterval(kHour), now);
    // The handler runs on the pedometer's thread, once; the bucket is kept on the main thread.
    auto once = std::make_shared<std::once_flag>();
    sharedPedometer().queryPedometerData(
        start, until, [queries, once, start](std::optional<platform::PedometerData> data, std::optional<QString>) {
          const qint64 steps = data ? data->numberOfSteps : 0;
          // A second call of the handler would add a duplicate bucket and take the unsigned
          // pending count below zero, where it wraps; the flag lets only the first call through.
          std::call_once(*once, [&] { platform::onMain([queries, start, steps] { queries->arrived({start, steps}); }); });
        });
  }
  AllHoursAnswered answered{queries};
  co_await answered;
  std::vector<StepBucket> buckets = std::move(queries->results);
  // Answers are stored as they arrive, which need not be the order of the hours.
  std::stable_sort(buckets.begin(), buckets.end(),
                   [](const StepBucket &a, const StepBucket &b) { return a.start < b.start; });
  co_return buckets;
}

// Turns single drinks into a running total in litres. With 250 ml at 8:00, 500 ml at 12:00 and end
// at 15:00, the points are 0 at the day's start, 0.25 at 8:00, 0.75 at 12:00 and 0.75 at 15:00.
// The result is never empty.
std::vector<HabitIntradayChartCard::WaterPoint> HabitIntradayChartCard::waterPoints(std::vector<WaterSample> samples,
                                                                                   Date dayStart, Date end) {
  std::vector<WaterPoint> points{{dayStart, 0}};
  double total = 0;
  std::stable_sort(samples.begin(), samples.end(), [](const WaterSample &a, const WaterSample &b) { return a.at < b.at; });
  for (const WaterSample &s : samples) {
    // Samples exactly at dayStart or end are kept. For a day still to come, end lies before
    // dayStart, so every sample is skipped and only the first point remains.
    if (s.at < dayStart || end < s.at) continue;
    total += s.milliliters / 1000.0;
    points.push_back({s.at, total});
  }
  // Carries the total on as a flat line to end, unless the last sample already lies there.
  if (points.back().at < end) points.push_back({end, total});
  return points;
}

QString HabitIntradayChartCard::totalText(const Kind &kind, const Series &series) {
  if (!kind.isWater()) {
    qint64 steps = 0;
    for (const StepBucket &b : series.stepBuckets) steps += b.steps;
    return QLocale().toString(steps) + QStringLiteral(" steps");
  }
  // Adds up every sample without the bounds that waterPoints applies, so it counts on the series
  // holding just the shown day's entries. A fraction of a millilitre is cut off: 1999.7 becomes
  // 1999.
  double milliliters = 0;
  for (const WaterSample &s : series.waterSamples) milliliters += s.milliliters;
  return formatLitersOfGoal(qint64(std::trunc(milliliters)), kind.goalMilliliters, false);
}

ui::View HabitIntradayChartCard::content(const Kind &kind, const ui::Color &accent, Date day, const Series &series,
                                         Date now) {
  const Date dayStart = platform::Calendar::startOfDay(day);
  ui::View chart = kind.isWater() ? waterChart(accent, dayStart, kind.goalMilliliters, series.waterSamples, now)
                                  : stepsChart(accent, dayStart, series.stepBuckets);
  return ui::VStack(ui::HorizontalAlignment::leading(), 14.0,
                    {ui::VStack(ui::HorizontalAlignment::leading(), 2.0,
                                {ui::Text(SleepGoalPageHelpers::dayTitle(dayStart, now))
                                     .font(ui::Font::headline())
                                     .foregroundColor(colorFromHex(u"000000")),
                                 ui::Text(totalText(kind, series))
                                     .font(ui::Font::subheadline().monospacedDigit())
                                     .foregroundStyle(ui::ShapeStyle::secondary())}),
                     chart.frame(std::nullopt, 180).frameMaxWidth()})
      .padding(16)
      .background(colorFromHex(u"D6CFB8"), ui::AnyShape(ui::RoundedRectangle(16)))
      .accessibilityElement(ui::AccessibilityChildren::contain)
      .accessibilityIdentifier(QStringLiteral("habit-intraday-chart"));
}

ui::View HabitIntradayChartCard::body(ui::Context &ctx) const {
  auto series = ctx.state(Series{});
  auto latest = ctx.state(quint64{0});
  const Date dayStart = platform::Calendar::startOfDay(day);
  // The task is identified by the day's start, so redraws within the same day leave the running
  // loop alone, while another day ends it and starts a new one.
  return content(kind, accent, day, *series, Date::now())
      .task(ui::AnyHashable(dayStart.timeIntervalSinceReferenceDate()), &refresh, kind, day, series, latest);
}

}  // namespace vantry
