// The menu-bar extra's place on Linux: a tray icon (StatusNotifierItem where a
// host exists). Where the desktop has no tray (plain GNOME) the app runs
// without it and says so once.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace platform {

class TrayIcon {
 public:
  TrayIcon();
  ~TrayIcon();

  static bool isAvailable();
  // Shows the icon; false (logged once) when the desktop has no tray.
  bool show(const QIcon &icon, const QString &tooltip);
  void setIcon(const QIcon &icon);
  void setToolTip(const QString &tooltip);
  // A click on the icon, with where the pointer was (the panel opens there).
  void onActivated(std::function<void(QPoint pointer)> handler);

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::function<void(QPoint)> handler_;
};

}  // namespace platform
