// Makes this program the handler of "vantry://" links for the user: a desktop
// entry with the scheme's MIME type in ~/.local/share/applications (and the
// app icon in the user's hicolor theme), set as the default through xdg-mime.
// Done at start only when no entry exists yet or ours names a program that is
// gone; a packaged entry (in XDG_DATA_DIRS) always wins over ours.
#pragma once

#include <QString>
#include <QStringList>

namespace vantry::SchemeRegistration {

QString desktopEntryPath();
// The entry's text for a program at `executable`.
QString desktopEntry(const QString &executable);
// One Exec argument as the desktop-entry format wants it: quoted only when
// it holds a reserved character, with `%` doubled and backslashes escaped.
QString execArgument(const QString &arg);
// The program an entry's Exec line names (unquoted), empty when there is none.
QString execProgram(const QString &entryText);
// Desktop entries named vantry.desktop installed outside the user's folder.
QStringList packagedEntries();

enum class Outcome { kept, written, removedStale };
// Writes (or removes) the user's entry as above and, after writing, asks
// xdg-mime to make it the default handler.
Outcome ensureRegistered(const QString &executable, bool setDefaultHandler = true);

}  // namespace vantry::SchemeRegistration
