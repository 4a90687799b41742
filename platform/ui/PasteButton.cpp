/*
 * Reads the clipboard when the button is pressed, not when it is built, and treats empty text as
 * an empty list.
 */
#include "platform/ui/PasteButton.h"

#include "platform/ui/Button.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ui {

View PasteButton::body() const {
  return Button(QStringLiteral("Paste"), QStringLiteral("doc.on.clipboard"), [onPaste = onPaste_] {
    const QString text = QGuiApplication::clipboard()->text();
    if (onPaste) onPaste(text.isEmpty() ? QStringList() : QStringList{text});
  });
}

}  // namespace ui
