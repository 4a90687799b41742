#include "DisplayNameFromEmail.h"

#include <QStringList>

namespace vantry {
namespace display_name_detail {

// The first run of letters (any script), or the text itself when it has none.
QString firstLetterRun(const QString &text) {
  const QList<uint> points = text.toUcs4();
  qsizetype start = 0;
  while (start < points.size() && !QChar::isLetter(char32_t(points[start]))) ++start;
  qsizetype end = start;
  while (end < points.size() && QChar::isLetter(char32_t(points[end]))) ++end;
  if (end == start) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + start), end - start);
}

}  // namespace display_name_detail

QString displayNameFromEmail(const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("friend");
  // "@bob.x" has no local part: the first piece after the at sign names the person.
  const QStringList pieces = trimmed.split(u'@', Qt::SkipEmptyParts);
  const QString local = pieces.isEmpty() ? trimmed : pieces.first();
  const QString run = display_name_detail::firstLetterRun(local);
  const qsizetype firstLength = run.at(0).isHighSurrogate() && run.size() > 1 ? 2 : 1;
  // Upper-casing one character may give several ("ß" gives "SS"); all are kept.
  return run.left(firstLength).toUpper() + run.mid(firstLength).toLower();
}

}  // namespace vantry
