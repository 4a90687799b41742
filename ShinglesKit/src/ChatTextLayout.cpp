#include "ChatTextLayout.h"

#include <QTextBoundaryFinder>

namespace shingles {

QString firstLinePreview(const QString &text, int n) {
  // Cut at a grapheme boundary so an emoji or an accent is never split.
  qsizetype end = 0;
  int taken = 0;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  while (taken < n) {
    const qsizetype next = graphemes.toNextBoundary();
    if (next < 0) break;
    end = next;
    ++taken;
  }
  if (n <= 0) end = 0;
  const QString head = text.left(end);
  const qsizetype newline = head.indexOf(QLatin1Char('\n'));
  if (newline < 0) return end >= text.size() ? text : head;
  return newline == 0 ? QStringLiteral(" ") : head.left(newline);
}

}  // namespace shingles
