// The frame loop of the drawing benchmarks: a pass (rebuilding the tree from
// the root, layout, lifecycle) and painting the whole window at `scale`
// pixels a point (1 unless a benchmark asks for a denser screen), cleared
// first, as a window does; the first frame warms the caches (text layouts,
// symbols, shadows) as the first frames on screen do.
#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <functional>

#include "platform/ui/Host.h"
#include "platform/ui/HostRender.h"

// `beforeFrame`, when given, runs before each pass (an animated drawing moves
// its clock there).
inline void measureFrames(benchmark::State &state, ui::Host &host, QSize size, double scale = 1,
                          const std::function<void()> &beforeFrame = {}) {
  // The host learns the density as a window's does, so drawings kept as
  // rasters are made for it.
  host.setDisplayScale(scale);
  host.update();
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  auto paint = [&] {
    QPainter p(&image);
    ui::renderCleared(host, p, QColor(Qt::white));
  };
  paint();
  for (auto _ : state) {
    if (beforeFrame) beforeFrame();
    host.invalidate();
    host.update();
    paint();
    benchmark::ClobberMemory();
  }
}
