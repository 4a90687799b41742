/*
 * Keeps a home place and a log of home crossings in one JSON file per user, and turns such a log
 * into stretches of home and away time. File access runs inside the queue while the caller waits:
 * reads load the file afresh, and a change does its read and write in one task, then notifies
 * listeners on the main thread. The time calculations work on a log passed to them and build on
 * one another, from the state at a moment through segments and away intervals to quarter
 * midpoints.
 */
#include "HomePlaceStore.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SerialQueue.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace vantry {

namespace {

using platform::Date;
namespace json = platform::json;

std::optional<HomeCrossing> crossingFromJson(const QJsonValue &value, QString *error) {
  auto r = json::Reader::of(value, json::DateForm::Iso8601);
  HomeCrossing c;
  c.at = r.date(QLatin1StringView("at"));
  c.isHome = r.boolean(QLatin1StringView("isHome"));
  if (!r.ok()) {
    if (error) *error = r.error();
    return std::nullopt;
  }
  return c;
}

// Sorts a copy, so callers may pass a log in any order. The sort is stable: of two crossings at
// the same moment, the one logged later decides the state.
std::vector<HomeCrossing> sortedLog(const std::vector<HomeCrossing> &log) {
  std::vector<HomeCrossing> sorted = log;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const HomeCrossing &a, const HomeCrossing &b) { return a.at < b.at; });
  return sorted;
}

// Needs a sorted log. With home at 100 and away at 200, moment 150 gives home, 200 gives away and
// 99 gives nothing, since the state before the first crossing is unknown.
std::optional<bool> stateAt(Date moment, const std::vector<HomeCrossing> &sorted) {
  if (sorted.empty() || moment < sorted.front().at) return std::nullopt;
  // The last crossing at or before the moment; equal times keep log order.
  const auto after = std::upper_bound(sorted.begin(), sorted.end(), moment,
                                      [](Date m, const HomeCrossing &c) { return m < c.at; });
  // The check at the top guarantees a crossing at or before the moment, so `after` is past the
  // beginning and std::prev is valid.
  return std::prev(after)->isHome;
}

}  // namespace

struct HomePlaceStore::Payload {
  std::optional<HabitLocation> home;
  std::vector<HomeCrossing> crossings;

  static std::optional<Payload> decode(const QJsonDocument &doc) {
    if (!doc.isObject()) return std::nullopt;
    json::Reader r(doc.object(), json::DateForm::Iso8601);
    Payload p;
    p.home = r.nested<HabitLocation>(QLatin1StringView("home"), HabitLocation::fromJson, false);
    auto log = r.list<HomeCrossing>(QLatin1StringView("crossings"), crossingFromJson, true);
    if (!r.ok() || !log) return std::nullopt;
    p.crossings = std::move(*log);
    return p;
  }

  // Leaves out `home` when there is none but writes `crossings` even when empty, because decode()
  // rejects a payload without that list.
  QJsonDocument encode() const {
    QJsonObject o;
    if (home) o.insert(QStringLiteral("home"), home->toJson());
    QJsonArray log;
    for (const HomeCrossing &c : crossings)
      log.append(QJsonObject{{QStringLiteral("at"), json::dateValue(c.at, json::DateForm::Iso8601)},
                             {QStringLiteral("isHome"), c.isHome}});
    o.insert(QStringLiteral("crossings"), log);
    return QJsonDocument(o);
  }
};

// A slash in the id would otherwise act as a folder separator in the path. "a/b:c" becomes
// "a_b_c", and an empty id shares the name "anonymous". Changing this rule would leave users'
// existing files unfound.
QString locationStoreFileUserId(const QString &userId) {
  QString id = userId;
  id.replace(u'/', u'_');
  id.replace(u':', u'_');
  return id.isEmpty() ? QStringLiteral("anonymous") : id;
}

HomePlaceStore &HomePlaceStore::shared() {
  static HomePlaceStore *store = new HomePlaceStore();
  return *store;
}

HomePlaceStore::HomePlaceStore()
    : dir_(platform::Paths::documentsDir() + QStringLiteral("/home_place")),
      queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("HomePlaceStore"))) {
  platform::Paths::ensureDir(dir_);
}

HomePlaceStore::~HomePlaceStore() = default;

const QString &HomePlaceStore::didChangeName() {
  static const QString name = QStringLiteral("HomePlaceStoreDidChange");
  return name;
}

QString HomePlaceStore::fileFor(const QString &userId) const {
  return dir_ + QStringLiteral("/home_") + locationStoreFileUserId(userId) + QStringLiteral(".json");
}

// Has two modes. Readers pass false and get an empty payload for a file that does not decode, with
// the file left in place. Callers about to write pass true, so that such a file is moved out of
// the way before its path is written again.
HomePlaceStore::Payload HomePlaceStore::loadPayload(const QString &userId, bool forWriting) {
  const QString path = fileFor(userId);
  if (forWriting) {
    // A file we cannot decode is kept aside rather than overwritten: its log is
    // not ours to wipe.
    std::optional<Payload> decoded;
    const auto read = platform::DocumentStore::readJson(path, platform::store_limits::homePlace, [&](const QJsonDocument &doc) {
      decoded = Payload::decode(doc);
      return decoded.has_value();
    });
    // State Ok means the callback returned true, so `decoded` holds a value here. Any other state,
    // such as no file, starts from an empty payload.
    return read.state == platform::DocumentStore::ReadState::Ok ? std::move(*decoded) : Payload{};
  }
  const auto bytes = platform::DocumentStore::readBytes(path, platform::store_limits::homePlace);
  if (!bytes) return {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError) return {};
  return Payload::decode(doc).value_or(Payload{});
}

