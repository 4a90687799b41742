/*
 * Wraps a QSystemTrayIcon that is created by the first show() on a desktop with a tray and reused
 * afterwards. Until then setIcon() and setToolTip() do nothing, while a handler can be set at any
 * time because it is looked up at each click.
 */
#include "TrayIcon.h"

#include "platform/core/Log.h"

#include <QCursor>
#include <QSystemTrayIcon>

namespace platform {

TrayIcon::TrayIcon() = default;
TrayIcon::~TrayIcon() = default;

bool TrayIcon::isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayIcon::show(const QIcon &icon, const QString &tooltip) {
  if (!isAvailable()) {
    logOnce(QStringLiteral("tray"), QStringLiteral("this desktop has no tray: the filter panel is not shown"));
    return false;
  }
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>();
    // The lambda holds this, but the connection ends with icon_, which this object owns.
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       // A context-menu request is not passed on; other activation reasons are.
                       if (reason == QSystemTrayIcon::Context || !handler_) return;
                       handler_(QCursor::pos());
                     });
  }
  icon_->setIcon(icon);
  icon_->setToolTip(tooltip);
  icon_->show();
  return true;
}

void TrayIcon::setIcon(const QIcon &icon) {
  if (icon_) icon_->setIcon(icon);
}

void TrayIcon::setToolTip(const QString &tooltip) {
  if (icon_) icon_->setToolTip(tooltip);
}

void TrayIcon::onActivated(std::function<void(QPoint)> handler) { handler_ = std::move(handler); }

}  // namespace platform
