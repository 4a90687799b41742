/*
 * Converts between typed contract rates and whole cents, and keeps rates within their bounds.
 * Parsing reduces the text to digits and separators, picks out the decimal one and rounds to
 * cents; the typing, clamping and stepping helpers then apply the limits.
 */
#include "Social/ContractAmount.h"

#include <algorithm>
#include <cmath>

namespace vantry {

std::optional<qint64> parseContractAmount(const QString &text, const QLocale &locale) {
  const QString localePoint = locale.decimalPoint();
  const auto isSeparator = [&localePoint](QChar c) { return c == u',' || QString(c) == localePoint; };
  // The characters that matter, in order; the decimal separator is found among them.
  QString marks;
  for (const QChar c : text)
    if (c.isNumber() || c == u'.' || isSeparator(c)) marks += c;
  qsizetype decimalAt = -1;
  // Looks for a separator with one or two digits after it. "1.234,50" finds the comma, drops the
  // full stop and gives 123450 cents; "1,234" has three digits after its comma, so the comma is
  // dropped and the result is 123400.
  for (qsizetype tail = 1; tail <= 2 && tail < marks.size(); ++tail) {
    const QChar c = marks.at(marks.size() - 1 - tail);
    bool digitsAfter = true;
    for (qsizetype i = marks.size() - tail; i < marks.size(); ++i) digitsAfter = digitsAfter && marks.at(i).isNumber();
    if (digitsAfter && c != u'.' && isSeparator(c)) {
      decimalAt = marks.size() - 1 - tail;
      break;
    }
  }
  QString kept;
  for (qsizetype i = 0; i < marks.size(); ++i) {
    const QChar c = marks.at(i);
    if (i == decimalAt) kept += u'.';
    else if (c.isNumber()) kept += c;
    else if (c == u'.' && decimalAt < 0) kept += c;  // with a decimal comma, full stops group digits
  }
  if (kept.isEmpty()) return std::nullopt;
  // isNumber also accepts digits of other scripts and signs such as "½"; these reject the whole
  // text instead of being silently skipped.
  for (const QChar c : kept)
    if (c != u'.' && (c < u'0' || c > u'9')) return std::nullopt;
  bool ok = false;
  const double dollars = QLocale::c().toDouble(kept, &ok);
  if (!ok) return std::nullopt;
  const double cents = std::round(dollars * 100.0);
  // Must come before the cast, because converting a double outside the range of qint64 is
  // undefined. Such an amount becomes the maximum rate.
  if (!(cents < 9.2e18)) return kContractMaxRateCents;
  if (cents < 1) return std::nullopt;
  return qint64(cents);
}

QString contractAmountEditText(qint64 cents) {
  if (cents % 100 != 0) return QString::asprintf("%.2f", double(cents) / 100.0);
  return QString::number(cents / 100);
}

std::optional<qint64> typedContractRate(const QString &text, const QLocale &locale) {
  const auto cents = parseContractAmount(text, locale);
  if (!cents) return std::nullopt;
  // Only the upper bound applies while typing: "0.50" stays 50 cents, which clampContractRate
  // would raise to 100.
  return std::min(*cents, kContractMaxRateCents);
}

qint64 clampContractRate(qint64 cents) { return std::clamp(cents, kContractMinRateCents, kContractMaxRateCents); }

bool canStepContractRate(qint64 cents, qint64 step) {
  const qint64 next = cents + step;
  return next >= kContractMinRateCents && next <= kContractMaxRateCents;
}

}  // namespace vantry
