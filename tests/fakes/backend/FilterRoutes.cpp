// The filter's tables (devices, uptime events, configurations, subscriptions,
// traffic blocks, device days, activity hours) with the backend's conflict
// keys, and the two filter-status procedures answering from them as well as
// from their own seeded rows, so uploaded events show in the history (a
// device's status once it has an event). As the backend's triggers do, a write
// that changes someone's filter status is a "status" broadcast on
// "filter:<user_id>", and a new catalogue (`filter_catalog`, which only the
// maintainers write: `publishCatalog`) an "updated" one on "catalog".
#include "fakes/backend/FakeBackend.h"

#include "platform/core/Date.h"

#include <QJsonArray>

#include <algorithm>

namespace fake {

namespace fake_filter_detail {

// The event kinds that mean the filter is on. Whatever is not listed, an unknown or missing kind
// included, counts as off in both procedures.
const QStringList kOnKinds{QStringLiteral("tunnelStarted"), QStringLiteral("heartbeat"),
                           QStringLiteral("configEnabledAttestation"), QStringLiteral("learnModeStarted"),
                           QStringLiteral("learnModeEnded")};

// The app writes client_at without a zone (UTC); the procedures answer with "Z".
QString eventTime(const QJsonObject &event) {
  // The device's own time is preferred, and the row's creation time stands in when it is missing.
  // A time such as "T08:30:00" gains a "Z", while one that has a "Z" or a "+" offset is kept. With
  // neither field the result is empty.
  QString at = event.value(QStringLiteral("client_at")).toString();
  if (at.isEmpty()) at = event.value(QStringLiteral("created_at")).toString();
  if (!at.isEmpty() && !at.endsWith(u'Z') && !at.contains(u'+')) at += u'Z';
  return at;
}

// Returns copies of the user's events, oldest first; an empty `deviceId` takes in all of the
// user's devices.
std::vector<QJsonObject> eventsOf(FakeBackend &backend, const QString &userId, const QString &deviceId = {}) {
  std::vector<QJsonObject> out;
  for (const QJsonObject &e : backend.tables().rows(QStringLiteral("filter_uptime_events")))
    if (e.value(QStringLiteral("user_id")).toString() == userId &&
        (deviceId.isEmpty() || e.value(QStringLiteral("device_id")).toString() == deviceId))
      out.push_back(e);
  // Times are compared once parsed, not as text. The stable sort keeps events with equal times in
  // table order, which matters because `deviceStatuses` lets the last event decide.
  std::stable_sort(out.begin(), out.end(), [](const QJsonObject &a, const QJsonObject &b) {
    return platform::Iso8601::parseEither(eventTime(a)) < platform::Iso8601::parseEither(eventTime(b));
  });
  return out;
}

// Seeded rows come first and uploaded events after them, sorted among themselves but not merged
// with the seeded ones by time.
HttpReply statusHistory(FakeBackend &backend, const QString &userId) {
  QJsonArray out;
  // Each row is taken by value, so removing `user_id` from the answer leaves the stored row whole.
  for (QJsonObject row : backend.tables().rows(QStringLiteral("filter_status_history"))) {
    if (row.value(QStringLiteral("user_id")).toString() != userId) continue;
    row.remove(QStringLiteral("user_id"));
    out.append(row);
  }
  for (const QJsonObject &e : eventsOf(backend, userId)) {
    const QString kind = e.value(QStringLiteral("kind")).toString();
    // A field that the event lacks reads as undefined, and a QJsonObject leaves such a key out. An
    // event without a `stop_reason` therefore gives an entry with no `reason` key.
    out.append(QJsonObject{{"device_id", e.value(QStringLiteral("device_id"))},
                           {"platform", e.value(QStringLiteral("platform"))},
                           {"at", eventTime(e)},
                           {"is_on", kOnKinds.contains(kind)},
                           {"reason", e.value(QStringLiteral("stop_reason"))}});
  }
  return HttpReply::json(200, out);
}

// A seeded row takes precedence: its device is put in `seen`, and the second loop, which works a
// status out from events, skips it. A device thus appears once even when it has both a seeded row
// and events.
HttpReply deviceStatuses(FakeBackend &backend, const QString &userId) {
  QJsonArray out;
  QStringList seen;
  for (QJsonObject row : backend.tables().rows(QStringLiteral("filter_device_statuses"))) {
    if (row.value(QStringLiteral("user_id")).toString() != userId) continue;
    seen.push_back(row.value(QStringLiteral("device_id")).toString());
    row.remove(QStringLiteral("user_id"));
    out.append(row);
  }
  for (const QJsonObject &device : backend.tables().rows(QStringLiteral("filter_devices"))) {
    const QString deviceId = device.value(QStringLiteral("device_id")).toString();
    if (device.value(QStringLiteral("user_id")).toString() != userId || seen.contains(deviceId)) continue;
    const std::vector<QJsonObject> events = eventsOf(backend, userId, deviceId);
    // A device enrolled but never heard from has no status yet.
    if (events.empty()) continue;
    // Default QJsonValues are null, so a device that was never off answers with a null
    // `last_off_at`.
    QJsonValue lastOff, lastEvent;
    bool on = false;
    // Relies on the events being oldest first. With a heartbeat at 10:00, a stop at 11:00 and a
    // heartbeat at 12:00, the device ends up on, last off at 11:00 and last heard from at 12:00.
    for (const QJsonObject &e : events) {
      lastEvent = eventTime(e);
      on = kOnKinds.contains(e.value(QStringLiteral("kind")).toString());
      if (!on) lastOff = eventTime(e);
    }
    // `signed_out` needs both tests, because a missing `unenrolled_at` reads as undefined, and
    // `isNull` is false for that. Without `contains`, a device that lacks the field would count as
    // signed out.
    out.append(QJsonObject{{"device_id", deviceId},
                           {"platform", device.value(QStringLiteral("platform"))},
                           {"is_on", on},
                           {"signed_out", !device.value(QStringLiteral("unenrolled_at")).isNull() &&
                                              device.contains(QStringLiteral("unenrolled_at"))},
                           {"last_off_at", lastOff},
                           {"last_event_at", lastEvent},
                           {"enrolled_at", device.value(QStringLiteral("created_at"))},
                           {"retired_at", device.value(QStringLiteral("retired_at"))},
                           {"name", device.value(QStringLiteral("name"))}});
  }
  return HttpReply::json(200, out);
}

}  // namespace fake_filter_detail

// The tables "filter_status_history" and "filter_device_statuses" must exist already, since they
// are hooked below but not defined here.
void installFilterTables(FakeBackend &backend) {
  const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u','); };
  FakeTables &t = backend.tables();
  t.define(QStringLiteral("filter_devices"),
           cols("user_id,device_id,platform,attestation,unenrolled_at,retired_at,name,created_at"),
           cols("user_id,device_id"));
  t.define(QStringLiteral("filter_uptime_events"),
           cols("id,user_id,device_id,platform,kind,stop_reason,client_at,created_at"));
  // The key is the user alone, so a user's devices share one configuration row, whichever of them
  // wrote it.
  t.define(QStringLiteral("filter_configs"), cols("user_id,device_id,block_set,updated_at"), cols("user_id"));
  t.define(QStringLiteral("filter_subscriptions"),
           cols("id,user_id,commitment_id,stake_cents,month,year,status,block_set,created_at"));
  // With the block's start in the key, a repeated upload of the same block meets the earlier row
  // instead of adding a second one.
  t.define(QStringLiteral("filter_traffic_blocks"),
           cols("user_id,device_id,platform,block_start,distinct_domain_count,total_query_count,unlocked_seconds"),
           cols("user_id,device_id,block_start"));
  FakeTable &deviceDays =
      t.define(QStringLiteral("device_days"),
               cols("user_id,device_id,platform,day,unlocked_seconds,distinct_domains,steps,steps_quarter"),
               cols("user_id,device_id,day"));
  // Friends read each other's device days (their sleep); only the owner writes.
  const RowRules::Check owner = RowRules::owner(QStringLiteral("user_id"));
  deviceDays.rules = {RowRules::ownerOrFriend(backend, QStringLiteral("user_id")), owner, owner, owner, {}};
  t.define(QStringLiteral("activity_hours"), cols("user_id,device_id,platform,hour_start,steps"),
           cols("user_id,device_id,hour_start"));
  // The handlers below are stored in the backend itself, so this pointer is good for as long as
  // they are, provided that the backend is not moved.
  FakeBackend *b = &backend;
  for (const char *table :
       {"filter_devices", "filter_uptime_events", "filter_status_history", "filter_device_statuses"}) {
    // `table` points to a string literal, which lives as long as the program, so the handler may
    // keep the bare pointer. A row without a `user_id` has no channel to go to and is not
    // broadcast.
    t.find(QLatin1String(table))->afterChange = [b, table](const QJsonObject &row) {
      const QString owner = row.value(QLatin1String("user_id")).toString();
      if (!owner.isEmpty())
        b->broadcast(QStringLiteral("filter:") + owner, QStringLiteral("status"),
                     QJsonObject{{QStringLiteral("user_id"), owner}, {QStringLiteral("table"), QLatin1String(table)}});
    };
  }
  FakeTable &catalog = t.define(QStringLiteral("filter_catalog"), cols("version,catalog,created_at"), cols("version"));
  // The first check, for reading, is left empty, while the three for writing let nobody through;
  // new versions come in through `publishCatalog`.
  catalog.rules = {{}, RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), {}};
  catalog.afterChange = [b](const QJsonObject &row) {
    b->broadcast(QStringLiteral("catalog"), QStringLiteral("updated"),
                 QJsonObject{{QStringLiteral("version"), row.value(QLatin1String("version"))}});
  };
  // A missing `target_user` becomes an empty string, which matches no row that names a user, so
  // the answer is an empty list, not an error.
  backend.setProcedure(QStringLiteral("filter_status_history"), [b](const QJsonObject &args, const LoggedRequest &) {
    return fake_filter_detail::statusHistory(*b, args.value(QStringLiteral("target_user")).toString());
  });
  backend.setProcedure(QStringLiteral("filter_device_statuses"), [b](const QJsonObject &args, const LoggedRequest &) {
    return fake_filter_detail::deviceStatuses(*b, args.value(QStringLiteral("target_user")).toString());
  });
}

// Writes straight to the table, past the row rules that bar everyone. The row is stored before the
// hook is called, so a listener that reacts to the broadcast by fetching the catalogue finds the
// new version.
void publishCatalog(FakeBackend &backend, int version, const QJsonObject &catalog) {
  const QJsonObject row{{QStringLiteral("version"), version},
                        {QStringLiteral("catalog"), catalog},
                        {QStringLiteral("created_at"), platform::Iso8601::format(platform::Date::now())}};
  backend.tables().insert(QStringLiteral("filter_catalog"), row);
  backend.tables().find(QStringLiteral("filter_catalog"))->afterChange(row);
}

}  // namespace fake
