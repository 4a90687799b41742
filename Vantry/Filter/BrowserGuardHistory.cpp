/*
 * Keeps a file of the guard's on and off changes, each with a mark for whether it has been
 * uploaded. record turns a report into an event if the state differs from the last one stored, and
 * drops events past the keeping time. load hands out the events still to be uploaded, and
 * markUploaded later flags them by their times. Each change reads the whole list, edits it and
 * writes it back.
 */
#include "BrowserGuardHistory.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace vantry::BrowserGuardHistory {

using BrowserGuardLiveness::Status;

namespace {
// The time of the change the report stands for: the last beat for on; for
// off, a second after the last beat unless that is later than now.
platform::Date changeTime(const BrowserGuardReport &report, platform::Date now) {
  if (report.status == Status::protected_) return report.lastBeat.value_or(now);
  if (!report.lastBeat) return now;
  const platform::Date t = report.lastBeat->addingTimeInterval(1);
  // With a last beat at 12:00:00 and now at 12:00:30, the guard went off at 12:00:01. With now at
  // 12:00:00.4 that would lie in the future, so now is used.
  return now < t ? now : t;
}
}  // namespace

std::optional<Event> Event::fromReport(const BrowserGuardReport &report, platform::Date now) {
  // Other statuses are neither a clear on nor a clear off, so they make no event.
  if (report.status != Status::protected_ && report.status != Status::unprotected) return std::nullopt;
  Event e;
  e.isOn = report.status == Status::protected_;
  e.at = changeTime(report, now);
  if (!e.isOn) e.reason = QLatin1String(kUnguardedReason);
  return e;
}

QJsonObject Event::toJson() const {
  QJsonObject o;
  platform::json::putIsoDate(o, QLatin1String("at"), at);
  o.insert(QLatin1String("isOn"), isOn);
  platform::json::put(o, QLatin1String("reason"), reason);
  o.insert(QLatin1String("uploaded"), uploaded);
  return o;
}

std::optional<Event> Event::fromJson(const QJsonValue &value) {
  const QJsonObject o = value.toObject();
  const auto atText = platform::json::string(o, QLatin1String("at"));
  const auto isOn = platform::json::boolean(o, QLatin1String("isOn"));
  if (!atText || !isOn) return std::nullopt;
  const auto at = platform::Iso8601::parse(*atText, false);
  if (!at) return std::nullopt;
  Event e;
  e.at = *at;
  e.isOn = *isOn;
  e.reason = platform::json::string(o, QLatin1String("reason"));
  // An entry without the flag counts as not yet uploaded.
  e.uploaded = platform::json::boolean(o, QLatin1String("uploaded")).value_or(false);
  return e;
}

QString filePath() { return appSupportDirectory() + QStringLiteral("/browser-guard-history.json"); }

std::vector<Event> loadAll() {
  const auto read = platform::DocumentStore::readJson(filePath(), platform::store_limits::browserGuardHistory, [](const QJsonDocument &d) { return d.isArray(); });
  // A read that does not succeed looks the same to callers as an empty history.
  if (read.state != platform::DocumentStore::ReadState::Ok) return {};
  return platform::json::decodeList<Event>(read.document.array(), &Event::fromJson, "browser guard event");
}

std::vector<Event> load() { return eventsToUpload(loadAll(), true); }

void save(const std::vector<Event> &events) {
  const QJsonArray array = platform::json::encodeList(events, [](const Event &e) { return e.toJson(); });
  (void)platform::DocumentStore::writeAtomically(filePath(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void record(const BrowserGuardReport &report, platform::Date now) {
  if (report.status != Status::protected_ && report.status != Status::unprotected) return;
  const bool isOn = report.status == Status::protected_;
  std::vector<Event> events = loadAll();
  // Repeated reports of one state leave the file alone, so its last event always tells the state
  // last recorded.
  if (!events.empty() && events.back().isOn == isOn) return;
  Event e;
  e.isOn = isOn;
  e.at = changeTime(report, now);
  // Keeps a change from being dated at or before the previous one. After an off stored at
  // 12:00:11, an on whose beat is also from 12:00:11 takes the current time instead.
  if (!events.empty() && !(events.back().at < e.at)) e.at = now;
  if (!isOn) e.reason = QLatin1String(kUnguardedReason);
  events.push_back(e);
  const platform::Date cutoff = now.addingTimeInterval(-kKeepSeconds);
  // The oldest event left also supplies the local enrolment time, which therefore moves forward as
  // older events expire.
  std::erase_if(events, [&](const Event &x) { return x.at < cutoff; });
  save(events);
}

std::vector<Event> eventsToUpload(const std::vector<Event> &events, bool onlyPending) {
  std::vector<Event> out;
  for (Event e : events) {
    if (onlyPending && e.uploaded) continue;
    // The flag is cleared on the copy, so the result does not show what was sent before; the
    // stored events keep theirs.
    e.uploaded = false;
    out.push_back(e);
  }
  return out;
}

void markUploaded(const std::vector<platform::Date> &times) {
  if (times.empty()) return;
  std::vector<Event> events = loadAll();
  bool changed = false;
  for (Event &e : events) {
    if (e.uploaded) continue;
    const bool held = std::any_of(times.begin(), times.end(),
                                  [&](platform::Date t) { return std::fabs(e.at.timeIntervalSince(t)) < 1; });
    if (held) e.uploaded = changed = true;
  }
  // Times that match nothing pending cause no write.
  if (changed) save(events);
}

}  // namespace vantry::BrowserGuardHistory
