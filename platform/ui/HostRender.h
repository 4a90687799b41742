// Painting a window for a window driver (the window itself, benchmarks).
#pragma once

#include <QImage>
#include <QRegion>

#include <cstddef>
#include <memory>

class QColor;
class QPainter;

namespace ui {

class Host;

// Clears the painter's device with `clear`, then paints the host. A page whose
// first drawing is an opaque colour over the whole window is the clear itself,
// drawn once instead of twice; the picture is the same.
void renderCleared(Host &host, QPainter &painter, const QColor &clear);

// A window's picture kept between frames, as renderCleared would paint it.
// Each frame repaints only where the drawing changed since the last one; when
// a scroll view's content moved by whole pixels and nothing else in it changed,
// the pixels already painted move and only the strip that came into view is
// painted.
class RetainedFrame {
 public:
  RetainedFrame();
  ~RetainedFrame();
  RetainedFrame(const RetainedFrame &) = delete;
  RetainedFrame &operator=(const RetainedFrame &) = delete;

  // Brings the picture up to the host's current drawing at `scale` pixels a
  // point; returns the pixels that changed (painted or moved).
  QRegion update(Host &host, const QColor &clear, double scale);
  // The pixels the last update painted by drawing (moved ones left out).
  QRegion drawn() const;
  // The picture, with its device pixel ratio.
  const QImage &image() const;
  // The next update paints everything.
  void invalidate();
  // Nodes the last update walked: a frame in which only animations stepped
  // walks the animating subtrees alone.
  size_t walkedNodes() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

}  // namespace ui
