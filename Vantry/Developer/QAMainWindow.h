// The window the in-app UI checks drive: the app's main window, which the shell
// names once it exists (this layer sits below the shell). Until then, and in a
// process without one, there is none and the UI checks fail saying so.
#pragma once

namespace ui {
class WindowHost;
}

namespace vantry {
void setQAMainWindow(ui::WindowHost *window);
// Null when no main window is open (or it has gone).
ui::WindowHost *qaMainWindow();
}  // namespace vantry
