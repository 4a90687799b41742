/*
 * Converts a diagnostic snapshot to JSON and back, as an object or as compact bytes. encode wraps
 * toJson, while decode parses the bytes and hands the object to fromJson, so those two object
 * methods hold the whole format. The key strings are spelled out separately on each side and must
 * stay equal, or a field is lost on the way. Optional fields keep "not reported" apart from zero,
 * false or empty, and a failed read makes the whole decode return nothing rather than a partial
 * snapshot.
 */
#include "FilterDiagSnapshot.h"

#include "FilterJsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace vantry {

namespace diag_snapshot_detail {
// The test is for presence, not for value: a count of 0 is still written, and only a disengaged
// optional leaves the key out.
void putInt(QJsonObject &o, const char *key, const std::optional<qint64> &v) {
  if (v) o.insert(QLatin1String(key), filter_json::intValue(*v));
}
// v converts to true whenever it holds a value, so a reported false is written as false. Testing
// *v instead would make false look like a missing report.
void putBool(QJsonObject &o, const char *key, const std::optional<bool> &v) {
  if (v) o.insert(QLatin1String(key), *v);
}
// An engaged but empty vector still writes its key, so "no names" stays distinct from "names not
// reported".
void putStrings(QJsonObject &o, const char *key, const std::optional<std::vector<QString>> &v) {
  if (v) o.insert(QLatin1String(key), filter_json::stringArray(*v));
}
}  // namespace diag_snapshot_detail

// Fields inserted without a condition include all those fromJson reads as required, so even a
// default snapshot carries them. A new optional field needs a guarded insert here and an opt… read
// in fromJson.
QJsonObject FilterDiagSnapshot::toJson() const {
  using namespace diag_snapshot_detail;
  QJsonObject o;
  QJsonArray e;
  for (const FilterDiagEvent &event : events) e.append(event.toJson());
  o.insert(QLatin1String("events"), e);
  QJsonObject c;
  // Each verdict string becomes a JSON key of its own, so a new verdict needs no change to the
  // format.
  for (const auto &[verdict, count] : counts) c.insert(verdict, filter_json::intValue(count));
  o.insert(QLatin1String("counts"), c);
  o.insert(QLatin1String("totalPackets"), filter_json::intValue(totalPackets));
  filter_json::putDate(o, QLatin1String("startedAt"), startedAt);
  o.insert(QLatin1String("loadedBlockedCount"), filter_json::intValue(loadedBlockedCount));
  o.insert(QLatin1String("loadedAllowCount"), filter_json::intValue(loadedAllowCount));
  o.insert(QLatin1String("capturing"), capturing);
  o.insert(QLatin1String("appGroupReadable"), appGroupReadable);
  o.insert(QLatin1String("configSource"), configSource);
  o.insert(QLatin1String("upstreamResolver"), upstreamResolver);
  putInt(o, "upstreamFailureStreak", upstreamFailureStreak);
  QJsonArray captured;
  for (const CapturedDomain &d : capturedDomains) captured.append(d.toJson());
  o.insert(QLatin1String("capturedDomains"), captured);
  putInt(o, "capturedDropped", capturedDropped);
  putInt(o, "evidenceWriteFailures", evidenceWriteFailures);
  putInt(o, "unusableListEntries", unusableListEntries);
  // Tests the optional, not the map's size: an engaged empty map is written as {} and comes back
  // engaged from fromJson.
  if (admissionRefusals) {
    QJsonObject refusals;
    for (const auto &[sender, count] : *admissionRefusals) refusals.insert(sender, filter_json::intValue(count));
    o.insert(QLatin1String("admissionRefusals"), refusals);
  }
  if (configurationError) o.insert(QLatin1String("configurationError"), *configurationError);
  // As with the refusals, an engaged list without blocks is still written, as an empty array.
  if (trafficBlocks) {
    QJsonArray blocks;
    for (const FilterTrafficBlock &b : *trafficBlocks) blocks.append(b.toJson());
    o.insert(QLatin1String("trafficBlocks"), blocks);
  }
  putInt(o, "readCallbacks", readCallbacks);
  putInt(o, "readEmptyCallbacks", readEmptyCallbacks);
  putBool(o, "readOutstanding", readOutstanding);
  putStrings(o, "enforcedBlockedDomains", enforcedBlockedDomains);
  putStrings(o, "enforcedAllowedDomains", enforcedAllowedDomains);
  putBool(o, "enforcedAdultFilter", enforcedAdultFilter);
  putBool(o, "enforcedVPNFilter", enforcedVPNFilter);
  putBool(o, "enforcedFromSnapshot", enforcedFromSnapshot);
  putInt(o, "catalogVersion", catalogVersion);
  putStrings(o, "providerLog", providerLog);
  return o;
}

