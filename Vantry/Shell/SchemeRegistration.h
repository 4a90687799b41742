// Makes this program the handler of "vantry://" links for the user: a desktop
// entry with the scheme's MIME type in ~/.local/share/applications, set as the
// default through xdg-mime. Done at start when the entry is missing or points
// at another binary.
#pragma once

#include <QString>

namespace vantry::SchemeRegistration {

QString desktopEntryPath();
// The entry's text for a program at `executable`.
QString desktopEntry(const QString &executable);
// Writes the entry when needed and asks xdg-mime to make it the default;
// returns true when it wrote a new entry.
bool ensureRegistered(const QString &executable, bool setDefaultHandler = true);

}  // namespace vantry::SchemeRegistration
