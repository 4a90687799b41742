/*
 * Answers from a user's JSON file which stays are open and whether a habit is credited on a given
 * day. Both questions read and decode the whole file again inside the queue, so no state is cached
 * and a changed file shows at the next call. A file that cannot be used ends as an empty payload,
 * so callers see no stays and no credit rather than an error.
 */
#include "HabitLocationVisitStore.h"

#include "HomePlaceStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Paths.h"
#include "platform/core/SerialQueue.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace vantry {

namespace {
namespace json = platform::json;

// The fields are read without a check after each one; the reader remembers a failure and one test
// at the end decides. `departedAt` may be absent, which leaves it empty.
std::optional<HabitLocationVisit> visitFromJson(const QJsonValue &value, QString *error) {
  auto r = json::Reader::of(value, json::DateForm::Iso8601);
  HabitLocationVisit v;
  v.habitId = r.uuid(QLatin1StringView("habitId"));
  v.placeId = r.uuid(QLatin1StringView("placeId"));
  v.placeName = r.string(QLatin1StringView("placeName"));
  v.arrivedAt = r.date(QLatin1StringView("arrivedAt"));
  v.departedAt = r.optDate(QLatin1StringView("departedAt"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return v;
}
}  // namespace

// `open` keeps the visits but drops the keys they were stored under. `creditedDays` goes from
// habit id text to a day key, so a habit has one credited day at a time.
struct HabitLocationVisitStore::Payload {
  std::vector<HabitLocationVisit> open;
  std::map<QString, QString> creditedDays;

  // Every top-level key and every visit must decode, or the whole file reads as empty.
  static std::optional<Payload> decode(const QJsonDocument &doc) {
    if (!doc.isObject()) return std::nullopt;
    json::Reader r(doc.object(), json::DateForm::Iso8601);
    const QJsonObject open = r.object(QLatin1StringView("open"));
    (void)r.list<HabitLocationVisit>(QLatin1StringView("closed"), visitFromJson, true);
    const QJsonObject credited = r.object(QLatin1StringView("creditedDays"));
    // The closed stays were read above and dropped, as no method here returns them; a broken one
    // still makes this test fail.
    if (!r.ok()) return std::nullopt;
    Payload p;
    for (auto it = open.begin(); it != open.end(); ++it) {
      auto visit = visitFromJson(it.value(), nullptr);
      if (!visit) return std::nullopt;
      p.open.push_back(std::move(*visit));
    }
    for (auto it = credited.begin(); it != credited.end(); ++it) {
      // Checked by hand because toString() would quietly turn a number or null into an empty
      // string.
      if (!it.value().isString()) return std::nullopt;
      p.creditedDays.emplace(it.key(), it.value().toString());
    }
    return p;
  }
};

HabitLocationVisitStore &HabitLocationVisitStore::shared() {
  // Allocated and never deleted, so the store still exists for code that runs while the process
  // shuts down.
  static HabitLocationVisitStore *store = new HabitLocationVisitStore();
  return *store;
}

HabitLocationVisitStore::HabitLocationVisitStore()
    : dir_(platform::Paths::documentsDir() + QStringLiteral("/location_visits")),
      queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("HabitLocationVisitStore"))) {
  platform::Paths::ensureDir(dir_);
}

HabitLocationVisitStore::~HabitLocationVisitStore() = default;

const QString &HabitLocationVisitStore::didChangeName() {
  static const QString name = QStringLiteral("HabitLocationVisitStoreDidChange");
  return name;
}

// Uses the home store's id rule, so a user has the same file ending in both folders: "a/b:c" gives
// visits_a_b_c.json.
QString HabitLocationVisitStore::fileFor(const QString &userId) const {
  return dir_ + QStringLiteral("/visits_") + locationStoreFileUserId(userId) + QStringLiteral(".json");
}

// Call it from within a `queue_` task, as both readers do. Missing bytes, invalid JSON and a
// payload that does not decode have the same result, and the file itself is not touched.
HabitLocationVisitStore::Payload HabitLocationVisitStore::loadPayload(const QString &userId) const {
  const auto bytes = platform::DocumentStore::readBytes(fileFor(userId), platform::store_limits::locationVisits);
  if (!bytes) return {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError) return {};
  return Payload::decode(doc).value_or(Payload{});
}

std::vector<HabitLocationVisit> HabitLocationVisitStore::openVisits(const QString &userId) {
  return queue_->syncResult([&] { return loadPayload(userId).open; });
}

bool HabitLocationVisitStore::isCredited(const QString &userId, const QUuid &habitId, platform::Date date) {
  return queue_->syncResult([&] {
    const Payload p = loadPayload(userId);
    // The key is compared as text, so the file must spell the habit id just as uuidText() does.
    const auto it = p.creditedDays.find(json::uuidText(habitId));
    // Any moment of the credited local day matches. If the habit is mapped to yesterday's key,
    // asking about today gives false.
    return it != p.creditedDays.end() && it->second == visitDayKey(date);
  });
}

QString HabitLocationVisitStore::visitDayKey(platform::Date date) { return platform::Calendar::dayKey(date); }

}  // namespace vantry
