// A window that shows a view: one per scene (the main window group, the
// tray popup, floating panels). It paints only when the host asks for a
// frame (a state change, an animation step, a timeline tick), at the
// screen's pixel density, and only where the drawing changed (the picture is
// kept between frames), and passes mouse, wheel, keys and input-method text
// to the host. The window manager's own title bar stays.
#pragma once

#include "platform/ui/Host.h"
#include "platform/ui/HostRender.h"
#include "platform/ui/View.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRasterWindow>
#include <QTimer>

#include <vector>

namespace ui {

class WindowHost : public QRasterWindow {
 public:
  struct Options {
    QString title;
    QSize defaultSize{860, 900};
    QSize minimumSize{0, 0};
    // The window never gets smaller than its content's minimum size.
    bool resizesToContentMinimum = false;
    // A hidden title bar shows no title text of ours.
    bool hiddenTitle = false;
    // The size and minimum stay within the screen's available area (false: a
    // window taller than its screen on purpose, as a headless check of a long page).
    bool fitsScreen = true;
  };

  explicit WindowHost(View root);
  WindowHost(View root, Options options);
  ~WindowHost() override;

  Host &host() { return host_; }
  // Paints of the window so far: a live test waits on frames drawn, which an
  // animation makes without any pass of the host.
  std::uint64_t paintCount() const { return paints_; }

  // The window hosts alive now, oldest first. Main thread.
  static std::vector<WindowHost *> openHosts();
  // `wanted` made to fit `available` (a screen's area less its panels, in
  // points: a 1000-pixel-high screen at twice the scale offers under 500).
  static QSize fittedSize(QSize wanted, const QRect &available);
  // The content as the window shows it, drawn at `scale` pixels a point.
  QImage renderImage(double scale);
  // What screen readers start from (AccessibleBridge.cpp).
  QAccessibleInterface *accessibleRoot() const override;

 protected:
  bool event(QEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void exposeEvent(QExposeEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void wheelEvent(QWheelEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;

 private:
  void frame();
  void applyMinimumSize();
  // The size and minimum kept within the screen's available area.
  void fitToScreen();
  QSize available(QSize wanted) const;
  // Brings the kept picture up to date; what changed, in points.
  QRegion repaintPicture();
  // Milliseconds between frames at the screen's rate.
  qint64 frameInterval() const;
  // A frame in `ms` (or sooner if one is due sooner already).
  void scheduleFrame(qint64 ms);
  // The next frame of a running animation: when it next shows something new.
  void scheduleAnimationFrame();
  Host host_;
  RetainedFrame picture_;
  Options options_;
  QElapsedTimer clickTimer_;
  QPointF lastClick_;
  int clicks_ = 0;
  Qt::MouseButton lastButton_ = Qt::NoButton;
  bool hadTextFocus_ = false;
  bool framed_ = false;  // painting inside the frame request that updated the picture
  // Frames at most at the screen's rate: without a compositor's pacing Qt
  // delivers a requested frame 5 ms later, and an animation would run at 200 a second.
  QElapsedTimer lastFrame_;
  QTimer animationTimer_;
  bool asked_ = false;  // the host (or the frame timer) asked for a frame not drawn yet
  std::uint64_t paints_ = 0;
};

}  // namespace ui
