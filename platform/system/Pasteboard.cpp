#include "Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform::Pasteboard {
namespace pasteboard_detail {
// Only a GUI application has a clipboard; a console process (the browser-guard host) has none.
QClipboard *clipboard() {
  return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace pasteboard_detail

void clearContents() {
  if (QClipboard *c = pasteboard_detail::clipboard()) c->clear();
}

bool setString(const QString &text) {
  QClipboard *c = pasteboard_detail::clipboard();
  if (!c) return false;
  c->setText(text);
  // Read back: a clipboard the platform could not claim keeps what it had.
  return c->text() == text;
}

QString string() {
  const QClipboard *c = pasteboard_detail::clipboard();
  return c ? c->text() : QString();
}

}  // namespace platform::Pasteboard
