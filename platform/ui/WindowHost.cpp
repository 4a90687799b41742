#include "platform/ui/WindowHost.h"

#include "platform/ui/AccessibleBridge.h"
#include "platform/ui/Clock.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/InlineFills.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ui {

WindowHost::WindowHost(View root) : WindowHost(std::move(root), Options()) {}

namespace {
const QColor kWindowClear(236, 236, 236);

std::vector<WindowHost *> &liveHosts() {
  static std::vector<WindowHost *> hosts;
  return hosts;
}
}  // namespace

std::vector<WindowHost *> WindowHost::openHosts() { return liveHosts(); }

QImage WindowHost::renderImage(double scale) {
  host_.update();
  QImage image((host_.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  renderCleared(host_, p, kWindowClear);
  p.end();
  return image;
}

QSize WindowHost::fittedSize(QSize wanted, const QRect &available) {
  if (available.isEmpty()) return wanted;
  return wanted.boundedTo(available.size());
}

QSize WindowHost::available(QSize wanted) const {
  if (!options_.fitsScreen || !screen()) return wanted;
  // The title bar and borders come out of the area too, once the desktop has framed the window.
  return fittedSize(wanted, screen()->availableGeometry().marginsRemoved(frameMargins()));
}

void WindowHost::fitToScreen() {
  if (minimumSize() != available(minimumSize())) setMinimumSize(available(minimumSize()));
  if (size() != available(size())) resize(available(size()));
}

WindowHost::WindowHost(View root, Options options) : host_(std::move(root)), options_(std::move(options)) {
  liveHosts().push_back(this);
  if (!options_.hiddenTitle) setTitle(options_.title);
  // Never taller or wider than the screen offers, whatever its scale.
  const QSize size = available(options_.defaultSize);
  resize(size);
  setMinimumSize(available(options_.minimumSize));
  host_.setSize(QSizeF(size));
  QObject::connect(this, &QWindow::screenChanged, this, [this] { fitToScreen(); });
  host_.setDisplayScale(devicePixelRatio());
  // Frames come only when the host asks: no timer keeps painting. The frame
  // finds what changed and marks only that for painting.
  host_.setFrameRequest([this] {
    asked_ = true;
    requestUpdate();
  });
  animationTimer_.setSingleShot(true);
  animationTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&animationTimer_, &QTimer::timeout, this, [this] {
    asked_ = true;
    requestUpdate();
  });
  clickTimer_.start();
  installAccessibleBridge();
}

WindowHost::~WindowHost() {
  host_.setFrameRequest({});
  std::erase(liveHosts(), this);
}

void WindowHost::applyMinimumSize() {
  if (!options_.resizesToContentMinimum) return;
  const QSizeF content = host_.minimumContentSize();
  const QSize wanted = available(QSize(std::max(options_.minimumSize.width(), int(std::ceil(content.width()))),
                                       std::max(options_.minimumSize.height(), int(std::ceil(content.height())))));
  if (wanted != minimumSize()) setMinimumSize(wanted);
}

void WindowHost::frame() {
  host_.update();
  applyMinimumSize();
  const bool text = host_.hasTextFocus();
  if (text != hadTextFocus_ || text) {
    hadTextFocus_ = text;
    if (auto *im = QGuiApplication::inputMethod()) im->update(Qt::ImQueryAll);
  }
  announceAccessibilityChanges(*this);
}

bool WindowHost::event(QEvent *e) {
  switch (e->type()) {
    case QEvent::UpdateRequest: {
      const qint64 interval = frameInterval();
      // Only an animation's next step waits; a change or input is drawn at once.
      if (lastFrame_.isValid() && lastFrame_.elapsed() < interval && !host_.needsUpdate() && host_.isAnimating()) {
        if (asked_) {
          scheduleFrame(interval - lastFrame_.elapsed());
          return true;
        }
        // Nobody asked (the request a paint makes): the animation's next
        // visible step brings the next frame; what waits to be painted is.
        scheduleAnimationFrame();
        return QRasterWindow::event(e);
      }
      lastFrame_.start();
      asked_ = false;
      // Build first; the base class then paints what changed.
      frame();
      const QRegion changed = repaintPicture();
      if (!changed.isEmpty()) update(changed);
      // An animation's step that drew the same picture paints nothing, so no
      // paint asks for the step after it.
      else scheduleAnimationFrame();
      // The paint this request makes shows that picture: painting it again a
      // moment later would draw every animation a second time.
      framed_ = true;
      const bool handled = QRasterWindow::event(e);
      framed_ = false;
      return handled;
    }
    case QEvent::WindowActivate:
      host_.setScenePhase(ScenePhase::active);
      break;
    case QEvent::WindowDeactivate:
      host_.setScenePhase(ScenePhase::inactive);
      break;
    case QEvent::Leave:
      host_.pointerLeave();
      break;
    case QEvent::InputMethod:
      host_.inputMethod(*static_cast<QInputMethodEvent *>(e));
      return true;
    case QEvent::InputMethodQuery: {
      auto *q = static_cast<QInputMethodQueryEvent *>(e);
      for (int bit = 0; bit < 32; ++bit) {
        const auto query = Qt::InputMethodQuery(1u << bit);
        if (q->queries() & query) q->setValue(query, host_.inputMethodQuery(int(query)));
      }
      q->accept();
      return true;
    }
    default: break;
  }
  return QRasterWindow::event(e);
}

void WindowHost::exposeEvent(QExposeEvent *e) {
  host_.setScenePhase(isExposed() ? (isActive() ? ScenePhase::active : ScenePhase::inactive) : ScenePhase::background);
  host_.setDisplayScale(devicePixelRatio());
  if (isExposed()) fitToScreen();
  QRasterWindow::exposeEvent(e);
}

QRegion WindowHost::repaintPicture() {
  const double scale = devicePixelRatio();
  const QRegion pixels = picture_.update(host_, kWindowClear, scale);
  QRegion points;
  for (const QRect &r : pixels) {
    points += QRect(QPoint(int(std::floor(r.left() / scale)), int(std::floor(r.top() / scale))),
                    QPoint(int(std::ceil((r.right() + 1) / scale)) - 1, int(std::ceil((r.bottom() + 1) / scale)) - 1));
  }
  return points;
}

void WindowHost::paintEvent(QPaintEvent *e) {
  ++paints_;
  QRegion changed;
  if (!framed_) {
    host_.update();
    applyMinimumSize();
    // An exposure may come before the frame that would have drawn a change.
    changed = repaintPicture();
  }
  const QRegion shown = e->region().united(changed);
  const QImage &picture = picture_.image();
  const double scale = picture.devicePixelRatio();
  const InlineFills fillsHere;
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect &r : shown) {
    // Whole pixels of the picture onto the same pixels of the window.
    const QRect source = QRectF(QPointF(r.topLeft()) * scale, QSizeF(r.size()) * scale).toAlignedRect().intersected(picture.rect());
    p.drawImage(QPointF(source.topLeft()) / scale, picture, source);
  }
  p.end();
  // Painted here beyond what this paint shows on screen: shown by the next.
  const QRegion missed = changed.subtracted(e->region());
  if (!missed.isEmpty()) update(missed);
  // Another frame only while something moves.
  scheduleAnimationFrame();
}

