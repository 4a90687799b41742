// The filter's tables (devices, uptime events, configurations, subscriptions,
// traffic blocks, device days, activity hours) with the backend's conflict
// keys, and the two filter-status procedures answering from them as well as
// from their own seeded rows, so uploaded events show in the history (a
// device's status once it has an event). As the backend's triggers do, a write
// that changes someone's filter status is a "status" broadcast on
// "filter:<user_id>", and a new catalogue (`filter_catalog`, which only the
// maintainers write: `publishCatalog`) an "updated" one on "catalog".
#include "backend/local/LocalBackend.h"

#include "platform/core/Date.h"

#include <QJsonArray>

#include <algorithm>

namespace localbackend {

namespace local_filter_detail {

// An event whose kind is in this list counts as filter on, and any other kind, a missing one
// included, counts as off. Both procedures read this one list, so a new kind that means "on" has
// to be added here or it shows up as an outage in the history and in the device's status.
const QStringList kOnKinds{QStringLiteral("tunnelStarted"), QStringLiteral("heartbeat"),
                           QStringLiteral("configEnabledAttestation"), QStringLiteral("learnModeStarted"),
                           QStringLiteral("learnModeEnded")};

// The app writes client_at without a zone (UTC); the procedures answer with "Z".
QString eventTime(const QJsonObject &event) {
  // The client's own time wins over the time of the row, so events uploaded late keep the moment
  // they happened.
  QString at = event.value(QStringLiteral("client_at")).toString();
  if (at.isEmpty()) at = event.value(QStringLiteral("created_at")).toString();
  // A zone is added only where none is seen: "10:00:00" becomes "10:00:00Z", while "10:00:00Z" and
  // "10:00:00+02:00" stay as they are. An event with neither time stays empty instead of turning
  // into a lone "Z".
  if (!at.isEmpty() && !at.endsWith(u'Z') && !at.contains(u'+')) at += u'Z';
  return at;
}

// Copies one user's events out of the table, oldest first; an empty deviceId takes the events of
// all their devices. Every call walks the whole events table.
std::vector<QJsonObject> eventsOf(LocalBackend &backend, const QString &userId, const QString &deviceId = {}) {
  std::vector<QJsonObject> out;
  for (const QJsonObject &e : backend.tables().rows(QStringLiteral("filter_uptime_events")))
    if (e.value(QStringLiteral("user_id")).toString() == userId &&
        (deviceId.isEmpty() || e.value(QStringLiteral("device_id")).toString() == deviceId))
      out.push_back(e);
  // The order matters to deviceStatuses, which takes the last event as the current state. The sort
  // is stable, so of two events with the same time the one later in the table stays last and
  // decides.
  std::stable_sort(out.begin(), out.end(), [](const QJsonObject &a, const QJsonObject &b) {
    return platform::Iso8601::parseEither(eventTime(a)) < platform::Iso8601::parseEither(eventTime(b));
  });
  return out;
}

// Answers with the seeded rows first, in table order, then the user's events by time. The two
// groups are not merged, so the array as a whole is not sorted by time.
HttpReply statusHistory(LocalBackend &backend, const QString &userId) {
  QJsonArray out;
  // The row is taken by value because user_id is removed from it below; the stored row keeps its
  // column.
  for (QJsonObject row : backend.tables().rows(QStringLiteral("filter_status_history"))) {
    if (row.value(QStringLiteral("user_id")).toString() != userId) continue;
    row.remove(QStringLiteral("user_id"));
    out.append(row);
  }
  for (const QJsonObject &e : eventsOf(backend, userId)) {
    const QString kind = e.value(QStringLiteral("kind")).toString();
    // A column the event lacks reads as Undefined, and QJsonObject leaves such a key out, so a
    // reader may find no "reason" at all rather than a null one.
    out.append(QJsonObject{{"device_id", e.value(QStringLiteral("device_id"))},
                           {"platform", e.value(QStringLiteral("platform"))},
                           {"at", eventTime(e)},
                           {"is_on", kOnKinds.contains(kind)},
                           {"reason", e.value(QStringLiteral("stop_reason"))}});
  }
  return HttpReply::json(200, out);
}

// Gives one status per device. A seeded row is passed on as it stands; other enrolled devices get
// a status worked out from their events.
HttpReply deviceStatuses(LocalBackend &backend, const QString &userId) {
  QJsonArray out;
  QStringList seen;
  for (QJsonObject row : backend.tables().rows(QStringLiteral("filter_device_statuses"))) {
    if (row.value(QStringLiteral("user_id")).toString() != userId) continue;
    // Remembered so that the loop over enrolled devices skips this one; otherwise a device with
    // both a seeded row and events would be listed twice.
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
    // Both start as JSON null, so a device that was never off answers with a null last_off_at.
    QJsonValue lastOff, lastEvent;
    bool on = false;
    // Each pass overwrites the last, so the newest event sets the state. With a heartbeat at
    // 10:00, an unlisted kind at 11:00 and a heartbeat at 12:00, the result is on, last_off_at
    // 11:00 and last_event_at 12:00.
    for (const QJsonObject &e : events) {
      lastEvent = eventTime(e);
      on = kOnKinds.contains(e.value(QStringLiteral("kind")).toString());
      if (!on) lastOff = eventTime(e);
    }
    // signed_out needs both tests on unenrolled_at: a missing column is Undefined, for which
    // isNull() is false, so without contains() a device that has no such column would look signed
    // out.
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

}  // namespace local_filter_detail

// Defines the tables with their rules, then the change hooks, then the procedures. The two status
// tables are not defined here, so they must exist before this runs. Hooks and procedures keep a
// pointer to the backend, which has to outlive them.
void installFilterTables(LocalBackend &backend) {
  // Splits on bare commas without trimming, so a space in a list would become part of a column
  // name.
  const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u','); };
  LocalTables &t = backend.tables();
  // Each user's own: nobody else reads or writes a device, event, setting or block.
  const RowRules ownRows = RowRules::ownedBy(QStringLiteral("user_id"));
  t.define(QStringLiteral("filter_devices"),
           cols("user_id,device_id,platform,attestation,unenrolled_at,retired_at,name,created_at"),
           cols("user_id,device_id"))
      .rules = ownRows;
  t.define(QStringLiteral("filter_uptime_events"),
           cols("id,user_id,device_id,platform,kind,stop_reason,client_at,created_at"))
      .rules = ownRows;
  // The conflict key is user_id alone, so a user has one configuration, shared by their devices,
  // and device_id is plain data in it.
  t.define(QStringLiteral("filter_configs"), cols("user_id,device_id,block_set,updated_at"), cols("user_id")).rules =
      ownRows;
  t.define(QStringLiteral("filter_subscriptions"),
           cols("id,user_id,commitment_id,stake_cents,month,year,status,block_set,created_at"))
      .rules = ownRows;
  t.define(QStringLiteral("filter_traffic_blocks"),
           cols("user_id,device_id,platform,block_start,distinct_domain_count,total_query_count,unlocked_seconds"),
           cols("user_id,device_id,block_start"))
      .rules = ownRows;
  // The backend's own status rows: their owner reads them, nobody writes them through the API.
  for (const char *own : {"filter_status_history", "filter_device_statuses"})
    if (LocalTable *table = t.find(QLatin1String(own)))
      table->rules = {RowRules::owner(QStringLiteral("user_id")), RowRules::nobody(), RowRules::nobody(),
                      RowRules::nobody()};
  LocalTable &deviceDays =
      t.define(QStringLiteral("device_days"),
               cols("user_id,device_id,platform,day,unlocked_seconds,distinct_domains,steps,steps_quarter"),
               cols("user_id,device_id,day"));
  // Friends read each other's device days (their sleep); only the owner writes.
  const RowRules::Check owner = RowRules::owner(QStringLiteral("user_id"));
  // The checks go by position: the first decides who reads, the next three who writes.
  deviceDays.rules = {RowRules::ownerOrFriend(backend, QStringLiteral("user_id")), owner, owner, owner, {}};
  t.define(QStringLiteral("activity_hours"), cols("user_id,device_id,platform,hour_start,steps"),
           cols("user_id,device_id,hour_start"))
      .rules = ownRows;
  LocalBackend *b = &backend;
  for (const char *table :
       {"filter_devices", "filter_uptime_events", "filter_status_history", "filter_device_statuses"}) {
    // The captured table name is a string literal, so the pointer stays valid for as long as the
    // hook does.
    t.find(QLatin1String(table))->afterChange = [b, table](const QJsonObject &row) {
      const QString owner = row.value(QLatin1String("user_id")).toString();
      // A row without an owner has no channel to go to. The message names only the owner and the
      // table, so a listener has to ask again for the new status.
      if (!owner.isEmpty())
        b->broadcast(QStringLiteral("filter:") + owner, QStringLiteral("status"),
                     QJsonObject{{QStringLiteral("user_id"), owner}, {QStringLiteral("table"), QLatin1String(table)}});
    };
  }
  LocalTable &catalog = t.define(QStringLiteral("filter_catalog"), cols("version,catalog,created_at"), cols("version"));
  catalog.rules = {{}, RowRules::nobody(), RowRules::nobody(), RowRules::nobody(), {}};
  catalog.afterChange = [b](const QJsonObject &row) {
    b->broadcast(QStringLiteral("catalog"), QStringLiteral("updated"),
                 QJsonObject{{QStringLiteral("version"), row.value(QLatin1String("version"))}});
  };
  // Both procedures answer only the user and their friends.
  const RowRules::Check mayWatch = RowRules::ownerOrFriend(backend, QStringLiteral("user_id"));
  // Runs the friend rule on a made-up row holding just the target's id, and calls answer only once
  // it passes. A refused caller gets 401 when not signed in and 403 when signed in as someone
  // else.
  const auto forWatcher = [mayWatch](const QJsonObject &args, const LoggedRequest &req,
                                     const std::function<HttpReply(const QString &)> &answer) {
    const QString target = args.value(QStringLiteral("target_user")).toString();
    if (!mayWatch(QJsonObject{{"user_id", target}}, req.userId))
      return HttpReply::postgrestError(req.userId.isEmpty() ? 401 : 403, QStringLiteral("42501"),
                                       QStringLiteral("only the user and their friends see their filter"));
    return answer(target);
  };
  backend.setProcedure(QStringLiteral("filter_status_history"), [b, forWatcher](const QJsonObject &args,
                                                                                const LoggedRequest &req) {
    return forWatcher(args, req, [b](const QString &target) { return local_filter_detail::statusHistory(*b, target); });
  });
  backend.setProcedure(QStringLiteral("filter_device_statuses"), [b, forWatcher](const QJsonObject &args,
                                                                                 const LoggedRequest &req) {
    return forWatcher(args, req, [b](const QString &target) { return local_filter_detail::deviceStatuses(*b, target); });
  });
}

// Writes straight to the table, whose rules let nobody write through the API. installFilterTables
// must have run first, since it defines the table and sets the hook called below.
void publishCatalog(LocalBackend &backend, int version, const QJsonObject &catalog) {
  const QJsonObject row{{QStringLiteral("version"), version},
                        {QStringLiteral("catalog"), catalog},
                        {QStringLiteral("created_at"), platform::Iso8601::format(platform::Date::now())}};
  backend.tables().insert(QStringLiteral("filter_catalog"), row);
  // Announces the new version through the table's own hook, after the insert, so a listener that
  // fetches on the message finds the row in place.
  backend.tables().find(QStringLiteral("filter_catalog"))->afterChange(row);
}

}  // namespace localbackend
