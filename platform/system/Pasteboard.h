// The general pasteboard (the desktop clipboard): plain text in and out.
#pragma once

#include <QString>

namespace platform::Pasteboard {

// Empties the pasteboard.
void clearContents();
// Puts plain text on the pasteboard, replacing what was there.
void setString(const QString &text);
// The plain text on the pasteboard, empty when there is none.
QString string();

}  // namespace platform::Pasteboard
