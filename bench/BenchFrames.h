// The frame loop of the drawing benchmarks: a pass (rebuilding the tree from
// the root, layout, lifecycle) and painting the whole window at scale 1,
// cleared first, as a window does; the first frame warms the caches (text
// layouts, symbols, shadows) as the first frames on screen do.
#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "platform/ui/Host.h"
#include "platform/ui/HostRender.h"

inline void measureFrames(benchmark::State &state, ui::Host &host, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  auto paint = [&] {
    QPainter p(&image);
    ui::renderCleared(host, p, QColor(Qt::white));
  };
  paint();
  for (auto _ : state) {
    host.invalidate();
    host.update();
    paint();
    benchmark::ClobberMemory();
  }
}
