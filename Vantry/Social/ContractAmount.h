// The rate of a contract being written: what typed text means in cents, the
// text a field starts from, and the bounds and step of the stepper.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace vantry {

inline constexpr qint64 kContractMinRateCents = 100;
inline constexpr qint64 kContractMaxRateCents = 50000;
inline constexpr qint64 kContractRateStepCents = 1000;

// Digits and one full stop; a comma or the locale's decimal separator before
// one or two final digits is the decimal point ("12,50" is 1250 cents). None
// for text that is not an amount or rounds below one cent.
std::optional<qint64> parseContractAmount(const QString &text, const QLocale &locale = QLocale());
// "25" for 2500 cents, "12.50" for 1250.
QString contractAmountEditText(qint64 cents);
// The rate while typing: parsed text capped at the maximum, none leaves the rate as it was.
std::optional<qint64> typedContractRate(const QString &text, const QLocale &locale = QLocale());
qint64 clampContractRate(qint64 cents);
// Whether the stepper may move the rate by `step` without leaving the bounds.
bool canStepContractRate(qint64 cents, qint64 step);

}  // namespace vantry
