// Reading amounts out of a habit's goal text and writing them back for display,
// and keeping a supplement list. Pure functions: unreadable input gives no
// result, never an error.
#pragma once

#include "Kit/LitersOfGoal.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The twelve names the supplement picker knows, and the first five of them:
// the supplements template's starting list ("Take my supplements").
const std::vector<QString> &knownSupplementNames();
const std::vector<QString> &defaultSupplementNames();
constexpr int kMaxSupplementNames = 12;

std::optional<qint64> parseMinutesText(const QString &text);
std::vector<QString> parseSupplementList(const QString &text);
std::optional<qint64> parseWaterMilliliters(const QString &text);
// A water goal in millilitres as litres text: hundredths, "%g", then " L"
// (2000 → "2 L", 1893 → "1.89 L").
QString waterGoalLitresText(qint64 milliliters);
std::optional<qint64> parseProteinGrams(const QString &text);
// "22:30" in the user's short time style; other text unchanged.
QString localizedClockTime(const QString &hhmm);
QString formatCompactCount(qint64 value);

std::vector<QString> supplementNameOptions(const std::vector<QString> &names);
std::vector<QString> toggleSupplementName(const QString &name, const std::vector<QString> &list);
std::vector<QString> removeSupplementName(const QString &name, const std::vector<QString> &list);

// Shared pieces of the rules above, also used by the habit operations.
// Commas become spaces, runs of white space one space, at most 40 characters, trimmed.
QString normalizedSupplementName(const QString &name);
// Millilitres as litres with two decimals at most: 1893 → 1.89.
double roundedLiters(qint64 milliliters);
// Litres written with "%g" and " L": 1893 → "1.89 L".
QString litersText(qint64 milliliters);
// A strict "HH:mm" 24-hour clock time; the hour and minute when it reads.
std::optional<std::pair<int, int>> parseClockTime(const QString &text);

// Text helpers with the two white-space sets the rules name.
bool isSpaceOrTab(QChar c);
bool isWhitespaceOrNewline(QChar c);
QString trimmedSpacesAndTabs(const QString &text);
QString trimmedWhitespaceAndNewlines(const QString &text);
bool equalsIgnoringCase(const QString &a, const QString &b);
// Splits at `separator` at most `maxSplits` times, dropping empty pieces; an
// empty piece does not use up a split ("|a|b|c" split once gives "a", "b|c").
QStringList splitOmittingEmpty(const QString &text, QChar separator, int maxSplits);

}  // namespace vantry
