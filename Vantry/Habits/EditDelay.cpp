/*
 * Holds the rules for changing an edit delay, its JSON form and its texts, and builds the same
 * type from the filter's settings. `seconds` is the delay in force, while `pendingSeconds` and
 * `changeAt` describe a shorter one that waits. The text functions and the picker split all round
 * through `wholeMinutes`, so they agree on the minute.
 */
#include "EditDelay.h"

#include "HabitHash.h"

#include "filter-model/src/FilterBlockSet.h"

#include <algorithm>
#include <cmath>

namespace vantry {

QJsonObject EditDelay::toJson(platform::json::DateForm dates) const {
  QJsonObject o{{QStringLiteral("seconds"), seconds}};
  // With nothing waiting the key is left out rather than written as null; `fromJson` reads both
  // waiting fields as optional to match.
  if (pendingSeconds) o.insert(QStringLiteral("pendingSeconds"), *pendingSeconds);
  if (changeAt) o.insert(QStringLiteral("changeAt"), platform::json::dateValue(*changeAt, dates));
  return o;
}

std::optional<EditDelay> EditDelay::fromJson(const QJsonValue &value, platform::json::DateForm dates,
                                             QString *error) {
  auto r = platform::json::Reader::of(value, dates);
  EditDelay d;
  d.seconds = r.number(QLatin1StringView("seconds"));
  d.pendingSeconds = r.optNumber(QLatin1StringView("pendingSeconds"));
  d.changeAt = r.optDate(QLatin1StringView("changeAt"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return d;
}

namespace {
// Whole minutes, halves away from zero. A damaged stored length (not finite,
// or beyond any real delay) is held to a range whose minutes fit 64 bits.
qint64 wholeMinutes(double seconds) {
  // NaN must be caught first: `clamp` lets it through, and converting it to an integer is
  // undefined.
  if (std::isnan(seconds)) return 0;
  return qint64(std::round(std::clamp(seconds, -1e15, 1e15) / 60.0));
}
}  // namespace

void EditDelay::requestChange(double newSeconds, platform::Date now) {
  const double v = std::isnan(newSeconds) ? 0 : std::clamp(newSeconds, 0.0, kMaximumEditDelaySeconds);
  if (v >= seconds) {
    seconds = v;
    pendingSeconds.reset();
    changeAt.reset();
    return;
  }
  // The wait is the length of the old delay. With 3600 s in force, asking for 1800 at 10:00 sets
  // `changeAt` to 11:00; asking for 600 at 10:30 changes the waiting value but keeps 11:00.
  pendingSeconds = v;
  // A second shorter value replaces the waiting one without restarting the wait.
  if (!changeAt) changeAt = now.addingTimeInterval(seconds);
}

QString EditDelay::durationText(double seconds) {
  if (std::isnan(seconds) || seconds <= 0) return QStringLiteral("Off");
  const qint64 m = wholeMinutes(seconds);
  // Tested after rounding, so 3599 s becomes 60 minutes and reads "1 hour", not "60 min".
  if (m < 60) return QStringLiteral("%1 min").arg(m);
  const qint64 h = m / 60, rest = m % 60;
  if (rest != 0) return QStringLiteral("%1h %2m").arg(h).arg(rest);
  return QStringLiteral("%1 %2").arg(h).arg(m == 60 ? QStringLiteral("hour") : QStringLiteral("hours"));
}

std::optional<QString> EditDelay::compactText() const {
  if (std::isnan(seconds) || seconds <= 0) return std::nullopt;
  const qint64 m = wholeMinutes(seconds);
  if (m < 60) return QStringLiteral("%1m").arg(m);
  const qint64 h = m / 60, rest = m % 60;
  if (rest == 0) return QString::number(h);
  return QStringLiteral("%1h%2").arg(h).arg(rest);
}

std::pair<int, int> EditDelay::hoursAndMinutes(double seconds, double minimum) {
  double v = std::isnan(seconds) ? minimum : std::max(seconds, minimum);
  // Still NaN when both the length and the minimum are NaN.
  if (std::isnan(v)) v = 0;
  const qint64 m = wholeMinutes(std::min(v, kMaximumEditDelaySeconds));
  if (m >= 1440) return {24, 0};
  if (m <= 0) return {0, 0};
  return {int(m / 60), int(m % 60)};
}

EditDelay filterEditDelay(const FilterBlockSet &blockSet) {
  const auto held = [](double s) {
    return std::isnan(s) ? kMinimumEditDelaySeconds : std::clamp(s, kMinimumEditDelaySeconds, kMaximumEditDelaySeconds);
  };
  EditDelay d;
  d.seconds = held(blockSet.lockDelaySeconds);
  if (blockSet.pendingLockDelaySeconds) {
    // A NaN passes through `max` but fails the comparison below, so it counts as nothing waiting.
    const double p = std::max(*blockSet.pendingLockDelaySeconds, kMinimumEditDelaySeconds);
    if (p < d.seconds) {
      d.pendingSeconds = p;
      d.changeAt = blockSet.lockDelayChangeAt;
    }
  }
  return d;
}

size_t qHash(const EditDelay &d, size_t seed) {
  return habit_hash::all(seed, d.seconds, d.pendingSeconds, d.changeAt);
}

}  // namespace vantry
