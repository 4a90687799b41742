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

void setString(const QString &text) {
  if (QClipboard *c = pasteboard_detail::clipboard()) c->setText(text);
}

QString string() {
  const QClipboard *c = pasteboard_detail::clipboard();
  return c ? c->text() : QString();
}

}  // namespace platform::Pasteboard
