/*
 * Turns goal texts into values that can be compared. Text that does not fit gives nullopt, so a
 * comparison of two goals can pass over it.
 */
#include "HabitGoalReaders.h"

#include "HabitAmounts.h"

#include "Habits/ClockMinutes.h"

#include <QStringList>

namespace vantry {

std::optional<qint64> parseDaysPerWeek(const QString &text) {
  const QString t = text.trimmed().toLower();
  qsizetype n = 0;
  while (n < t.size() && t.at(n).isDigit()) ++n;
  if (n == 0) return std::nullopt;
  bool ok = false;
  const qint64 days = t.left(n).toLongLong(&ok);
  // A run of digits too long for qint64 clears ok and is refused like 0. There is no upper bound:
  // "9 days a week" reads as 9.
  if (!ok || days < 1) return std::nullopt;
  const QString rest = t.mid(n).trimmed();
  if (!rest.contains(QLatin1String("day")) || !rest.contains(QLatin1String("week"))) return std::nullopt;
  return days;
}

std::optional<std::pair<QString, QString>> splitClockWindow(const QString &text) {
  const QStringList pieces = splitOmittingEmpty(text, u'-', 1);
  if (pieces.size() != 2) return std::nullopt;
  if (!clockMinutes(pieces[0]) || !clockMinutes(pieces[1])) return std::nullopt;
  return std::make_pair(pieces[0], pieces[1]);
}

QString verificationMethodNamesText(const std::vector<VerificationMethod> &methods) {
  // An empty list needs its own text, as joining nothing would give an empty label.
  if (methods.empty()) return QStringLiteral("None");
  QStringList names;
  for (const VerificationMethod &m : methods) names << m.name;
  return names.join(QStringLiteral(" \u00B7 "));
}

}  // namespace vantry
