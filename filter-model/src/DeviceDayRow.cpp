/*
 * Turns timed samples into one row per UTC day and rows back into timed samples, and converts rows
 * to and from JSON. Building groups samples by the start of their day, finds the slot from the
 * seconds since that start, and keeps the larger value when two land in one slot. Reading goes the
 * other way: the day text is parsed to its midnight and each slot index is added as an offset.
 * mergeTrafficBlocks uses that path to fold rows into local blocks. Optional slots keep an absent
 * reading distinct from zero, and no state is kept between calls.
 */
#include "DeviceDayRow.h"

#include <QDate>
#include <QJsonArray>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>

namespace vantry {

namespace {

constexpr double kDaySeconds = 86400;
constexpr double kSlotSeconds = 900;
constexpr int kSlots = 96;

// Rounding down, not towards zero, keeps moments before 1970 in their own day: -1 gives -86400,
// while 90000 gives 86400. The result is an exact multiple of 86400, so moments of one day compare
// equal and it can serve as a map key.
double dayStartOf(double unixSeconds) { return std::floor(unixSeconds / kDaySeconds) * kDaySeconds; }

// Only "yyyy-MM-dd" in ASCII digits names a day.
std::optional<double> dayStartOf(const QString &day) {
  if (day.size() != 10 || day[4] != u'-' || day[7] != u'-') return std::nullopt;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (day[i] < u'0' || day[i] > u'9') return std::nullopt;
  // Read by hand: a year of six devices' rows is read several times a load, and
  // a date-format parse costs microseconds each.
  const auto digits = [&day](int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i) n = n * 10 + (day[i].unicode() - u'0');
    return n;
  };
  // Digits in the right places do not make a date yet: "2023-02-30" passes the checks above and is
  // turned down by isValid.
  const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
  if (!date.isValid()) return std::nullopt;
  // Julian day numbers count whole days, so 1970-01-02 is 2440589, one past this constant, and
  // yields 86400.
  constexpr qint64 kJulianDayOf1970 = 2440588;
  return double(date.toJulianDay() - kJulianDayOf1970) * kDaySeconds;
}

std::optional<qint64> entry(const std::optional<DeviceDayRow::Slots> &list, int i) {
  // No list, a list too short for i and an empty slot all come out as nothing, so callers can run
  // to their full slot count on a list of any length.
  if (!list || i >= int(list->size())) return std::nullopt;
  return (*list)[std::size_t(i)];
}

// The larger of two readings, either of which may be absent.
std::optional<qint64> larger(std::optional<qint64> a, std::optional<qint64> b) {
  if (a && b) return std::max(*a, *b);
  return a ? a : b;
}

}  // namespace

