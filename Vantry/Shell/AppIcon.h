// The app's icon (the plant the splash and the tray draw), shipped as an SVG
// and sized PNGs in the hicolor layout: set on every window, and copied into
// the user's icon theme when the app registers itself for the user.
#pragma once

#include <QString>
#include <QStringList>

class QWindow;

namespace vantry::AppIcon {

// The files under the hicolor folder, as "<size>/apps/vantry.<ext>".
QStringList themeFiles();
// Sets the icon for every window of the application, and names `window` for
// window lists and tools (its title, which also fills WM_NAME).
void applyTo(QWindow &window);
// Copies the icon into <dataHome>/icons/hicolor; true when every file was written.
bool installForUser(const QString &dataHome);

}  // namespace vantry::AppIcon
