/*
 * Holds the main window in one function-local QPointer, which reads as null once the window object
 * is destroyed.
 */
#include "QAMainWindow.h"

#include "platform/ui/WindowHost.h"

#include <QPointer>

namespace vantry {
namespace {
QPointer<ui::WindowHost> &mainWindow() {
  static QPointer<ui::WindowHost> window;
  return window;
}
}  // namespace

void setQAMainWindow(ui::WindowHost *window) { mainWindow() = window; }

ui::WindowHost *qaMainWindow() { return mainWindow().data(); }

}  // namespace vantry
