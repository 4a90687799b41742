// The filter's tray item and its panel, the desktop's stand-in for a
// menu-bar extra. The label view runs headless for the whole life of the app
// (it starts the blocked-domain watcher, tray or not); each picture it draws
// becomes the tray icon. A click on the icon opens the panel under the
// pointer; the panel closes when it loses focus.
#pragma once

#include "platform/system/TrayIcon.h"
#include "platform/ui/Host.h"

#include <QIcon>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

namespace ui {
class WindowHost;
}

namespace vantry {

class MenuBarExtra {
 public:
  // `openWindow` opens (or brings forward) the scene with the given id.
  explicit MenuBarExtra(std::function<void(const QString &id)> openWindow);
  ~MenuBarExtra();
  MenuBarExtra(const MenuBarExtra &) = delete;
  MenuBarExtra &operator=(const MenuBarExtra &) = delete;

  // Builds the label (starting the watcher) and shows the tray item where the
  // desktop has a tray. False when there is none.
  bool start();
  void togglePanel(QPoint pointer);
  bool isPanelVisible() const;
  // The panel window's size for the content its host shows now.
  static QSizeF panelSize(ui::Host &host);

  // Whether `start` found a tray to show the label in.
  bool hasTray() const { return hasTray_; }

 private:
  void drawLabel();
  // The label's current picture at twice its size in points.
  QIcon labelIcon();
  void ensurePanel();

  std::function<void(const QString &)> openWindow_;
  ui::Host label_;
  platform::TrayIcon tray_;
  std::unique_ptr<ui::WindowHost> panel_;
  bool labelPending_ = false;
  bool hasTray_ = false;
  // The context of the label's queued redraw: it goes with the extra, and the redraw with it.
  QObject redrawContext_;
};

}  // namespace vantry
