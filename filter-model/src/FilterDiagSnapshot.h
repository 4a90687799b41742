// The daemon's reply to every provider message. The daemon starts each reply
// from a default snapshot and fills fields in; the app decodes it strictly.
#pragma once

#include "CapturedDomain.h"
#include "FilterDiagEvent.h"
#include "FilterTrafficBlock.h"

#include "platform/core/Date.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace vantry {

struct FilterDiagSnapshot {
  std::vector<FilterDiagEvent> events;         // oldest first
  std::map<QString, qint64> counts;            // by verdict raw value
  qint64 totalPackets = 0;
  std::optional<platform::Date> startedAt;
  qint64 loadedBlockedCount = 0;
  qint64 loadedAllowCount = 0;
  bool capturing = false;
  bool appGroupReadable = false;
  QString configSource = QStringLiteral("default");
  QString upstreamResolver;
  std::optional<qint64> upstreamFailureStreak;
  std::vector<CapturedDomain> capturedDomains;
  std::optional<qint64> capturedDropped;
  std::optional<std::vector<FilterTrafficBlock>> trafficBlocks;
  std::optional<qint64> readCallbacks;
  std::optional<qint64> readEmptyCallbacks;
  std::optional<bool> readOutstanding;
  std::optional<std::vector<QString>> enforcedBlockedDomains;
  std::optional<std::vector<QString>> enforcedAllowedDomains;
  std::optional<bool> enforcedAdultFilter;
  std::optional<bool> enforcedVPNFilter;
  std::optional<bool> enforcedFromSnapshot;
  std::optional<qint64> catalogVersion;
  std::optional<std::vector<QString>> providerLog;  // oldest first
  std::optional<qint64> evidenceWriteFailures;      // evidence writes that did not reach the disk
  // Entries of the lists in force that are no name (a hosts-file line, a
  // "*." form, a comment): kept as saved, counted nowhere, blocking nothing.
  std::optional<qint64> unusableListEntries;
  // Clients' lookups the daemon turned away for want of a slot (SERVFAIL at
  // once), by who asked as it told senders apart ("uid N", "uid N
  // address:port", "uid ?", an address and port); left out while none was.
  std::optional<std::map<QString, qint64>> admissionRefusals;
  // Set in the reply to a provider configuration the daemon did not keep
  // (it does not decode, or it could not be written): why, for the person
  // who saved it. The configuration in force stays.
  std::optional<QString> configurationError;

  // Keys are the field names. Required on decode: events, counts, totalPackets,
  // loadedBlockedCount, loadedAllowCount, capturing, appGroupReadable,
  // configSource, upstreamResolver, capturedDomains. Absent optionals are left out.
  QJsonObject toJson() const;
  static std::optional<FilterDiagSnapshot> fromJson(const QJsonObject &o);
  QByteArray encode() const;
  static std::optional<FilterDiagSnapshot> decode(const QByteArray &bytes);
};

}  // namespace vantry
