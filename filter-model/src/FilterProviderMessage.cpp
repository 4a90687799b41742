/*
 * Packs a command and its optional payloads into compact JSON and unpacks them again. encode and
 * decode deal in bytes and hand the fields to toJson and fromJson, while applying builds the
 * message that carries a block set. Reading is all or nothing: one bad part discards the whole
 * message.
 */
#include "FilterProviderMessage.h"

#include "FilterJsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantry {

QJsonObject FilterProviderMessage::toJson() const {
  QJsonObject o;
  o.insert(QLatin1String("command"), rawValue(command));
  // JSON text can't hold arbitrary bytes, hence base64.
  if (blockSet) o.insert(QLatin1String("blockSet"), QString::fromLatin1(blockSet->toBase64()));
  // A present but empty list is still written as [], which keeps it distinct from an absent one.
  if (blockStarts) {
    QJsonArray starts;
    for (platform::Date d : *blockStarts) starts.append(d.timeIntervalSinceReferenceDate());
    o.insert(QLatin1String("blockStarts"), starts);
  }
  if (enforcedLists) o.insert(QLatin1String("enforcedLists"), enforcedLists->toJson());
  return o;
}

std::optional<FilterProviderMessage> FilterProviderMessage::fromJson(const QJsonObject &o) {
  filter_json::Reader r(o);
  FilterProviderMessage m;
  const auto command = fromRaw<FilterProviderCommand>(r.string(QLatin1String("command")));
  if (!command) return std::nullopt;
  m.command = *command;
  m.blockSet = r.optBase64(QLatin1String("blockSet"));
  if (const auto starts = r.optArray(QLatin1String("blockStarts"))) {
    std::vector<platform::Date> dates;
    for (const QJsonValue &v : *starts) {
      // One element that isn't a number rejects the message, so no start is dropped unnoticed.
      if (!v.isDouble()) return std::nullopt;
      dates.push_back(platform::Date::fromReferenceSeconds(v.toDouble()));
    }
    m.blockStarts = std::move(dates);
  }
  if (const auto lists = r.optObject(QLatin1String("enforcedLists"))) {
    m.enforcedLists = FilterEnforcedLists::Snapshot::fromJson(*lists);
    // Separates a malformed object from an absent one, which is allowed.
    if (!m.enforcedLists) return std::nullopt;
  }
  if (!r.ok()) return std::nullopt;
  return m;
}

QByteArray FilterProviderMessage::encode() const { return QJsonDocument(toJson()).toJson(QJsonDocument::Compact); }

std::optional<FilterProviderMessage> FilterProviderMessage::decode(const QByteArray &bytes) {
  const auto o = filter_json::parseObject(bytes);
  if (!o) return std::nullopt;
  return fromJson(*o);
}

// Bytes and lists come from the same block set, so they describe the same state.
FilterProviderMessage FilterProviderMessage::applying(const FilterBlockSet &blockSet) {
  FilterProviderMessage m;
  m.command = FilterProviderCommand::applyBlockSet;
  m.blockSet = blockSet.encode();
  m.enforcedLists = FilterEnforcedLists::snapshot(blockSet);
  return m;
}

}  // namespace vantry
