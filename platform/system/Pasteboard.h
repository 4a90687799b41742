// The general pasteboard (the desktop clipboard): plain text in and out.
#pragma once

#include <QString>

namespace platform::Pasteboard {

// Empties the pasteboard.
void clearContents();
// Puts plain text on the pasteboard, replacing what was there. False when the
// clipboard did not take it (no clipboard in this process, or it holds other text after).
bool setString(const QString &text);
// The plain text on the pasteboard, empty when there is none.
QString string();

}  // namespace platform::Pasteboard
