/*
 * Converts the widget's payload to JSON and back and keeps it in a single keychain item. A store
 * hops to the serial queue, reads the current item, compares it with the new snapshot and writes
 * compact JSON only if they differ. Reading goes the other way, from keychain data through a
 * parsed JSON object to fromJson. Stores and removals started through the coroutines share that
 * queue, so a store's read, comparison and write are not interleaved with another one.
 */
#include "HabitWidgetSnapshot.h"

#include "platform/core/Async.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Keychain.h"
#include "platform/core/SerialQueue.h"

#include <memory>

namespace vantry {
namespace widget_snapshot_detail {
// Encoding and decoding both take their date form from here; if the two sides differed, stored
// dates would come back as other moments.
constexpr auto kDates = platform::json::DateForm::ReferenceSeconds;
QString service() { return QString::fromLatin1(kWidgetSnapshotService); }
QString account() { return QString::fromLatin1(kWidgetSnapshotAccount); }
// Created on first use and never deleted, so no destructor runs at exit while a job may still be
// on the queue.
platform::SerialQueue &queue() {
  static auto *q = new platform::SerialQueue(QStringLiteral("HabitWidgetSnapshot"));
  return *q;
}
}  // namespace widget_snapshot_detail

QJsonObject HabitWidgetItem::toJson() const {
  // The streak is stored as a double, which holds whole numbers exactly up to 2^53.
  QJsonObject o{{QStringLiteral("id"), id},
                {QStringLiteral("name"), name},
                {QStringLiteral("icon"), icon},
                {QStringLiteral("colorHex"), colorHex},
                {QStringLiteral("goal"), goal},
                {QStringLiteral("isDone"), isDone},
                {QStringLiteral("streak"), double(streak)}};
  platform::json::put(o, QLatin1StringView("scheduledMinutes"), scheduledMinutes);
  platform::json::put(o, QLatin1StringView("objectKind"), objectKind);
  platform::json::put(o, QLatin1StringView("detail"), detail);
  platform::json::put(o, QLatin1StringView("waterFraction"), waterFraction);
  return o;
}

std::optional<HabitWidgetItem> HabitWidgetItem::fromJson(const QJsonValue &value, QString *error) {
  using L = QLatin1StringView;
  // The fields are read one after another and the reader is checked once at the end, so one bad
  // field rejects the whole item and nothing half-filled is returned.
  auto r = platform::json::Reader::of(value, widget_snapshot_detail::kDates);
  HabitWidgetItem item;
  item.id = r.string(L("id"));
  item.name = r.string(L("name"));
  item.icon = r.string(L("icon"));
  item.colorHex = r.string(L("colorHex"));
  item.goal = r.string(L("goal"));
  item.isDone = r.boolean(L("isDone"));
  item.streak = r.integer(L("streak"));
  item.scheduledMinutes = r.optInteger(L("scheduledMinutes"));
  item.objectKind = r.optString(L("objectKind"));
  item.detail = r.optString(L("detail"));
  item.waterFraction = r.optNumber(L("waterFraction"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return item;
}

QJsonObject HabitWidgetSnapshot::toJson() const {
  namespace d = widget_snapshot_detail;
  return QJsonObject{
      {QStringLiteral("generatedAt"), platform::json::dateValue(generatedAt, d::kDates)},
      {QStringLiteral("dayStart"), platform::json::dateValue(dayStart, d::kDates)},
      {QStringLiteral("isSignedIn"), isSignedIn},
      {QStringLiteral("habits"),
       platform::json::encodeList(habits, [](const HabitWidgetItem &i) { return i.toJson(); })}};
}

std::optional<HabitWidgetSnapshot> HabitWidgetSnapshot::fromJson(const QJsonValue &value, QString *error) {
  using L = QLatin1StringView;
  auto r = platform::json::Reader::of(value, widget_snapshot_detail::kDates);
  HabitWidgetSnapshot s;
  s.generatedAt = r.date(L("generatedAt"));
  s.dayStart = r.date(L("dayStart"));
  s.isSignedIn = r.boolean(L("isSignedIn"));
  // A list that yields nothing becomes empty here; the ok() check below still decides whether the
  // snapshot counts.
  s.habits = r.list<HabitWidgetItem>(L("habits"), HabitWidgetItem::fromJson, true).value_or(std::vector<HabitWidgetItem>{});
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return s;
}

std::optional<HabitWidgetSnapshot> readWidgetSnapshot() {
  namespace d = widget_snapshot_detail;
  const auto data = platform::Keychain::read(d::service(), d::account());
  if (!data) return std::nullopt;
  const auto doc = platform::json::parse(*data);
  if (!doc || !doc->isObject()) return std::nullopt;
  return HabitWidgetSnapshot::fromJson(doc->object());
}

// False means either that nothing needed writing or that the keychain write did not succeed; the
// caller cannot tell which.
bool writeWidgetSnapshot(const HabitWidgetSnapshot &snapshot) {
  namespace d = widget_snapshot_detail;
  // An absent or undecodable item skips the comparison, so the new snapshot simply replaces it.
  if (auto stored = readWidgetSnapshot()) {
    // A snapshot that differs only in when it was built is not written again.
    stored->generatedAt = snapshot.generatedAt;
    // The same rows built at 9:00 and again at 9:05 stop here, while a new dayStart forces a write
    // even if no row changed.
    if (*stored == snapshot) return false;
  }
  return platform::Keychain::write(d::service(), d::account(), platform::json::compact(snapshot.toJson()));
}

// The awaiters are named: GCC 12 mishandles a temporary with captures inside co_await.
QCoro::Task<bool> storeWidgetSnapshot(HabitWidgetSnapshot snapshot) {
  // The job runs on another thread, so it shares ownership of the snapshot, which stays alive
  // until both the job and this coroutine are done with it.
  auto shared = std::make_shared<const HabitWidgetSnapshot>(std::move(snapshot));
  auto written = platform::runOn(widget_snapshot_detail::queue(), [shared] { return writeWidgetSnapshot(*shared); });
  const bool stored = co_await written;
  co_return stored;
}

QCoro::Task<> removeWidgetSnapshot() {
  // Using the same queue as storing means a removal started after a store also runs after it, so
  // that store cannot bring the item back.
  auto removed = platform::runOn(widget_snapshot_detail::queue(), [] {
    deleteWidgetSnapshot();
    return true;
  });
  co_await removed;
}

void deleteWidgetSnapshot() {
  namespace d = widget_snapshot_detail;
  platform::Keychain::remove(d::service(), d::account());
}

}  // namespace vantry