qint64 WindowHost::frameInterval() const {
  const double rate = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : 60.0;
  return qint64(1000.0 / rate) - 1;
}

void WindowHost::scheduleFrame(qint64 ms) {
  ms = std::max<qint64>(ms, 0);
  if (!animationTimer_.isActive() || animationTimer_.remainingTime() > ms) animationTimer_.start(int(std::min<qint64>(ms, 1 << 30)));
}

void WindowHost::scheduleAnimationFrame() {
  if (!host_.isAnimating()) return;
  const qint64 interval = frameInterval();
  // Frames between an animation's steps would draw the same: none comes
  // before the step that shows something new, nor within a frame's time.
  const double now = clock::now();
  const double due = host_.nextVisibleChange(double(interval + 1) / 1000.0);
  const qint64 soonest = lastFrame_.isValid() ? interval - lastFrame_.elapsed() : 0;
  const qint64 untilDue = std::isfinite(due) ? qint64(std::ceil((due - now) * 1000.0)) : interval;
  scheduleFrame(std::max(soonest, untilDue));
}

void WindowHost::resizeEvent(QResizeEvent *e) {
  host_.setSize(QSizeF(size()));
  QRasterWindow::resizeEvent(e);
}

void WindowHost::mousePressEvent(QMouseEvent *e) {
  const QPointF pos = e->position();
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  const bool again = e->button() == lastButton_ && clickTimer_.elapsed() <= interval &&
                     QLineF(pos, lastClick_).length() <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
  clicks_ = again ? clicks_ + 1 : 1;
  lastClick_ = pos;
  lastButton_ = e->button();
  clickTimer_.restart();
  host_.pointerPress(pos, int(e->button()), int(e->modifiers()), clicks_);
}

void WindowHost::mouseReleaseEvent(QMouseEvent *e) {
  host_.pointerRelease(e->position(), int(e->button()), int(e->modifiers()));
}

void WindowHost::mouseMoveEvent(QMouseEvent *e) {
  host_.pointerMove(e->position(), int(e->buttons()), int(e->modifiers()));
}

void WindowHost::wheelEvent(QWheelEvent *e) {
  // Trackpads report points; a mouse wheel notch scrolls about three lines.
  QPointF delta = e->pixelDelta();
  if (delta.isNull()) delta = QPointF(e->angleDelta()) / 120.0 * 40.0;
  if (e->modifiers() & Qt::ShiftModifier && delta.x() == 0) delta = QPointF(delta.y(), 0);
  host_.wheel(e->position(), delta, int(e->modifiers()), e->phase() == Qt::ScrollEnd);
}

void WindowHost::keyPressEvent(QKeyEvent *e) {
  if (!host_.keyPress(*e)) QRasterWindow::keyPressEvent(e);
}

void WindowHost::keyReleaseEvent(QKeyEvent *e) {
  if (!host_.keyRelease(*e)) QRasterWindow::keyReleaseEvent(e);
}

}  // namespace ui
