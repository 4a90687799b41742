#include "BlockedDomainAlertPanelController.h"

#include "BlockedDomainAlertView.h"

#include "platform/core/ClockTimers.h"
#include "platform/core/Log.h"
#include "platform/system/NotificationCenter.h"
#include "platform/ui/WindowHost.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSurfaceFormat>
#include <QVariantAnimation>

namespace vantry {

BlockedDomainAlertPanelController &BlockedDomainAlertPanelController::shared() {
  static BlockedDomainAlertPanelController instance;
  return instance;
}

BlockedDomainAlertPanelController::BlockedDomainAlertPanelController() = default;
BlockedDomainAlertPanelController::~BlockedDomainAlertPanelController() = default;

void BlockedDomainAlertPanelController::setBringAppToFront(std::function<void()> action) {
  bringAppToFront_ = std::move(action);
}

QRect BlockedDomainAlertPanelController::finalFrame(const QRect &available) {
  return {available.center().x() + 1 - kWidth / 2, available.top(), kWidth, kHeight};
}

namespace {
std::optional<bool> &placesWindowsOverride() {
  static std::optional<bool> places;
  return places;
}
}  // namespace

void BlockedDomainAlertPanelController::setPlacesWindowsForTesting(std::optional<bool> places) {
  placesWindowsOverride() = places;
}

bool BlockedDomainAlertPanelController::placesWindows() {
  if (placesWindowsOverride()) return *placesWindowsOverride();
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool BlockedDomainAlertPanelController::isAnimating() const {
  return slide_ && slide_->state() == QAbstractAnimation::Running;
}

void BlockedDomainAlertPanelController::bringAppToFront() {
  if (bringAppToFront_) bringAppToFront_();
}

void BlockedDomainAlertPanelController::show(const BlockedDomainHit &hit) {
  if (!placesWindows()) {
    platform::NotificationRequest request;
    request.identifier = QLatin1String(kNotificationId);
    request.content.title = QStringLiteral("Vantry");
    request.content.body = BlockedDomainAlertView::message(hit);
    request.content.defaultSound = false;
    platform::NotificationCenter::current().add(request);
    shown_ = hit;
    restartDismissal();
    return;
  }
  const std::weak_ptr<bool> alive = alive_;
  BlockedDomainAlertView view;
  view.hit = hit;
  view.onOpenApp = [alive] {
    if (alive.expired()) return;
    shared().bringAppToFront();
    shared().dismiss();
  };
  view.onClose = [alive] {
    if (!alive.expired()) shared().dismiss();
  };
  const bool wasVisible = panel_ && panel_->isVisible();
  if (!panel_) {
    ui::WindowHost::Options options;
    options.title = QStringLiteral("Vantry alert");
    options.defaultSize = {kWidth, kHeight};
    panel_ = std::make_unique<ui::WindowHost>(ui::View(view), options);
    panel_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                     Qt::X11BypassWindowManagerHint);
    QSurfaceFormat format = panel_->format();
    format.setAlphaBufferSize(8);  // the pill's translucent fill shows what lies beneath
    panel_->setFormat(format);
  } else {
    panel_->host().setRoot(ui::View(view));
  }
  shown_ = hit;
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().constFirst();
  if (!screen) return;
  const QRect frame = finalFrame(screen->availableGeometry());
  if (slide_) slide_->stop();
  if (wasVisible) {
    // Replaced in place; a slide under way (the slide-out too) stops and the new alert stays.
    slidingOut_ = false;
    panel_->setOpacity(1);
    panel_->setGeometry(frame);
    panel_->requestUpdate();
  } else {
    panel_->setGeometry(frame.translated(0, -kHeight));
    panel_->setOpacity(0);
    panel_->show();
    slide(true);
  }
  restartDismissal();
}

void BlockedDomainAlertPanelController::restartDismissal() {
  if (dismissTimer_) platform::Clock::cancel(dismissTimer_);
  const std::weak_ptr<bool> alive = alive_;
  dismissTimer_ = platform::Clock::schedule(kShowSeconds, [alive] {
    if (alive.expired()) return;
    shared().dismissTimer_ = 0;
    shared().dismiss();
  });
}

void BlockedDomainAlertPanelController::dismiss() {
  if (dismissTimer_) platform::Clock::cancel(dismissTimer_);
  dismissTimer_ = 0;
  if (!placesWindows()) {
    if (shown_) platform::NotificationCenter::current().removeDeliveredNotifications({QLatin1String(kNotificationId)});
    shown_.reset();
    return;
  }
  if (!panel_ || !panel_->isVisible() || slidingOut_) return;
  slidingOut_ = true;
  slide(false);
}

void BlockedDomainAlertPanelController::slide(bool in) {
  if (!slide_) slide_ = std::make_unique<QVariantAnimation>();
  slide_->stop();
  QObject::disconnect(slide_.get(), nullptr, nullptr, nullptr);
  const QRect from = panel_->geometry();
  const QRect to = in ? from.translated(0, kHeight) : from.translated(0, -kHeight);
  const double startOpacity = in ? 0.0 : panel_->opacity();
  slide_->setDuration(in ? kSlideInMs : kSlideOutMs);
  slide_->setEasingCurve(in ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  slide_->setStartValue(0.0);
  slide_->setEndValue(1.0);
  ui::WindowHost *window = panel_.get();
  QObject::connect(slide_.get(), &QVariantAnimation::valueChanged, window,
                   [window, from, to, in, startOpacity](const QVariant &v) {
                     const double t = v.toDouble();
                     window->setPosition(from.x(), int(std::lround(from.y() + (to.y() - from.y()) * t)));
                     window->setOpacity(in ? t : startOpacity * (1 - t));
                   });
  if (!in) {
    QObject::connect(slide_.get(), &QVariantAnimation::finished, window, [this, window] {
      window->hide();
      window->setOpacity(1);
      slidingOut_ = false;
      shown_.reset();
    });
  }
  slide_->start();
}

void BlockedDomainAlertPanelController::resetForTesting() {
  if (dismissTimer_) platform::Clock::cancel(dismissTimer_);
  dismissTimer_ = 0;
  if (slide_) slide_->stop();
  slide_.reset();
  panel_.reset();
  shown_.reset();
  slidingOut_ = false;
}

}  // namespace vantry