QString deviceDayText(platform::Date at) {
  return QDateTime::fromSecsSinceEpoch(qint64(dayStartOf(at.timeIntervalSince1970())), QTimeZone::utc())
      .toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<double> DeviceDayRow::dayStart() const { return dayStartOf(day); }

std::vector<FilterRemoteTrafficBlock> DeviceDayRow::trafficBlocks() const {
  std::vector<FilterRemoteTrafficBlock> blocks;
  const std::optional<double> midnight = dayStartOf(day);
  if (!midnight) return blocks;
  blocks.reserve(kSlots);
  for (int i = 0; i < kSlots; ++i) {
    const std::optional<qint64> unlocked = entry(unlockedSeconds, i);
    const std::optional<qint64> distinct = entry(distinctDomains, i);
    // A slot with neither reading gives no block, so the result can hold fewer than 96 entries.
    if (!unlocked && !distinct) continue;
    FilterRemoteTrafficBlock b;
    b.deviceId = deviceId;
    b.platform = platform;
    // Slot 5 starts 4500 seconds after midnight, at 01:15 UTC.
    b.blockStart = platform::Date::fromUnixSeconds(*midnight + kSlotSeconds * i);
    // An absent count is written as 0, whereas absent seconds are passed on as absent.
    b.distinctDomainCount = distinct.value_or(0);
    b.unlockedSeconds = unlocked;
    blocks.push_back(std::move(b));
  }
  return blocks;
}

namespace device_day_steps {
// Shared by hourlySteps and quarterSteps, which differ in the list, the slot count and the slot
// length they pass. Slots past count are ignored.
std::vector<std::pair<platform::Date, qint64>> positive(const DeviceDayRow &row,
                                                        const std::optional<DeviceDayRow::Slots> &slots, int count,
                                                        double slotSeconds) {
  std::vector<std::pair<platform::Date, qint64>> out;
  const std::optional<double> midnight = dayStartOf(row.day);
  if (!midnight) return out;
  for (int i = 0; i < count; ++i)
    if (const std::optional<qint64> steps = entry(slots, i); steps && *steps > 0)
      out.emplace_back(platform::Date::fromUnixSeconds(*midnight + slotSeconds * i), *steps);
  return out;
}
}  // namespace device_day_steps

std::vector<std::pair<platform::Date, qint64>> DeviceDayRow::hourlySteps() const {
  return device_day_steps::positive(*this, steps, 24, 3600);
}

std::vector<std::pair<platform::Date, qint64>> DeviceDayRow::quarterSteps() const {
  return device_day_steps::positive(*this, stepsQuarter, kSlots, kSlotSeconds);
}

std::vector<DeviceDayRow> DeviceDayRow::fromLocalBlocks(const std::vector<FilterTrafficBlock> &blocks,
                                                        const QString &deviceId, const QString &platform) {
  std::map<double, std::pair<Slots, Slots>> days;  // day start → (unlocked, distinct)
  for (const FilterTrafficBlock &block : blocks) {
    const double start = block.start.timeIntervalSince1970();
    const double day = dayStartOf(start);
    // A block starting at 10:20 is 37200 seconds into its day; divided by 900 that is 41.3, so it
    // goes to slot 41, which begins at 10:15.
    const int slot = int(std::floor((start - day) / kSlotSeconds));
    if (slot < 0 || slot >= kSlots) continue;
    // The first block of a day creates both lists with 96 empty slots; later blocks of that day
    // find them and fill in more.
    auto [it, made] = days.try_emplace(day, Slots(kSlots), Slots(kSlots));
    (void)made;
    auto &unlocked = it->second.first[std::size_t(slot)];
    auto &distinct = it->second.second[std::size_t(slot)];
    unlocked = larger(unlocked, block.unlockedSeconds);
    distinct = larger(distinct, block.distinctDomainCount);
  }
  std::vector<DeviceDayRow> rows;
  // The map is ordered by day start, which gives the ascending rows. Both lists are set on each
  // row, even where one holds nothing but empty slots.
  for (auto &[day, lists] : days) {
    DeviceDayRow row;
    row.deviceId = deviceId;
    row.platform = platform;
    row.day = deviceDayText(platform::Date::fromUnixSeconds(day));
    row.unlockedSeconds = std::move(lists.first);
    row.distinctDomains = std::move(lists.second);
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace device_day_steps {
// Does the work of fromHourlySteps and fromQuarterSteps: member picks the one list to fill, and
// the row's other lists stay unset, so toJson leaves them out.
std::vector<DeviceDayRow> rowsOf(const std::vector<std::pair<platform::Date, qint64>> &samples, const QString &deviceId,
                                 const QString &platform, int count, double slotSeconds,
                                 std::optional<DeviceDayRow::Slots> DeviceDayRow::*member) {
  std::map<double, DeviceDayRow::Slots> days;
  for (const auto &[at, steps] : samples) {
    const double t = at.timeIntervalSince1970();
    const double day = dayStartOf(t);
    const int slot = int(std::floor((t - day) / slotSeconds));
    if (slot < 0 || slot >= count) continue;
    auto &entry = days.try_emplace(day, DeviceDayRow::Slots(std::size_t(count))).first->second[std::size_t(slot)];
    // Readings of one slot are not added up: 120 and then 80 in the same hour leave 120.
    entry = larger(entry, steps);
  }
  std::vector<DeviceDayRow> rows;
  for (auto &[day, list] : days) {
    DeviceDayRow row;
    row.deviceId = deviceId;
    row.platform = platform;
    row.day = deviceDayText(platform::Date::fromUnixSeconds(day));
    row.*member = std::move(list);
    rows.push_back(std::move(row));
  }
  return rows;
}
}  // namespace device_day_steps

std::vector<DeviceDayRow> DeviceDayRow::fromHourlySteps(const std::vector<std::pair<platform::Date, qint64>> &samples,
                                                        const QString &deviceId, const QString &platform) {
  return device_day_steps::rowsOf(samples, deviceId, platform, 24, 3600, &DeviceDayRow::steps);
}

std::vector<DeviceDayRow> DeviceDayRow::fromQuarterSteps(const std::vector<std::pair<platform::Date, qint64>> &samples,
                                                         const QString &deviceId, const QString &platform) {
  return device_day_steps::rowsOf(samples, deviceId, platform, kSlots, kSlotSeconds, &DeviceDayRow::stepsQuarter);
}

std::vector<FilterTrafficBlock> mergeTrafficBlocks(const std::vector<FilterTrafficBlock> &local,
                                                   const std::vector<DeviceDayRow> &rows) {
  std::map<platform::Date, FilterTrafficBlock> byStart;
  for (const FilterTrafficBlock &block : local) byStart.insert_or_assign(block.start, block);
  for (const DeviceDayRow &row : rows) {
    for (const FilterRemoteTrafficBlock &remote : row.trafficBlocks()) {
      auto it = byStart.find(remote.blockStart);
      if (it != byStart.end()) {
        // Each count is compared by itself: local 12 names and 300 seconds against a row's 15 and
        // 240 give 15 and 300. Folding the same row in again changes nothing.
        it->second.distinctDomainCount = std::max(it->second.distinctDomainCount, remote.distinctDomainCount);
        it->second.unlockedSeconds = larger(it->second.unlockedSeconds, remote.unlockedSeconds);
        continue;
      }
      FilterTrafficBlock block;
      block.start = remote.blockStart;
      block.distinctDomainCount = remote.distinctDomainCount;
      block.unlockedSeconds = remote.unlockedSeconds;
      byStart.emplace(block.start, std::move(block));
    }
  }
  std::vector<FilterTrafficBlock> merged;
  merged.reserve(byStart.size());
  for (auto &[start, block] : byStart) merged.push_back(std::move(block));
  return merged;
}

namespace device_day_json {

// The row's value columns as the backend names them.
struct SlotColumn {
  const char *column;
  const char *field;
  std::optional<DeviceDayRow::Slots> DeviceDayRow::*member;
};
// toJson and fromJson both loop over this table, so a list added to the row needs an entry here to
// be written or read.
const SlotColumn kSlotColumns[] = {
    {"unlocked_seconds", "unlockedSeconds", &DeviceDayRow::unlockedSeconds},
    {"distinct_domains", "distinctDomains", &DeviceDayRow::distinctDomains},
    {"steps", "steps", &DeviceDayRow::steps},
    {"steps_quarter", "stepsQuarter", &DeviceDayRow::stepsQuarter}};

// The column's value, or the field-named one when the column is missing.
QJsonValue either(const QJsonObject &o, const char *column, const char *field) {
  // Only a missing key falls back to the field name; a column holding null is taken as it is.
  const QJsonValue v = o.value(QLatin1String(column));
  return v.isUndefined() ? o.value(QLatin1String(field)) : v;
}

QJsonValue slotsJson(const std::optional<DeviceDayRow::Slots> &slots) {
  if (!slots) return QJsonValue();
  QJsonArray a;
  for (const auto &v : *slots) a.append(v ? QJsonValue(double(*v)) : QJsonValue());
  return a;
}

// False when a slot is neither a whole number (one a double holds exactly) nor null.
bool readSlots(const QJsonValue &value, std::optional<DeviceDayRow::Slots> &out) {
  out.reset();
  if (value.isUndefined() || value.isNull()) return true;
  if (!value.isArray()) return false;
  DeviceDayRow::Slots slots;
  for (const QJsonValue &v : value.toArray()) {
    if (v.isNull()) {
      slots.push_back(std::nullopt);
      continue;
    }
    if (!v.isDouble()) return false;
    const double n = v.toDouble();
    // 9.0e15 lies below 2^53, up to which a double holds every whole number, so the cast to qint64
    // is exact. A value such as 3.5 fails the first test.
    if (n != std::floor(n) || std::abs(n) > 9.0e15) return false;
    slots.push_back(qint64(n));
  }
  out = std::move(slots);
  return true;
}

}  // namespace device_day_json

QJsonObject DeviceDayRow::toJson() const {
  namespace j = device_day_json;
  QJsonObject o{{QStringLiteral("device_id"), deviceId}, {QStringLiteral("day"), day}};
  if (platform) o.insert(QStringLiteral("platform"), *platform);
  for (const auto &c : j::kSlotColumns)
    if (this->*c.member) o.insert(QLatin1String(c.column), j::slotsJson(this->*c.member));
  return o;
}

std::optional<DeviceDayRow> DeviceDayRow::fromJson(const QJsonValue &value) {
  namespace j = device_day_json;
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue id = j::either(o, "device_id", "deviceId"), day = o.value(QStringLiteral("day"));
  const QJsonValue platform = o.value(QStringLiteral("platform"));
  if (!id.isString() || !day.isString()) return std::nullopt;
  if (!platform.isUndefined() && !platform.isNull() && !platform.isString()) return std::nullopt;
  DeviceDayRow row;
  row.deviceId = id.toString();
  row.day = day.toString();
  if (platform.isString()) row.platform = platform.toString();
  // One unreadable slot list rejects the whole row rather than passing on a partly filled one.
  for (const auto &c : j::kSlotColumns)
    if (!j::readSlots(j::either(o, c.column, c.field), row.*c.member)) return std::nullopt;
  return row;
}

}  // namespace vantry
