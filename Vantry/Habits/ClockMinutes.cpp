#include "ClockMinutes.h"

#include <QStringList>

namespace vantry {
namespace clock_minutes_detail {

// A whole decimal number as a strict integer reader takes it: an optional sign,
// then digits only.
std::optional<int> decimal(const QString &piece) {
  QString digits = piece;
  if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits = digits.mid(1);
  if (digits.isEmpty()) return std::nullopt;
  for (QChar c : digits)
    if (c < u'0' || c > u'9') return std::nullopt;
  bool ok = false;
  const int v = piece.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace clock_minutes_detail

std::optional<int> clockMinutes(const QString &text) {
  const QStringList pieces = text.split(u':', Qt::SkipEmptyParts);
  if (pieces.size() != 2) return std::nullopt;
  const auto hour = clock_minutes_detail::decimal(pieces[0]);
  const auto minute = clock_minutes_detail::decimal(pieces[1]);
  if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
  return *hour * 60 + *minute;
}

}  // namespace vantry