// Reads go through one Reader whose state is checked at the end, but the two loops over free-form
// keys check their values by hand and return at once. Nothing is returned until all checks have
// passed.
std::optional<FilterDiagSnapshot> FilterDiagSnapshot::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterDiagSnapshot s;
  s.events = r.list<FilterDiagEvent>(r.array(QLatin1String("events")),
                                     [](const QJsonObject &e) { return FilterDiagEvent::fromJson(e); });
  const QJsonObject counts = r.object(QLatin1String("counts"));
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    const double d = it.value().toDouble(NAN);
    // NAN only stands in for a value that is no number, which isDouble() rejects. The floor
    // comparison then admits whole numbers alone: 3.0 is stored as 3, while 2.5 makes the whole
    // decode fail.
    if (!it.value().isDouble() || std::floor(d) != d) return std::nullopt;
    s.counts[it.key()] = qint64(d);
  }
  s.totalPackets = r.integer(QLatin1String("totalPackets"));
  s.startedAt = r.optDate(QLatin1String("startedAt"));
  s.loadedBlockedCount = r.integer(QLatin1String("loadedBlockedCount"));
  s.loadedAllowCount = r.integer(QLatin1String("loadedAllowCount"));
  s.capturing = r.boolean(QLatin1String("capturing"));
  s.appGroupReadable = r.boolean(QLatin1String("appGroupReadable"));
  s.configSource = r.string(QLatin1String("configSource"));
  s.upstreamResolver = r.string(QLatin1String("upstreamResolver"));
  s.upstreamFailureStreak = r.optInteger(QLatin1String("upstreamFailureStreak"));
  s.capturedDomains = r.list<CapturedDomain>(r.array(QLatin1String("capturedDomains")),
                                             [](const QJsonObject &e) { return CapturedDomain::fromJson(e); });
  s.capturedDropped = r.optInteger(QLatin1String("capturedDropped"));
  s.evidenceWriteFailures = r.optInteger(QLatin1String("evidenceWriteFailures"));
  s.unusableListEntries = r.optInteger(QLatin1String("unusableListEntries"));
  if (const auto refusals = r.optObject(QLatin1String("admissionRefusals"))) {
    // Engaged before the loop, so that an empty object decodes to an empty map and not to an
    // absent one. The loop also dereferences the optional, which needs it to hold a map already.
    s.admissionRefusals.emplace();
    for (auto it = refusals->begin(); it != refusals->end(); ++it) {
      const double d = it.value().toDouble(NAN);
      // Stricter than the loop over counts: besides text and fractions, a negative number fails
      // the decode, so -1 is refused here while 0 passes.
      if (!it.value().isDouble() || std::floor(d) != d || d < 0) return std::nullopt;
      (*s.admissionRefusals)[it.key()] = qint64(d);
    }
  }
  s.configurationError = r.optString(QLatin1String("configurationError"));
  // The list is assigned only when the key yields an array; otherwise trafficBlocks stays
  // disengaged, which toJson turns back into a missing key.
  if (const auto blocks = r.optArray(QLatin1String("trafficBlocks")))
    s.trafficBlocks = r.list<FilterTrafficBlock>(*blocks,
                                                 [](const QJsonObject &e) { return FilterTrafficBlock::fromJson(e); });
  s.readCallbacks = r.optInteger(QLatin1String("readCallbacks"));
  s.readEmptyCallbacks = r.optInteger(QLatin1String("readEmptyCallbacks"));
  s.readOutstanding = r.optBool(QLatin1String("readOutstanding"));
  s.enforcedBlockedDomains = r.optStrings(QLatin1String("enforcedBlockedDomains"));
  s.enforcedAllowedDomains = r.optStrings(QLatin1String("enforcedAllowedDomains"));
  s.enforcedAdultFilter = r.optBool(QLatin1String("enforcedAdultFilter"));
  s.enforcedVPNFilter = r.optBool(QLatin1String("enforcedVPNFilter"));
  s.enforcedFromSnapshot = r.optBool(QLatin1String("enforcedFromSnapshot"));
  s.catalogVersion = r.optInteger(QLatin1String("catalogVersion"));
  s.providerLog = r.optStrings(QLatin1String("providerLog"));
  // Must follow the last read, since it covers the reads above as a group. A field read after this
  // line would have its failure go unnoticed.
  if (!r.ok()) return std::nullopt;
  return s;
}

QByteArray FilterDiagSnapshot::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

// Nothing comes back in two cases: the bytes do not parse to a JSON object, or the object fails
// the field checks in fromJson.
std::optional<FilterDiagSnapshot> FilterDiagSnapshot::decode(const QByteArray &bytes) {
  const auto o = filter_json::parseObject(bytes);
  if (!o) return std::nullopt;
  return fromJson(*o);
}

}  // namespace vantry
