// The frame loop of the drawing benchmarks: a pass (rebuilding the tree from
// the root, layout, lifecycle) and painting the whole window at `scale` pixels
// a point (1 unless given; 2 is a high-density screen), cleared first, as a
// window does; the first frame warms the caches (text layouts, symbols,
// shadows) as the first frames on screen do. `step`, when given, runs before
// each frame (moving the clocks of an animated screen).
#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>

#include "platform/ui/Host.h"
#include "platform/ui/HostRender.h"

inline void measureFrames(benchmark::State &state, ui::Host &host, QSize size, double scale = 1,
                          const std::function<void()> &step = {}) {
  QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  if (scale != 1) host.setDisplayScale(scale);
  auto paint = [&] {
    QPainter p(&image);
    ui::renderCleared(host, p, QColor(Qt::white));
  };
  paint();
  for (auto _ : state) {
    if (step) step();
    host.invalidate();
    host.update();
    paint();
    benchmark::ClobberMemory();
  }
}
