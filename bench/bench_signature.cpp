// The signature canvas while the pointer draws: 20 finished strokes of 2,000
// points in all at 860 x 900, and one drag step's cost (the pointer moves, the
// canvas takes the point, rebuilds and repaints).
#include <benchmark/benchmark.h>

#include "GuiBenchmarkMain.h"

#include "Social/Screens/ContractSignature.h"

#include "platform/ui/Host.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

namespace {

vantry::SignatureStrokes sampleStrokes(int count) {
  vantry::SignatureStrokes strokes;
  for (int s = 0; s < count; ++s) {
    vantry::SignatureStroke stroke;
    for (int i = 0; i < 100; ++i) {
      const double t = i / 99.0;
      stroke.push_back({0.05 + 0.9 * t, 0.1 + 0.04 * s + 0.03 * std::sin(t * 12 + s)});
    }
    strokes.push_back(std::move(stroke));
  }
  return strokes;
}

void BM_SignatureDragStep(benchmark::State &state) {
  const double scale = double(state.range(0));
  const int count = int(state.range(1));
  auto strokes = std::make_shared<vantry::SignatureStrokes>(sampleStrokes(count));
  const ui::Binding<vantry::SignatureStrokes> binding([strokes] { return *strokes; },
                                                      [strokes](const vantry::SignatureStrokes &v) { *strokes = v; });
  ui::Host host(ui::View(vantry::SignatureCanvas{{}, binding}));
  host.setSize({860, 900});
  host.update();
  QImage image(QSize(int(860 * scale), int(900 * scale)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  const auto paint = [&] {
    image.fill(Qt::white);
    QPainter p(&image);
    host.render(p);
  };
  paint();
  host.pointerPress({100, 450}, 1, 0);
  int step = 0;
  for (auto _ : state) {
    // Back and forth so the stroke in progress stays short of the window's edge.
    const double x = 100 + (step++ % 600);
    host.pointerMove({x, 450 + 20 * std::sin(x / 30)}, 1, 0);
    host.update();
    paint();
    benchmark::ClobberMemory();
    if (step % 600 == 0) {
      host.pointerRelease({x, 450}, 1, 0);
      *strokes = sampleStrokes(count);
      host.update();
      host.pointerPress({100, 450}, 1, 0);
    }
  }
}

// The same strokes straight onto a QPainter: the floor under the canvas.
void BM_SignatureStrokesOnly(benchmark::State &state) {
  const vantry::SignatureStrokes strokes = sampleStrokes(20);
  QImage image(QSize(860, 900), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    vantry::drawSignatureStrokes(p, {860, 900}, strokes, 2.5);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SignatureStrokesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of the whole process, as Qt's raster engine may hand large fills to its pool.
// Args: pixel ratio, finished strokes (0 shows the cost of the surface alone).
BENCHMARK(BM_SignatureDragStep)->Args({1, 20})->Args({2, 20})->Args({1, 0})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
