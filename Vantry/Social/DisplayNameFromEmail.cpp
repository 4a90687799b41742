#include "DisplayNameFromEmail.h"

namespace vantry {

QString displayNameFromEmail(const QString &text) {
  const QString trimmed = text.trimmed();
  const QString fallback = QStringLiteral("friend");
  if (trimmed.isEmpty()) return fallback;
  const QString local = trimmed.section(u'@', 0, 0);
  qsizetype start = 0;
  while (start < local.size() && !local.at(start).isLetter()) ++start;
  qsizetype end = start;
  while (end < local.size() && local.at(end).isLetter()) ++end;
  if (end == start) return fallback;
  const QString run = local.mid(start, end - start);
  return run.left(1).toUpper() + run.mid(1).toLower();
}

}  // namespace vantry
