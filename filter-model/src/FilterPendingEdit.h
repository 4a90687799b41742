// A loosening list change that waits out the edit delay, then lands.
#pragma once

#include "FilterJsonReader.h"
#include "FilterRawEnum.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct FilterPendingEdit {
  enum class Kind { allowDomain, unblockDomain, removeBundle };

  Kind kind = Kind::allowDomain;
  QString value;  // a name, or a catalogue bundle id for removeBundle
  platform::Date landsAt;

  // "<kind>:<value>", e.g. "allowDomain:example.com"; waivers name edits by it.
  QString id() const;

  bool operator==(const FilterPendingEdit &) const = default;

  // Keys "kind", "value", "landsAt"; all required.
  QJsonObject toJson(filter_json::DateForm dates = filter_json::DateForm::Reference) const;
  static std::optional<FilterPendingEdit> fromJson(const QJsonObject &o,
                                                   filter_json::DateForm dates = filter_json::DateForm::Reference);
};

QString rawValue(FilterPendingEdit::Kind kind);
template <>
std::optional<FilterPendingEdit::Kind> fromRaw<FilterPendingEdit::Kind>(const QString &raw);

}  // namespace vantry
