// The frame loop of the drawing benchmarks: a pass (rebuilding the tree from
// the root, layout, lifecycle) and painting the window at `scale` pixels a
// point as a window does: its picture is kept, and a frame repaints only
// where the drawing changed (paintWhole paints all of it, as a first frame or
// a resize does). The first frame warms the caches (text layouts, symbols,
// shadows) as the first frames on screen do.
// Frame goals are judged at kFrameScale: a laptop's screen, four times the
// pixels of 1x, is where frames are dropped.
#pragma once

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <functional>

#include "platform/ui/Host.h"
#include "platform/ui/HostRender.h"

inline constexpr double kFrameScale = 2;

// A window's back buffer of `size` points at `scale`. The host learns the
// density as a window's does, so drawings kept as rasters are made for it.
class FrameSurface {
 public:
  FrameSurface(ui::Host &host, QSizeF size, double scale = kFrameScale, QColor clear = Qt::white)
      : host_(host), scale_(scale), whole_((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied), clear_(clear) {
    whole_.setDevicePixelRatio(scale);
    host.setDisplayScale(scale);
  }
  // Brings the kept picture up to date: paints what changed since the last frame.
  void paint() {
    const QRegion region = frame_.update(host_, clear_, scale_);
    ++frames_;
    if (region.isEmpty()) ++idleFrames_;
    for (const QRect &r : frame_.drawn()) paintedPixels_ += double(r.width()) * r.height();
  }
  // A frame that painted nothing is no frame a window would paint: the
  // benchmark must change something each frame. Reports the share of the
  // window a frame painted and the share of frames that painted nothing.
  void report(benchmark::State &state) const {
    if (frames_ > 0 && idleFrames_ == frames_) state.SkipWithError("no measured frame changed anything: nothing to paint");
    const double window = double(whole_.width()) * whole_.height();
    if (frames_ > 0) {
      state.counters["painted_share"] = paintedPixels_ / (window * double(frames_));
      state.counters["idle_share"] = double(idleFrames_) / double(frames_);
    }
  }
  // Frames before measuring (warming the caches) do not count.
  void startMeasuring() { frames_ = idleFrames_ = 0; paintedPixels_ = 0; }
  // Clears a buffer and paints the whole window into it.
  void paintWhole() {
    QPainter p(&whole_);
    ui::renderCleared(host_, p, clear_);
  }
  const QImage &image() const { return frame_.image(); }

 private:
  ui::Host &host_;
  double scale_;
  QImage whole_;
  QColor clear_;
  ui::RetainedFrame frame_;
  long frames_ = 0, idleFrames_ = 0;
  double paintedPixels_ = 0;
};

// `beforeFrame`, when given, runs before each pass (an animated drawing moves
// its clock there).
inline void measureFrames(benchmark::State &state, ui::Host &host, QSize size, double scale = kFrameScale,
                          const std::function<void()> &beforeFrame = {}, QColor clear = Qt::white) {
  FrameSurface surface(host, size, scale, clear);
  host.update();
  surface.paint();
  surface.startMeasuring();
  for (auto _ : state) {
    if (beforeFrame) beforeFrame();
    host.invalidate();
    host.update();
    // Without a change between frames a window would paint nothing: the
    // frame is a redraw of the whole window.
    if (beforeFrame) surface.paint(); else surface.paintWhole();
    benchmark::ClobberMemory();
  }
  if (beforeFrame) surface.report(state);
}
