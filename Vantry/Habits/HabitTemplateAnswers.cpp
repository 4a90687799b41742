/*
 * Turns goal and time texts into a number or an "HH:mm" string, trimming first and giving nullopt
 * when the text does not fit.
 */
#include "HabitTemplateAnswers.h"

#include "HabitAmounts.h"

#include <QLocale>
#include <QTime>

namespace vantry {

std::optional<qint64> parseLeadingInteger(const QString &text) {
  const QString t = trimmedSpacesAndTabs(text);
  qsizetype n = 0;
  while (n < t.size() && t.at(n).isNumber()) ++n;
  if (n == 0) return std::nullopt;
  bool ok = false;
  const qint64 value = t.left(n).toLongLong(&ok, 10);
  // Catches numbers too large for qint64 and characters such as "½", which isNumber accepts but
  // toLongLong does not.
  if (!ok) return std::nullopt;
  return value;
}

std::optional<QString> normalizeClockTime(const QString &text) {
  const QString t = trimmedWhitespaceAndNewlines(text);
  if (t.isEmpty()) return std::nullopt;
  if (QTime::fromString(t, QStringLiteral("HH:mm")).isValid()) return t;
  const QLocale locale;
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  const QString narrowSpace(QChar(0x202F));
  // Locales differ in whether a plain or a narrow no-break space precedes AM or PM, so the text is
  // tried as typed and with either one swapped for the other.
  const QString attempts[] = {t, QString(t).replace(narrowSpace, QStringLiteral(" ")),
                              QString(t).replace(QStringLiteral(" "), narrowSpace)};
  for (const QString &attempt : attempts) {
    const QTime time = locale.toTime(attempt, format);
    if (time.isValid()) return time.toString(QStringLiteral("HH:mm"));
  }
  return std::nullopt;
}

}  // namespace vantry
