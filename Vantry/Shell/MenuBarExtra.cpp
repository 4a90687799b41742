/*
 * Draws a small label view into the tray icon and opens a panel window next to the pointer when
 * the icon is clicked. A change in the label asks for a frame, which queues one redraw on the
 * event loop and then replaces the icon. The panel is built on first use and afterwards only shown
 * and hidden. Both the panel and the blocked-site alert reach the app's windows through the
 * callback given at construction.
 */
#include "MenuBarExtra.h"

#include "Filter/Screens/BlockedDomainAlertPanelController.h"
#include "Filter/Screens/FilterMenuBarLabel.h"
#include "Filter/Screens/FilterMenuBarView.h"

#include "platform/ui/OpenWindow.h"
#include "platform/ui/WindowHost.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vantry {

namespace menu_bar_extra_detail {
constexpr double kLabelPoints = 22;
constexpr double kLabelScale = 2;
constexpr int kPanelWidth = 300;
}  // namespace menu_bar_extra_detail
using namespace menu_bar_extra_detail;

MenuBarExtra::MenuBarExtra(std::function<void(const QString &)> openWindow) : openWindow_(std::move(openWindow)) {
  // The blocked-site alert's "Open Vantry" brings the main window back, as the panel's does.
  BlockedDomainAlertPanelController::shared().setBringAppToFront([open = openWindow_] {
    if (open) open(QStringLiteral("main"));
  });
  label_.setSize({kLabelPoints, kLabelPoints});
  // Several frame requests before the event loop runs again end in one redraw, because the pending
  // flag turns the later ones away.
  label_.setFrameRequest([this] {
    if (labelPending_) return;
    labelPending_ = true;
    QTimer::singleShot(0, &redrawContext_, [this] { drawLabel(); });
  });
  tray_.onActivated([this](QPoint pointer) { togglePanel(pointer); });
}

// The callback holds this object, so it is taken away before the members are destroyed.
MenuBarExtra::~MenuBarExtra() { label_.setFrameRequest({}); }

bool MenuBarExtra::start() {
  label_.setRoot(FilterMenuBarLabel{});
  label_.update();  // the label's appearance starts the watcher, with or without a tray
  hasTray_ = tray_.show(labelIcon(), QStringLiteral("Vantry filter"));
  return hasTray_;
}

QIcon MenuBarExtra::labelIcon() {
  // 22 points at scale 2 make an image of 44 by 44 pixels; the device pixel ratio lets the label
  // still draw in points.
  QImage image(int(kLabelPoints * kLabelScale), int(kLabelPoints * kLabelScale), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kLabelScale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  label_.render(p);
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

void MenuBarExtra::drawLabel() {
  // Cleared before the update, so a frame requested while the label updates queues another redraw
  // and is not lost.
  labelPending_ = false;
  label_.update();
  if (hasTray_) tray_.setIcon(labelIcon());
}

void MenuBarExtra::ensurePanel() {
  if (panel_) return;
  ui::WindowHost::Options options;
  options.title = QStringLiteral("Vantry filter");
  options.defaultSize = {kPanelWidth, 240};
  panel_ = std::make_unique<ui::WindowHost>(FilterMenuBarView{}, options);
  panel_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  panel_->host().editEnvironment([this](ui::EnvironmentValues &env) {
    env.set<ui::OpenWindowKey>(ui::OpenWindowAction([this](const QString &id) {
      // The panel leaves first, so it does not stay on top of the window being opened.
      if (panel_) panel_->hide();
      if (openWindow_) openWindow_(id);
    }));
  });
  // Like a menu-bar panel: a click elsewhere closes it.
  QObject::connect(panel_.get(), &QWindow::activeChanged, panel_.get(), [this] {
    if (panel_ && !panel_->isActive() && panel_->isVisible()) panel_->hide();
  });
}

void MenuBarExtra::togglePanel(QPoint pointer) {
  ensurePanel();
  if (panel_->isVisible()) {
    panel_->hide();
    return;
  }
  const int height = int(std::ceil(panelSize(panel_->host()).height()));
  // Centred under the pointer with a gap of 8: a pointer at x 500 puts the left edge at 350.
  QRect geometry(pointer.x() - kPanelWidth / 2, pointer.y() + 8, kPanelWidth, height);
  // Keep the panel on the screen under the pointer (a bottom panel opens it upwards).
  if (QScreen *screen = QGuiApplication::screenAt(pointer)) {
    const QRect area = screen->availableGeometry();
    // With the pointer at y 900, a height of 300 and an area ending at 1079, the panel would reach
    // 1207, so its bottom moves to 892.
    if (geometry.bottom() > area.bottom()) geometry.moveBottom(pointer.y() - 8);
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires; on a screen narrower than the panel the left edge wins.
    geometry.moveLeft(std::clamp(geometry.left(), area.left(), std::max(area.left(), area.right() - kPanelWidth)));
    // Done last, so a panel too tall for the screen keeps its top in view.
    geometry.moveTop(std::max(geometry.top(), area.top()));
  }
  panel_->setGeometry(geometry);
  panel_->show();
  panel_->requestActivate();
}

QSizeF MenuBarExtra::panelSize(ui::Host &host) {
  return {double(kPanelWidth), std::max(120.0, host.minimumContentSize().height())};
}

bool MenuBarExtra::isPanelVisible() const { return panel_ && panel_->isVisible(); }

}  // namespace vantry