void HomePlaceStore::writePayload(const Payload &payload, const QString &userId) {
  platform::DocumentStore::writeJson(fileFor(userId), payload.encode());
  // Listeners reload even after a failed write: they then see the unchanged file.
  const auto core = observableCore();
  // Callers are inside a `queue_` task here, so the notification is handed to the main thread. The
  // lambda holds the core and not the store.
  platform::onMain([core] { core->publish(); });
}

std::optional<HabitLocation> HomePlaceStore::home(const QString &userId) {
  observed();
  return queue_->syncResult([&] { return loadPayload(userId, false).home; });
}

// Goes through home(), so it reads the file and calls observed() as well.
bool HomePlaceStore::hasHome(const QString &userId) { return home(userId).has_value(); }

std::vector<HomeCrossing> HomePlaceStore::crossings(const QString &userId) {
  observed();
  return queue_->syncResult([&] { return loadPayload(userId, false).crossings; });
}

void HomePlaceStore::setHome(const HabitLocation &location, const QString &userId) {
  // Loading, changing and writing form one queue task, so no other change can slip in between and
  // be overwritten.
  queue_->sync([&] {
    Payload p = loadPayload(userId, true);
    // The log tells when this very circle was entered or left, so a different centre or radius
    // makes it meaningless. Going from radius 100 to 150 clears it; saving the same circle again
    // keeps it. Without an earlier home the log is cleared too.
    const bool keepLog = p.home && p.home->latitude == location.latitude &&
                         p.home->longitude == location.longitude && p.home->radius == location.radius;
    p.home = location;
    if (!keepLog) p.crossings.clear();
    writePayload(p, userId);
  });
}

void HomePlaceStore::removeHome(const QString &userId) {
  queue_->sync([&] {
    // Read only so that an undecodable file is moved aside first.
    (void)loadPayload(userId, true);
    // Writes a payload with no home and an empty log instead of deleting the file, so the
    // crossings go together with the home.
    writePayload(Payload{}, userId);
  });
}

std::vector<Date> HomePlaceStore::awayQuarterMidpoints(Date start, Date end, const QString &userId) {
  const std::vector<HomeCrossing> log = crossings(userId);
  std::vector<Date> midpoints;
  for (const AwayInterval &interval : awayIntervals(start, end, log)) {
    // Quarters are counted from the start of the interval, not from the clock, and the last piece
    // may be shorter. An interval of 2000 seconds gives pieces ending at 900, 1800 and 2000, with
    // midpoints 450, 1350 and 1900.
    Date t = interval.start;
    while (t < interval.end) {
      const Date pieceEnd = std::min(t.addingTimeInterval(900), interval.end);
      midpoints.push_back(t.addingTimeInterval(pieceEnd.timeIntervalSince(t) * 0.5));
      t = pieceEnd;
    }
  }
  return midpoints;
}

std::optional<bool> HomePlaceStore::isHomeAt(Date moment, const std::vector<HomeCrossing> &log) {
  return stateAt(moment, sortedLog(log));
}

// Time before the first crossing belongs to no segment. For the range 0 to 100 with away at 30,
// away at 60 and home at 80, the result is away from 30 to 80 and home from 80 to 100.
std::vector<HomeAwaySegment> HomePlaceStore::homeAwaySegments(Date start, Date end,
                                                              const std::vector<HomeCrossing> &log) {
  std::vector<HomeAwaySegment> segments;
  if (!(start < end)) return segments;
  const std::vector<HomeCrossing> sorted = sortedLog(log);
  if (sorted.empty()) return segments;
  std::optional<bool> state = stateAt(start, sorted);
  Date cursor = start;
  const auto add = [&](Date from, Date to, bool isHome) {
    // Joins a stretch to the one before it when they touch and have the same state, so a repeated
    // crossing does not split a segment.
    if (!segments.empty() && segments.back().isHome == isHome && segments.back().end == from) {
      segments.back().end = to;
      return;
    }
    segments.push_back({from, to, isHome});
  };
  bool anyInside = false;
  for (const HomeCrossing &c : sorted) {
    // A crossing exactly at the start is already part of `state`, and one at the end would open a
    // stretch of no length, so both are passed over.
    if (!(start < c.at) || !(c.at < end)) continue;
    anyInside = true;
    // Nothing is added while the state is unknown, nor between two crossings at the same moment,
    // where the length would be zero.
    if (state && cursor < c.at) add(cursor, c.at, *state);
    cursor = c.at;
    state = c.isHome;
  }
  // Past this line `state` has a value, either from a crossing inside the range or from one at or
  // before its start, so it can be dereferenced below.
  if (!anyInside && !state) return segments;
  if (cursor < end) add(cursor, end, *state);
  return segments;
}

// Unknown time has no segment and therefore does not count as away. As equal neighbours are
// already joined, a repeated away crossing does not restart the quarters counted from an
// interval's start.
std::vector<AwayInterval> HomePlaceStore::awayIntervals(Date start, Date end,
                                                        const std::vector<HomeCrossing> &log) {
  std::vector<AwayInterval> out;
  for (const HomeAwaySegment &s : homeAwaySegments(start, end, log))
    if (!s.isHome) out.push_back({s.start, s.end});
  return out;
}

}  // namespace vantry
