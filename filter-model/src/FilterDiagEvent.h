// One entry of the daemon's ring of packet verdicts and own events.
#pragma once

#include "FilterRawEnum.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace vantry {

struct FilterDiagEvent {
  enum class Verdict { blocked, forwarded, captured, answered, noReply, droppedNonDNS, droppedIPv6, parseFail };
  static constexpr std::array<Verdict, 8> kAllVerdicts = {
      Verdict::blocked,  Verdict::forwarded,     Verdict::captured,    Verdict::answered,
      Verdict::noReply,  Verdict::droppedNonDNS, Verdict::droppedIPv6, Verdict::parseFail};

  QUuid id;  // fresh per event
  platform::Date at;
  QString label;   // the queried name, or a short subject
  Verdict verdict = Verdict::forwarded;
  QString detail;

  bool operator==(const FilterDiagEvent &) const = default;

  // A new event with a random id.
  static FilterDiagEvent make(platform::Date at, QString label, Verdict verdict, QString detail);

  // Keys id (upper-case UUID), at, label, verdict, detail; all required.
  QJsonObject toJson() const;
  static std::optional<FilterDiagEvent> fromJson(const QJsonObject &o);
};

QString rawValue(FilterDiagEvent::Verdict verdict);
template <>
std::optional<FilterDiagEvent::Verdict> fromRaw<FilterDiagEvent::Verdict>(const QString &raw);

}  // namespace vantry
