/*
 * Reads typed habit amounts, clock times and supplement names into plain values, and writes values
 * back as short text. The amount parsers trim and lower-case the text, let `scanNumber` take the
 * leading number, then check that number strictly; minutes and water also judge the rest as a
 * unit. Text that does not fit gives an empty optional. The supplement functions leave the
 * caller's list alone and return a new one, comparing names without regard to case.
 */
#include "HabitAmounts.h"

#include "platform/core/Calendar.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTime>

#include <cmath>

namespace vantry {
namespace habit_amounts_detail {

// A character with a Unicode numeric value (other scripts' digits, ½ …), read
// by code point so characters outside the basic plane count too.
struct NumberScan {
  QString collected;
  // Index of the first code unit after the number, in the scanned text; callers cut the unit from
  // there.
  qsizetype stop = 0;
};
NumberScan scanNumber(const QString &text, bool allowOnePoint) {
  NumberScan scan;
  bool seenPoint = false;
  qsizetype i = 0;
  while (i < text.size()) {
    char32_t cp = text[i].unicode();
    qsizetype width = 1;
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
      width = 2;
    }
    // Wider than the ASCII checks that follow, on purpose of the result: "5½ min" collects "5½"
    // and is refused whole, where a digits-only scan would stop after the 5.
    if (QChar::isNumber(cp)) {
      scan.collected += text.mid(i, width);
    } else if (allowOnePoint && cp == U'.' && !seenPoint) {
      seenPoint = true;
      scan.collected += u'.';
    } else {
      break;
    }
    i += width;
  }
  scan.stop = i;
  return scan;
}

// A C-locale decimal literal: ASCII digits with one optional point.
std::optional<double> readDecimal(const QString &text) {
  // Accepts "5", "5." and ".5", but not an empty text, a lone point, a sign or an exponent.
  static const QRegularExpression re(QStringLiteral("^(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
  if (!re.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double v = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Amounts whose rounded value does not fit 64 bits read as no amount.
std::optional<qint64> roundedAmount(double v) {
  const double r = std::round(v);
  // The bound lies just under 2^63, about 9.22e18. Converting a larger double to `qint64` would be
  // undefined.
  if (!std::isfinite(r) || std::fabs(r) >= 9.2e18) return std::nullopt;
  return qint64(r);
}

std::vector<QString> splitAtWhitespace(const QString &text) {
  std::vector<QString> pieces;
  QString current;
  for (QChar c : text) {
    if (isWhitespaceOrNewline(c)) {
      if (!current.isEmpty()) pieces.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.isEmpty()) pieces.push_back(current);
  return pieces;
}

// The first `count` user-perceived characters.
QString firstCharacters(const QString &text, int count) {
  // Counts graphemes, not code units, so a cut never splits an emoji or a letter from its
  // combining accent.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int seen = 0;
  qsizetype end = 0;
  while (seen < count) {
    const qsizetype next = finder.toNextBoundary();
    // No further boundary means the text has fewer than `count` characters, so it is returned
    // whole.
    if (next < 0) return text;
    end = next;
    ++seen;
  }
  return text.left(end);
}

bool containsIgnoringCase(const std::vector<QString> &list, const QString &name) {
  for (const QString &s : list)
    if (equalsIgnoringCase(s, name)) return true;
  return false;
}

}  // namespace habit_amounts_detail

// The space category also holds the no-break space and other wide or narrow blanks, but no line
// breaks.
bool isSpaceOrTab(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool isWhitespaceOrNewline(QChar c) {
  const char16_t u = c.unicode();
  return isSpaceOrTab(c) || (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

namespace habit_amounts_detail {
template <class Pred>
QString trimmedBy(const QString &text, Pred pred) {
  qsizetype start = 0, end = text.size();
  while (start < end && pred(text[start])) ++start;
  while (end > start && pred(text[end - 1])) --end;
  return text.mid(start, end - start);
}
}  // namespace habit_amounts_detail

QString trimmedSpacesAndTabs(const QString &text) {
  return habit_amounts_detail::trimmedBy(text, isSpaceOrTab);
}
QString trimmedWhitespaceAndNewlines(const QString &text) {
  return habit_amounts_detail::trimmedBy(text, isWhitespaceOrNewline);
}
bool equalsIgnoringCase(const QString &a, const QString &b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Splits at `separator` until `maxSplits` pieces are kept; the rest then follows as one last
// piece. "a:b:c" with one split gives "a" and "b:c". Empty pieces are skipped and use up no split,
// so ":a:b" gives "a" and "b".
QStringList splitOmittingEmpty(const QString &text, QChar separator, int maxSplits) {
  QStringList pieces;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (pieces.size() >= maxSplits) break;
    if (text[i] != separator) continue;
    if (i > start) pieces << text.mid(start, i - start);
    start = i + 1;
  }
  if (start < text.size()) pieces << text.mid(start);
  return pieces;
}

const std::vector<QString> &knownSupplementNames() {
  static const std::vector<QString> names = {
      QStringLiteral("Creatine"),    QStringLiteral("Whey Protein"), QStringLiteral("Magnesium"),
      QStringLiteral("Omega-3"),     QStringLiteral("Vitamin D"),    QStringLiteral("Caffeine"),
      QStringLiteral("Vitamin B12"), QStringLiteral("Zinc"),         QStringLiteral("Iron"),
      QStringLiteral("Probiotic"),   QStringLiteral("Multivitamin"), QStringLiteral("Fiber")};
  return names;
}

const std::vector<QString> &defaultSupplementNames() {
  // The first five known names, Creatine to Vitamin D. Reordering the known list changes these
  // defaults as well.
  static const std::vector<QString> names(knownSupplementNames().begin(), knownSupplementNames().begin() + 5);
  return names;
}

std::optional<qint64> parseMinutesText(const QString &text) {
  const QString t = trimmedSpacesAndTabs(text).toLower();
  // `scan.stop` is an index into the trimmed, lower-cased `t`, so the unit must be cut from `t`
  // and not from `text`.
  const auto scan = habit_amounts_detail::scanNumber(t, false);
  if (scan.collected.isEmpty()) return std::nullopt;
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(scan.collected).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = scan.collected.toLongLong(&ok);
  if (!ok || value <= 0) return std::nullopt;
  // A unit is required and must match in full: "30 min" and "30mins" give 30, while "30" and "30
  // m" give nothing.
  const QString unit = trimmedSpacesAndTabs(t.mid(scan.stop));
  for (const char *u : {"min", "mins", "minute", "minutes"})
    if (unit == QLatin1String(u)) return value;
  return std::nullopt;
}

std::vector<QString> parseSupplementList(const QString &text) {
  const QString t = trimmedWhitespaceAndNewlines(text);
  if (equalsIgnoringCase(t, QStringLiteral("Take my supplements"))) return defaultSupplementNames();
  std::vector<QString> out;
  for (const QString &piece : t.split(u',', Qt::SkipEmptyParts)) {
    const QString name = trimmedWhitespaceAndNewlines(piece);
    // Names past the limit are passed over, not treated as an error.
    if (name.isEmpty() || out.size() >= size_t(kMaxSupplementNames)) continue;
    // The first spelling stays: "zinc, Zinc, iron" gives "zinc" and "iron".
    if (habit_amounts_detail::containsIgnoringCase(out, name)) continue;
    out.push_back(name);
  }
  return out;
}

std::optional<qint64> parseWaterMilliliters(const QString &text) {
  const QString t = trimmedWhitespaceAndNewlines(text).toLower();
  if (t.isEmpty()) return std::nullopt;
  const auto scan = habit_amounts_detail::scanNumber(t, true);
  const auto value = habit_amounts_detail::readDecimal(scan.collected);
  if (!value || *value <= 0) return std::nullopt;
  const QString unit = trimmedSpacesAndTabs(t.mid(scan.stop));
  // The "fl" prefix covers "fl oz". At 29.5735 ml an ounce, "8 oz" is 236.6 and rounds to 237.
  if (unit.startsWith(QLatin1String("oz")) || unit.startsWith(QLatin1String("fl"))) {
    // 64 oz is the usual "2 litres" goal; keep it round rather than 1893 ml.
    if (*value == 64) return 2000;
    return habit_amounts_detail::roundedAmount(*value * 29.5735295625);
  }
  // A bare "l" must be the whole unit; as a prefix it would also take "2 lb" for litres. "1.5 l"
  // gives 1500.
  if (unit == QLatin1String("l") || unit.startsWith(QLatin1String("liter")))
    return habit_amounts_detail::roundedAmount(*value * 1000);
  // A number without a unit counts as millilitres, so "500" is 500.
  if (unit.isEmpty() || unit.startsWith(QLatin1String("ml")) || unit.startsWith(QLatin1String("millilit")))
    return habit_amounts_detail::roundedAmount(*value);
  return std::nullopt;
}

std::optional<qint64> parseProteinGrams(const QString &text) {
  const QString t = trimmedWhitespaceAndNewlines(text).toLower();
  if (t.isEmpty()) return std::nullopt;
  const auto scan = habit_amounts_detail::scanNumber(t, true);
  const auto value = habit_amounts_detail::readDecimal(scan.collected);
  if (!value || *value <= 0) return std::nullopt;
  // Whatever follows the number is ignored, so "30", "30g" and "30 g whey" all give 30. The number
  // must come first: "about 30 g" gives nothing.
  return habit_amounts_detail::roundedAmount(*value);
}

std::optional<std::pair<int, int>> parseClockTime(const QString &text) {
  static const QRegularExpression re(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
  // The pattern limits the digits, not the values, so 24:00 and 7:60 are refused here. "7:5"
  // passes as five past seven.
  if (h > 23 || mi > 59) return std::nullopt;
  return std::make_pair(h, mi);
}

QString localizedClockTime(const QString &hhmm) {
  const auto t = parseClockTime(hhmm);
  // Text that is no clock time is shown as it came.
  if (!t) return hhmm;
  return QLocale().toString(QTime(t->first, t->second), QLocale::ShortFormat);
}

// Rounds to hundredths of a litre: 1893 ml is 189.3, then 189, then 1.89.
double roundedLiters(qint64 milliliters) { return std::round(double(milliliters) / 10.0) / 100.0; }

QString litersText(qint64 milliliters) {
  return QString::asprintf("%g", roundedLiters(milliliters)) + QStringLiteral(" L");
}

QString formatCompactCount(qint64 value) {
  // Negative counts also end here and are written in full.
  if (value < 1000) return QLocale().toString(value);
  // Rounds to tenths of a thousand: 1250 becomes 12.5, then 13, then 1.3.
  const double thousands = std::round(double(value) / 100.0) / 10.0;
  return platform::Format::number(thousands, 1, 0) + u'k';
}

QString normalizedSupplementName(const QString &name) {
  QString t = name;
  // `parseSupplementList` splits at commas, so a name holding one would read back as two. "Vitamin
  // D, 3" becomes "Vitamin D 3".
  t.replace(u',', u' ');
  QStringList pieces;
  for (const QString &p : habit_amounts_detail::splitAtWhitespace(t)) pieces << p;
  t = habit_amounts_detail::firstCharacters(pieces.join(u' '), 40);
  // Cutting at 40 characters can leave a blank at the end, hence the second trim.
  return trimmedWhitespaceAndNewlines(t);
}

std::vector<QString> supplementNameOptions(const std::vector<QString> &names) {
  // Known names come first in their own spelling, so a caller's "creatine" adds nothing beside
  // "Creatine".
  std::vector<QString> out = knownSupplementNames();
  for (const QString &n : names)
    if (!habit_amounts_detail::containsIgnoringCase(out, n)) out.push_back(n);
  return out;
}

std::vector<QString> removeSupplementName(const QString &name, const std::vector<QString> &list) {
  const QString n = normalizedSupplementName(name);
  // A name of blanks or commas alone normalizes to nothing and changes nothing.
  if (n.isEmpty()) return list;
  std::vector<QString> out;
  for (const QString &s : list)
    if (!equalsIgnoringCase(s, n)) out.push_back(s);
  return out;
}

std::vector<QString> toggleSupplementName(const QString &name, const std::vector<QString> &list) {
  const QString n = normalizedSupplementName(name);
  if (n.isEmpty()) return list;
  // Tested before the limit, so a full list can still lose a name; adding a new one to it returns
  // the list unchanged.
  if (habit_amounts_detail::containsIgnoringCase(list, n)) return removeSupplementName(n, list);
  if (list.size() >= size_t(kMaxSupplementNames)) return list;
  std::vector<QString> out = list;
  out.push_back(n);
  return out;
}

QString waterGoalLitresText(qint64 milliliters) {
  const double hundredths = std::round(double(milliliters) / 10.0);  // halves away from zero
  // `%g` drops trailing zeros: 2000 ml reads "2 L", and 1895 ml, rounded up from 189.5 to 190
  // hundredths, reads "1.9 L".
  return QString::asprintf("%g", hundredths / 100.0) + QStringLiteral(" L");
}

}  // namespace vantry
